/*
 * Tells the scene formats apart by letting one probe after another look at the stream, and turns
 * the outcome into a sentence. Each probe seeks to the start itself, so none depends on where the
 * one before stopped. None of them goes back either; IdentifyFile3D notes the position first and
 * restores it at the end.
 */
#include "scenefiles/File3DKind.h"

#include <cstring>

#include "core/FileInputStream.h"
#include "core/FilePaths.h"
#include "scenefiles/CMD2File.h"
#include "scenefiles/L3dsFile.h"
#include "scenefiles/QsbChunkReader.h"
#include "engine3d/QsbChunkWriter.h"
#include "scenefiles/QspTextFile.h"
#include "scenefiles/SceneFileText.h"

namespace {


const char* MessageOf(uint32_t kind)
{
    switch (kind) {
    case kFile3DS:
        return "This is a valid <3DS> 3DStudio 4 Mesh File.";
    case kFileMD2:
        return "This is a valid <MD2> Quake File.";
    case kFileQSP:
        return "This is a valid <QSP> Ostrabelk Script File.";
    case kFileQSB:
        return "This is a valid <QSB> Ostrabelk Binary File.";
    default:
        return "This file is not supported by the 3D Engine.";
    }
}

}  // namespace

bool ProbeQSP(InputStream& stream, uint32_t* version)
{
    stream.Seek(0, 0);
    QspTextFile text(stream);
    if (text.GetStatus() != 0 || !text.FindSection("SCRIPT_INFORMATION", kQspFirst))
        return false;
    *version = text.GetUInt("SCR_Version", 0, kQspFirst);
    // A version that is too new has been stored as well, so the result has to be looked at before
    // the version.
    return *version < kSceneVersion + 1;
}

bool ProbeQSB(InputStream& stream, uint32_t* version)
{
    stream.Seek(0, 0);
    QsbChunkReader reader(stream);
    uint32_t tag = 0, size = 0;
    reader.ReadChunkHeader(&tag, &size);
    if (tag != ChunkTag("HQSB"))
        return false;
    uint32_t v = 0;
    reader.ReadU32(&v);
    // Tested before version is written, so a stream that ends early leaves the caller's value
    // alone.
    if (reader.GetStatus() != StreamOk)
        return false;
    *version = v;
    return v <= kSceneVersion;
}

uint32_t IdentifyFile3D(InputStream& stream, char* message, int32_t capacity)
{
    const uint32_t position = stream.Tell();
    uint32_t version = 0;
    uint32_t kind = kFileUnsupported;
    if (L3dsFile::Probe(stream))
        kind = kFile3DS;
    else if (CMD2File::Probe(stream))
        kind = kFileMD2;
    else if (ProbeQSP(stream, &version))
        kind = kFileQSP;
    else if (ProbeQSB(stream, &version))
        kind = kFileQSB;
    CopyTextCut(message, capacity, MessageOf(kind));
    stream.Seek(int32_t(position), 0);
    return kind;
}

uint32_t IdentifyFile3DByName(const char* path, char* message, int32_t capacity)
{
    // Tested apart from opening, so that a file that exists but cannot be opened is not reported
    // as missing.
    if (!PathExists(path)) {
        CopyTextCut(message, capacity, "The file cannot be found by the 3D Engine.");
        return kFileMissing;
    }
    FileInputStream stream;
    if (stream.Open(path) != StreamOk)
        return kFileUnsupported;
    return IdentifyFile3D(stream, message, capacity);
}

// Which of the four scene readers takes a file: a four-character kind from the first bytes of
// a stream or of a file on disk, and the sentence that tells the user.
#pragma once

#include <cstdint>

class InputStream;

// Four characters, the first in the most significant byte.
constexpr uint32_t File3DKind(const char (&t)[5])
{
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 |
           uint32_t(uint8_t(t[3]));
}

constexpr uint32_t kFile3DS = File3DKind(".3DS");
constexpr uint32_t kFileMD2 = File3DKind(".MD2");
constexpr uint32_t kFileQSP = File3DKind(".QSP");
constexpr uint32_t kFileQSB = File3DKind(".QSB");
constexpr uint32_t kFileUnsupported = File3DKind("NIET");
constexpr uint32_t kFileMissing = File3DKind("LOST");

// The newest scene file version either scene format may carry.
constexpr uint32_t kSceneVersion = 0x3FB33337;

// Probes 3DS, MD2, QSP and QSB in that order; the first that takes the stream decides, else
// "NIET". The message, when asked for, follows the kind; the stream is put back where it was.
uint32_t IdentifyFile3D(InputStream& stream, char* message, int32_t capacity);
// "LOST" when nothing of that name exists, "NIET" (no message) when it cannot be opened.
uint32_t IdentifyFile3DByName(const char* path, char* message, int32_t capacity);

// Sectioned text with a "SCRIPT_INFORMATION" section whose "SCR_Version" is at most the
// newest; the version read in version.
bool ProbeQSP(InputStream& stream, uint32_t* version);
// An "HQSB" chunk whose version word is at most the newest.
bool ProbeQSB(InputStream& stream, uint32_t* version);

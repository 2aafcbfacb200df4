// Names and paths of any length through the material and texture name setters, MakeUniqueName,
// the lookups, FindTextureFile with a loader callback and the "file" rule of a saved texture.
#include <cstdlib>
#include <cstring>
#include <string>

#include "FuzzBytes.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LTexture.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// Answers 1 for every name and loads nothing.
int Accept(LTexture*, const char*, void*) { return 1; }

// Up to 699 characters, fewer when the input ends. Setting the low bit turns a 0 byte into 1, so
// c_str() shows the full length; it also means that 0x5A, an even value, never occurs in the text.
std::string Text(FuzzBytes& in)
{
    const size_t n = in.U16() % 700;
    std::string s;
    for (size_t i = 0; i < n && !in.Empty(); ++i)
        s += char(in.U8() | 1);  // no terminator inside
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    L3DWorld world;
    LBaseMaterial& materials = *world.materials;
    LBaseTexture& textures = *world.textures;
    textures.loaderCallback = Accept;
    while (!in.Empty()) {
        const std::string a = Text(in), b = Text(in);
        char out[300];
        std::memset(out, 0x5A, sizeof out);
        // At most 299, so the room told to the callee is always smaller than the buffer; 0 is
        // included.
        const size_t room = in.U16() % 300;
        switch (in.U8() % 5) {
        case 0:
            materials.MakeUniqueName(out, a.c_str(), room);
            // The length must stay below the smaller of room and 256: room 40 allows 39
            // characters, room 280 allows 255. With room 0 nothing is checked.
            if (room && std::strlen(out) >= (room < 256 ? room : 256))
                std::abort();
            // A first byte still at 0x5A means that nothing was written, as with room 0; the raw
            // text then serves as the name, since the buffer has no terminator to rely on.
            materials.CreateMaterial(out[0] == 0x5A ? a.c_str() : out, nullptr, 0, 0, nullptr)->SetName(b.c_str());
            break;
        case 1:
            materials.FindMaterialByName(a.c_str());
            materials.FindMaterialByNameFrom(world.GetDefaultMaterial(), in.U8() & 1 ? a.c_str() : nullptr);
            break;
        case 2: {
            auto* t = new LTexture(&world, a.c_str(), nullptr);
            t->SetFileName(b.c_str());
            textures.AddTexture(t);
            break;
        }
        case 3: {
            char path[kMaxTexturePath];
            textures.SetTextureDirectory(a.c_str());
            textures.FindTextureFile(b.c_str(), path);
            // The path must end inside its buffer, however long the directory and file name are.
            if (std::strlen(path) >= kMaxTexturePath)
                std::abort();
            textures.FindTextureByName(b.c_str());
            break;
        }
        default: {
            MemoryOutputStream stream;
            QsbChunkWriter writer(stream);
            textures.SaveQSB(writer, 0);
            materials.SaveQSB(writer, 0);
            break;
        }
        }
    }
    return 0;
}

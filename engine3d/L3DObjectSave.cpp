// The object's chunk "OB3D": its values, mesh frames, location, tracks, shadow, clones, use
// flags and the chunks of its saved children.
#include <cmath>

#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LTexture.h"
#include "engine3d/LTrack.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

const char* StoredOrNoName(const L3DObject& o) { return o.StoredName() ? o.StoredName() : "NoName"; }

uint16_t TruncatedSize(float v)
{
    const float a = std::fabs(2.0f * v);
    return a < 65536.0f ? uint16_t(a) : 0;
}

}  // namespace

uint32_t L3DObject::Save(QsbChunkWriter& writer, uint32_t mask) const
{
    if (!IsSaved())
        return 0;
    const uint32_t start = writer.BeginChunk(ChunkTag("OB3D"), 0);
    writer.WriteU32(type);
    writer.WriteU32(flags);
    writer.WriteString(StoredOrNoName(*this));
    writer.WriteString(parent ? StoredOrNoName(*parent) : "3DWORLD");
    // Readers take as many child chunks as this count: only children that write one count.
    uint16_t saved = 0;
    ForEachChild([&](L3DObject* c) { saved = uint16_t(saved + (c->IsSaved() ? 1 : 0)); });
    writer.WriteU16(saved);
    writer.WriteFloat(scale[0]);
    writer.WriteFloat(scale[1]);
    writer.WriteFloat(scale[2]);
    SaveMeshFrames(writer);
    L3DLocation::Save(writer);
    SaveKeyframes(tracks, writer);
    SaveShadow(writer, mask);
    SaveClones(writer, mask);
    const uint32_t use = writer.BeginChunk(ChunkTag("OUSE"), 0);
    writer.WriteU32(useFlags);
    writer.EndChunk(use);
    ForEachChild([&](L3DObject* c) { c->Save(writer, mask); });
    const uint32_t end = writer.EndChunk(start);
    // A clone names its source after its own chunk, so that a reader's clone list stays whole.
    if (const L3DObject* source = CloneSource())
        writer.WriteString(StoredOrNoName(*source));
    return end;
}

void L3DObject::SaveShadow(QsbChunkWriter& writer, uint32_t mask) const
{
    const uint32_t start = writer.BeginChunk(ChunkTag("OSHA"), 0);
    const LTexture* t = GetShadowTexture();
    if ((flags & kObjTextureShadow) && shadow && t && shadow->vertexCount > 0) {
        writer.WriteU32(2);
        const float* corner = shadow->vertices[0]->localPos;
        writer.WriteU16(TruncatedSize(corner[0]));
        writer.WriteU16(TruncatedSize(corner[2]));
        WriteTextureFile(writer, *t, mask);
        char name[256];
        t->GetName(name, sizeof name);
        writer.WriteString(name);
        writer.WriteU8(1);
        // The size field stays 0: readers take the three fields by position.
        writer.WriteU32(ChunkTag("TSHA"));
        writer.WriteU32(0);
        writer.WriteU32(t->keyColour);
        writer.WriteU16((t->flags & kTextureColourKey) ? 1 : 0);
        writer.WriteU8(t->GetOpacity());
    } else {
        writer.WriteU32(HasProjectedShadow() ? 1 : 0);
    }
    writer.EndChunk(start);
}

void L3DObject::SaveClones(QsbChunkWriter& writer, uint32_t mask) const
{
    const uint32_t start = writer.BeginChunk(ChunkTag("OCLO"), 0);
    writer.WriteU16(uint16_t(cloneCount));
    if (uint16_t(cloneCount) != 0 && world)
        for (LDataLinkNode* n = world->objects.head; n; n = n->next) {
            auto* o = static_cast<L3DObject*>(n->data);
            if ((o->type == kTypeClone || o->type == kTypeAnimatedClone) && o->CloneSource() == this)
                o->Save(writer, mask);
        }
    writer.EndChunk(start);
}

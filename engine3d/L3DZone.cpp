// Zones and their list: the box mesh, the inside test, look-ups and the chunk "BZON".
#include "engine3d/L3DZone.h"

#include "engine3d/AsciiNames.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/WireMarker.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// Null in gives null out, which ends the draining loop in RemoveZoneAt once head is null.
L3DZone* ZoneOf(const LDataLinkNode* n) { return n ? static_cast<L3DZone*>(n->data) : nullptr; }

}  // namespace

// Stores the list but does not link the zone into it; AddZone does that. Lengths start at 0, so if
// all three are given as 0 or kKeep, BuildMesh returns before building a box.
L3DZone::L3DZone(LBase3DZone* list, L3DWorld* w, const L3DLocation* source, int32_t lx, int32_t ly, int32_t lz,
                 int show, LCLBKObject* callback)
    : L3DObject("3DZone", w, callback), zoneList(list)
{
    type = kTypeZone;
    SetDynamic();
    BuildMesh(source, lx, ly, lz, show);
}

// A zone deleted directly unlinks itself here. RemoveZoneAt clears zoneList first, so this search
// is skipped for zones the list destroys.
L3DZone::~L3DZone()
{
    if (zoneList)
        if (LDataLinkNode* n = zoneList->FindNode(this))
            zoneList->RemoveNode(n, 1);
}

void L3DZone::BuildMesh(const L3DLocation* source, int32_t lx, int32_t ly, int32_t lz, int show)
{
    // Done before the length check, so passing kKeep three times moves the zone without rebuilding
    // its mesh.
    if (source)
        Set(0, 0, 0, source->position[0], source->position[1], source->position[2]);
    const int32_t given[3] = {lx, ly, lz};
    uint32_t wanted[3];
    for (int i = 0; i < 3; ++i)
        wanted[i] = given[i] == kKeep ? lengths[i] : uint32_t(given[i]);
    // A 4 x 10 x 6 zone given (kKeep, 10, kKeep) wants 4, 10, 6 again and stops here; show is then
    // ignored too.
    if (wanted[0] == lengths[0] && wanted[1] == lengths[1] && wanted[2] == lengths[2])
        return;
    for (int i = 0; i < 3; ++i)
        lengths[i] = wanted[i];
    // The same integer halving as in ContainsPoint, so the drawn box matches the tested one.
    const float hx = float(lengths[0] >> 1), hy = float(lengths[1] >> 1), hz = float(lengths[2] >> 1);
    const float points[8][3] = {{-hx, hy, -hz}, {hx, hy, -hz}, {hx, -hy, -hz}, {-hx, -hy, -hz},
                                {-hx, hy, hz},  {hx, hy, hz},  {hx, -hy, hz},  {-hx, -hy, hz}};
    // Two triangles per face, indexing the corners above (0 to 3 at -hz, 4 to 7 at +hz). All are
    // wound the same way: the cross product of the edges from the first corner to the second and
    // third points into the box.
    static constexpr int kTriangles[12][3] = {{0, 3, 2}, {0, 2, 1}, {1, 2, 6}, {1, 6, 5}, {4, 5, 6}, {4, 6, 7},
                                              {0, 4, 7}, {0, 7, 3}, {7, 6, 2}, {7, 2, 3}, {0, 1, 5}, {0, 5, 4}};
    BuildWireMarker(*this, "$Qsp3D Mat$ Zone Material", 0xFFFF00, points, kTriangles);
    show ? Show() : Hide(0);
}

int L3DZone::ContainsPoint(const float p[3])
{
    const float d[3] = {p[0] - position[0], p[1] - position[1], p[2] - position[2]};
    // Recomputed only when an angle changed exactly.
    if (angles[0] != cachedAngles[0] || angles[1] != cachedAngles[1] || angles[2] != cachedAngles[2]) {
        // orientationMatrix must already match the new angles, because this inverse is kept until
        // an angle changes again.
        MatrixInverse(&orientationMatrix, &inverseOrientation);
        for (int i = 0; i < 3; ++i)
            cachedAngles[i] = angles[i];
    }
    const float* m = inverseOrientation.m;
    for (int axis = 0; axis < 3; ++axis) {
        // Each row of the inverse turns the world offset into one local coordinate; rows are four
        // floats apart and the fourth is not read.
        const float* row = m + 4 * axis;
        const float local = d[0] * row[0] + d[1] * row[1] + d[2] * row[2];
        const float h = float(lengths[axis] >> 1);
        // Faces count as inside: with length 5, local 2.0 passes and 2.5 fails. The negated form
        // also rejects NaN.
        if (!(local >= -h && local <= h))
            return 0;
    }
    return 1;
}

void L3DZone::SetBoxShown(int show)
{
    if (!world)
        return;
    // A zone without a list follows the request alone.
    const bool zonesShown = !zoneList || zoneList->zonesShown;
    L3DObject::ShowBoundingBox(show && zonesShown ? 1 : 0, 0);
}

LBase3DZone::~LBase3DZone() { RemoveZoneAt(-1, 1); }

int LBase3DZone::AddZone(L3DZone* zone)
{
    if (!zone)
        return kStatusNoZone;
    if (zone->IsVisible() && zonesShown == 0)
        zone->Hide(0);
    // Links the zone back to this list, for its destructor and for the zonesShown switch.
    zone->zoneList = this;
    InsertAfter(zone, nullptr);
    return 0;
}

L3DZone* LBase3DZone::CreateZone(const L3DLocation* source, int32_t lx, int32_t ly, int32_t lz, int show,
                                 LCLBKObject* callback)
{
    auto* zone = new L3DZone(this, world, source, lx, ly, lz, show, callback);  // owned by this list
    AddZone(zone);
    return zone;
}

// With destroy 0 the zones are only unlinked and stay alive for the caller.
int LBase3DZone::RemoveZoneAt(int32_t index, int destroy)
{
    if (index == -1) {
        while (L3DZone* zone = ZoneOf(head)) {
            RemoveNode(head, 1);
            if (destroy) {
                zone->zoneList = nullptr;
                delete zone;
            }
        }
        return 0;
    }
    LDataLinkNode* n = NodeAt(index);
    if (!n)
        return kStatusNoZone;
    // Fetched before RemoveNode, since the node may not be used afterwards.
    L3DZone* zone = ZoneOf(n);
    RemoveNode(n, 0);
    if (destroy) {
        zone->zoneList = nullptr;
        delete zone;
    }
    return 0;
}

int LBase3DZone::RemoveZone(L3DZone* zone, int destroy)
{
    const int32_t at = IndexOf(zone);
    // The negative check matters: an index of -1 passed on would remove every zone.
    return at < 0 ? kStatusNoZone : RemoveZoneAt(at, destroy);
}

// To find the next match, start from the zone after the last one found; the search does not wrap.
// Unnamed zones are skipped and a null name finds nothing.
L3DZone* LBase3DZone::FindZoneByNameFrom(const L3DZone* start, const char* name) const
{
    for (LDataLinkNode* n = FindNode(start); n && name; n = n->next)
        if (const char* own = ZoneOf(n)->StoredName())
            if (AsciiNamesEqual(own, name))
                return ZoneOf(n);
    return nullptr;
}

void LBase3DZone::UpdateAll(L3DCamera* camera)
{
    for (LDataLinkNode* n = head; n; n = n->next)
        if (!ZoneOf(n)->parent) {
            ZoneOf(n)->Update(camera);
            ZoneOf(n)->DrawLit(camera);
        }
}

// found and best are passed from zone to zone, and in L3DWorld::FindObjectAt from kind to kind, so
// hits compete across all of them. Zones with a parent are tested too, unlike in UpdateAll.
void LBase3DZone::PickAll(L3DCamera* camera, int32_t x, int32_t y, L3DObject** found, float* best)
{
    for (LDataLinkNode* n = head; n; n = n->next)
        ZoneOf(n)->FindObjectAt(camera, x, y, found, best);
}

void LBase3DZone::SaveQSB(QsbChunkWriter& writer) const
{
    // The count precedes the records, so it is taken first, with the same IsSaved test as the
    // writing loop; the two must stay in step.
    uint16_t saved = 0;
    for (LDataLinkNode* n = head; n; n = n->next)
        saved = uint16_t(saved + (ZoneOf(n)->IsSaved() ? 1 : 0));
    const uint32_t start = writer.BeginChunk(ChunkTag("BZON"), 0);
    writer.WriteU16(saved);
    for (LDataLinkNode* n = head; n; n = n->next) {
        const L3DZone* z = ZoneOf(n);
        if (!z->IsSaved())
            continue;
        // Lengths up to 65535 keep their value in this 16-bit field.
        for (uint32_t l : z->lengths)
            writer.WriteU16(uint16_t(l));
        writer.WriteString(z->StoredName() ? z->StoredName() : "NoName");
        z->L3DLocation::Save(writer);
    }
    writer.EndChunk(start);
}

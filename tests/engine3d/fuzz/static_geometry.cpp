// Fuzz target: static objects of triangles and quadrangles at any float positions optimised
// into the octree, the tree checked (every polygon's vertices live in its node's pool), frames
// drawn from input camera positions, distance queries (equal to the walk of every polygon, also
// after polygons leave nodes) and box queries, zones and sound objects, and
// the saves "BCLU", "BZON" and "BSOU" walked: their counts equal the chunks or records that
// follow.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../RecordingRenderer.h"
#include "../bench/FloorCandidate.h"
#include "FuzzBytes.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/L3DOctreeNode.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DSound.h"
#include "engine3d/L3DZone.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LPolygon.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// Calls abort directly, so unlike assert it also works in builds with NDEBUG.
void Check(bool ok)
{
    if (!ok)
        std::abort();
}

// Each polygon must name the node that lists it as its owner, and each of its vertices must be
// found in that node's point pool; a negative index means that it lives elsewhere. The same holds
// for every child node.
void CheckTree(const L3DObject* node)
{
    const LBasePoint* pool = node->GetPoints();
    for (LDataLinkNode* n = node->GetPolygonList()->head; n; n = n->next) {
        const auto* p = static_cast<const LPolygon*>(n->data);
        Check(p->owner == node);
        for (int32_t v = 0; v < p->GetVertexCount(); ++v)
            Check(pool->IndexOf(p->GetVertex(v)) >= 0);
    }
    node->ForEachChild([](L3DObject* c) { CheckTree(c); });
}

// Reads little-endian values of a saved buffer; every read checks the room left.
struct Walker {
    // Only a reference, so the buffer must outlive the walker.
    const std::vector<uint8_t>& b;
    size_t at = 0;
    uint32_t Get(int bytes)
    {
        // Tested before any byte is read, so a wrong length met earlier ends here and not in a
        // read past the buffer.
        Check(at + size_t(bytes) <= b.size());
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint32_t(b[at + size_t(i)]) << (8 * i);
        at += size_t(bytes);
        return v;
    }
    // Steps over one chunk: tag, size, then a body of that size, which doesn't include the eight
    // header bytes.
    void Chunk()
    {
        Get(4);
        const uint32_t size = Get(4);
        Check(at + size <= b.size());
        at += size;
    }
    // The right side is evaluated first, so Get has already moved past the length when the
    // characters are added. An overrun shows up at the next Get or at the final comparison with
    // the buffer size.
    void String() { at += Get(2); }
};

// 0 saves the cluster, 1 the zones, anything else the sounds. The bytes are copied out because the
// stream ends with this function.
std::vector<uint8_t> Save(L3DWorld& world, int which)
{
    MemoryOutputStream stream;
    {
        QsbChunkWriter w(stream);
        if (which == 0)
            world.cluster->SaveQSB(w, nullptr, 24);
        else if (which == 1)
            world.zones->SaveQSB(w);
        else
            world.sounds->SaveQSB(w, 0);
    }
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetSize());
}

void CheckSaves(L3DWorld& world)
{
    {
        const std::vector<uint8_t> b = Save(world, 0);
        // Starts at 8, behind the header of the outer chunk; the other two walks do the same.
        Walker w{b, 8};
        // The sum of two 16-bit counts: 3 and 5 mean that eight chunks must follow.
        const uint32_t chunks = w.Get(2) + w.Get(2);
        w.Get(4);
        for (uint32_t i = 0; i < chunks; ++i)
            w.Chunk();
        // The walk must end exactly at the last byte, so a count that is too low fails as well as
        // one that is too high.
        Check(w.at == b.size());
    }
    {
        const std::vector<uint8_t> b = Save(world, 1);
        Walker w{b, 8};
        for (uint32_t i = w.Get(2); i > 0; --i) {
            w.Get(6);
            w.String();
            w.Chunk();
        }
        Check(w.at == b.size());
    }
    {
        const std::vector<uint8_t> b = Save(world, 2);
        Walker w{b, 8};
        // Each sound is a string, four bytes, a second string and a chunk.
        for (uint32_t i = w.Get(2); i > 0; --i) {
            w.String();
            w.Get(4);
            w.String();
            w.Chunk();
        }
        Check(w.at == b.size());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    RenderingWorld s;
    s.driver.accelerated = in.U8() & 1;
    const int objects = 1 + in.U8() % 4;
    for (int k = 0; k < objects; ++k) {
        auto* o = new L3DObject("static", &s.world);  // owned by the world
        o->GetPoints()->world = &s.world;
        // Room for four corners of three coordinates; a triangle uses the first nine values.
        float v[12];
        for (float& f : v)
            f = in.Value() * 40.0f;
        const int quads = in.U8() & 1;
        // Enough copies, shifted, to split the tree.
        const int copies = 1 + int(in.U16() % 2600);
        // Copy c is moved by c times this along x only: a step of 2 puts copy 3 at +6. A step of 0
        // stacks all copies in one place.
        const float step = in.Value();
        for (int c = 0; c < copies; ++c) {
            LPolygon* p = s.driver.CreatePolygon(o, 2, nullptr);
            p->maxVertices = quads ? 4 : 3;
            for (int i = 0; i < p->maxVertices; ++i)
                p->AddVertexCoords(v[3 * i] + step * float(c), v[3 * i + 1], v[3 * i + 2], 0, 0, 0, 0);
            // A refused polygon still belongs to this loop, so it is deleted and gets no material.
            if (o->AddPolygon(p, 1) != 0) {
                delete p;
                continue;
            }
            p->SetMaterial(s.world.GetDefaultMaterial());
        }
        s.world.AddObject(o, 1);
        o->SetSaved(in.U8() & 1);
        if (in.U8() & 3)
            o->SetStatic(0);
    }
    for (int i = in.U8() % 3; i > 0; --i) {
        L3DZone* z = s.world.zones->CreateZone(nullptr, int32_t(in.U32() % 100000), int32_t(in.U16()),
                                               int32_t(in.U16()), in.U8() & 1, nullptr);
        z->SetSaved(in.U8() & 1);
        const float p[3] = {in.Value(), in.Value(), in.Value()};
        z->ContainsPoint(p);
    }
    for (int i = in.U8() % 3; i > 0; --i) {
        L3DSound* sound = s.world.sounds->CreateSound("fuzz");
        sound->SetPosition(in.Value() * 100.0f, in.Value() * 100.0f, in.Value() * 100.0f);
        sound->SetSaved(in.U8() & 1);
    }
    // Builds the tree from the objects made above, so it has to come after them and before the
    // root is read. The root may be null.
    s.world.cluster->Optimize();
    if (L3DOctreeNode* root = s.world.cluster->GetRoot())
        CheckTree(root);
    for (int frame = 0; frame < 3 && !in.Empty(); ++frame) {
        s.camera.SetPosition(in.Value() * 50.0f, in.Value() * 50.0f, in.Value() * 50.0f);
        s.camera.Rotate(in.Value(), in.Value(), in.Value(), 0);
        s.world.Render(&s.camera);
        s.world.sounds->UpdateFromListener(s.camera);
        const float p[3] = {in.Value() * 40.0f, in.Value() * 40.0f, in.Value() * 40.0f};
        const float tolerance = in.Value();
        float d1 = 0, d2 = 0;
        s.world.cluster->QueryDistances(p, tolerance, &d1, &d2);
        if (const L3DOctreeNode* root = s.world.cluster->GetRoot()) {
            const float p4[4] = {p[0], p[1], p[2], 0};
            // Both start at the value for no distance, so a walk that finds nothing leaves them
            // there, and the query must then report the same.
            float lower = L3DOctreeNode::kNoDistance, higher = L3DOctreeNode::kNoDistance;
            PlainFloorWalk(root, p4, &lower, &higher, tolerance);
            // Compared without any margin: the query has to give the very floats that the plain
            // walk over all polygons finds.
            Check(lower == d1 && higher == d2);
        }
        std::vector<L3DObject*> nodes;
        // The box runs from the point to 100 further along each axis.
        const float hi[3] = {p[0] + 100, p[1] + 100, p[2] + 100};
        s.world.cluster->CollectStaticNodes(nodes, p, hi);
        // A polygon leaves a node between queries: the node's floor grid must follow.
        if (!nodes.empty() && (in.U8() & 1)) {
            L3DObject* node = nodes[in.U16() % nodes.size()];
            // The test for a positive count also keeps the modulo from dividing by zero. The next
            // frame's query then has to agree with the walk without this polygon.
            if (const int32_t n = node->GetPolygonCount(0); n > 0)
                node->RemovePolygon(int32_t(in.U16() % uint32_t(n)));
        }
        Check(s.renderer.badIndices == 0);
    }
    // Saved after the frames, so the counts are also checked for nodes that have lost polygons.
    CheckSaves(s.world);
    s.world.cluster->Reset();
    return 0;
}

// Fuzz target: a world built from the input (bricks, spheres, planes, parents, blobs, moves,
// collision and shadow switches) drawn through a camera of any field of view, near, far, fog
// and viewport (0 included, positions huge, tiny or NaN) into the recording renderer for
// several frames, with picking at screen points of the input and collision steps in between.
#include <cstdint>
#include <memory>
#include <vector>

#include "../RecordingRenderer.h"
#include "FuzzBytes.h"
#include "engine3d/L3DBlob.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBase3DCluster.h"

namespace {

// A ground at a distance of the input below every point, or none.
struct Ground : LBase3DCluster {
    Ground(L3DWorld* w, float d) : LBase3DCluster(w), distance(d) {}
    bool HasOctree() const override { return true; }
    void QueryDistances(const float*, float, float* d1, float* d2) const override { *d1 = *d2 = distance; }
    float distance;
};

// Pre-order walk: an object is pushed before its children, and the recursion goes as deep as the
// parent chain.
void Collect(L3DObject* o, std::vector<L3DObject*>& out)
{
    out.push_back(o);
    o->ForEachChild([&](L3DObject* c) { Collect(c, out); });
}

// Roots with their descendants come first, then the blobs with theirs. The vector holds plain
// pointers and owns nothing, so it is only good until the world drops one of the objects.
std::vector<L3DObject*> Objects(const L3DWorld& world)
{
    std::vector<L3DObject*> out;
    for (LDataLinkNode* n = world.objects.head; n; n = n->next)
        Collect(static_cast<L3DObject*>(n->data), out);
    for (LDataLinkNode* n = world.blobs->head; n; n = n->next)
        Collect(static_cast<L3DObject*>(n->data), out);
    return out;
}

// 240 of the 256 values of the first byte give a coordinate from -100 to 699, in or near the
// viewport: a U16 of 900 leaves 100 after the modulo and becomes 0. The other 16 give any 32-bit
// value.
int32_t Coordinate(FuzzBytes& in) { return in.U8() < 240 ? int32_t(in.U16() % 800) - 100 : in.I32(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzBytes in(data, size);
    RenderingWorld f;
    if (in.U8() & 1)
        f.world.cluster = std::make_unique<Ground>(&f.world, in.Value());
    L3DCamera& c = f.camera;
    c.SetFocus(in.Value() * 8.0f);
    // Width runs from 0 to 1199 and height from 0 to 999, so an empty viewport is a normal case
    // here.
    c.SetViewSize(int32_t(in.U16() % 1200), int32_t(in.U16() % 1000));
    // Near reaches 65535 and far 69999, each read on its own, so near can lie beyond far.
    c.SetMinVisibleDistance(int32_t(in.U16()));
    c.SetMaxVisibleDistance(int32_t(in.U32() % 70000));
    // The first argument is a single bit: 1, 2, 4 or 8.
    if (in.U8() & 1)
        c.SetFog(uint8_t(1 << (in.U8() % 4)), in.U32(), in.Value(), in.Value(), in.Value());
    c.SetPosition(in.Value(), in.Value(), in.Value());
    c.Rotate(in.Value(), in.Value(), in.Value(), 0);
    c.renderMode = in.U8() & 1 ? 2 : 4;
    f.world.worldFlags = in.U8() & 1 ? kWorldAxisShown : 0;
    if (f.world.worldFlags)
        f.world.axis.reset(L3DObject::CreateBrick(&f.world, 5, 5, 5));

    // The bound of 64 steps keeps a long input from running for too long; a short one ends the
    // loop when its bytes run out.
    for (int step = 0; step < 64 && !in.Empty(); ++step) {
        // Collected anew in each step, so that objects made or re-parented by the step before can
        // be picked.
        std::vector<L3DObject*> all = Objects(f.world);
        auto pick = [&]() { return all.empty() ? nullptr : all[in.U8() % all.size()]; };
        // Values 0 and 1 create an object, 10 and 11 fall to the default and draw; the rest have
        // one value each.
        switch (in.U8() % 12) {
        case 0:
        case 1: {
            L3DObject* o = nullptr;
            switch (in.U8() % 3) {
            case 0:
                o = L3DObject::CreateBrick(&f.world, in.Value(), in.Value(), in.Value());
                break;
            case 1:
                // The remainder keeps the sign of the signed byte, so the last argument runs from
                // -7 to 7: byte 0xF7 is -9 and gives -1.
                o = L3DObject::CreateSphere(&f.world, in.Value(), in.Value(), in.Value(), in.U8() % 12, int8_t(in.U8()) % 8);
                break;
            default:
                o = L3DObject::CreatePlane(&f.world, in.Value(), in.Value(), in.Value(), in.Value());
                break;
            }
            if (o) {
                f.world.AddObject(o, 1);
                o->SetPosition(in.Value() * 8, in.Value() * 8, in.Value() * 8);
            }
            break;
        }
        case 2:
            // Both picks may return the same object. The move is made only when CanAttach returns
            // 0, and a blob is kept from becoming a child, though it may be a parent.
            if (L3DObject* a = pick())
                if (L3DObject* b = pick())
                    if (a->type != kTypeBlob && L3DObject::CanAttach(a, b) == 0)
                        a->SetParent(b, in.U8() & 1);
            break;
        case 3: {
            L3DLocation at;
            at.Set(0, 0, 0, in.Value() * 8, in.Value() * 8, in.Value() * 8);
            // A byte less 20 gives -20 to 235, so zero and negative values occur.
            f.world.blobs->CreateBlob(at, "b", int32_t(in.U8()) - 20, int32_t(in.U8()) - 20, nullptr, nullptr);
            break;
        }
        case 4:
            if (L3DObject* o = pick()) {
                // Collision is switched on before the move, and the move is relative to the
                // current position.
                o->SetCollision(1);
                o->SetPosition(o->position[0] + in.Value(), o->position[1] + in.Value(), o->position[2] + in.Value());
            }
            break;
        case 5:
            if (L3DObject* o = pick())
                o->Hide(in.U8() & 1);
            break;
        case 6:
            if (L3DObject* o = pick()) {
                o->EnableShadow(in.U8() & 1);
                // The remainder of a signed value gives -999 to 999, zero included.
                o->SetShadowTextureSize(in.I32() % 1000, in.I32() % 1000);
                o->SetProjectedShadow(in.U8() & 1);
            }
            break;
        case 7:
            if (L3DObject* o = pick())
                o->SetCollisionRadius(in.Value());
            break;
        case 8:
            f.world.culling = in.U8() & 1;
            break;
        case 9:
            c.SetPosition(in.Value() * 4, in.Value() * 4, in.Value() * 4);
            break;
        default: {
            // The frame is drawn first, then both picks use the same camera and the same point.
            // The recorded calls are cleared afterwards so that they don't pile up over the steps.
            f.world.Render(&f.camera);
            const int32_t x = Coordinate(in), y = Coordinate(in);
            f.world.FindObjectAt(&f.camera, x, y, uint8_t(in.U8()));
            f.world.FindPolygonAt(&f.camera, x, y);
            f.renderer.calls.clear();
            break;
        }
        }
    }
    // Draws the final state, so even an input without a drawing step renders one frame.
    f.world.Render(&f.camera);
    return 0;
}

// A world's frame through a camera: polygon submission, the object's projection and drawing,
// the order of the world's passes, and picking at a screen point.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "RecordingRenderer.h"
#include "engine3d/L3DBlob.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBase3DCluster.h"
#include "engine3d/LBaseCamera.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPlane.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LSprite.h"
#include "engine3d/LTexture.h"
#include "engine3d/PolygonSubmission.h"

namespace {

// Written into projection outputs before a step: where it is still there afterwards, the step did
// not write that point.
constexpr float kSentinel = -12345.0f;

struct Frame : RenderingWorld {
    // A brick of the size added to the world at (x, y, z).
    L3DObject* Brick(float size, float x, float y, float z)
    {
        L3DObject* o = L3DObject::CreateBrick(&world, size, size, size);
        world.AddObject(o, 1);
        o->SetPosition(x, y, z);
        return o;
    }
    // A square in the plane z (camera space), facing the camera, on an object of its own.
    LPolygon* Square(float z, float half)
    {
        // CreatePlane takes full side lengths, hence twice the half. The square is the plane's one
        // polygon, so it is the first in the object's list.
        L3DObject* o = L3DObject::CreatePlane(&world, 2 * half, 2 * half, 1, 1);
        world.AddObject(o, 1);
        o->SetPosition(0, 0, z);
        return static_cast<LPolygon*>(o->GetPolygonList()->head->data);
    }
    LPolygon* Polygon(L3DObject* o, int index) const { return static_cast<LPolygon*>(o->GetPolygonList()->NodeAt(index)->data); }
    // Sums the recorded draws over the object's polygons, so a polygon drawn twice counts twice.
    int Drawn(const L3DObject* o) const
    {
        int n = 0;
        for (LDataLinkNode* p = o->GetPolygonList()->head; p; p = p->next)
            n += renderer.CountPolygon(p->data);
        return n;
    }
};

// A cluster whose static ground lies at a fixed distance below every point.
struct Ground : LBase3DCluster {
    Ground(L3DWorld* w, float d) : LBase3DCluster(w), distance(d) {}
    bool HasOctree() const override { return true; }
    // Both distances get the same constant and the point is ignored, so a test sets the gap to the
    // ground directly through the constructor.
    void QueryDistances(const float*, float, float* d1, float* d2) const override { *d1 = *d2 = distance; }
    float distance;
};

}  // namespace

TEST(PolygonSubmission, ChoosesTheList)
{
    struct Case {
        const char* name;
        int culling;
        bool material;
        uint8_t opacity;
        uint32_t materialFlags;
        int32_t clones;
        bool backFace;
        int drawn;
        int depthListed;
    };
    // An opaque polygon is drawn at once. A translucent one waits in the depth list, unless its
    // owner has clones or its material has the one-plane flag; then it is drawn at once too.
    // Without a material it goes nowhere.
    const Case cases[] = {
        {"no material", 1, false, 255, 0, 0, false, 0, 0},
        {"opaque", 1, true, 255, 0, 0, false, 1, 0},
        {"back face culled", 1, true, 255, 0, 0, true, 0, 0},
        {"back face without culling", 0, true, 255, 0, 0, true, 1, 0},
        {"translucent", 1, true, 128, 0, 0, false, 0, 1},
        {"translucent with clones", 1, true, 128, 0, 2, false, 1, 0},
        {"translucent one plane", 1, true, 128, kMaterialOnePlane, 0, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        f.world.culling = c.culling;
        LPolygon* p = f.Square(100, 10);
        L3DObject* o = p->owner;
        if (c.backFace) {
            // The square faces the camera as made, so turning it over and rebuilding its planes
            // gives the back face case.
            p->Invert();
            p->BuildPlanes(0);
        }
        o->cloneCount = c.clones;
        f.world.GetDefaultMaterial()->SetSemiTransparency(c.opacity);
        f.world.GetDefaultMaterial()->flags |= c.materialFlags;
        RecordingRenderer::Route(f.world.GetDefaultMaterial());
        if (!c.material)
            p->SetMaterial(nullptr);
        // These three steps do by hand what a frame does before submission: update the points,
        // light them, and combine the camera's view matrix with the object's world matrix for the
        // facing test.
        o->Update(&f.camera);
        o->LightPass(&f.camera);
        MatrixMultiply(&f.camera.viewMatrix, &o->worldMatrix, &o->viewMatrix);
        f.camera.BeginDepthList();
        SubmitPolygonForDrawing(*p, f.camera);
        EXPECT_EQ(f.renderer.CountPolygon(p), c.drawn);
        int listed = 0;
        // Counts only this polygon, so nothing else in the depth list can make the case pass.
        f.camera.WalkDepthList([&](void* q) { listed += q == p; });
        EXPECT_EQ(listed, c.depthListed);
        // A polygon without a material must also be left marked as not visible, not just skipped.
        if (!c.material) {
            EXPECT_EQ(p->visible, 0);
        }
    }
}

// One submitter over a run that changes owner and material answers each polygon as a
// submission of its own: what it takes once per owner or material is taken again.
TEST(PolygonSubmission, OneSubmitterAcrossOwnersAndMaterials)
{
    Frame f;
    LPolygon* opaque = f.Square(100, 10);
    LPolygon* translucent = f.Square(200, 10);
    LPolygon* cloned = f.Square(300, 10);
    LPolygon* back = f.Square(400, 10);
    LPolygon* unculled = f.Square(500, 10);
    back->Invert();
    back->BuildPlanes(0);
    unculled->Invert();
    unculled->BuildPlanes(0);
    LMaterial* glass = f.world.materials->CreateMaterial("glass", nullptr, 0xFFFFFF, 0, nullptr);
    glass->SetSemiTransparency(128);
    RecordingRenderer::Route(glass);
    for (LPolygon* p : {translucent, cloned})
        p->SetMaterial(glass);
    // One clone is enough to have a translucent polygon drawn at once, while its neighbour with
    // the same material goes to the depth list.
    cloned->owner->cloneCount = 1;
    for (LPolygon* p : {opaque, translucent, cloned, back, unculled}) {
        L3DObject* o = p->owner;
        o->Update(&f.camera);
        o->LightPass(&f.camera);
        MatrixMultiply(&f.camera.viewMatrix, &o->worldMatrix, &o->viewMatrix);
    }
    // The last polygon's owner belongs to a world without culling.
    L3DWorld unculledWorld;
    // Whether back faces are culled is asked of the owner's world, so moving the owner to a world
    // with culling off must let this back face through.
    unculled->owner->world = &unculledWorld;
    unculledWorld.culling = 0;
    f.camera.BeginDepthList();
    LPolygonSubmitter submitter(f.camera);
    // opaque and translucent come up twice with other owners and materials between, so the
    // submitter has to return to values it had already left. That gives two draws of opaque and
    // two depth list entries of translucent.
    const LPolygon* order[] = {opaque, translucent, cloned, opaque, back, translucent, unculled};
    for (const LPolygon* p : order)
        submitter.Submit(*const_cast<LPolygon*>(p));
    // unculledWorld is destroyed before f, so the owner must point to its real world again before
    // the test ends.
    unculled->owner->world = &f.world;
    std::vector<void*> listed;
    f.camera.WalkDepthList([&](void* q) { listed.push_back(q); });
    EXPECT_EQ(f.renderer.CountPolygon(opaque), 2);
    EXPECT_EQ(f.renderer.CountPolygon(translucent), 0);
    EXPECT_EQ(f.renderer.CountPolygon(cloned), 1);
    EXPECT_EQ(f.renderer.CountPolygon(back), 0);
    EXPECT_EQ(back->visible, 0);
    EXPECT_EQ(f.renderer.CountPolygon(unculled), 1);
    EXPECT_EQ(unculled->visible, 1);
    // The listing keeps both entries of the same polygon: submitting twice is not merged.
    EXPECT_EQ(listed, (std::vector<void*>{translucent, translucent}));
}

TEST(PolygonSubmission, FacingAndTrustedFlags)
{
    Frame f;
    LPolygon* p = f.Square(100, 10);
    L3DObject* o = p->owner;
    // With the identity as view matrix, normals are compared in camera space just as written
    // below.
    o->viewMatrix = kIdentityMatrix;
    // A normal across the line of sight to the vertex counts as facing.
    L3DPoint v;
    v.cameraPos[0] = 0;
    v.cameraPos[1] = 0;
    v.cameraPos[2] = 50;
    const float across[3] = {1, 0, 0}, towards[3] = {0, 0, -1}, away[3] = {0, 0, 1};
    // The vertex lies at (0, 0, 50). Its dot product with the normals is 0 for across, 50 for away
    // and -50 for towards; zero and above answer 1, below zero answers 0.
    EXPECT_EQ(IsPolygonFrontFacing(across, v, *o), 1);
    EXPECT_EQ(IsPolygonFrontFacing(away, v, *o), 1);
    EXPECT_EQ(IsPolygonFrontFacing(towards, v, *o), 0);
    // The depth-sorted form trusts a cleared flag, even in view.
    p->visible = 0;
    f.camera.BeginDepthList();
    // The square lies in front of the camera and has a material, so the cleared flag is what keeps
    // it out of both the depth list and the recorded draws.
    SubmitVisiblePolygonDepthSorted(*p, f.camera);
    SubmitVisiblePolygon(*p, f.camera);
    int listed = 0;
    f.camera.WalkDepthList([&](void*) { ++listed; });
    EXPECT_EQ(listed, 0);
    EXPECT_EQ(f.renderer.CountPolygon(p), 0);
}

// What one walk over an object's polygons submitted: the polygons drawn with their view
// classes, the depth list, and every polygon's visible flag.
struct Submitted {
    std::vector<std::pair<const void*, int32_t>> drawn;
    std::vector<void*> listed;
    std::vector<int32_t> visible;
    // The vectors are compared in order, so the same polygons drawn in another sequence count as a
    // difference.
    bool operator==(const Submitted& o) const { return drawn == o.drawn && listed == o.listed && visible == o.visible; }
};

// Walks the object's polygons either through its draw list or, with null for object and list, one
// by one as they stand. Tests compare the two results, the plain walk being the reference. It
// projects nothing itself, so the object must have been rendered before.
Submitted Submit(Frame& f, L3DObject* o, bool drawList, bool kept = false)
{
    // Earlier calls and the old depth list are dropped, so the result holds this walk alone.
    f.renderer.calls.clear();
    f.camera.BeginDepthList();
    LPolygonSubmitter(f.camera).SubmitList(o->GetPolygonList(), kept, false, drawList ? o : nullptr,
                                           drawList ? o->GetDrawList() : nullptr);
    Submitted s;
    for (const RecordingRenderer::Call& c : f.renderer.calls)
        if (c.what == "polygon")
            s.drawn.push_back({c.subject, c.value});
    f.camera.WalkDepthList([&](void* q) { s.listed.push_back(q); });
    // Flags are read from all polygons, also those that were neither drawn nor listed, because a
    // stale flag there would mislead a later walk.
    for (LDataLinkNode* n = o->GetPolygonList()->head; n; n = n->next)
        s.visible.push_back(static_cast<LPolygon*>(n->data)->visible);
    return s;
}

// A triangle facing the camera in front of the object's centre, in its current mesh frame.
void AddTriangle(L3DObject* o)
{
    auto* p = new LPolygon(o);
    p->AddVertexCoords(-10, -10, -60, 0, 0, 0, 0);
    p->AddVertexCoords(0, 10, -60, 0, 0, 0, 0);
    p->AddVertexCoords(10, -10, -60, 0, 0, 0, 0);
    p->BuildPlanes(0);
    // Without a material the triangle would never be submitted, and adding it would change nothing
    // in the result.
    p->SetMaterial(o->world->GetDefaultMaterial());
    o->AddPolygon(p, 1);
}

// Calls f for each polygon in list order. The node's next link is read after f returns, so f may
// edit the polygon but must not take its node out of the list.
template <class F>
void ForEachPolygon(L3DObject* o, F&& f)
{
    for (LDataLinkNode* n = o->GetPolygonList()->head; n; n = n->next)
        f(static_cast<LPolygon*>(n->data));
}

// A sphere in view, rendered once.
L3DObject* RenderedSphere(Frame& f)
{
    L3DObject* o = L3DObject::CreateSphere(&f.world, 50, 50, 50, 8, 3);
    f.world.AddObject(o, 1);
    o->SetPosition(0, 0, 300);
    // Gives the points the projection and light that later walks rely on.
    f.world.Render(&f.camera);
    return o;
}

TEST(PolygonSubmission, DrawListFollowsEveryEdit)
{
    // Each edit changes what a walk of the polygons as they were would submit; a turn of the
    // object changes no polygon but every turned normal.
    using Edit = void (*)(Frame&, L3DObject*);
    const struct {
        const char* name;
        Edit edit;
    } cases[] = {
        {"inverted", [](Frame&, L3DObject* o) { ForEachPolygon(o, [](LPolygon* p) { p->Invert(); }); }},
        {"object turned", [](Frame&, L3DObject* o) { o->SetAngles(0, 90, 0, 0); }},
        {"material taken off", [](Frame&, L3DObject* o) { ForEachPolygon(o, [](LPolygon* p) { p->SetMaterial(nullptr); }); }},
        {"translucent material",
         [](Frame& f, L3DObject* o) {
             LMaterial* glass = f.world.materials->CreateMaterial("glass", nullptr, 0xFFFFFF, 0, nullptr);
             glass->SetSemiTransparency(128);
             RecordingRenderer::Route(glass);
             ForEachPolygon(o, [&](LPolygon* p) { p->SetMaterial(glass); });
         }},
        {"first vertex replaced by one out of view",
         [](Frame&, L3DObject* o) {
             ForEachPolygon(o, [](LPolygon* p) {
                 // One vertex goes and one comes, so the count stays the same; a draw list that
                 // watched only the number of vertices would miss this edit.
                 p->RemoveVertexAt(0);
                 p->AddVertexCoords(1000, 0, 0, 0, 0, 0, 0);
             });
         }},
        {"vertices removed one by one",
         [](Frame&, L3DObject* o) {
             ForEachPolygon(o, [](LPolygon* p) {
                 // Index 0 is removed until none is left, as the remaining vertices move down each
                 // time. The polygons stay in the object's list with no vertices.
                 while (p->GetVertexCount() > 0)
                     p->RemoveVertexAt(0);
             });
         }},
        {"vertex appended out of view",
         [](Frame&, L3DObject* o) {
             ForEachPolygon(o, [](LPolygon* p) {
                 // Raised first to leave room for a fourth vertex beside the triangle's three.
                 p->maxVertices = 4;
                 p->AddVertexCoords(1000, 0, 0, 0, 0, 0, 0);
             });
         }},
        {"vertex inserted out of view",
         [](Frame&, L3DObject* o) {
             ForEachPolygon(o, [](LPolygon* p) {
                 p->maxVertices = 4;
                 // The new vertex takes index 0 and shifts the others, unlike the case above,
                 // where it goes to the end.
                 p->InsertVertexCoords(0, 1000, 0, 0, 0, 0, 0, 0);
             });
         }},
        {"polygon removed", [](Frame&, L3DObject* o) { o->RemovePolygon(0); }},
        {"polygon added", [](Frame&, L3DObject* o) { AddTriangle(o); }},
        {"other mesh frame",
         [](Frame&, L3DObject* o) {
             o->AddMeshFrame();
             // The polygon list now is that of the new frame, which holds just the triangle added
             // next. A draw list still made for frame 0 would submit the sphere.
             o->SetFrame(1);
             AddTriangle(o);
         }},
        {"grouped by material",
         [](Frame& f, L3DObject* o) {
             LMaterial* red = f.world.materials->CreateMaterial("red", nullptr, 0xFF0000, 0, nullptr);
             RecordingRenderer::Route(red);
             int i = 0;
             // Every second polygon turns red, so the two materials alternate along the list and
             // grouping them has to reorder it.
             ForEachPolygon(o, [&](LPolygon* p) {
                 if (i++ % 2)
                     p->SetMaterial(red);
             });
             // The new materials get a frame of their own, so the grouping afterwards is the one
             // change the draw list has still to notice.
             f.world.Render(&f.camera);
             o->GroupPolygonsByMaterial(4);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        L3DObject* o = RenderedSphere(f);
        // This walk goes through the draw list before the edit, so there is an earlier state that
        // could wrongly be reused afterwards.
        const Submitted before = Submit(f, o, true);
        c.edit(f, o);
        // Most of these edits do not move the object, and an unchanged object keeps its old
        // projection. The mark makes the next render project it again.
        o->SetPositionChanged(1);
        f.world.Render(&f.camera);
        const Submitted plain = Submit(f, o, false);
        // Guards the test itself: if an edit had no visible effect, a stale draw list would pass
        // the comparison below unnoticed.
        EXPECT_FALSE(plain == before) << c.name << ": the edit changes nothing";
        EXPECT_TRUE(Submit(f, o, true) == plain) << c.name;
    }
}

TEST(PolygonSubmission, DrawListNamesEachPolygonsMaterial)
{
    // The entries name their materials by a byte: up to 256 materials the walk serves the list,
    // one more and the list is walked as it stands. Either way each polygon is drawn through its
    // own material (drawn or not, at once or depth sorted), as a walk of the polygons draws it.
    for (const int materials : {2, 256, 257}) {
        SCOPED_TRACE(materials);
        Frame f;
        // The sphere must have more than 256 polygons, or the last of 257 materials would be given
        // to none; the assertion below checks that.
        L3DObject* o = L3DObject::CreateSphere(&f.world, 50, 50, 50, 24, 12);
        f.world.AddObject(o, 1);
        o->SetPosition(0, 0, 300);
        std::vector<LMaterial*> made;
        for (int i = 0; i < materials; ++i) {
            const std::string name = "m" + std::to_string(i);
            LMaterial* m = f.world.materials->CreateMaterial(name.c_str(), nullptr, 0xFFFFFF, 0, nullptr);
            // Odd materials are routed to the recorder and each third is translucent, so the two
            // properties fall differently on neighbouring polygons. With just two materials, the
            // first is translucent and the second is routed and opaque.
            if (i % 2)
                RecordingRenderer::Route(m);
            if (i % 3 == 0)
                m->SetSemiTransparency(128);
            made.push_back(m);
        }
        int i = 0;
        // Materials are dealt out in turn: with 257 of them, polygon 256 gets the last one and
        // polygon 257 starts again at the first.
        ForEachPolygon(o, [&](LPolygon* p) { p->SetMaterial(made[size_t(i++ % materials)]); });
        ASSERT_GT(i, 256);
        f.world.Render(&f.camera);
        const Submitted plain = Submit(f, o, false);
        // Both ways out, drawing at once and the depth list, have to occur, or the comparison
        // below would cover only one of them.
        EXPECT_FALSE(plain.drawn.empty());
        EXPECT_FALSE(plain.listed.empty());
        EXPECT_TRUE(Submit(f, o, true) == plain);
    }
}

TEST(PolygonSubmission, DrawListTakesBackFlagsWrittenElsewhere)
{
    // The draw list keeps each polygon's visible flag and view class as its walk left them and
    // writes them only where they change: a write made elsewhere must not survive the next walk
    // (nor lead a walk that keeps the projection to trust the old flag).
    using Write = void (*)(Frame&, LPolygon*);
    const struct {
        const char* name;
        Write write;
        bool kept;
    } cases[] = {
        {"flags written and noted",
         [](Frame&, LPolygon* p) {
             // 7 is neither the 0 nor the 1 that a walk leaves, so a flag that was not written
             // back would show in the comparison.
             p->visible = 7;
             p->viewClass = kViewCrossing;
             p->NoteViewWrite();
         },
         false},
        {"classified with a vertex out of view",
         [](Frame& f, LPolygon* p) {
             L3DPoint out;
             // The array always has four entries. For a triangle the last vertex, at index 2, is
             // simply named twice; for a quad it is the fourth.
             L3DPoint* v[4] = {&out, p->GetVertex(1), p->GetVertex(2), p->GetVertex(p->GetVertexCount() - 1)};
             // No NoteViewWrite follows here, so ClassifyVertices has to make its own write known
             // to the draw list.
             p->ClassifyVertices(f.camera, v);
         },
         false},
        {"hidden and noted, projection kept",
         [](Frame&, LPolygon* p) {
             // When the projection is kept, the walk trusts the flag, so a hidden polygon must now
             // stay out even though the walk before had it visible.
             p->visible = 0;
             p->NoteViewWrite();
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        L3DObject* o = RenderedSphere(f);
        const Submitted before = Submit(f, o, true, c.kept);
        ForEachPolygon(o, [&](LPolygon* p) { c.write(f, p); });
        // The draw list is walked first, while the foreign writes are still in place. A plain walk
        // before it would put the flags right and hide a stale entry.
        const Submitted walked = Submit(f, o, true, c.kept);
        const Submitted plain = Submit(f, o, false, c.kept);
        EXPECT_TRUE(walked == plain);
        // With a kept projection the written flag is obeyed and the result differs from before.
        // Otherwise the flags are worked out again and the write must leave no trace.
        if (c.kept)
            EXPECT_FALSE(walked == before) << "the write changes nothing";
        else
            EXPECT_TRUE(walked == before);
    }
}

TEST(PolygonSubmission, DrawListClassifiesPolygonsOutOfViewByTheirSphere)
{
    // A sphere across the right edge of the view, then further out: polygons with no vertex in
    // view are classified by their bounding sphere, from the draw list's copy of their vertices.
    for (float x : {160.0f, 200.0f, 240.0f}) {
        SCOPED_TRACE(x);
        Frame f;
        L3DObject* o = L3DObject::CreateSphere(&f.world, 50, 50, 50, 8, 3);
        f.world.AddObject(o, 1);
        o->SetPosition(x, 0, 300);
        f.world.Render(&f.camera);
        int outside = 0;
        // Counts the polygons with no vertex in view; the assertion after it makes sure that the
        // position really produces some.
        ForEachPolygon(o, [&](LPolygon* p) {
            int in = 0;
            for (int32_t k = 0; k < p->GetVertexCount(); ++k)
                in += p->GetVertex(k)->inView != 0;
            outside += in == 0;
        });
        ASSERT_GT(outside, 0);
        // Indexed by the bool drawList: entry 1 belongs to the walk through the draw list, entry 0
        // to the plain one.
        std::vector<float> radii[2];
        Submitted walks[2];
        for (bool drawList : {true, false}) {
            // After the walk, a radius that is no longer the sentinel shows that this polygon's
            // bounding sphere was worked out.
            ForEachPolygon(o, [](LPolygon* p) { p->radius = kSentinel; });
            walks[drawList] = Submit(f, o, drawList);
            ForEachPolygon(o, [&](LPolygon* p) { radii[drawList].push_back(p->radius); });
        }
        EXPECT_TRUE(walks[0] == walks[1]);
        // Both walks must compute spheres for the same polygons and get exactly the same values,
        // not just close ones.
        EXPECT_EQ(radii[0], radii[1]);
        // At least one radius must have been written, or two untouched sets of sentinels would
        // count as agreement.
        EXPECT_NE(std::count(radii[1].begin(), radii[1].end(), kSentinel), ptrdiff_t(radii[1].size()));
    }
}

TEST(ObjectFrame, UpdateProjectsTheBoxAgainOnlyForTheSameNumbers)
{
    // What changes between the frame's first projection of the box and Update's.
    using Change = void (*)(Frame&, L3DObject*);
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"nothing", [](Frame&, L3DObject*) {}},
        {"object moved", [](Frame&, L3DObject* o) { o->SetPosition(5, 0, 200); }},
        {"object turned", [](Frame&, L3DObject* o) { o->SetAngles(0, 30, 0, 0); }},
        {"object scaled", [](Frame&, L3DObject* o) { o->Scale(2, 1, 1); }},
        {"hot spot moved", [](Frame&, L3DObject* o) { o->hotSpot[0] = 3; }},
        {"camera moved", [](Frame& f, L3DObject*) { f.camera.SetPosition(0, 4, 0); }},
        {"camera turned", [](Frame& f, L3DObject*) { f.camera.Rotate(0, 10, 0, 0); }},
        {"view size", [](Frame& f, L3DObject*) { f.camera.SetViewSize(320, 200); }},
        {"far distance", [](Frame& f, L3DObject*) { f.camera.SetMaxVisibleDistance(150); }},
        {"box point", [](Frame&, L3DObject* o) { o->boundingBox->GetPoints()->GetPoint(2)->localPos[1] += 1; }},
        {"another camera",
         [](Frame& f, L3DObject* o) {
             // Static, so the camera still exists after this change returns and the object goes on
             // to its Update.
             static L3DCamera other;
             (void)f;
             other.SetViewSize(100, 100);
             other.SetMaxVisibleDistance(2000);
             // The box points now hold another camera's numbers although object and frame camera
             // are unchanged, so comparing those two alone would not reveal it.
             o->ProjectPoints(&other);
         }},
        {"picked through another camera",
         [](Frame& f, L3DObject* o) {
             (void)f;
             static L3DCamera other;
             other.SetViewSize(100, 100);
             other.SetMaxVisibleDistance(2000);
             other.SetPosition(0, 50, 0);
             // Readies the other camera after its move, so the pick below projects the box from
             // there and leaves those numbers behind.
             other.BeginFrame(&other);
             L3DObject* found = nullptr;
             o->FindObjectAt(&other, 50, 50, &found, nullptr);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        L3DObject* o = f.Brick(10, 0, 0, 200);
        f.world.Render(&f.camera);
        // Without the mark, BeginFrame could keep the projection of the render above, and there
        // would be no first projection for Update to reuse or reject.
        o->SetPositionChanged(1);
        o->BeginFrame(&f.camera);
        // The change falls between the frame's first projection and Update: Update may take over
        // the box's numbers only if nothing they depend on has changed.
        c.change(f, o);
        o->Update(&f.camera);
        // Update's numbers are those of a projection made now.
        const LBasePoint* box = o->boundingBox->GetPoints();
        std::vector<std::vector<float>> updated;
        for (int32_t k = 0; k < box->count; ++k) {
            const L3DPoint* p = box->GetPoint(k);
            // The numbers are copied out because the projection made below writes into the same
            // points.
            updated.push_back({p->worldPos[0], p->worldPos[1], p->worldPos[2], p->screenPos[0], p->screenPos[1],
                               p->screenPos[2], p->screenPos[3], p->screenPos[4], float(p->inView)});
        }
        L3DPoint::ProjectAllFromLocal(box, *o, f.camera);
        for (int32_t k = 0; k < box->count; ++k) {
            const L3DPoint* p = box->GetPoint(k);
            const std::vector<float> now = {p->worldPos[0],  p->worldPos[1],  p->worldPos[2],
                                            p->screenPos[0], p->screenPos[1], p->screenPos[2],
                                            p->screenPos[3], p->screenPos[4], float(p->inView)};
            // The comparison is exact, without a tolerance: reused numbers have to equal new ones,
            // not come near them.
            EXPECT_EQ(updated[size_t(k)], now) << "point " << k;
        }
    }
}

// What a frame's object pass leaves in the points of an object and its descendants, and the
// polygons it draws.
struct PassResult {
    std::vector<float> numbers;  // each point's world, camera and screen values, fog and visibility
    std::vector<int> states;     // each object's projection state
    std::vector<std::pair<const void*, int32_t>> drawn;
    bool operator==(const PassResult& o) const
    {
        // Floats are compared by their bytes, so 0 and -0 differ while equal NaN patterns match.
        // Passing both ends also makes vectors of different length unequal.
        return std::equal(numbers.begin(), numbers.end(), o.numbers.begin(), o.numbers.end(),
                          [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }) &&
               states == o.states && drawn == o.drawn;
    }
};

// Visits an object before its children, and the children in their stored order, so two passes over
// an unchanged tree list their numbers in the same order.
template <class F>
void ForEachInTree(L3DObject* o, F&& f)
{
    f(o);
    o->ForEachChild([&](L3DObject* c) { ForEachInTree(c, f); });
}

// The pass over the object (fused: UpdateAndDrawLit, else Update then DrawLit) after the frame's
// first projection, every point's outputs first set to a value no pass writes.
PassResult RunObjectPass(Frame& f, L3DObject* o, bool fused)
{
    ForEachInTree(o, [](L3DObject* d) {
        d->GetPoints()->ForEachPoint([](L3DPoint& p) {
            for (float* v : {p.worldPos, p.cameraPos})
                std::fill(v, v + 3, kSentinel);
            std::fill(p.screenPos, p.screenPos + 5, kSentinel);
            // 7 is a value distinct from the 0 and 1 expected of a pass, so a point whose
            // visibility was not written stands out.
            p.inView = 7;
        });
    });
    f.renderer.calls.clear();
    // Forces a projection in each run; an unchanged object would keep its old one, and the
    // sentinels set above would remain even in visible objects.
    o->SetPositionChanged(1);
    o->BeginFrame(&f.camera);
    if (fused) {
        o->UpdateAndDrawLit(&f.camera);
    } else {
        o->Update(&f.camera);
        o->DrawLit(&f.camera);
    }
    PassResult r;
    ForEachInTree(o, [&](L3DObject* d) {
        // Also records how each object was projected, so the fused pass must reach the same state
        // and not just the same points.
        r.states.push_back(d->projectionState);
        d->GetPoints()->ForEachPoint([&](const L3DPoint& p) {
            r.numbers.insert(r.numbers.end(), p.worldPos, p.worldPos + 3);
            r.numbers.insert(r.numbers.end(), p.cameraPos, p.cameraPos + 3);
            r.numbers.insert(r.numbers.end(), p.screenPos, p.screenPos + 5);
            r.numbers.push_back(float(p.light));
            r.numbers.push_back(float(p.inView));
        });
    });
    for (const RecordingRenderer::Call& c : f.renderer.calls)
        if (c.what == "polygon")
            r.drawn.push_back({c.subject, c.value});
    return r;
}

TEST(ObjectFrame, FusedUpdateAndDrawingMatchUpdateThenDrawing)
{
    // A parent with three children: in view, out of view (behind the camera) and hidden; each
    // case then moves or hides part of the tree.
    using Setup = void (*)(Frame&, L3DObject* parent, L3DObject* near, L3DObject* far, L3DObject* hidden);
    const struct {
        const char* name;
        Setup setup;
    } cases[] = {
        {"as built", [](Frame&, L3DObject*, L3DObject*, L3DObject*, L3DObject*) {}},
        {"parent out of view", [](Frame&, L3DObject* p, L3DObject*, L3DObject*, L3DObject*) { p->SetPosition(0, 0, -900); }},
        {"parent hidden", [](Frame&, L3DObject* p, L3DObject*, L3DObject*, L3DObject*) { p->Hide(0); }},
        {"near child hidden", [](Frame&, L3DObject*, L3DObject* n, L3DObject*, L3DObject*) { n->Hide(0); }},
        {"parent turned", [](Frame&, L3DObject* p, L3DObject*, L3DObject*, L3DObject*) { p->SetAngles(0, 40, 0, 0); }},
        {"parent scaled", [](Frame&, L3DObject* p, L3DObject*, L3DObject*, L3DObject*) { p->Scale(2, 1, 3); }},
        {"camera moved", [](Frame& f, L3DObject*, L3DObject*, L3DObject*, L3DObject*) { f.camera.SetPosition(30, 0, -40); }},
        {"fog", [](Frame& f, L3DObject*, L3DObject*, L3DObject*, L3DObject*) {
             f.camera.fogMode = kFogLinear;
             f.camera.fogStartDistance = 100;
             f.camera.fogEndDistance = 400;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        L3DObject* parent = L3DObject::CreateSphere(&f.world, 30, 30, 30, 8, 3);
        f.world.AddObject(parent, 1);
        parent->SetPosition(0, 0, 300);
        L3DObject* near = L3DObject::CreateBrick(&f.world, 10, 10, 10);
        L3DObject* far = L3DObject::CreateBrick(&f.world, 10, 10, 10);
        L3DObject* hidden = L3DObject::CreateBrick(&f.world, 10, 10, 10);
        // near stands beside the sphere and far lies behind the camera.
        near->SetPosition(20, 0, 300);
        far->SetPosition(0, 0, -600);
        for (L3DObject* child : {near, far, hidden})
            child->SetParent(parent, 1);
        hidden->Hide(0);
        f.world.Render(&f.camera);
        // Checks the starting position before the setup changes it: if near were out of view or
        // far in view, the cases would not cover what they are meant to.
        ASSERT_EQ(std::vector<int>({parent->inView, near->inView, far->inView}), std::vector<int>({1, 1, 0}));
        c.setup(f, parent, near, far, hidden);
        // The setup is applied once and the same tree then goes through three passes: separate,
        // fused, separate. The last would show any state the fused pass left behind.
        const PassResult reference = RunObjectPass(f, parent, false);
        const PassResult fused = RunObjectPass(f, parent, true);
        EXPECT_TRUE(fused == reference);
        // The sizes add nothing to the check above, but a failure prints them, while a failed
        // EXPECT_TRUE tells only that something differs.
        EXPECT_EQ(fused.drawn.size(), reference.drawn.size());
        // The same pass again finds nothing left over from the fused one.
        EXPECT_TRUE(RunObjectPass(f, parent, false) == reference);
    }
}

TEST(ObjectFrame, HiddenObjectIsNotInViewNorAreItsChildrenProjected)
{
    Frame f;
    L3DObject* parent = f.Brick(10, 0, 0, 200);
    auto* child = new L3DObject("child", &f.world);
    child->SetParent(parent, 0);
    L3DPoint* corner = child->boundingBox->GetPoints()->GetPoint(0);
    // A child projected in spite of its hidden parent would overwrite this value.
    corner->screenPos[0] = kSentinel;
    parent->Hide(0);
    parent->ProjectPoints(&f.camera);
    EXPECT_EQ(parent->inView, 0);
    EXPECT_EQ(corner->screenPos[0], kSentinel);
}

TEST(ObjectFrame, CrossingChildPutsItsAncestorsInViewWithClipping)
{
    Frame f;
    L3DObject* top = f.Brick(10, 0, 0, 200);
    auto* middle = new L3DObject("middle", &f.world);
    auto* child = L3DObject::CreateBrick(&f.world, 20, 20, 20);
    middle->SetParent(top, 0);
    child->SetParent(middle, 0);
    // Both ancestors start as not in view and the top one with clipping off, so what is found set
    // on them afterwards was set by the child's projection.
    top->inView = middle->inView = 0;
    top->GetCaches()->DisableClipping();
    // On the near plane: the sphere crosses the view volume. The child's transform is taken
    // as it stands.
    child->UpdateBoundingBox(1);
    child->position[2] = 20;
    // Marks the position written directly above as current, so that it is not worked out again
    // from the parents.
    child->transformValid = 1;
    child->ProjectPoints(&f.camera);
    EXPECT_EQ(child->inView, 1);
    EXPECT_EQ(child->GetCaches()->clipping, 1u);
    // Two levels are checked because the child has to reach its grandparent as well, not only its
    // direct parent.
    for (L3DObject* a : {middle, top}) {
        EXPECT_EQ(a->inView, 1) << a->StoredName();
        EXPECT_EQ(a->GetCaches()->clipping, 1u) << a->StoredName();
    }
}

TEST(ObjectFrame, UnchangedCameraAndObjectKeepTheirProjection)
{
    Frame f;
    L3DObject* o = f.Brick(10, 0, 0, 200);
    f.world.Render(&f.camera);
    const int first = f.Drawn(o);
    ASSERT_GT(first, 0);
    // The state is 2 after a frame that projected the object and 4 after one that kept the earlier
    // projection.
    EXPECT_EQ(o->projectionState, 2);
    L3DPoint* v = o->GetPoints()->GetPoint(0);
    const float projected = v->screenPos[0];
    // The render below must leave this value alone, since neither camera nor object has changed,
    // yet still draw as many polygons as before.
    v->screenPos[0] = kSentinel;
    f.renderer.calls.clear();
    f.world.Render(&f.camera);
    EXPECT_EQ(o->projectionState, 4);
    EXPECT_EQ(f.Drawn(o), first);
    EXPECT_EQ(v->screenPos[0], kSentinel);
    // A moved object is projected again.
    o->SetPosition(1, 0, 200);
    f.world.Render(&f.camera);
    EXPECT_EQ(o->projectionState, 2);
    EXPECT_NE(v->screenPos[0], kSentinel);
    // Differs from both the sentinel and the first value, so the point was projected from the new
    // position and not just restored.
    EXPECT_NE(v->screenPos[0], projected);
}

TEST(ObjectFrame, FrameHookOneForcesAProjection)
{
    for (int answer : {0, 1}) {
        SCOPED_TRACE(answer);
        Frame f;
        L3DObject* o = f.Brick(10, 0, 0, 200);
        // After this render nothing changes any more, so BeginFrame has no reason of its own to
        // project the box and the hook's answer alone decides.
        f.world.Render(&f.camera);
        L3DPoint* corner = o->boundingBox->GetPoints()->GetPoint(0);
        corner->screenPos[0] = kSentinel;
        // The hook returns its user value, so one function serves both rounds: 0 leaves the
        // sentinel in the corner and 1 has the box projected over it.
        o->SetFrameHook([](L3DObject*, uint32_t user) { return int(user); }, uint32_t(answer));
        o->BeginFrame(&f.camera);
        EXPECT_EQ(corner->screenPos[0] != kSentinel, answer == 1);
    }
}

TEST(ObjectFrame, ProjectedShadowIntensity)
{
    struct Case {
        float distance;
        int intensity;
    };
    // A box 1 wide: the shadow reaches 25 below.
    for (const Case& c : {Case{30, 0}, Case{25, 0}, Case{5, 102}, Case{-1, 0}}) {
        SCOPED_TRACE(c.distance);
        Frame f;
        f.world.cluster = std::make_unique<Ground>(&f.world, c.distance);
        L3DObject* o = f.Brick(1, 0, 0, 200);
        o->SetProjectedShadow(1);
        f.world.Render(&f.camera);
        LPlane plane{};
        EXPECT_EQ(o->ComputeShadowPlane(&plane), c.intensity);
        // An object with zero intensity must not reach the renderer's blending at all.
        EXPECT_EQ(f.renderer.Count("blend"), c.intensity ? 1 : 0);
        if (c.intensity) {
            EXPECT_FLOAT_EQ(plane.ny, 1.0f);
            // For a distance of 5 this is -0.5 - 5 + 0.0001 = -5.4999: half the box, the gap to
            // the ground, and a small offset from it.
            EXPECT_FLOAT_EQ(plane.d, -0.5f - c.distance + 0.0001f);
            EXPECT_EQ(f.renderer.calls[0].value, 0);
        }
    }
}

TEST(WorldFrame, PassOrder)
{
    // In mode 4 the blob and the object are drawn between background and axis. In mode 2 neither
    // shows up, while background, axis, grid and sprite keep their order.
    for (int mode : {4, 2}) {
        SCOPED_TRACE(mode);
        Frame f;
        f.camera.renderMode = mode;
        // Back from the origin, where the world's axis stands.
        f.camera.SetPosition(0, 0, -200);
        LTexture panorama(&f.world, "sky", nullptr);
        panorama.width = panorama.height = 64;
        f.world.background = std::make_unique<LSprite>(&f.world, nullptr);
        f.world.background->texture = &panorama;
        // The world owns the axis from here on, and the flag set on the next line has it drawn.
        f.world.axis.reset(L3DObject::CreateBrick(&f.world, 5, 5, 5));
        f.world.worldFlags |= kWorldAxisShown;
        L3DObject* o = f.Brick(10, 0, 0, 300);
        L3DLocation at;
        at.Set(0, 0, 0, 0, 0, 100);
        L3DBlob* blob = f.world.blobs->CreateBlob(at, "smoke", 10, 10, nullptr, nullptr);
        f.world.sprites->CreateSprite(&f.world, nullptr);
        f.world.Render(&f.camera);
        const auto& calls = f.renderer.calls;
        // Gives the index of the first matching call, so comparing two results compares drawing
        // order; -1 means that there was no such call.
        auto first = [&](auto pred) {
            for (size_t i = 0; i < calls.size(); ++i)
                if (pred(calls[i]))
                    return int(i);
            return -1;
        };
        // Recognises an object's drawing by the owner of the recorded polygon, as the calls name
        // polygons and not objects.
        auto of = [&](const L3DObject* x) {
            return first([&](const RecordingRenderer::Call& c) { return c.what == "polygon" && static_cast<const LPolygon*>(c.subject)->owner == x; });
        };
        const int background = first([](const auto& c) { return c.what == "background"; });
        const int axis = of(f.world.axis.get());
        const int grid = first([](const auto& c) { return c.what == "grid"; });
        const int sprite = first([](const auto& c) { return c.what == "sprite"; });
        EXPECT_EQ(background, 0);
        EXPECT_GT(axis, background);
        EXPECT_GT(grid, axis);
        // The sprite has to be the very last call of the frame, on top of everything else.
        EXPECT_EQ(sprite, int(calls.size()) - 1);
        if (mode == 4) {
            EXPECT_GT(of(blob), background);
            EXPECT_GT(of(o), of(blob));
            EXPECT_LT(of(o), axis);
        } else {
            EXPECT_EQ(of(blob), -1);
            EXPECT_EQ(of(o), -1);
        }
        // The texture is a local that is destroyed before the world, so the sprite must not keep
        // pointing to it.
        f.world.background->texture = nullptr;
    }
}

// A renderer's frame draws the world through the camera into that renderer, whichever renderer
// the camera was last attached to (a camera feeding a texture and a view); the camera's own
// renderer comes back after the frame.
TEST(WorldFrame, CameraDrawsIntoTheRendererItIsGiven)
{
    Frame f;
    L3DObject* o = f.Brick(10, 0, 0, 300);
    L3DCamera* c = L3DCamera::Create(&f.world, nullptr);
    c->SetViewSize(640, 480);
    c->SetMaxVisibleDistance(2000);
    c->currentRenderer = &f.renderer;
    // A second recorder for the same world and driver: a call that goes to the wrong renderer
    // shows up in its list.
    RecordingRenderer other(&f.world, &f.driver);
    const int32_t frames = c->frameCounter;
    c->RenderWorld(other);
    int drawn = 0;
    for (LDataLinkNode* p = o->GetPolygonList()->head; p; p = p->next)
        drawn += other.CountPolygon(p->data);
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(other.Count("grid"), 1);
    // The camera's own renderer must receive nothing while the other one is served, and be
    // attached again afterwards.
    EXPECT_TRUE(f.renderer.calls.empty());
    EXPECT_EQ(c->currentRenderer, &f.renderer);
    EXPECT_EQ(c->frameCounter, frames + 1);

    // A camera outside any world draws nothing.
    L3DCamera loose;
    loose.RenderWorld(other);
    // Neither the frame counter nor the renderer may change, so the call has to return before it
    // touches the camera.
    EXPECT_EQ(loose.frameCounter, 0);
    EXPECT_EQ(loose.currentRenderer, nullptr);
}

// Cameras taking turns each draw the objects projected for themselves: a frame leaves every
// other camera marked changed, even one whose marker it drew (which clears the marks). A
// camera alone keeps the projection of an unchanged view.
TEST(WorldFrame, CamerasTakingTurnsEachProjectTheirOwnView)
{
    Frame f;
    L3DObject* o = f.Brick(10, 0, 0, 200);
    L3DCamera* a = L3DCamera::Create(&f.world, nullptr);
    L3DCamera* b = L3DCamera::Create(&f.world, nullptr);
    for (L3DCamera* c : {a, b}) {
        c->SetViewSize(640, 480);
        c->SetMaxVisibleDistance(2000);
        c->currentRenderer = &f.renderer;
    }
    // Facing each other across the brick, markers shown: each draws the other's.
    b->SetPosition(20, 0, 400);
    b->SetAngles(0, 3.1415927f, 0, 0);
    f.world.ShowCameras(1);
    // All cameras write their projection into the same vertex, so its value tells which camera
    // projected last.
    const L3DPoint* v = o->GetPoints()->GetPoint(0);
    f.world.Render(a);
    const float fromA = v->screenPos[0];
    f.world.Render(b);
    const float fromB = v->screenPos[0];
    // If both views gave the same number, the comparisons below would hold even without a new
    // projection.
    ASSERT_NE(fromA, fromB);
    for (int round = 0; round < 2; ++round) {
        f.world.Render(a);
        // Nothing has moved since the last round, yet the vertex holds the other camera's value,
        // so each camera has to project again.
        EXPECT_EQ(v->screenPos[0], fromA) << round;
        // After a's frame, b carries just the orientation mark, which makes it project in its next
        // frame, while a itself is left without marks.
        EXPECT_EQ(b->locationFlags & kLocChanged, uint32_t(kLocOrientationChanged)) << round;
        EXPECT_EQ(a->locationFlags & kLocChanged, 0u) << round;
        f.world.Render(b);
        EXPECT_EQ(v->screenPos[0], fromB) << round;
    }

    // Alone, an unchanged camera draws what it projected before.
    f.world.cameras->RemoveCamera(b);
    // b's last frame had marked a as changed, so this render still projects. Only the one after it
    // can keep the projection, which the sentinel shows.
    f.world.Render(a);
    L3DPoint* p = o->GetPoints()->GetPoint(0);
    p->screenPos[0] = kSentinel;
    f.world.Render(a);
    EXPECT_EQ(p->screenPos[0], kSentinel);
    EXPECT_EQ(f.world.culling, 1);  // off for the markers only
}

// A camera draws another camera's marker where that camera stands now, whether or not the other
// camera's own frame ran since it was placed; and the other camera's previous position, which
// its collision sweep reads, stays as it was.
TEST(WorldFrame, OtherCamerasMarkersStandWhereTheirCamerasAre)
{
    struct Case {
        const char* name;
        bool otherFrameFirst;
        float moveTo[3];
    };
    const Case cases[] = {
        {"before the other camera's first frame", false, {20, 0, 400}},
        {"moved after its frame", true, {-30, 10, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Frame f;
        L3DCamera* a = L3DCamera::Create(&f.world, nullptr);
        L3DCamera* b = L3DCamera::Create(&f.world, nullptr);
        for (L3DCamera* k : {a, b}) {
            k->SetViewSize(640, 480);
            k->SetMaxVisibleDistance(2000);
            k->currentRenderer = &f.renderer;
        }
        // Turned so that the view matrix is not the identity; otherwise a missing rotation would
        // go unseen.
        a->SetAngles(0.1f, 0.2f, 0, 0);
        b->SetPosition(20, 0, 400);
        b->SetAngles(0, 3.1415927f, 0, 0);
        f.world.ShowCameras(1);
        // In this case b has had a frame at its old place, so a marker drawn from the values of
        // that frame would stand wrong after the move.
        if (c.otherFrameFirst)
            f.world.Render(b);
        b->SetCollision(1);
        b->SetPosition(c.moveTo[0], c.moveTo[1], c.moveTo[2]);
        float before[3];
        // Saved before a's frame, which must not advance b's previous position; otherwise b's next
        // sweep would start from the wrong place.
        std::copy(b->previousPosition, b->previousPosition + 3, before);
        f.world.Render(a);
        // The marker's points can be compared only if a's frame projected them, which takes b
        // being in view.
        ASSERT_EQ(b->IsInView(), 1);
        const LBasePoint* marker = b->GetPoints();
        ASSERT_GT(marker->count, 0);
        for (int32_t k = 0; k < marker->count; ++k) {
            const L3DPoint* p = marker->GetPoint(k);
            float world[3];
            // The expected point is worked out independently: rotate by b's world matrix, add b's
            // position and subtract a's, then rotate into a's view. The matrix calls only rotate,
            // so the positions are added by hand.
            MatrixRotateVector(&b->worldMatrix, p->localPos, world);
            float d[3];
            for (int i = 0; i < 3; ++i)
                d[i] = world[i] + b->position[i] - a->position[i];
            float expected[3];
            MatrixRotateVector(&a->viewMatrix, d, expected);
            for (int i = 0; i < 3; ++i)
                EXPECT_NEAR(p->cameraPos[i], expected[i], 1e-3f) << "vertex " << k << " axis " << i;
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(b->previousPosition[i], before[i]) << i;
    }
}

// The frame starts with the camera's own pre-pass (its frame hook) and, with its collision on,
// its sweep against the dynamic objects: a camera moved into a brick stops short of it, backed
// off, and a next frame without a move leaves it there.
TEST(WorldFrame, CameraPrePassAndCollisions)
{
    for (int collision : {0, 1}) {
        SCOPED_TRACE(collision);
        Frame f;
        // Static because the hook is a plain function without captures and could not reach an
        // ordinary local. It is set back to zero for each round.
        static int hookCalls;
        hookCalls = 0;
        // Counts its calls and answers 0, so the hook does not force a projection.
        f.camera.SetFrameHook([](L3DObject*, uint32_t) { return ++hookCalls, 0; }, 0);
        L3DObject* brick = f.Brick(10, 0, 0, 100);
        f.camera.world = &f.world;
        f.camera.SetCollision(collision);
        f.camera.SetCollisionRadius(1);
        // A first frame at the origin gives the sweep its starting point for the move that
        // follows.
        f.world.Render(&f.camera);
        EXPECT_EQ(hookCalls, 1);
        f.camera.SetPosition(0, 0, 100);
        f.world.Render(&f.camera);
        EXPECT_EQ(hookCalls, 2);
        const float R = f.camera.GetCollisionRadius() + brick->GetCollisionRadius();
        // With collision on, the camera stops where the two radii touch, moved back by the world's
        // back-off distance. With it off, it reaches the brick's centre at 100.
        const float stop = collision ? 100 - R - f.world.objectBackOff : 100;
        EXPECT_NEAR(f.camera.position[2], stop, 1e-3);
        // The previous position catches up at the end of the frame, with or without collision, so
        // the next frame sees no movement.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(f.camera.previousPosition[i], f.camera.position[i]);
        f.world.Render(&f.camera);
        EXPECT_NEAR(f.camera.position[2], stop, 1e-3);
    }
}

TEST(WorldFrame, BackgroundCoordinatesFollowTheCameraOnlyWhenAsked)
{
    for (int follows : {0, 1}) {
        SCOPED_TRACE(follows);
        Frame f;
        LTexture panorama(&f.world, "sky", nullptr);
        panorama.width = 256;
        panorama.height = 128;
        f.world.background = std::make_unique<LSprite>(&f.world, nullptr);
        LSprite& s = *f.world.background;
        s.texture = &panorama;
        // Corners 0 to 3 now go round a unit square, with corner 2 opposite corner 0. Drawing is
        // expected to stretch it over the view, so corner 2 ends at 640 by 480.
        s.corners[1].x = s.corners[2].x = 1;
        s.corners[2].y = s.corners[3].y = 1;
        f.world.backgroundFollowsCamera = follows;
        f.world.DrawBackground(&f.camera);
        // A copy, because the second drawing may write new texture coordinates into the same
        // corner.
        const LSprite::Corner before = s.corners[2];
        f.camera.Rotate(0.5f, 1.0f, 0.25f, 0);
        f.world.DrawBackground(&f.camera);
        EXPECT_FLOAT_EQ(s.corners[2].x, 640.0f);
        EXPECT_FLOAT_EQ(s.corners[2].y, 480.0f);
        EXPECT_EQ(s.corners[2].u != before.u || s.corners[2].v != before.v, follows == 1);
        if (!follows) {
            // From corner 0 to corner 2, u advances by the texture's full width of 256, starting
            // from the same offset.
            EXPECT_FLOAT_EQ(before.u, 0.15915494f + 256.0f);
            EXPECT_FLOAT_EQ(s.corners[0].u, 0.15915494f);
        }
        // The texture goes away before the world that owns the sprite, so the pointer is cleared
        // first.
        s.texture = nullptr;
    }
}

TEST(WorldPicking, FindsObjectsByKind)
{
    Frame f;
    L3DObject* o = f.Brick(20, 0, 0, 200);
    f.world.Render(&f.camera);
    // Without any kind asked for, nothing is found, although the brick covers the centre of the
    // view.
    EXPECT_EQ(f.world.FindObjectAt(&f.camera, 320, 240, 0), nullptr);
    EXPECT_EQ(f.world.FindObjectAt(&f.camera, 320, 240, kPickObjects), o);
    EXPECT_EQ(f.world.FindObjectAt(&f.camera, 5, 5, kPickObjects), nullptr);
    // Neither search can answer without a renderer on the camera; both return null, even at a
    // point that was a hit just before.
    f.camera.currentRenderer = nullptr;
    EXPECT_EQ(f.world.FindObjectAt(&f.camera, 320, 240, kPickObjects), nullptr);
    EXPECT_EQ(f.world.FindPolygonAt(&f.camera, 320, 240), nullptr);
}

TEST(WorldPicking, HiddenParentsVisibleChildAndNullBest)
{
    Frame f;
    L3DObject* parent = f.Brick(20, 0, 0, 200);
    L3DObject* child = L3DObject::CreateBrick(&f.world, 20, 20, 20);
    child->SetParent(parent, 0);
    // The child has the same size and place as its parent, so both boxes contain the picked point.
    child->SetPosition(0, 0, 200);
    f.world.Render(&f.camera);
    // Hidden only after the render, so the projection is already there. The search must skip the
    // parent itself but still go down to its child.
    parent->Hide(0);
    L3DObject* found = nullptr;
    // Starts above any distance in this scene, so the first object hit is accepted.
    float best = 999999.0f;
    parent->FindObjectAt(&f.camera, 320, 240, &found, &best);
    EXPECT_EQ(found, child);
    // Without a best distance the later of two containing boxes wins.
    parent->Show();
    found = nullptr;
    parent->FindObjectAt(&f.camera, 320, 240, &found, nullptr);
    EXPECT_EQ(found, child);
    // Even with the child asked first, the parent's search visits the child after the parent, so
    // the child again has the last word.
    found = nullptr;
    child->FindObjectAt(&f.camera, 320, 240, &found, nullptr);
    parent->FindObjectAt(&f.camera, 320, 240, &found, nullptr);
    EXPECT_EQ(found, child);
}

TEST(WorldPicking, NearestPolygonInEitherOrder)
{
    // Swapping the depths swaps which square is made first, so a search that simply kept the first
    // or last hit would fail one round.
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst);
        Frame f;
        LPolygon* a = f.Square(nearFirst ? 100 : 300, 40);
        LPolygon* b = f.Square(nearFirst ? 300 : 100, 40);
        f.world.Render(&f.camera);
        EXPECT_EQ(f.world.FindPolygonAt(&f.camera, 320, 240), nearFirst ? a : b);
    }
    // Nearer than the near distance: never picked.
    Frame f;
    f.Square(10, 2);
    f.world.Render(&f.camera);
    EXPECT_EQ(f.world.FindPolygonAt(&f.camera, 320, 240), nullptr);
}

TEST(WorldPicking, ScreenPointToPolygon)
{
    Frame f;
    L3DObject o("o", &f.world);
    L3DPoint p[3];
    L3DPoint* list[3] = {&p[0], &p[1], &p[2]};
    const float corners[3][3] = {{-50, -50, 100}, {50, -50, 100}, {0, 50, 100}};
    for (int i = 0; i < 3; ++i) {
        // Only world positions are set and then projected directly, so the object's own transform
        // plays no part.
        for (int k = 0; k < 3; ++k)
            p[i].worldPos[k] = corners[i][k];
        p[i].Project(f.camera);
    }
    float x, y, z;
    o.ScreenPointToPolygon(&f.camera, list, 3, 320, 240, &x, &y, &z);
    // The view's centre falls inside the triangle, all of which lies at depth 100, and the line
    // through it has x = 0.
    EXPECT_NEAR(z, 100.0f, 1e-3);
    EXPECT_NEAR(x, 0.0f, 1e-3);
    // One position: within a pixel of it, else nothing.
    for (L3DPoint& q : p) {
        for (int k = 0; k < 3; ++k)
            q.worldPos[k] = corners[0][k];
        q.Project(f.camera);
    }
    // Cut to whole pixels, which leaves the tested point less than one pixel from the projected
    // one in each direction.
    const int32_t sx = int32_t(p[0].screenPos[0]), sy = int32_t(p[0].screenPos[1]);
    o.ScreenPointToPolygon(&f.camera, list, 3, sx, sy, &x, &y, &z);
    EXPECT_FLOAT_EQ(z, 100.0f);
    // Five pixels away is outside that tolerance, and the miss is reported as -1.
    o.ScreenPointToPolygon(&f.camera, list, 3, sx + 5, sy, &x, &y, &z);
    EXPECT_FLOAT_EQ(z, -1.0f);
    // Two points do not make a polygon, so even the exact position gives -1.
    o.ScreenPointToPolygon(&f.camera, list, 2, sx, sy, &x, &y, &z);
    EXPECT_FLOAT_EQ(x, -1.0f);
}

// Object collision: swept spheres, the responses and their hooks, backing off and sliding.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "RecordingDriver.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DObject.h"

namespace {

// Puts two colliding objects of radius 1 on the x axis, gives each a start and an end for one
// step, and checks where they touch and what the response does to the mover. A step is the pair
// previousPosition and position: SweepSpheres reports the contact centres for it, and CollideWith
// then also runs the hooks and moves the object. Later tests cover sliding, backing off, ground
// queries and hierarchy checks. The world comes from the base class, so it exists before both
// objects and outlives them.
struct Pair : RecordingWorld {
    Pair() : a("a", &world), b("b", &world)
    {
        for (L3DObject* o : {&a, &b}) {
            o->SetCollision(1);
            o->SetCollisionRadius(1);
        }
    }
    // With y and z zeroed, a contact is a matter of x alone: two spheres of radius 1 touch when
    // their x values differ by 2.
    static void Move(L3DObject& o, float from, float to)
    {
        o.previousPosition[0] = from;
        o.position[0] = to;
        o.previousPosition[1] = o.previousPosition[2] = o.position[1] = o.position[2] = 0;
    }
    L3DObject a, b;
    L3DCamera camera;
};

// Global because the done hook is a lambda without captures and has nowhere else to leave its
// arguments.
std::vector<int> g_after;

}  // namespace

TEST(Collision, SweepSpheres)
{
    struct Case {
        const char* name;
        float aFrom, aTo, bFrom, bTo;
        int contact;
        float aContact;
        float radius = 1;
    };
    // The expected contact is a's centre at first touch. Head-on from 0 to 10 against 13.5 to
    // 11.5, the gap 13.5 - 12t reaches 2 at t = 0.9583, so a stands at 9.5833. On the long moves,
    // 50 - 200t = 2 gives t = 0.24 and a at 24.
    const Case cases[] = {
        {"one moving at a standing one", 0, 10, 10, 10, 1, 8},
        {"overlap at the start, apart at the end", 0, -5, 1, 6, 0, 0},
        {"both moves below 0.001", 0, 0.0005f, 5, 5.0005f, 0, 0},
        {"the standing one first", 10, 10, 0, 10, 1, 10},
        {"passing short of it", 0, 5, 10, 10, 0, 0},
        // Moves that close most of the distance between far starts.
        {"head-on, touching just before the ends", 0, 10, 13.5f, 11.5f, 1, 9.5833f},
        {"passing through each other on long moves", 0, 100, 50, -50, 1, 24},
        {"head-on, still apart at the ends", 0, 10, 25, 15, 0, 0},
        {"negative radii meet like positive ones", 0, 10, 10, 10, 1, 8, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p;
        p.a.SetCollisionRadius(c.radius);
        p.b.SetCollisionRadius(c.radius);
        Pair::Move(p.a, c.aFrom, c.aTo);
        Pair::Move(p.b, c.bFrom, c.bTo);
        float ca[4] = {}, cb[4] = {};
        int ma = -1, mb = -1;
        EXPECT_EQ(L3DObject::SweepSpheres(&p.a, &p.b, ca, cb, &ma, &mb), c.contact);
        if (c.contact) {
            EXPECT_NEAR(ca[0], c.aContact, 1e-3);
        }
    }
}

// The test of pairs that cannot meet never hides a contact the sweep finds: random pairs around
// the edge of reach, each move in any direction, with the collision answer against the sweep's.
TEST(Collision, PairsOutOfReachAreTheSweepsMisses)
{
    // The seed is fixed so that a failing index, printed by the assertion, leads to the same pair
    // on the next run.
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-1, 1), radius(0, 3), length(0, 4);
    int contacts = 0;
    for (int i = 0; i < 5000; ++i) {
        Pair p;
        p.a.SetCollisionRadius(radius(rng));
        // Every seventh pair gives b a negative radius, so the reach test has to treat the sign as
        // the sweep does.
        p.b.SetCollisionRadius(i % 7 == 0 ? -radius(rng) : radius(rng));
        for (L3DObject* o : {&p.a, &p.b}) {
            // In every fifth pair neither object moves, which exercises the standing case below.
            const float l = i % 5 == 0 ? 0.0f : length(rng);
            for (int k = 0; k < 3; ++k) {
                o->previousPosition[k] = o == &p.a ? 0.0f : unit(rng) * 8.0f;
                o->position[k] = o->previousPosition[k] + unit(rng) * l;
            }
        }
        float ca[4], cb[4];
        int ma = 0, mb = 0;
        // The sweep has to come first, since CollideWith can change a's position and so the step
        // being measured.
        const int swept = L3DObject::SweepSpheres(&p.a, &p.b, ca, cb, &ma, &mb);
        // An a that has not moved must answer 0 whatever the sweep says, so the sweep's answer
        // counts only for a moving a.
        const bool still = p.a.position[0] == p.a.previousPosition[0] && p.a.position[1] == p.a.previousPosition[1] &&
                           p.a.position[2] == p.a.previousPosition[2];
        contacts += swept;
        ASSERT_EQ(p.a.CollideWith(&p.camera, &p.b), still ? 0 : swept) << i;
    }
    // Guards against a run in which nearly all pairs miss and the comparison proves little.
    EXPECT_GT(contacts, 50);
}

TEST(Collision, ResponsesAndHooks)
{
    struct Case {
        const char* name;
        int answer;  // -1: no hook
        float backOff;
        bool bothMove;
        float aAfter;
    };
    // Without a hook, a touches at 8 and backs off 5 to 3. With both moving, the gap 10 - 20t is 2
    // at t = 0.4, so a touches at 4 and backs off 0.25 to 3.75.
    const Case cases[] = {
        {"none keeps the move", 0, 5, false, 10},
        {"stop without hook backs off", -1, 5, false, 3},
        {"stop at the contact", 1, 0, false, 8},
        // Both moving: a's contact at 4 (b met at 6), backed off by half of 0.5.
        {"stop with both moving halves the back-off", 1, 0.5f, true, 3.75f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p;
        p.world.objectBackOff = c.backOff;
        Pair::Move(p.a, 0, 10);
        Pair::Move(p.b, 10, c.bothMove ? 0 : 10);
        // The hook returns its own user value, so the number registered with it picks the response
        // for the case.
        if (c.answer >= 0)
            p.a.SetCollisionHook([](int, L3DObject*, L3DObject*, LPolygon*, const float*, const float*, uintptr_t u) { return int(u); }, 0,
                                 uint32_t(c.answer));
        // Cleared so that a result left by the previous case cannot pass for this one's.
        g_after.clear();
        p.a.SetCollisionDoneHook([](int response, int kind, L3DObject*, LPolygon*, uintptr_t) { g_after = {response, kind}; }, 0, 0);
        // The answer is 1 even for response 0, which reports the contact but lets a finish its
        // move.
        EXPECT_EQ(p.a.CollideWith(&p.camera, &p.b), 1);
        EXPECT_NEAR(p.a.position[0], c.aAfter, 1e-3);
        // With no hook set, the done hook is told response 2.
        EXPECT_EQ(g_after, (std::vector<int>{c.answer < 0 ? 2 : c.answer, 0}));
    }
}

TEST(Collision, StandingObjectDoesNotCollide)
{
    Pair p;
    Pair::Move(p.a, 3, 3);
    Pair::Move(p.b, 10, 3);
    // b ends exactly on a, yet the answer is 0 because a, the object asked, did not move.
    EXPECT_EQ(p.a.CollideWith(&p.camera, &p.b), 0);
}

TEST(Collision, SlideAndBackOff)
{
    struct Case {
        const char* name;
        float normal[4];
        float backOff;
        int keepVertical;
        float expected[3];
    };
    // A move of (2, 0, 2) touching at its start: the rest runs along the plane x = 0.
    const Case cases[] = {
        {"slide", {1, 0, 0, 0}, 0, 1, {0, 0, 2}},
        {"slide backed off", {1, 0, 0, 0}, 0.5f, 1, {-0.5f, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingWorld w;
        L3DObject o("o", &w.world);
        o.previousPosition[0] = o.previousPosition[1] = o.previousPosition[2] = 0;
        const float move[4] = {2, 0, 2, 0}, contact[4] = {0, 0, 0, 0};
        EXPECT_EQ(o.SlideAlongPlane(move, c.normal, contact, c.backOff, c.keepVertical), 1);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(o.position[i], c.expected[i], 1e-4) << i;
    }
    // Backing off with gravity keeps the height.
    RecordingWorld w;
    L3DObject o("o", &w.world);
    const float n[4] = {0.6f, 0.8f, 0, 0}, at[4] = {1, 1, 1, 0};
    // The place is the contact minus the normal times the distance: x = 1 - 0.6 * 10 = -5. A last
    // argument of 0 leaves y at the contact's 1.
    o.PlaceBackedOff(n, at, 10, 0);
    EXPECT_FLOAT_EQ(o.position[0], -5.0f);
    EXPECT_FLOAT_EQ(o.position[1], 1.0f);
    // With 1 as the last argument y moves too, again counted from the contact and not from the
    // current position: 1 - 0.8 * 10 = -7.
    o.PlaceBackedOff(n, at, 10, 1);
    EXPECT_FLOAT_EQ(o.position[1], -7.0f);
}

TEST(Collision, StaticGroundWithoutOctree)
{
    Pair p;
    float d1 = 0, d2 = 0;
    const float at[3] = {0, 0, 0};
    p.a.QueryOctreeDistance(at, &d1, &d2);
    // Without an octree both distances come back as this large value, not as the 0 they started
    // with.
    EXPECT_FLOAT_EQ(d1, 9999999.0f);
    EXPECT_FLOAT_EQ(d2, 9999999.0f);
    // A move of 1e-5 in every axis is no move.
    for (int i = 0; i < 3; ++i) {
        p.a.previousPosition[i] = 0;
        p.a.position[i] = 9.9999997e-06f;
    }
    EXPECT_EQ(p.a.ResolveCollisions(&p.camera), 0);
}

TEST(Collision, AChangeBetweenSweepsIsSeenByTheNext)
{
    struct Case {
        const char* name;
        float bAt;  // b stands there, out of a's reach
        void (*change)(Pair& p);
        float aContact;
    };
    // Each change turns a miss into a contact. Radius 3 makes the reach 1 + 3 = 4, so b at 8 is
    // met at 4; moving a's end to 10 meets b at 8; b placed at 6 is met at 4.
    const Case cases[] = {
        {"an explicit radius", 8, [](Pair& p) { p.b.SetCollisionRadius(3); }, 4},
        {"the mover's position", 10, [](Pair& p) { p.a.position[0] = 10; }, 8},
        {"both positions of the other", 20, [](Pair& p) { p.b.previousPosition[0] = p.b.position[0] = 6; }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Pair p;
        Pair::Move(p.a, 0, 5);
        Pair::Move(p.b, c.bAt, c.bAt);
        float ca[4], cb[4];
        int ma, mb;
        // This miss comes first on purpose: an answer kept from it would make the second sweep
        // wrong.
        EXPECT_EQ(L3DObject::SweepSpheres(&p.a, &p.b, ca, cb, &ma, &mb), 0);
        c.change(p);
        ASSERT_EQ(L3DObject::SweepSpheres(&p.a, &p.b, ca, cb, &ma, &mb), 1);
        EXPECT_NEAR(ca[0], c.aContact, 1e-3);
        // The collision radius is the object's own: the bounding radius stays.
        EXPECT_FLOAT_EQ(p.b.GetRadius(), 0.0f);
    }
}

TEST(Collision, SameHierarchy)
{
    RecordingWorld w;
    L3DObject root("root", &w.world);
    auto* one = new L3DObject("one", &w.world);
    auto* two = new L3DObject("two", &w.world);
    one->SetParent(&root, 0);
    two->SetParent(&root, 0);
    L3DObject other("other", &w.world);
    // Siblings count as one hierarchy through their common root, though neither is above the
    // other.
    EXPECT_EQ(L3DObject::IsSameHierarchy(one, two), 1);
    EXPECT_EQ(L3DObject::IsSameHierarchy(one, &root), 1);
    EXPECT_EQ(L3DObject::IsSameHierarchy(one, &other), 0);
    // A null object belongs to no hierarchy and answers 0.
    EXPECT_EQ(L3DObject::IsSameHierarchy(nullptr, &other), 0);
}

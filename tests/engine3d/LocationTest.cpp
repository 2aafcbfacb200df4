// Location: angle normalisation and conventions, the hooks, movement and the saved chunk.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ChunkBytes.h"
#include "engine3d/L3DLocation.h"
#include "engine3d/NormalizeAngle.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// Records the hooks in the order they run; CanMove answers as told.
class RecordingLocation : public L3DLocation {
public:
    int CanMove() override
    {
        calls.push_back("CanMove");
        return canMove;
    }
    // This hook and the two rotation hooks below only record. Rotate and the two change setters
    // also forward to the base class, so angles, matrix and flags still change as they would in a
    // plain location.
    void OnMoved() override { calls.push_back("OnMoved"); }
    void BeforeRotate() override { calls.push_back("BeforeRotate"); }
    void AfterRotate() override { calls.push_back("AfterRotate"); }
    int Rotate(float ax, float ay, float az, int relative) override
    {
        calls.push_back("Rotate");
        return L3DLocation::Rotate(ax, ay, az, relative);
    }
    void SetOrientationChanged(int on) override
    {
        calls.push_back("SetOrientationChanged");
        L3DLocation::SetOrientationChanged(on);
    }
    void SetPositionChanged(int on) override
    {
        calls.push_back("SetPositionChanged");
        L3DLocation::SetPositionChanged(on);
    }

    int canMove = 1;
    // Set-up calls are recorded as well, so a test clears the list just before the step it wants
    // to look at.
    std::vector<std::string> calls;
};

// Rebuilds a matrix from the stored angles and compares twelve elements, three rows of four. It
// catches a mutator that changes the angles without rebuilding orientationMatrix, or the other way
// round.
void ExpectOrientationOf(const L3DLocation& loc)
{
    LMatrix m;
    MatrixFromEuler(loc.angles[0], loc.angles[1], loc.angles[2], &m, nullptr);
    for (int i = 0; i < 12; ++i)
        EXPECT_NEAR(loc.orientationMatrix.m[i], m.m[i], 1e-5f) << "element " << i;
}

}  // namespace

TEST(Location, NormalizeAngle)
{
    struct Case {
        float in, out;
    };
    // Both ends of the range can occur: a full turn stays a full turn, while minus one turn
    // becomes 0. Values very close to 0 snap to 0, so -0.0005 does not end up just below a full
    // turn. For -20 the remainder is about -1.150, and adding a turn gives about 5.133.
    const Case cases[] = {
        {kTwoPi, kTwoPi},
        {-kTwoPi, 0.0f},
        {7.0f, float(std::fmod(7.0, double(kTwoPi)))},
        {-0.0005f, 0.0f},
        {0.001f, 0.0f},
        {-1.0f, kTwoPi - 1.0f},
        {1.0f, 1.0f},
        {-20.0f, float(std::fmod(-20.0, double(kTwoPi))) + kTwoPi},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(NormalizeAngle(c.in), c.out) << "in " << c.in;
}

TEST(Location, ConstructionAndSameAnglesTwice)
{
    L3DLocation loc(1, 2, 3);
    EXPECT_EQ(loc.locationFlags, 0x1Cu);
    EXPECT_EQ(loc.previousPosition[2], 3.0f);
    EXPECT_EQ(loc.orientationValid, 1);
    EXPECT_EQ(loc.angleSign, 0);
    loc.SetAngles(0.2f, 0.3f, 0.4f, 0);
    ExpectOrientationOf(loc);
    EXPECT_EQ(loc.Rotate(0.2f, 0.3f, 0.4f, 0), 0);  // already built
    // With relative set, the same numbers are a further turn on top of the current angles, so the
    // shortcut for unchanged angles does not apply and 1 is returned.
    EXPECT_EQ(loc.Rotate(0.2f, 0.3f, 0.4f, 1), 1);

    loc.SetAngles(0.2f, 0.3f, 0.4f, 0);
    // The world matrix and the scale get marks that the angles cannot produce, which shows what
    // each way of copying carries over.
    loc.worldMatrix.m[3] = 9;
    loc.scale[0] = 5;
    // The copy constructor takes the angles and the world matrix but starts with a scale of 1.
    // CopyFrom below keeps the 5, so the two are not interchangeable.
    L3DLocation copy(loc);
    EXPECT_EQ(copy.angles[1], 0.3f);
    EXPECT_EQ(copy.worldMatrix.m[3], 9.0f);
    EXPECT_EQ(copy.scale[0], 1.0f);
    ExpectOrientationOf(copy);
    L3DLocation assigned;
    assigned.CopyFrom(loc);
    EXPECT_EQ(assigned.scale[0], 5.0f);
    ExpectOrientationOf(assigned);
}

TEST(Location, SignFlagMirrorsXAndZ)
{
    L3DLocation loc;
    loc.angleSign = 1;
    loc.SetXAngle(0.5f, 0);
    // With the sign flag set, x is stored mirrored: 0.5 becomes a full turn minus 0.5, about
    // 5.783, and GetXAngle turns it back. Code that reads angles directly sees the mirrored
    // number. y is stored as given.
    EXPECT_FLOAT_EQ(loc.angles[0], kTwoPi - 0.5f);
    EXPECT_FLOAT_EQ(loc.GetXAngle(), 0.5f);
    loc.SetYAngle(0.5f, 0);
    EXPECT_FLOAT_EQ(loc.angles[1], 0.5f);
    EXPECT_FLOAT_EQ(loc.GetYAngle(), 0.5f);
    loc.SetZAngle(0.25f, 0);
    EXPECT_FLOAT_EQ(loc.GetZAngle(), 0.25f);
    EXPECT_FLOAT_EQ(loc.GetXAngle(), 0.5f);  // absolute: the other angles kept
    ExpectOrientationOf(loc);

    // Angles taken from a location of the other convention are converted.
    L3DLocation plain;
    plain.SetAnglesFrom(loc, 0);
    EXPECT_FLOAT_EQ(plain.angles[0], 0.5f);
    EXPECT_FLOAT_EQ(plain.angles[2], 0.25f);
    plain.SetFrom(loc);
    EXPECT_FLOAT_EQ(loc.GetXAngle(), 0.5f);  // the source is left as it was
    float x, y, z;
    // The sign flag also puts the front on negative z. The location is turned at this point, so an
    // exact -1 means that the local axis is returned, not the turned one.
    loc.GetFrontAxis(&x, &y, &z);
    EXPECT_EQ(z, -1.0f);
    float dir[4];
    // The identity matrix adds no rotation, so the result is the bare local front direction.
    loc.GetDirectionVector(&kIdentityMatrix, dir);
    EXPECT_EQ(dir[2], -1.0f);
}

TEST(Location, KeepValuesAndHotSpot)
{
    RecordingLocation loc;
    loc.SetPosition(1, 2, 3);
    loc.SetPosition(kKeepValue, 5, kKeepValue);
    EXPECT_EQ(loc.position[0], 1.0f);
    EXPECT_EQ(loc.position[1], 5.0f);
    EXPECT_EQ(loc.position[2], 3.0f);
    loc.calls.clear();
    loc.SetPosition(1, 5, 3);  // unchanged: still OnMoved
    EXPECT_EQ(loc.calls, (std::vector<std::string>{"CanMove", "OnMoved"}));

    loc.Set(0.1f, 0.2f, 0.3f, kKeepValue, kKeepValue, kKeepValue);
    // The kept angles must still enter the rebuilt matrix: only y changes, from 0.2 to 0.5, and
    // the check below compares the matrix with all three.
    loc.Set(kKeepValue, 0.5f, kKeepValue, kKeepValue, kKeepValue, kKeepValue);
    EXPECT_FLOAT_EQ(loc.angles[0], 0.1f);
    EXPECT_FLOAT_EQ(loc.angles[1], 0.5f);
    EXPECT_FLOAT_EQ(loc.angles[2], 0.3f);
    ExpectOrientationOf(loc);

    loc.SetHotSpot(1, 0, 0);
    // x was 1 before these two calls. Taking 1 off each time gives 0 and then -1; applying only
    // the change in hot spot would have stopped at 0. Repeating the call is therefore not harmless
    // to the position.
    loc.SetHotSpot(1, 0, 0);
    EXPECT_EQ(loc.position[0], -1.0f);
    // Storing records the hot spot and leaves the position where it is.
    loc.StoreHotSpot(4, 0, 0);
    EXPECT_EQ(loc.position[0], -1.0f);
    EXPECT_EQ(loc.hotSpot[0], 4.0f);
}

TEST(Location, HookOrder)
{
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers.
        void (*run)(L3DLocation&);
        std::vector<std::string> calls;
    };
    // CanMove comes first in each row, before anything changes, and the change setters run after
    // the work is done. SetX reports a changed position but does not call OnMoved, unlike
    // MoveForward. MoveRight asks CanMove twice before its first report.
    const Case cases[] = {
        {"SetAngles", [](L3DLocation& l) { l.SetAngles(0.1f, 0.2f, 0.3f, 0); },
         {"CanMove", "BeforeRotate", "Rotate", "AfterRotate", "SetOrientationChanged"}},
        {"TurnLeft", [](L3DLocation& l) { l.TurnLeft(0.3f); },
         {"CanMove", "BeforeRotate", "Rotate", "AfterRotate", "SetOrientationChanged"}},
        {"SetX", [](L3DLocation& l) { l.SetX(2); }, {"CanMove", "SetPositionChanged"}},
        {"MoveForward", [](L3DLocation& l) { l.MoveForward(2); }, {"CanMove", "SetPositionChanged", "OnMoved"}},
        {"MoveRight moves and reports twice", [](L3DLocation& l) { l.MoveRight(2); },
         {"CanMove", "CanMove", "SetPositionChanged", "OnMoved", "SetPositionChanged", "OnMoved"}},
        {"SetHotSpot", [](L3DLocation& l) { l.SetHotSpot(1, 1, 1); },
         {"CanMove", "SetPositionChanged", "SetOrientationChanged", "OnMoved"}},
    };
    for (const Case& c : cases) {
        // A new location for each row keeps angles and position left by one row from altering the
        // calls of the next.
        RecordingLocation loc;
        loc.calls.clear();
        c.run(loc);
        EXPECT_EQ(loc.calls, c.calls) << c.name;
    }
}

TEST(Location, CanMoveZeroIgnoresEveryMutator)
{
    RecordingLocation loc;
    loc.SetPosition(1, 2, 3);
    loc.SetAngles(0.1f, 0.2f, 0.3f, 0);
    RecordingLocation other;
    // The other location differs in position and angles, so anything taken over from it would show
    // up in the final checks.
    other.SetPosition(9, 9, 9);
    other.SetAngles(1, 1, 1, 0);
    loc.canMove = 0;
    const LMatrix before = loc.orientationMatrix;
    // Zero-initialised, so active starts at 0. A step that runs sets it to 1, as the orbit test
    // below shows; a refused step must leave it alone.
    L3DOrbitLink orbit{};
    orbit.target = &other;
    orbit.distance = 10;
    L3DFollowLink follow{};
    follow.target = &other;
    LMatrix turned;
    MatrixFromEuler(1, 2, 3, &turned, nullptr);
    // One shared signature lets each lambda use only the arguments it needs.
    void (*const mutators[])(L3DLocation&, L3DLocation&, L3DOrbitLink&, L3DFollowLink&, const LMatrix&) = {
        [](L3DLocation& l, L3DLocation&, L3DOrbitLink&, L3DFollowLink&, const LMatrix&) { l.SetAngles(2, 2, 2, 0); },
        [](L3DLocation& l, L3DLocation&, L3DOrbitLink&, L3DFollowLink&, const LMatrix&) { l.SetXAngle(2, 1); },
        [](L3DLocation& l, L3DLocation&, L3DOrbitLink&, L3DFollowLink&, const LMatrix&) { l.Set(2, 2, 2, 5, 5, 5); },
        [](L3DLocation& l, L3DLocation& o, L3DOrbitLink&, L3DFollowLink&, const LMatrix&) { l.SetFrom(o); },
        [](L3DLocation& l, L3DLocation& o, L3DOrbitLink&, L3DFollowLink&, const LMatrix&) { l.AddAnglesOf(o); },
        [](L3DLocation& l, L3DLocation& o, L3DOrbitLink&, L3DFollowLink&, const LMatrix&) { l.AddPositionOf(o); },
        [](L3DLocation& l, L3DLocation&, L3DOrbitLink&, L3DFollowLink&, const LMatrix&) { l.TurnDown(1); },
        [](L3DLocation& l, L3DLocation&, L3DOrbitLink&, L3DFollowLink&, const LMatrix&) { l.MoveUp(4); },
        [](L3DLocation& l, L3DLocation&, L3DOrbitLink&, L3DFollowLink&, const LMatrix&) { l.SetHotSpot(1, 1, 1); },
        [](L3DLocation& l, L3DLocation& o, L3DOrbitLink&, L3DFollowLink&, const LMatrix&) { l.LookAt(&o, 0, 0xE); },
        [](L3DLocation& l, L3DLocation&, L3DOrbitLink& orb, L3DFollowLink&, const LMatrix&) { l.StepMoveAround(&orb); },
        [](L3DLocation& l, L3DLocation&, L3DOrbitLink&, L3DFollowLink& f, const LMatrix&) { l.StepFollow(&f); },
        [](L3DLocation& l, L3DLocation&, L3DOrbitLink&, L3DFollowLink&, const LMatrix& m) { l.SetAnglesFromMatrix(&m); },
    };
    // The mutators run one after another on the same location and the state is checked once at the
    // end. A failure therefore shows that one of them got through, but not which.
    for (auto* mutate : mutators)
        mutate(loc, other, orbit, follow, turned);
    EXPECT_EQ(loc.position[0], 1.0f);
    EXPECT_FLOAT_EQ(loc.angles[0], 0.1f);
    EXPECT_EQ(loc.hotSpot[0], 0.0f);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(loc.orientationMatrix.m[i], before.m[i]);
    EXPECT_EQ(orbit.active, 0);
}

TEST(Location, LookAtAndDistance)
{
    L3DLocation loc, target(0, 0, 10);
    // The angles start at 9 so that the zeros expected below must have been written by the call.
    float ax = 9, ay = 9, az = 9;
    loc.ComputeLookAtAngles(&target, 0, 0, 0, &ax, &ay, &az);
    EXPECT_EQ(ax, 0.0f);
    EXPECT_EQ(ay, 0.0f);
    EXPECT_EQ(az, 0.0f);
    target.SetYAngle(1.25f, 0);
    // A vertical direction has no heading of its own, so the y angle is taken from the target,
    // 1.25. Looking up is a negative turn about x, and -pi/2 is normalised to three quarters of a
    // turn.
    loc.ComputeLookAtAngles(&target, 0, 5, 0, &ax, &ay, &az);  // straight up
    EXPECT_FLOAT_EQ(ay, 1.25f);
    EXPECT_FLOAT_EQ(ax, kTwoPi - kPi / 2);

    // Facing a point: the forward column points at it.
    const float points[][3] = {{0, 0, 10}, {10, 0, 0}, {-3, 4, -5}, {0, 0, -7}};
    for (const auto& p : points) {
        L3DLocation viewer, at(p[0], p[1], p[2]);
        viewer.LookAt(&at, 0, 0xE);
        const float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        // The forward axis is the third column, elements 2, 6 and 10, and must equal the unit
        // vector to the point. For (-3, 4, -5) the length is about 7.071, which gives about
        // -0.424, 0.566 and -0.707.
        EXPECT_NEAR(viewer.orientationMatrix.m[2], p[0] / len, 1e-4f);
        EXPECT_NEAR(viewer.orientationMatrix.m[6], p[1] / len, 1e-4f);
        EXPECT_NEAR(viewer.orientationMatrix.m[10], p[2] / len, 1e-4f);
    }

    // b is off by 0.005 on each axis, a real distance of about 0.0087, yet it counts as the same
    // place and gives 0. c is far enough away to be measured.
    L3DLocation a(0, 0, 0), b(0.005f, 0.005f, 0.005f), c(0.02f, 0, 0);
    EXPECT_EQ(a.GetDistance(b), 0.0f);
    EXPECT_FLOAT_EQ(a.GetDistance(c), 0.02f);
    // The third argument divides the remaining turn. The short way is -0.2, and half of it takes
    // 0.1 to 0. Below, a quarter of the way from 1 to 2 gives 1.25.
    EXPECT_NEAR(L3DLocation::TurnTowardsAngle(0.1f, kTwoPi - 0.1f, 2), 0.0f, 1e-5f);  // the short way, across 0
    EXPECT_NEAR(L3DLocation::TurnTowardsAngle(1.0f, 2.0f, 4), 1.25f, 1e-6f);
}

TEST(Location, MoveAroundClampsAndTurnsBack)
{
    L3DLocation loc, target(0, 0, 0);
    L3DOrbitLink orbit{};
    orbit.target = &target;
    orbit.distance = 100;
    // Starts at angle 0 with a step of 0.4 and stays between 0 and 1. The third step would reach
    // 1.2, so it is cut to 1.0 and the step changes sign; the fourth then goes back to 0.6.
    orbit.axes[1] = {0, 0.4f, 0, 1};
    const float expected[] = {0.4f, 0.8f, 1.0f, 0.6f};
    for (float e : expected) {
        EXPECT_EQ(loc.StepMoveAround(&orbit), 0);
        EXPECT_NEAR(orbit.axes[1].angle, e, 1e-6f);
    }
    EXPECT_FLOAT_EQ(orbit.axes[1].step, -0.4f);
    EXPECT_EQ(orbit.active, 1);
    // A null link gives 2, which keeps it apart from the 0 of a step that was carried out.
    EXPECT_EQ(loc.StepMoveAround(nullptr), 2);
    EXPECT_EQ(loc.StepFollow(nullptr), 2);

    L3DFollowLink follow{};
    follow.target = &target;
    follow.distance = 50;
    // A zero offset is replaced by one straight behind the target at the link's distance, so
    // distance has to be set before this call.
    follow.SetOffset(0, 0, 0);
    EXPECT_FLOAT_EQ(follow.followOffset[2], -50.0f);
    EXPECT_EQ(loc.StepFollow(&follow), 0);
    EXPECT_FLOAT_EQ(loc.position[2], -50.0f);
    EXPECT_NEAR(loc.orientationMatrix.m[10], 1.0f, 1e-5f);  // facing the target
}

TEST(Location, SavesOloc)
{
    L3DLocation loc(1, 2, 3);
    loc.SetAngles(0.5f, 0, 0, 0);
    // StoreHotSpot is used because SetHotSpot would also shift the position, and the saved 1, 2, 3
    // would no longer match.
    loc.StoreHotSpot(7, 8, 9);
    MemoryOutputStream stream;
    {
        QsbChunkWriter w(stream);
        loc.Save(w);
    }
    ChunkBytes e;
    // The payload is nine floats, 9 * 4 = 36 bytes: position, angles, then hot spot. Scale and
    // matrices are not saved.
    e.Tag("OLOC").U32(36).F32(1).F32(2).F32(3).F32(0.5f).F32(0).F32(0).F32(7).F32(8).F32(9);
    EXPECT_EQ(StreamBytes(stream), e.bytes);
}

// Keyframe tracks: storage, saving, tangents and evaluation.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ChunkBytes.h"
#include "core/Memory.h"
#include "TrackFixture.h"
#include "engine3d/KeyframeEvaluation.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// Every ordered comparison with a NaN is false, so the value tests pass it as a time to check that
// the search for a key still ends on a defined one, the first.
const float kNaN = std::numeric_limits<float>::quiet_NaN();

// Fills the output with -1 before the call, so a result of -1 shows that the evaluator wrote
// nothing. Only the first component is returned, and the evaluator's return code goes to result
// when the caller passes a pointer.
float EvalX(LTrack* t, float time, int* result = nullptr)
{
    float out[4] = {-1, -1, -1, -1};
    const int r = EvaluateVectorTrack(t, time, out);
    if (result)
        *result = r;
    return out[0];
}

}  // namespace

TEST(Tracks, AppendRemoveAndQueries)
{
    TrackBuilder b;
    LTrackKey* k0 = b.Key(kTrackTranslate, 0, {1});
    b.Key(kTrackTranslate, 10, {2});
    LTrackKey* k20 = b.Key(kTrackTranslate, 20, {3});
    LTrack* t = b.Track(kTrackTranslate);
    EXPECT_EQ(t->count, 3);
    EXPECT_EQ(t->lastTime, 20.0f);
    EXPECT_EQ(t->cursor, k20);
    EXPECT_EQ(t->first, k0);
    EXPECT_EQ(k20->prev->prev, k0);
    // A missing track or a missing key is refused with 0.
    EXPECT_EQ(AppendTrackKey(nullptr, k0, 1), 0);
    EXPECT_EQ(AppendTrackKey(t, nullptr, 1), 0);

    EXPECT_EQ(HasKeyAtTime(t, 10.0f), 1);
    EXPECT_EQ(HasKeyAtTime(t, 10.5f), 0);
    // This track is empty for the first query and then holds one key at time 1, so time 0 is
    // absent for two different reasons.
    LTrack* late = b.Track(kTrackScale);
    EXPECT_EQ(HasKeyAtTime(late, 0.0f), 0);  // no keys
    b.Key(kTrackScale, 1, {1});
    EXPECT_EQ(HasKeyAtTime(late, 0.0f), 0);

    LTrackKey* bare = AllocTrackKey();
    // A capacity with no array behind it: the release must still bring the capacity and the array
    // count back to 0.
    bare->pointMoveCapacity = 5;
    ReleaseKeyPointMoves(bare);
    EXPECT_EQ(bare->pointMoveArrayCount, 0);
    EXPECT_EQ(bare->pointMoveCapacity, 0);
    EXPECT_EQ(bare->rotation.w, 0.0f);
    LTrackKey* moved = b.Key(kTrackPointMove, 0, {});
    // The promised count is set by hand; AddKeyPointMove supplies the actual records. The two
    // agree here, while PointMoveTrack below makes them differ.
    moved->pointMoveCount = 2;
    AddKeyPointMove(moved)->vertex = 4;
    AddKeyPointMove(moved);
    EXPECT_EQ(GetPointMoveCount(b.Track(kTrackPointMove)), 2);
    ReleaseKeyPointMoves(moved);
    EXPECT_EQ(moved->pointMoves, nullptr);

    bare->tension = 0.5f;
    bare->inTangent[2] = 3;
    bare->rotation = {1, 2, 3, 4};
    bare->time = 9;
    LTrackKey* copy = AllocTrackKey();
    // Takes over tension, tangents and rotation but not the time: the source is at 9 and the copy
    // stays at 0. A caller that needs the same time must set it itself.
    CopyTrackKeyParams(copy, bare);
    EXPECT_EQ(copy->tension, 0.5f);
    EXPECT_EQ(copy->inTangent[2], 3.0f);
    EXPECT_EQ(copy->rotation.z, 4.0f);
    EXPECT_EQ(copy->time, 0.0f);
    // Both keys came straight from AllocTrackKey, not from the builder, so they are linked into
    // one of its tracks here instead of being released by the test.
    AppendTrackKey(b.Track(kTrackHide), bare, 0);
    AppendTrackKey(b.Track(kTrackHide), copy, 1);
}

TEST(Tracks, AccumulateMatrixKeys)
{
    TrackBuilder b;
    LTrack* t = b.Track(kTrackMatrix);
    AccumulateMatrixKeys(t);  // no keys: nothing
    const float moves[3] = {1, 2, 4};
    for (int i = 0; i < 3; ++i) {
        LTrackKey* k = b.Key(kTrackMatrix, i * 10, {});
        const float tr[3] = {moves[i], 0, 0};
        MatrixFromEuler(0, 0, 0, &k->value, tr);
    }
    // Turns the separate key values into running totals in matrix. Pure translations simply add up
    // along x: 1, then 1 + 2 = 3, then 3 + 4 = 7. Since translations commute, these numbers say
    // nothing about the order of multiplication.
    AccumulateMatrixKeys(t);
    EXPECT_EQ(t->first->matrix.m[3], 1.0f);
    EXPECT_EQ(t->first->next->matrix.m[3], 3.0f);
    EXPECT_EQ(t->first->next->next->matrix.m[3], 7.0f);
}

TEST(Tracks, SaveWritesOkey)
{
    MemoryOutputStream empty;
    {
        // The inner scope destroys the writer before the stream's bytes are compared; the tests
        // below do the same.
        QsbChunkWriter w(empty);
        SaveKeyframes(nullptr, w);
    }
    // A null set still yields a chunk: the tag with a payload size of 0.
    EXPECT_EQ(StreamBytes(empty), ChunkBytes().Tag("OKEY").U32(0).bytes);

    TrackBuilder b;
    LTrackKey* a = b.Key(kTrackTranslate, 0, {1, 2, 3});
    // Tension, bias and continuity get different values so that swapped fields would show. In the
    // saved record continuity comes before bias, hence 0.25, 0.75, 0.5 below.
    a->tension = 0.25f;
    a->bias = 0.5f;
    a->continuity = 0.75f;
    b.Key(kTrackTranslate, 5, {4, 5, 6})->easeFrom = 1;
    b.Track(kTrackTranslate)->flags = 3;
    MemoryOutputStream stream;
    {
        QsbChunkWriter w(stream);
        SaveKeyframes(b.set, w);
    }
    ChunkBytes e;
    // Sizes leave out a chunk's own 8-byte header. A translate key takes 40 bytes: seven 4-byte
    // fields plus three floats. The inner payload is 4 bytes of flags, 2 of key count and 80 of
    // keys, 86 in total; the outer one adds the inner header and comes to 94.
    e.Tag("OKEY").U32(8 + 6 + 2 * 40).Tag("KTRA").U32(6 + 2 * 40).U32(3).U16(2);
    e.F32(0).F32(0.25f).F32(0.75f).F32(0.5f).F32(0).F32(0).U32(0).F32(1).F32(2).F32(3);
    e.F32(5).F32(0).F32(0).F32(0).F32(0).F32(1).U32(0).F32(4).F32(5).F32(6);
    EXPECT_EQ(StreamBytes(stream), e.bytes);
}

TEST(Tracks, SaveMorphAndPointMoves)
{
    TrackBuilder b;
    // Morph values are saved in 16 bits, so 70000 keeps only its low part: 70000 - 65536 = 4464.
    b.Key(kTrackMorph, 0, {})->SetIntValue(70000);
    LTrackKey* pm = b.Key(kTrackPointMove, 0, {});
    *AddKeyPointMove(pm) = {3, 1, 2, 3, 4, 5};
    MemoryOutputStream stream;
    {
        QsbChunkWriter w(stream);
        SaveKeyframes(b.set, w);
    }
    ChunkBytes e;
    // The morph chunk takes 8 + 6 + 28 + 2 = 44 bytes and the point-move chunk 8 + 6 + 28 + 24 =
    // 66, which makes 110. The 24 bytes are one record, a vertex index and five floats, and it
    // stands where other tracks store the key's value.
    e.Tag("OKEY").U32(8 + 6 + 28 + 2 + 8 + 6 + 28 + 24);
    e.Tag("KMOR").U32(6 + 28 + 2).U32(0).U16(1).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).U32(0).U16(4464);
    e.Tag("KPMO").U32(6 + 28 + 24).U32(0).U16(1).F32(0).F32(0).F32(0).F32(0).F32(0).F32(0).U32(0);
    e.U32(3).F32(1).F32(2).F32(3).F32(4).F32(5);
    EXPECT_EQ(StreamBytes(stream), e.bytes);
}

TEST(Keyframes, EaseCurve)
{
    struct Case {
        const char* name;
        float u, a, b, expected;
    };
    // With both eases at 1 the expected numbers fit a half for each: 0.25 gives 0.25 * 0.25 / 0.5
    // = 0.125, and 0.75 gives 1 - 0.125 = 0.875. The last case lies beyond 1, where an ease of 0
    // would be the divisor; 0.01 takes its place, so the result is about -1.667.
    const Case cases[] = {
        {"no ease", 0.3f, 0, 0, 0.3f},
        {"both halves quadratic, start", 0.25f, 1, 1, 0.125f},
        {"both halves quadratic, middle", 0.5f, 1, 1, 0.5f},
        {"both halves quadratic, end", 0.75f, 1, 1, 0.875f},
        {"linear middle", 0.5f, 0.5f, 0, 1.0f / 3},
        {"ease to 0 divides by 0.01", 1.2f, 0.5f, 0, 1.0f - (1.0f / 1.5f / 0.01f) * 0.04f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(EaseCurve(c.u, c.a, c.b), c.expected, 1e-5f) << c.name;
}

TEST(Keyframes, VectorTrackValues)
{
    TrackBuilder b;
    LTrack* one = b.Track(kTrackScale);
    b.Key(kTrackScale, 5, {7, 8, 9, 10});
    // With a single key there is nothing to interpolate, so its value comes back for times before,
    // at and after it, and for NaN.
    for (float t : {-3.0f, 0.0f, 5.0f, 100.0f, kNaN})
        EXPECT_EQ(EvalX(one, t), 7.0f) << "one key at " << t;

    LTrack* t = b.Track(kTrackTranslate);
    b.Key(kTrackTranslate, 0, {0});
    b.Key(kTrackTranslate, 10, {10});
    b.Key(kTrackTranslate, 20, {40});
    ASSERT_EQ(ComputeVectorTangents(t), 1);
    struct Case {
        const char* name;
        float time;
        int result;
        float x;
    };
    // The cases run on one track in this order, and the track keeps its cursor between calls.
    // Times therefore jump backwards as well as forwards, and reordering the rows would change
    // what they exercise. Outside the keys the value is held at the nearer end: 40 after time 20,
    // 0 before time 0.
    const Case cases[] = {
        {"at the first key", 0, 1, 0},
        {"at an inner key", 10, 1, 10},
        {"at the last key", 20, 1, 40},
        {"after the last key", 25, 1, 40},
        {"before the first key", -4, 1, 0},
        {"back to an inner key from the cursor", 10, 1, 10},
        {"NaN", kNaN, 1, 0},
    };
    for (const Case& c : cases) {
        int r;
        const float x = EvalX(t, c.time, &r);
        EXPECT_EQ(r, c.result) << c.name;
        EXPECT_NEAR(x, c.x, 1e-5f) << c.name;
    }
    EXPECT_EQ(EvalX(nullptr, 1), -1.0f);
    EXPECT_EQ(EvalX(b.Track(kTrackHide), 1), -1.0f);  // no keys

    // A negative time between keys: the first key lies before it.
    LTrack* early = b.Track(kTrackMorph);
    b.Key(kTrackMorph, -10, {1});
    b.Key(kTrackMorph, 10, {2});
    int r;
    // The -1 is EvalX's filler and not a blend of the key values 1 and 2: together with the result
    // 0 it shows that the output was left alone.
    EXPECT_EQ(EvalX(early, -5, &r), -1.0f);
    EXPECT_EQ(r, 0);
}

TEST(Keyframes, CyclicTimeWraps)
{
    TrackBuilder b;
    LTrack* t = b.Track(kTrackTranslate);
    b.Key(kTrackTranslate, 0, {0});
    b.Key(kTrackTranslate, 100, {100});
    ComputeVectorTangents(t);
    const float at50 = EvalX(t, 50);
    // Flag 1 makes the time wrap at the last key: 250 - 2 * 100 = 50. The tangents were computed
    // before the flag was set and are not recomputed, so both evaluations use the same curve and
    // must match exactly.
    t->flags = 1;
    EXPECT_EQ(EvalX(t, 250), at50);
    EXPECT_NEAR(at50, 50.0f, 1e-4f);
}

TEST(Keyframes, TwoKeysAtOneTime)
{
    TrackBuilder b;
    LTrack* t = b.Track(kTrackTranslate);
    b.Key(kTrackTranslate, 0, {1});
    b.Key(kTrackTranslate, 5, {2});
    b.Key(kTrackTranslate, 5, {3});
    b.Key(kTrackTranslate, 9, {4});
    ComputeVectorTangents(t);
    float out[4];
    // The middle interval has length 0, so a division by it would give infinity or NaN. The
    // earlier of the two keys wins, hence 2 and not 3.
    ASSERT_EQ(EvaluateVectorTrack(t, 5, out), 1);
    EXPECT_TRUE(std::isfinite(out[0]));
    EXPECT_NEAR(out[0], 2.0f, 1e-5f);
}

TEST(Keyframes, RotationTrack)
{
    TrackBuilder b;
    LTrack* t = b.Track(kTrackRotate);
    LTrackKey* a = b.Key(kTrackRotate, 0, {0, 0, 0, 1});
    LTrackKey* c = b.Key(kTrackRotate, 10, {7, 0, 0, 1});
    // The key's value holds an angle and an axis, while rotation holds the orientation as a
    // quaternion. The test fills rotation by hand, and does so before the tangents are computed.
    QuatFromAxisAngle(0.0f, 0, 0, 1, &a->rotation);
    QuatFromAxisAngle(0.5f, 0, 0, 1, &c->rotation);
    ASSERT_EQ(ComputeRotationTangents(t), 1);
    LQuaternion q;
    ASSERT_EQ(EvaluateRotationTrack(t, 0, &q), 1);
    EXPECT_EQ(q.w, a->rotation.w);
    ASSERT_EQ(EvaluateRotationTrack(t, 10, &q), 1);
    EXPECT_NEAR(q.w, c->rotation.w, 1e-6f);
    EXPECT_NEAR(q.z, c->rotation.z, 1e-6f);
    // 7 radians between the keys: one extra turn, so half-way is far from the short arc.
    ASSERT_EQ(EvaluateRotationTrack(t, 5, &q), 1);
    LQuaternion shortArc;
    QuatFromAxisAngle(0.25f, 0, 0, 1, &shortArc);
    const LQuaternion spun = q;
    // An angle of 0.5 is less than a full turn, so the half-way point is now close to a 0.25
    // radian turn about z. The tangents must be recomputed after this change, or the old spin
    // would remain in them.
    c->value.m[0] = 0.5f;
    ComputeRotationTangents(t);
    EvaluateRotationTrack(t, 5, &q);
    EXPECT_NEAR(q.w, shortArc.w, 0.01f);
    EXPECT_NEAR(q.z, shortArc.z, 0.01f);
    EXPECT_GT(std::fabs(spun.w - q.w), 0.1f) << spun.w << " " << spun.z;
}

TEST(Keyframes, PointMoveTrack)
{
    TrackBuilder b;
    LTrack* t = b.Track(kTrackPointMove);
    for (int frame : {0, 10}) {
        LTrackKey* k = b.Key(kTrackPointMove, frame, {});
        k->pointMoveCount = 2;
        *AddKeyPointMove(k) = {4, float(frame), 0, 0, float(frame) / 10, 1};
    }
    ComputeVectorTangents(t);  // key values are 0: the tangents stay 0
    LPointMove out = {};
    // At frame 5, midway between the keys, the values are plain means: x is (0 + 10) / 2 = 5 and u
    // is (0 + 1) / 2 = 0.5. v is 1 in both keys and stays 1.
    ASSERT_EQ(EvaluatePointMoveTrack(t, 5, 0, &out), 1);
    EXPECT_EQ(out.vertex, 4);
    EXPECT_NEAR(out.x, 5.0f, 1e-5f);
    EXPECT_NEAR(out.u, 0.5f, 1e-5f);
    EXPECT_NEAR(out.v, 1.0f, 1e-5f);
    // Record 1 is promised by pointMoveCount but missing; records past the array are never read.
    EXPECT_EQ(EvaluatePointMoveTrack(t, 5, 1, &out), 0);
    // The same missing record is asked for at a key and after the last key, since those times need
    // no blend between two keys.
    EXPECT_EQ(EvaluatePointMoveTrack(t, 0, 1, &out), 0);
    EXPECT_EQ(EvaluatePointMoveTrack(t, 50, 1, &out), 0);
    EXPECT_EQ(EvaluatePointMoveTrack(t, 5, -1, &out), 0);
    // Only the later key loses its record, while its array remains. A blend needs the record in
    // both keys, so the first key's copy alone is not enough. The release below then drops the
    // array too.
    FreeMem(&t->first->next->pointMoves[0]);
    EXPECT_EQ(EvaluatePointMoveTrack(t, 5, 0, &out), 0);
    ReleaseKeyPointMoves(t->first->next);
    EXPECT_EQ(EvaluatePointMoveTrack(t, 5, 0, &out), 0);
}

TEST(Keyframes, MatrixTrack)
{
    TrackBuilder b;
    LTrack* t = b.Track(kTrackMatrix);
    const float moves[3] = {10, 20, 40};
    for (int i = 0; i < 3; ++i) {
        LTrackKey* k = b.Key(kTrackMatrix, i * 10, {});
        k->value = kIdentityMatrix;
        k->value.m[3] = moves[i];
    }
    AccumulateMatrixKeys(t);  // translations 10, 30, 70
    struct Case {
        const char* name;
        float time;
        float x;
    };
    // Between keys the blend is linear: 15 lies midway between 30 and 70. After the last key it
    // runs toward the first: the factor is (25 - 20) / (0 - 20) = -0.25, so x becomes 70 + 60 *
    // 0.25 = 85, beyond the last value.
    const Case cases[] = {
        {"at a key", 10, 30},
        {"between keys", 15, 50},
        {"after the last key, toward the first", 25, 70 + (10 - 70) * (25.0f - 20) / (0 - 20)},
        {"before every key", -5, 10},
        {"NaN", kNaN, 10},
    };
    for (const Case& c : cases) {
        LMatrix out;
        EvaluateMatrixTrack(t, c.time, &out);
        EXPECT_NEAR(out.m[3], c.x, 1e-4f) << c.name;
        // In these cases the last element is 0, not the 1 of a usual homogeneous matrix.
        EXPECT_EQ(out.m[15], 0.0f) << c.name;
    }
    LMatrix out;
    EvaluateMatrixTrack(t, 10, &out);
    // An exact hit moves the cursor to the key that was found.
    EXPECT_EQ(t->cursor, t->first->next);
    EvaluateMatrixTrack(t, 15, &out);
    EXPECT_EQ(t->cursor, t->first->next);  // a blend leaves the cursor

    // Keys all at -1 or earlier, and the time after them: no endless restart.
    TrackBuilder early;
    LTrack* e = early.Track(kTrackMatrix);
    for (int f : {-3, -1}) {
        LTrackKey* k = early.Key(kTrackMatrix, f, {});
        k->value = kIdentityMatrix;
        k->value.m[3] = float(f);
    }
    AccumulateMatrixKeys(e);
    // Returning at all is half of the check; the value itself only has to be finite.
    EvaluateMatrixTrack(e, 0, &out);
    EXPECT_TRUE(std::isfinite(out.m[3]));
    // One key before the time: its matrix.
    TrackBuilder single;
    LTrackKey* k = single.Key(kTrackMatrix, 2, {});
    k->value = kIdentityMatrix;
    AccumulateMatrixKeys(single.Track(kTrackMatrix));
    EvaluateMatrixTrack(single.Track(kTrackMatrix), 50, &out);
    EXPECT_EQ(out.m[0], 1.0f);
    // A candidate whose successor shares its time: the later key's matrix.
    TrackBuilder twin;
    for (int i = 0; i < 3; ++i) {
        LTrackKey* tk = twin.Key(kTrackMatrix, i == 0 ? 0 : 5, {});
        tk->value = kIdentityMatrix;
        tk->value.m[3] = float(i + 1);
        // The matrices are set directly instead of being accumulated, so x is 1, 2 and 3 at times
        // 0, 5 and 5.
        tk->matrix = tk->value;
    }
    LTrack* tw = twin.Track(kTrackMatrix);
    // Appending leaves the cursor on the last key. Putting it back on the first makes the search
    // for time 7 pass through the two keys at 5.
    tw->cursor = tw->first;
    EvaluateMatrixTrack(tw, 7, &out);
    EXPECT_EQ(out.m[3], 3.0f);
}

TEST(Keyframes, EmptyTracksAndTangentsNeedTwoKeys)
{
    TrackBuilder b;
    LTrack* t = b.Track(kTrackTranslate);
    EXPECT_EQ(ComputeVectorTangents(t), 0);
    EXPECT_EQ(ComputeRotationTangents(t), 0);
    b.Key(kTrackTranslate, 0, {1});
    EXPECT_EQ(ComputeVectorTangents(t), 0);
    b.Key(kTrackTranslate, 10, {3});
    EXPECT_EQ(ComputeVectorTangents(t), 1);
    // With two keys both tangents equal the difference of the values, 3 - 1 = 2.
    EXPECT_EQ(t->first->outTangent[0], 2.0f);
    EXPECT_EQ(t->first->next->inTangent[0], 2.0f);
    t->flags = 3;
    b.Key(kTrackTranslate, 20, {9});
    EXPECT_EQ(ComputeVectorTangents(t), 1);
    // This is a translate track, so the function does not reject a track by its type; two or more
    // keys are enough.
    EXPECT_EQ(ComputeRotationTangents(t), 1);
    LMatrix m;
    // A null track gives a matrix that starts with 0, not the identity, so the result is no
    // neutral transform.
    EvaluateMatrixTrack(nullptr, 0, &m);
    EXPECT_EQ(m.m[0], 0.0f);
}

// The scene model's hot paths against plain loops of the same arithmetic, measured in the
// same run: keyframe evaluation, matrix products and Euler conversion, point transform and
// projection, the depth list against a counting sort and std::stable_sort, and the transforms
// of object hierarchies.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine3d/KeyframeEvaluation.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DLightAmbiant.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LPolygon.h"
#include "engine3d/ShadingTables.h"
#include "engine3d/LAPICLBK.h"

namespace {

// Sets library routines beside hand-written loops over flat arrays, so that the cost of the
// objects, lists and pointers shows as the gap between two timings. Inputs come from generators
// with fixed seeds, and the larger ones sit in function-local statics that are built on first use,
// before the timed loop starts, and shared by the benchmarks that are to be compared. Results are
// summed or written to memory and then passed to DoNotOptimize or ClobberMemory, without which the
// compiler could drop the work. A change to the arithmetic or the constants on one side of a pair
// has to be made on the other as well, or the two times no longer compare.
constexpr int kObjects = 1000, kKeys = 30, kTimes = 600;

// The translate, scale and rotate tracks of kObjects objects.
struct Animation {
    // Builds the tracks as linked keys at frames 0, 20 and so on up to 580. The fixed seed gives
    // the same keys in every run.
    Animation()
    {
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> v(-10, 10);
        for (int o = 0; o < kObjects; ++o) {
            LTrackSet* s = AllocTrackSet();
            for (int kind : {kTrackTranslate, kTrackScale, kTrackRotate}) {
                LTrack* t = s->tracks[kind] = AllocTrack();
                for (int k = 0; k < kKeys; ++k) {
                    LTrackKey* key = AllocTrackKey();
                    for (int i = 0; i < 4; ++i)
                        key->value.m[i] = v(rng);
                    // The axis (0.6, 0.8, 0) has length 1, since 0.36 + 0.64 = 1. The angle is a
                    // fresh draw, separate from the one already stored in value.m[0].
                    QuatFromAxisAngle(v(rng), 0.6f, 0.8f, 0, &key->rotation);
                    AppendTrackKey(t, key, k * 20);
                }
            }
            // The tangent passes take a whole track, so they run only after its last key has been
            // appended.
            ComputeVectorTangents(s->tracks[kTrackTranslate]);
            ComputeVectorTangents(s->tracks[kTrackScale]);
            ComputeRotationTangents(s->tracks[kTrackRotate]);
            sets.push_back(s);
        }
    }
    // The sets are held by plain pointers, so they have to be handed back one by one.
    ~Animation()
    {
        for (LTrackSet* s : sets)
            FreeTrackSet(s);
    }
    std::vector<LTrackSet*> sets;
};

// Both keyframe benchmarks read this one instance, which makes their keys identical and builds
// them only once.
Animation& TheAnimation()
{
    static Animation a;
    return a;
}

void BM_KeyframeTracks(benchmark::State& state)
{
    Animation& a = TheAnimation();
    for (auto _ : state) {
        float sum = 0;
        for (int ti = 0; ti < kTimes; ++ti) {
            // With these constants the step is 30 * 20 / 600 = 1 frame, so t runs from 0 to 599
            // and the last 19 times lie beyond the last key at 580.
            const float t = float(ti) * (kKeys * 20.0f / kTimes);
            for (LTrackSet* s : a.sets) {
                float v[4];
                LQuaternion q;
                EvaluateVectorTrack(s->tracks[kTrackTranslate], t, v);
                // One component of each result goes into the sum. The plain loop adds the same
                // ones: v[0] for translate, v[1] for scale and w for rotate.
                sum += v[0];
                EvaluateVectorTrack(s->tracks[kTrackScale], t, v);
                sum += v[1];
                EvaluateRotationTrack(s->tracks[kTrackRotate], t, &q);
                sum += q.w;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_KeyframeTracks)->Unit(benchmark::kMillisecond);

// The same Hermite and slerp arithmetic over flat arrays of the same keys.
struct FlatKey {
    // One key copied out of its linked list, so that neighbouring keys of a track lie side by side
    // in memory. The angle is value.m[0], which only the rotate tracks use.
    float time, easeFrom, easeTo, value[4], inT[4], outT[4], angle;
    LQuaternion rotation, inQ, outQ;
};

void BM_KeyframePlainLoop(benchmark::State& state)
{
    Animation& a = TheAnimation();
    std::vector<FlatKey> keys;
    for (LTrackSet* s : a.sets)
        for (int kind : {kTrackTranslate, kTrackScale, kTrackRotate})
            for (LTrackKey* k = s->tracks[kind]->first; k; k = k->next) {
                // The initialisers follow the order in which FlatKey declares its members, so
                // reordering the members means reordering this list. The three empty braces are
                // filled by the loop below.
                FlatKey f{k->time, k->easeFrom, k->easeTo, {}, {}, {}, k->value.m[0], k->rotation, k->inQuat, k->outQuat};
                for (int i = 0; i < 4; ++i) {
                    f.value[i] = k->value.m[i];
                    f.inT[i] = k->inTangent[i];
                    f.outT[i] = k->outTangent[i];
                }
                keys.push_back(f);
            }
    for (auto _ : state) {
        float sum = 0;
        for (int ti = 0; ti < kTimes; ++ti) {
            const float t = float(ti) * (kKeys * 20.0f / kTimes);
            // The limit keeps seg + 1 on a real key: at t = 599 the quotient is 29, and seg
            // becomes 28, whose partner is key 29, the last. The direct division works only
            // because the keys are evenly spaced 20 frames apart.
            int seg = std::min(int(t / 20.0f), kKeys - 2);
            for (int o = 0; o < kObjects; ++o) {
                // Keys were pushed object by object, and within an object as translate, scale,
                // rotate with 30 keys each, so object 2 starts at index 180.
                const FlatKey* track = &keys[size_t(o) * 3 * kKeys];
                for (int kind = 0; kind < 3; ++kind, track += kKeys) {
                    const FlatKey& k = track[seg];
                    const FlatKey& n = track[seg + 1];
                    // The ease comes from both ends of the segment: how the earlier key is left
                    // and how the later one is reached.
                    const float s = EaseCurve((t - k.time) / (n.time - k.time), k.easeFrom, n.easeTo);
                    if (kind < 2) {
                        const float s2 = s * s, s3 = s2 * s;
                        // The Hermite weights of the two values and the two tangents. At s = 0
                        // only h1 is 1 and at s = 1 only h2, so the curve passes through its keys;
                        // at s = 0.5 they are 0.5, 0.5, 0.125 and -0.125.
                        const float h1 = 2 * s3 - 3 * s2 + 1, h2 = 3 * s2 - 2 * s3, h3 = s3 - 2 * s2 + s, h4 = s3 - s2;
                        float v[3];
                        for (int i = 0; i < 3; ++i)
                            v[i] = h1 * k.value[i] + h2 * n.value[i] + h3 * k.outT[i] + h4 * n.inT[i];
                        sum += v[kind];
                    } else {
                        // The factor is 1 / (2 * pi), so this is the number of whole turns between
                        // the two keys: a difference of 7 radians gives 1.11 and is cut to 1.
                        const float spin = std::trunc((n.angle - k.angle) * 0.15915494f);
                        LQuaternion r1, r2, q;
                        QuatSlerp(&k.rotation, &n.rotation, spin, s, &r1);
                        QuatSlerp(&k.outQ, &n.inQ, spin, s, &r2);
                        // The weight 2 * s * (1 - s) is 0 at both keys, where the result is the
                        // key's own rotation, and peaks at 0.5 halfway between them.
                        QuatSlerp(&r1, &r2, 0, 2 * s * (1 - s), &q);
                        sum += q.w;
                    }
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_KeyframePlainLoop)->Unit(benchmark::kMillisecond);

constexpr int kMatrices = 1000000;

// Random matrices shared by the multiply and Euler benchmarks. The Euler pair reads the first
// three elements of each as angles in radians, so those lie between -1 and 1.
std::vector<LMatrix>& Matrices()
{
    static std::vector<LMatrix> m = [] {
        std::vector<LMatrix> v(kMatrices);
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> d(-1, 1);
        for (LMatrix& x : v)
            for (float& e : x.m)
                e = d(rng);
        return v;
    }();
    return m;
}

void BM_MatrixMultiply(benchmark::State& state)
{
    std::vector<LMatrix>& m = Matrices();
    std::vector<LMatrix> out(kMatrices);
    for (auto _ : state) {
        // Multiplies each matrix by its right neighbour, so the bound stops one short and the last
        // output element is not written.
        for (int i = 0; i + 1 < kMatrices; ++i)
            MatrixMultiply(&m[size_t(i)], &m[size_t(i) + 1], &out[size_t(i)]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatrixMultiply)->Unit(benchmark::kMillisecond);

void BM_MatrixMultiplyPlainLoop(benchmark::State& state)
{
    std::vector<LMatrix>& m = Matrices();
    std::vector<LMatrix> out(kMatrices);
    for (auto _ : state) {
        for (int i = 0; i + 1 < kMatrices; ++i) {
            // Three rows of four, with the translation in elements 3, 7 and 11. The missing fourth
            // row counts as 0 0 0 1, so A's translation is added in the last column only: a shift
            // of 5 times a shift of 2 gives 2 + 5 = 7.
            const float* A = m[size_t(i)].m;
            const float* B = m[size_t(i) + 1].m;
            float* O = out[size_t(i)].m;
            for (int r = 0; r < 3; ++r) {
                // Sums in double and rounds once per element on the way out.
                const double a0 = A[4 * r], a1 = A[4 * r + 1], a2 = A[4 * r + 2];
                for (int c = 0; c < 4; ++c)
                    O[4 * r + c] = float(a0 * B[c] + a1 * B[4 + c] + a2 * B[8 + c] + (c == 3 ? double(A[4 * r + 3]) : 0.0));
            }
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatrixMultiplyPlainLoop)->Unit(benchmark::kMillisecond);

void BM_MatrixFromEuler(benchmark::State& state)
{
    std::vector<LMatrix>& m = Matrices();
    std::vector<LMatrix> out(kMatrices);
    for (auto _ : state) {
        for (int i = 0; i < kMatrices; ++i)
            MatrixFromEuler(m[size_t(i)].m[0], m[size_t(i)].m[1], m[size_t(i)].m[2], &out[size_t(i)], nullptr);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatrixFromEuler)->Unit(benchmark::kMillisecond);

void BM_MatrixFromEulerPlainLoop(benchmark::State& state)
{
    std::vector<LMatrix>& m = Matrices();
    std::vector<LMatrix> out(kMatrices);
    for (auto _ : state) {
        for (int i = 0; i < kMatrices; ++i) {
            const double ax = m[size_t(i)].m[0], ay = m[size_t(i)].m[1], az = m[size_t(i)].m[2];
            // Only cy passes through float before it is multiplied. Dropping that cast can change
            // the last bits of M[0], M[4], M[9] and M[10].
            const double sx = std::sin(ax), cx = std::cos(ax), sy = std::sin(ay), cy = float(std::cos(ay));
            const double sz = std::sin(az), cz = std::cos(az);
            float* M = out[size_t(i)].m;
            // The three rotations multiplied out by hand. With all angles 0 the sines vanish and
            // the identity remains.
            M[0] = float(cy * cz);
            M[1] = float(-cx * sz - sx * sy * cz);
            M[2] = float(sx * sz - cx * sy * cz);
            M[4] = float(cy * sz);
            M[5] = float(cx * cz - sx * sy * sz);
            M[6] = float(-sx * cz - cx * sy * sz);
            M[8] = float(sy);
            M[9] = float(sx * cy);
            M[10] = float(cx * cy);
            M[3] = M[7] = M[11] = 0.0f;
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatrixFromEulerPlainLoop)->Unit(benchmark::kMillisecond);

constexpr int kPoints = 100000;

// A turned object and a camera set back along z, with points spread over a cube of 400 units a
// side. Both projection benchmarks read the same points.
struct Scene {
    Scene() : points(kPoints), records(kPoints)
    {
        camera.SetViewSize(640, 480);
        camera.SetAngles(0.1f, 0.2f, 0, 0);
        camera.SetPosition(0, 0, -500);
        MatrixFromEuler(0.3f, 0.2f, 0.1f, &object.worldMatrix, nullptr);
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> d(-200, 200);
        for (int i = 0; i < kPoints; ++i) {
            points[size_t(i)].SetValues(d(rng), d(rng), d(rng), 0, 0, 0, 0);
            // Gives each point a record of its own. The pointers stay valid because both vectors
            // get their full size in the initialiser list and never grow.
            points[size_t(i)].rendererVertex = &records[size_t(i)];
        }
    }
    L3DCamera camera;
    L3DLocation object;
    std::vector<L3DPoint> points;
    std::vector<LRendererVertex> records;
};

Scene& TheScene()
{
    static Scene s;
    return s;
}

void BM_ProjectPoints(benchmark::State& state)
{
    Scene& s = TheScene();
    for (auto _ : state) {
        for (L3DPoint& p : s.points)
            p.ProjectFromLocal(s.object, s.camera);
        // The results stay in the points and their records, so there is no local value to hand
        // over; the clobber makes the compiler treat that memory as read.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ProjectPoints)->Unit(benchmark::kMicrosecond);

// The same transform (hot spot, scale, matrix, position), view rotation, visibility test and
// projection over a float array.
void BM_ProjectPlainLoop(benchmark::State& state)
{
    Scene& s = TheScene();
    // Three floats go in per point and eight are set aside for its output, of which the loop fills
    // five.
    std::vector<float> in(size_t(kPoints) * 3), out(size_t(kPoints) * 8);
    for (int i = 0; i < kPoints; ++i)
        for (int k = 0; k < 3; ++k)
            in[size_t(i) * 3 + k] = s.points[size_t(i)].localPos[k];
    const L3DCamera& c = s.camera;
    const L3DLocation& l = s.object;
    const float* M = l.worldMatrix.m;
    const float* V = c.viewMatrix.m;
    for (auto _ : state) {
        for (int i = 0; i < kPoints; ++i) {
            const float* p = &in[size_t(i) * 3];
            float* o = &out[size_t(i) * 8];
            // The hot spot is added before the scale, so it is scaled together with the point.
            // Swapping the two gives another position whenever the scale is not 1.
            const float qx = (p[0] + l.hotSpot[0]) * l.scale[0];
            const float qy = (p[1] + l.hotSpot[1]) * l.scale[1];
            const float qz = (p[2] + l.hotSpot[2]) * l.scale[2];
            // Subtracting the camera position here leaves only a rotation for the view matrix
            // below.
            const float wx = M[0] * qx + M[1] * qy + M[2] * qz + l.position[0] - c.position[0];
            const float wy = M[4] * qx + M[5] * qy + M[6] * qz + l.position[1] - c.position[1];
            const float wz = M[8] * qx + M[9] * qy + M[10] * qz + l.position[2] - c.position[2];
            const float x = V[0] * wx + V[1] * wy + V[2] * wz;
            const float y = V[4] * wx + V[5] * wy + V[6] * wz;
            const float z = V[8] * wx + V[9] * wy + V[10] * wz;
            const float r = 1.0f / z;
            o[0] = r * c.projectionX * x + c.halfWidth;
            // The sign differs from the line above because screen y grows downwards while camera y
            // grows upwards.
            o[1] = c.halfHeight - r * c.projectionY * y;
            o[2] = z / float(c.farDistance);
            o[3] = r;
            // The visibility test comes last and skips nothing, so every point pays for the full
            // arithmetic whether it is in view or not.
            o[4] = c.IsInsideView(x, y, z);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ProjectPlainLoop)->Unit(benchmark::kMicrosecond);

constexpr int kPolygons = 100000;

// One shared set of depths from 0 up to 65000, so the three sorting benchmarks order the same
// values.
std::vector<float>& Depths()
{
    static std::vector<float> d = [] {
        std::vector<float> v(kPolygons);
        std::mt19937 rng(13);
        std::uniform_real_distribution<float> u(0, 65000);
        for (float& x : v)
            x = u(rng);
        return v;
    }();
    return d;
}

void BM_DepthList(benchmark::State& state)
{
    std::vector<float>& depths = Depths();
    L3DCamera camera;
    camera.SetMinVisibleDistance(0);
    // Runs once, ahead of the timed loop; each pass then fills the list and walks it.
    camera.BeginDepthList();
    for (auto _ : state) {
        // The address of the depth stands in for a polygon. The list is only asked to hand the
        // pointer back.
        for (int i = 0; i < kPolygons; ++i)
            camera.AddToDepthList(&depths[size_t(i)], depths[size_t(i)]);
        intptr_t sum = 0;
        camera.WalkDepthList([&](void* p) { sum += reinterpret_cast<intptr_t>(p); });
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DepthList)->Unit(benchmark::kMicrosecond);

void BM_DepthCountingSort(benchmark::State& state)
{
    std::vector<float>& depths = Depths();
    std::vector<int32_t> counts(16384 + 1), bucketOf(kPolygons);
    std::vector<void*> sorted(kPolygons);
    for (auto _ : state) {
        std::fill(counts.begin(), counts.end(), 0);
        for (int i = 0; i < kPolygons; ++i) {
            const int32_t b = 16384 - (int32_t(depths[size_t(i)]) >> 2);
            bucketOf[size_t(i)] = b;
            ++counts[size_t(b) + 1];
        }
        for (int b = 0; b < 16384; ++b)
            counts[size_t(b) + 1] += counts[size_t(b)];
        // Places the items in input order, each in the next free slot of its bucket, so items of
        // one bucket keep their order.
        for (int i = 0; i < kPolygons; ++i)
            sorted[size_t(counts[size_t(bucketOf[size_t(i)])]++)] = &depths[size_t(i)];
        intptr_t sum = 0;
        for (void* p : sorted)
            sum += reinterpret_cast<intptr_t>(p);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DepthCountingSort)->Unit(benchmark::kMicrosecond);

void BM_DepthStableSort(benchmark::State& state)
{
    std::vector<float>& depths = Depths();
    std::vector<std::pair<int32_t, void*>> items(kPolygons);
    for (auto _ : state) {
        // Four units of depth share a key, and greater depths get smaller keys, so the far items
        // come first: 60000 gives 1384, while 100 and 103 both give 16359 and rely on the stable
        // sort to stay in input order.
        for (int i = 0; i < kPolygons; ++i)
            items[size_t(i)] = {16384 - (int32_t(depths[size_t(i)]) >> 2), &depths[size_t(i)]};
        std::stable_sort(items.begin(), items.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        intptr_t sum = 0;
        for (auto& it : items)
            sum += reinterpret_cast<intptr_t>(it.second);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_DepthStableSort)->Unit(benchmark::kMicrosecond);

constexpr int kLitPoints = 100000;

// An object whose current pool holds kLitPoints points of random normals.
struct LitScene {
    LitScene() : object(nullptr, &world)
    {
        world.driver = &driver;
        MatrixFromEuler(0.3f, 0.2f, 0.1f, &object.worldMatrix, nullptr);
        LBasePoint& pool = *object.GetPoints();
        // The points differ in x, so merging would find nothing, yet each request would still
        // search the pool for an equal point.
        pool.DisableMerge();
        std::mt19937 rng(17);
        std::uniform_real_distribution<float> d(-1, 1);
        for (int i = 0; i < kLitPoints; ++i) {
            L3DPoint* p = pool.FindOrAddPoint(float(i), 0, 0, 0, 0, 0, 0, -1);
            // The normals are not brought to length 1, so their products with the light direction
            // can pass 1 in size and reach the limits on the level.
            for (float& n : p->normal)
                n = d(rng);
        }
    }
    // The order of these members matters: the object is built with the world's address, and on
    // destruction it goes first, then the world, then the driver.
    LAPICLBK driver;
    L3DWorld world;
    L3DObject object;
};

LitScene& TheLitScene()
{
    static LitScene s;
    return s;
}

constexpr float kLightVector[3] = {-50, -50, 50};

void BM_LightObjectStatic(benchmark::State& state)
{
    LitScene& s = TheLitScene();
    L3DLightAmbiant light(&s.world, kLightVector, 20, 10, 0xC86432);
    for (auto _ : state) {
        // Each pass lights the same points with the same light, so the work is equal from pass to
        // pass.
        light.LightObjectStatic(s.object, nullptr, 0);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LightObjectStatic)->Unit(benchmark::kMicrosecond);

// The same rotation, level, index, table and colour arithmetic over float and byte arrays.
void BM_LightPlainLoop(benchmark::State& state)
{
    LitScene& s = TheLitScene();
    const LBasePoint& pool = *s.object.GetPoints();
    std::vector<float> normals(size_t(kLitPoints) * 3);
    std::vector<uint8_t> colours(size_t(kLitPoints) * 4);
    for (int i = 0; i < kLitPoints; ++i)
        for (int k = 0; k < 3; ++k)
            normals[size_t(i) * 3 + size_t(k)] = pool.GetPoint(i)->normal[k];
    const float* R = s.object.worldMatrix.m;
    // The length of kLightVector, about 86.6, which scales each component to about 0.577 in size.
    // It is written out by hand, so a change to the vector has to be repeated here.
    const float len = std::sqrt(50.0f * 50.0f * 3);
    const float u[3] = {-50 / len, -50 / len, 50 / len};
    const int32_t* table = ShadingTable(REFLECT_NORMAL);
    const int32_t darkness = 90, intensity = 20;
    // The bytes of the light's colour 0xC86432 from lowest to highest, also repeated by hand.
    const uint32_t red = 0x32, green = 0x64, blue = 0xC8;
    for (auto _ : state) {
        for (int i = 0; i < kLitPoints; ++i) {
            const float* n = &normals[size_t(i) * 3];
            float dot = 0;
            for (int k = 0; k < 3; ++k)
                dot += (R[4 * k] * n[0] + R[4 * k + 1] * n[1] + R[4 * k + 2] * n[2]) * u[k];
            // Centres the level at 128 plus the intensity. A dot of 0 gives 148 and then index 133
            // (0.9 * 148 = 133.2); a dot of -1 gives 21 and index 19.
            const float level = dot * 127.0f + float(intensity) + 128.0f;
            const int32_t l = level > 0 ? (level < 255 ? int32_t(std::lround(level)) : 255) : 0;
            const double x = darkness * 0.01 * l;
            const int32_t index = x > 0 ? (x < 255 ? int32_t(std::lround(x)) : 255) : 0;
            // Shifts a signed table value from -128..127 to 0..255: -128 becomes 0 and 127 becomes
            // 255.
            const uint32_t shade = (static_cast<uint8_t>(table[index]) + 128u) & 255;
            uint8_t* c = &colours[size_t(i) * 4];
            // Integer scaling that rounds down: red 50 at shade 128 gives 6400 / 255 = 25. A shade
            // of 255 leaves the colour unchanged.
            c[0] = uint8_t(red * shade / 255);
            c[1] = uint8_t(green * shade / 255);
            c[2] = uint8_t(blue * shade / 255);
            c[3] = uint8_t(shade);
        }
        benchmark::DoNotOptimize(colours.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_LightPlainLoop)->Unit(benchmark::kMicrosecond);

// Building a 20,000-vertex pool with merging on: every request scans the pool.
void BM_BuildVertexPool(benchmark::State& state)
{
    LAPICLBK driver;
    L3DWorld world;
    world.driver = &driver;
    for (auto _ : state) {
        // The pool lives inside the timed loop, so the time covers its destruction as well as its
        // growth.
        LBasePoint pool;
        pool.world = &world;
        // A grid of 200 by 100 positions with no repeats, so no request merges and each search
        // runs through the whole pool built so far.
        for (int i = 0; i < 20000; ++i)
            pool.FindOrAddPoint(float(i % 200), float(i / 200), 0, 0, 0, 0, 0, -1);
        benchmark::DoNotOptimize(pool.count);
    }
}
BENCHMARK(BM_BuildVertexPool)->Unit(benchmark::kMillisecond);

constexpr int kTriangles = 10000;

// kTriangles free triangles in camera space, a quarter of them crossing the near plane.
struct ClipScene {
    // Places the vertices directly in camera space and gives the local and world positions the
    // same values, so no transform has to run first.
    ClipScene() : points(size_t(kTriangles) * 3)
    {
        camera.SetViewSize(640, 480);
        std::mt19937 rng(19);
        std::uniform_real_distribution<float> xy(-20, 20), z(100, 1000);
        for (int t = 0; t < kTriangles; ++t) {
            auto polygon = std::make_unique<LPolygon>(nullptr);
            const float cz = z(rng);
            for (int i = 0; i < 3; ++i) {
                L3DPoint& p = points[size_t(t) * 3 + size_t(i)];
                p.cameraPos[0] = p.worldPos[0] = p.localPos[0] = xy(rng);
                p.cameraPos[1] = p.worldPos[1] = p.localPos[1] = xy(rng);
                // The three vertices share one depth of at least 100, except that every fourth
                // triangle has its last vertex pulled to 5, which makes it cross.
                p.cameraPos[2] = p.worldPos[2] = p.localPos[2] = (t % 4 == 0 && i == 2) ? 5.0f : cz;
                // Set after the positions, because the visibility test reads them from the point.
                p.inView = camera.IsPointVisible(p);
                // The polygon refers to a point inside the vector. That holds because the vector
                // has its full size from the start.
                polygon->AddPointRef(&p);
            }
            polygons.push_back(std::move(polygon));
        }
    }
    L3DCamera camera;
    std::vector<L3DPoint> points;
    // Declared after the points, so the polygons are destroyed while the points they refer to
    // still exist.
    std::vector<std::unique_ptr<LPolygon>> polygons;
};

ClipScene& TheClipScene()
{
    static ClipScene s;
    return s;
}

void BM_ClassifyAndClip(benchmark::State& state)
{
    ClipScene& s = TheClipScene();
    // Cutting a triangle by a plane adds at most one vertex, so six planes give at most 3 + 6 = 9
    // and 16 slots are enough.
    L3DPoint* out[16];
    for (auto _ : state) {
        int32_t total = 0;
        for (auto& p : s.polygons) {
            // Only crossing triangles reach the clipper; those wholly inside or outside cost just
            // the classification.
            if (p->ClassifyAgainstView(s.camera) != kViewCrossing)
                continue;
            int32_t n = 0;
            p->ClipToView(s.camera, p->vertices.data(), out, 16, &n, 1);
            total += n;
        }
        benchmark::DoNotOptimize(total);
    }
}
BENCHMARK(BM_ClassifyAndClip)->Unit(benchmark::kMicrosecond);

// Every vertex's distances to the six view planes over a float array.
void BM_PlaneDistancesPlainLoop(benchmark::State& state)
{
    ClipScene& s = TheClipScene();
    std::vector<float> xyz(s.points.size() * 3);
    for (size_t i = 0; i < s.points.size(); ++i)
        for (size_t k = 0; k < 3; ++k)
            xyz[i * 3 + k] = s.points[i].cameraPos[k];
    // Only the distances are computed here. No triangle is classified or cut, so this loop does
    // less than the benchmark above and serves as a lower mark for it.
    const LPlane* planes = s.camera.viewPlanes;
    for (auto _ : state) {
        float sum = 0;
        for (size_t i = 0; i < s.points.size(); ++i) {
            const float* v = &xyz[i * 3];
            for (int k = 0; k < 6; ++k)
                sum += planes[k].nx * v[0] + planes[k].ny * v[1] + planes[k].nz * v[2] - planes[k].d;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlaneDistancesPlainLoop)->Unit(benchmark::kMicrosecond);

// kHierarchies roots with kChildren children each, captured at random offsets and angles.
constexpr int kHierarchies = 1000, kChildren = 9;

// Builds the trees once. The roots vector is just a list for the frame loop to walk, and nothing
// here deletes the objects.
struct Hierarchies {
    Hierarchies()
    {
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> d(-10, 10), a(0, 6);
        for (int h = 0; h < kHierarchies; ++h) {
            auto* root = new L3DObject("Root", &world);
            world.AddObject(root, 0);
            for (int c = 0; c < kChildren; ++c) {
                auto* child = new L3DObject("Child", &world);
                world.AddObject(child, 0);
                // Position and angles are set before the child is attached, because attaching
                // captures the pose the child has at that moment.
                child->SetPosition(d(rng), d(rng), d(rng));
                child->SetAngles(a(rng), a(rng), a(rng), 0);
                child->SetParent(root, 0);
            }
            roots.push_back(root);
        }
    }
    L3DWorld world;  // no driver: the objects carry no vertices
    std::vector<L3DObject*> roots;
};

// Each frame every root turns and moves; its children's transforms follow.
void BM_HierarchyTransforms(benchmark::State& state)
{
    // Static because the framework may call the function several times with different iteration
    // counts; the trees are then kept while t starts again from 0.
    static Hierarchies scene;
    float t = 0.0f;
    for (auto _ : state) {
        // Advances in every frame, so no frame asks for the pose that the roots already have.
        t += 0.01f;
        for (L3DObject* root : scene.roots) {
            root->SetAngles(t, 2 * t, 0, 0);
            root->SetPosition(t, 0, -t);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HierarchyTransforms)->Unit(benchmark::kMicrosecond);

// The same products over flat arrays: the root's matrix from its angles, then per child the
// parent-relative frame times the root's, the offset turned, the child's orientation, its
// angles and the matrix rebuilt from them.
void BM_HierarchyPlainLoop(benchmark::State& state)
{
    // The attach and orientation matrices are fixed at setup, and the loop writes only world and
    // angles. Each frame starts from the captured pose, so rounding does not build up from frame
    // to frame.
    struct Child {
        LMatrix attach, orientation, world;
        float angles[3];
    };
    // The same seed and ranges as the object trees, but here the angles are drawn before the
    // offset, so single poses differ while the amount of work stays the same.
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(-10, 10), a(0, 6);
    std::vector<Child> children(size_t(kHierarchies) * kChildren);
    for (Child& c : children) {
        MatrixFromEuler(a(rng), a(rng), a(rng), &c.orientation, nullptr);
        // No rotation of its own, just the child's offset in the translation column.
        c.attach = kIdentityMatrix;
        c.attach.m[3] = d(rng);
        c.attach.m[7] = d(rng);
        c.attach.m[11] = d(rng);
    }
    std::vector<LMatrix> roots(kHierarchies);
    float t = 0.0f;
    for (auto _ : state) {
        t += 0.01f;
        for (int h = 0; h < kHierarchies; ++h) {
            LMatrix& w = roots[size_t(h)];
            MatrixFromEuler(t, 2 * t, 0, &w, nullptr);
            w.m[3] = t;
            w.m[11] = -t;
            for (int k = 0; k < kChildren; ++k) {
                Child& c = children[size_t(h) * kChildren + size_t(k)];
                LMatrix dm;
                MatrixMultiply(&w, &c.attach, &dm);
                const float offset[3] = {c.attach.m[3], c.attach.m[7], c.attach.m[11]};
                float turned[3];
                MatrixRotateVector(&dm, offset, turned);
                // Replaces the translation of the product with the turned offset plus the root's
                // position: an unturned root at (1, 0, -1) and an offset of (2, 3, 4) put the
                // child at (3, 3, 3).
                dm.m[3] = turned[0] + w.m[3];
                dm.m[7] = turned[1] + w.m[7];
                dm.m[11] = turned[2] + w.m[11];
                MatrixMultiply(&dm, &c.orientation, &c.world);
                // The angles are taken from the finished matrix and a matrix is built from them
                // again, as the objects' own update does. Nothing reads the rebuilt one, so it has
                // to be handed to DoNotOptimize to keep the step alive.
                MatrixToEuler(&c.world, c.angles);
                LMatrix rebuilt;
                MatrixFromEuler(c.angles[0], c.angles[1], c.angles[2], &rebuilt, nullptr);
                benchmark::DoNotOptimize(rebuilt);
            }
        }
        benchmark::DoNotOptimize(children.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HierarchyPlainLoop)->Unit(benchmark::kMicrosecond);

}  // namespace

// Expands to main, which must stand outside the unnamed namespace to be the program's entry point.
BENCHMARK_MAIN();

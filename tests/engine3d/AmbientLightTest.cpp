/*
 * Checks the ambient light from its shading tables up to its saved chunk. Lit keeps a world, a
 * light, an object and a point together; its Light method puts a normal and a table into the
 * point, runs LightPoint and hands back the static bytes, the fourth of which is the shade. Later
 * tests light a whole pool through its object and compare the saved bytes one by one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "ChunkBytes.h"
#include "RecordingDriver.h"
#include "engine3d/L3DLightAmbiant.h"
#include "engine3d/L3DObject.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/LRendererVertex.h"
#include "engine3d/ShadingTables.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

constexpr float kUp[3] = {0, 0, 1};

// The world sits in the base class, so it exists before the light and the object that take its
// address, and outlives them.
struct Lit : RecordingWorld {
    explicit Lit(float intensity = 0, float night = 0, uint32_t colour = 0xFFFFFF, const float* vector = kUp)
        : light(&world, vector, intensity, night, colour), object(nullptr, &world)
    {
    }
    // The static set of a point with this normal.
    const uint8_t* Light(float nx, float ny, float nz, int32_t type = REFLECT_NORMAL)
    {
        // The answer points into the shared point, so the next call overwrites it.
        point.normal[0] = nx;
        point.normal[1] = ny;
        point.normal[2] = nz;
        point.shadingTable = ShadingTable(type);
        light.LightPoint(object, point, nullptr, 0);
        return point.staticColour;
    }
    L3DLightAmbiant light;
    L3DObject object;
    L3DPoint point;
};

}  // namespace

TEST(ShadingTables, Entries)
{
    struct Case {
        int32_t type, index, entry;
    };
    // Entries are signed: the normal table holds index - 128, so 0 gives -128 and 255 gives 127.
    // The other rows sit at the bends and ends of their curves, such as REFLECT_ROND, which steps
    // from 68 to 70 between 197 and 198.
    const Case cases[] = {
        {REFLECT_NORMAL, 0, -128},  {REFLECT_NORMAL, 255, 127}, {REFLECT_MAT, 111, -128},  {REFLECT_MAT, 239, -1},
        {REFLECT_MAT, 240, 0},      {REFLECT_MAT, 255, 67},     {REFLECT_METAL, 95, -128}, {REFLECT_METAL, 223, -1},
        {REFLECT_METAL, 224, -1},   {REFLECT_METAL, 255, 127},  {REFLECT_PLASTIC, 96, -128}, {REFLECT_PLASTIC, 245, 112},
        {REFLECT_ROND, 127, -1},    {REFLECT_ROND, 128, 0},     {REFLECT_ROND, 197, 68},   {REFLECT_ROND, 198, 70},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShadingTable(c.type)[c.index], c.entry) << c.type << " " << c.index;
    // A type outside the tables gives null, on either side of the range.
    EXPECT_EQ(ShadingTable(5), nullptr);
    EXPECT_EQ(ShadingTable(-1), nullptr);
    EXPECT_EQ(L3DPoint().shadingTable, ShadingTable(REFLECT_NORMAL));
}

TEST(AmbientLight, LevelsFromTheNormal)
{
    // With the normal table and no night the shade is the light level.
    struct Case {
        float nx, ny, nz, intensity;
        uint8_t shade;
    };
    // The shades fit 128 + 127 x cosine + intensity, held at 255: 128 + 127 = 255 along the
    // vector, 128 - 127 = 1 against it.
    const Case cases[] = {
        {0, 0, 1, 0, 255},     // along the vector
        {0, 0, -1, 0, 1},      // against it
        {1, 0, 0, 0, 128},     // at right angles
        {0, 0, 1, 200, 255},   // clamped
        {0, 0, -1, 255, 255},  // 1 + 255 - 1
        {NAN, 0, 0, 0, 0},     // not a number: 0
    };
    for (const Case& c : cases) {
        Lit l(c.intensity);
        EXPECT_EQ(l.Light(c.nx, c.ny, c.nz)[3], c.shade) << c.nx << " " << c.nz << " " << c.intensity;
    }
    // A zero vector lights every normal at intensity + 128.
    const float zero[3] = {0, 0, 0};
    Lit flat(50, 0, 0xFFFFFF, zero);
    EXPECT_EQ(flat.Light(0, 0, 1)[3], 178);
    // The object's matrix turns the normal: x onto z.
    Lit turned;
    // The third matrix row now gives z = 1 * x + 0 * z, so the normal (1, 0, 0) gets full light
    // instead of 128.
    turned.object.worldMatrix.m[8] = 1;
    turned.object.worldMatrix.m[10] = 0;
    EXPECT_EQ(turned.Light(1, 0, 0)[3], 255);
}

TEST(AmbientLight, NightAndColour)
{
    for (int32_t type = REFLECT_NORMAL; type <= REFLECT_ROND; ++type) {
        // Night 100 brings even a fully lit normal down to 0 in each table.
        Lit l(0, 100);
        EXPECT_EQ(l.Light(0, 0, 1, type)[3], 0) << type;
    }
    // Right angles, no night: shade 128, each component x 128 / 255 rounded down.
    Lit l(0, 0, 0xC86432);
    // With a vertex record attached, lighting also writes the packed colour there.
    LRendererVertex record{};
    l.point.rendererVertex = &record;
    const uint8_t* s = l.Light(1, 0, 0);
    EXPECT_EQ(s[0], 25);   // 50
    EXPECT_EQ(s[1], 50);   // 100
    EXPECT_EQ(s[2], 100);  // 200
    EXPECT_EQ(s[3], 128);
    EXPECT_EQ(l.point.colour[2], 100);
    // The shade 0x80 is on top, followed by the set in its own order: 25, 50, 100. The low byte of
    // the light's colour, 0x32, therefore lands in bits 16 to 23.
    EXPECT_EQ(record.colour, 0x80193264u);
    EXPECT_EQ(l.light.GetColor(), 0xC86432u);

    // Night is held to 0..100, and intensity further down to at most 255.
    l.light.SetNight(150);
    EXPECT_EQ(l.light.GetNight(), 100);
    l.light.SetNight(-5);
    EXPECT_EQ(l.light.GetNight(), 0);
    // kKeepValue leaves the intensity at 0 while the night changes.
    l.light.Set(nullptr, kKeepValue, 40);
    EXPECT_EQ(l.light.GetNight(), 40);
    EXPECT_EQ(l.light.GetIntensity(), 0);
    l.light.SetIntensity(300);
    EXPECT_EQ(l.light.GetIntensity(), 255);
}

TEST(AmbientLight, LightsTheCurrentPool)
{
    Lit l;
    LBasePoint& pool = *l.object.GetPoints();
    // Different coordinates make these two separate points; the normals are then set by hand, one
    // along the light's vector and one against it.
    L3DPoint* a = pool.FindOrAddPoint(0, 0, 0, 0, 0, 0, 0, -1);
    L3DPoint* b = pool.FindOrAddPoint(1, 0, 0, 0, 0, 0, 0, -1);
    a->normal[2] = 1;
    b->normal[2] = -1;
    l.light.LightObjectStatic(l.object, nullptr, 0);
    EXPECT_EQ(a->colour[3], 255);
    EXPECT_EQ(b->colour[3], 1);
}

TEST(AmbientLight, SavesAmli)
{
    const float v[3] = {-50, -50, 50};
    Lit l(30, 20, 0x123456, v);
    MemoryOutputStream stream;
    {
        // The writer's scope ends before the stream is read.
        QsbChunkWriter w(stream);
        l.light.Save(w, 0);
    }
    ChunkBytes e;
    // The length 20 is 2 + 2 + 12 + 4 bytes. Night (20) is stored before intensity (30), the
    // reverse of the constructor's order.
    e.Tag("AMLI").U32(20).U16(20).U16(30).F32(-50).F32(-50).F32(50).U32(0x123456);
    EXPECT_EQ(StreamBytes(stream), e.bytes);
}

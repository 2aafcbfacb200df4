// Zones: the inside test along the zone's own axes, the box and its display, look-ups and
// the chunk "BZON".
#include <gtest/gtest.h>

#include "ChunkBytes.h"
#include "RecordingRenderer.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/L3DZone.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// Each test builds a fresh world through this struct, so the zone list, the names and the display
// switch start anew every time. Zones come from the world's own list by CreateZone, and the tests
// then turn, resize, show, look up, remove or save them and compare the answers. The save test
// builds the expected bytes by hand and takes the location part from a second writer, so that it
// checks how the chunk is put together and not the layout of a location.
struct Zones : RenderingWorld {
    L3DZone* Zone(int32_t lx, int32_t ly, int32_t lz, int show = 1)
    {
        return world.zones->CreateZone(nullptr, lx, ly, lz, show, nullptr);
    }
};

}  // namespace

TEST(Zone, ContainsPointsWithinItsIntegerHalfLengths)
{
    Zones s;
    L3DZone* z = s.Zone(5, 5, 5);
    struct Case {
        float p[3];
        int inside;
    };
    // A length of 5 halves to 2 in integers, so a coordinate of exactly 2 is inside, while 2.5,
    // the half in floats, is already outside.
    for (const Case& c : {Case{{2, 2, 2}, 1}, Case{{-2, 0, 0}, 1}, Case{{2.5f, 0, 0}, 0}, Case{{0, 0, -2.01f}, 0}}) {
        SCOPED_TRACE(c.p[0]);
        EXPECT_EQ(z->ContainsPoint(c.p), c.inside);
    }
    // The scale plays no part.
    z->Scale(10, 10, 10);
    // If the scale of 10 counted, the half length of 2 would reach 20 and hold this point.
    const float far[3] = {4, 0, 0};
    EXPECT_EQ(z->ContainsPoint(far), 0);
}

TEST(Zone, TurnedZoneTestsAlongItsOwnAxes)
{
    Zones s;
    L3DZone* z = s.Zone(100, 2, 2);
    const float alongX[3] = {40, 0, 0}, alongZ[3] = {0, 0, 40};
    EXPECT_EQ(z->ContainsPoint(alongX), 1);
    EXPECT_EQ(z->ContainsPoint(alongZ), 0);
    // A quarter turn about y swings the long side from x to z: the half length of 50 then covers z
    // = 40, and x = 40 meets a half length of 1.
    z->Set(0, 1.5707964f, 0, -99999.0f, -99999.0f, -99999.0f);
    EXPECT_EQ(z->ContainsPoint(alongX), 0);
    EXPECT_EQ(z->ContainsPoint(alongZ), 1);
    z->Set(0, 0, 0, -99999.0f, -99999.0f, -99999.0f);
    EXPECT_EQ(z->ContainsPoint(alongX), 1);
    EXPECT_EQ(z->ContainsPoint(alongZ), 0);
}

TEST(Zone, BuildMeshKeepsLengthsAndMovesToTheSource)
{
    Zones s;
    L3DZone* z = s.Zone(10, 20, 30);
    const LDataLink* box = z->boundingBox->GetPolygonList();
    ASSERT_EQ(box->count, 12);
    EXPECT_STREQ(static_cast<const LPolygon*>(box->head->data)->material->name, "$Qsp3D Mat$ Zone Material");
    // Remembered so that the call below can be shown to leave the box polygons in place when all
    // three lengths are kept.
    const void* firstPolygon = box->head->data;
    L3DLocation source(7, 8, 9);
    z->BuildMesh(&source, L3DZone::kKeep, L3DZone::kKeep, L3DZone::kKeep, 1);
    EXPECT_EQ(box->head->data, firstPolygon);
    EXPECT_EQ(z->lengths[1], 20u);
    EXPECT_FLOAT_EQ(z->position[0], 7);
    EXPECT_FLOAT_EQ(z->position[2], 9);
}

TEST(Zone, BoxShownOnlyWhileZonesAreShown)
{
    for (int32_t shown : {1, 0}) {
        SCOPED_TRACE(shown);
        Zones s;
        s.world.zones->zonesShown = shown;
        // Created hidden, so the first check gives 0 in both passes and only Show can change the
        // answer.
        L3DZone* z = s.Zone(10, 10, 10, 0);
        EXPECT_EQ(z->IsBoundingBoxShown(), 0);
        z->Show();
        EXPECT_EQ(z->IsBoundingBoxShown(), shown);
        z->Hide(0);
        EXPECT_EQ(z->IsBoundingBoxShown(), 0);
    }
}

TEST(Zone, ListLookUpsAndRemoval)
{
    Zones s;
    L3DZone* a = s.Zone(1, 1, 1);
    L3DZone* b = s.Zone(1, 1, 1);
    b->SetName("Garden");
    // The search starts with the zone it is given, as the next check finds b from b itself, and
    // ignores case.
    EXPECT_EQ(s.world.zones->FindZoneByNameFrom(a, "gARDEN"), b);
    EXPECT_EQ(s.world.zones->FindZoneByNameFrom(b, "garden"), b);
    // The list holds indices 0 and 1, so 2 is the first index past its end.
    EXPECT_EQ(s.world.zones->RemoveZoneAt(2, 1), LBase3DZone::kStatusNoZone);
    EXPECT_EQ(s.world.zones->RemoveZone(b, 1), 0);
    EXPECT_EQ(s.world.zones->FindZoneByNameFrom(a, "garden"), nullptr);
    EXPECT_EQ(s.world.zones->AddZone(nullptr), LBase3DZone::kStatusNoZone);
    // A zone destroyed on its own leaves the list.
    delete a;
    EXPECT_EQ(s.world.zones->count, 0);
}

TEST(Zone, SaveWritesOnlySavedZones)
{
    Zones s;
    // 70000 does not fit the 16 bits of a saved length; the expected bytes hold 70000 - 65536 =
    // 4464.
    L3DZone* kept = s.Zone(70000, 5, 6);
    kept->SetName("kept");
    s.Zone(1, 1, 1)->SetSaved(0);
    MemoryOutputStream stream, location;
    {
        QsbChunkWriter w(stream);
        s.world.zones->SaveQSB(w);
        QsbChunkWriter l(location);
        // The qualified call writes the location part alone, which the expected body takes over as
        // its tail.
        kept->L3DLocation::Save(l);
    }
    ChunkBytes body;
    body.U16(1).U16(uint16_t(70000)).U16(5).U16(6).Text("kept");
    const std::vector<uint8_t> loc = StreamBytes(location);
    body.bytes.insert(body.bytes.end(), loc.begin(), loc.end());
    ChunkBytes expected;
    // The size counts the bytes after itself, leaving out the tag and the size field.
    expected.Tag("BZON").U32(uint32_t(body.bytes.size()));
    expected.bytes.insert(expected.bytes.end(), body.bytes.begin(), body.bytes.end());
    EXPECT_EQ(StreamBytes(stream), expected.bytes);
}

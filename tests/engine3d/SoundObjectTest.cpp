// Sound objects: volume and pan from a listening camera, the marker and the chunk "BSOU".
#include <gtest/gtest.h>

#include <string>

#include "ChunkBytes.h"
#include "RecordingRenderer.h"
#include "core/MemoryOutputStream.h"
#include "engine3d/L3DSound.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// Each At call adds a new sound named "bang" to the world and returns it already updated for the
// camera. The cases below treat the camera as standing at the origin and looking along +z.
struct Sounds : RenderingWorld {
    L3DSound* At(float x, float y, float z)
    {
        L3DSound* s = world.sounds->CreateSound("bang");
        s->SetPosition(x, y, z);
        // Volume and pan are worked out from the position, so it has to be set before this call.
        s->UpdateFromListener(camera);
        return s;
    }
};

}  // namespace

TEST(SoundObject, VolumeFallsWithDistance)
{
    struct Case {
        float z;
        float volume;
    };
    // The values fit a straight fall from 65536 to 0 over 5000 units: at 2500 half is left, 32768.
    // At 7000 the line would be negative, so 0 also checks the lower limit.
    for (const Case& c : {Case{2500, 32768}, Case{5000, 0}, Case{7000, 0}, Case{0, 65536}}) {
        SCOPED_TRACE(c.z);
        Sounds s;
        EXPECT_FLOAT_EQ(s.At(0, 0, c.z)->volume, c.volume);
    }
}

TEST(SoundObject, PanFollowsTheScreenX)
{
    struct Case {
        const char* name;
        float x, z;
        float pan;  // 1 for any positive, -1 for any negative
    };
    // Depths of 0.5, 0 and below are where a division by depth would blow up or change sign; the
    // pan must stay within 32768 either way and keep its side.
    for (const Case& c : {Case{"straight ahead", 0, 500, 0}, Case{"far right", 5000, 100, 32768},
                          Case{"far left", -5000, 100, -32768}, Case{"beside, right", 300, 0.5f, 32768},
                          Case{"beside, left", -300, 0, -32768}, Case{"at the listener", 0, 0, 0},
                          Case{"straight behind", 0, -500, 0}, Case{"behind, right", 100, -500, 1}}) {
        SCOPED_TRACE(c.name);
        Sounds s;
        const float pan = s.At(c.x, 0, c.z)->pan;
        // Here 1 is a marker for "any positive value", not a pan to compare with.
        if (c.pan == 1)
            EXPECT_GT(pan, 0.0f);
        else
            EXPECT_FLOAT_EQ(pan, c.pan);
    }
}

TEST(SoundObject, MarkerFollowsTheSpeakersSwitch)
{
    for (uint32_t shown : {1u, 0u}) {
        SCOPED_TRACE(shown);
        Sounds s;
        // Set before the sound is created, because the marker's state is first read straight after
        // creation. Show must not override the switch either.
        s.world.sounds->speakersShown = shown;
        L3DSound* sound = s.world.sounds->CreateSound("x");
        EXPECT_EQ(sound->IsBoundingBoxShown(), int(shown));
        sound->Show();
        EXPECT_EQ(sound->IsBoundingBoxShown(), int(shown));
        // A pyramid of four triangles in the wireframe sound material.
        const LDataLink* marker = sound->boundingBox->GetPolygonList();
        // Stops the test before head is dereferenced on an empty list.
        ASSERT_EQ(marker->count, 4);
        const auto* p = static_cast<const LPolygon*>(marker->head->data);
        EXPECT_STREQ(p->material->name, "$Qsp3D Mat$ Sound Material");
        EXPECT_TRUE(p->material->flags & kMaterialWireFrame);
        EXPECT_EQ(sound->boundingBox->GetPoints()->count, 5);
    }
}

TEST(SoundObject, NamesAndLookUps)
{
    Sounds s;
    const std::string longName(300, 'a');
    L3DSound* a = s.world.sounds->CreateSound(longName.c_str());
    L3DSound* b = s.world.sounds->CreateSound("Wind");
    // Larger than the name, so the cut to 255 characters comes from the sound and not from this
    // buffer.
    char name[400];
    a->GetSoundName(name, sizeof name);
    EXPECT_EQ(std::string(name), longName.substr(0, 255));
    EXPECT_EQ(s.world.sounds->FindSoundBySoundName("WIND"), b);
    b->SetName("speaker");
    // The search ignores case and includes the sound it starts from.
    EXPECT_EQ(s.world.sounds->FindSoundByNameFrom(b, "SPEAKER"), b);
    // Listed behind the first: a, then b.
    EXPECT_EQ(s.world.sounds->FindSoundByNameFrom(a, "speaker"), b);
    EXPECT_EQ(s.world.sounds->RemoveSound(b, 1), 0);
    EXPECT_EQ(s.world.sounds->FindSoundByNameFrom(a, "speaker"), nullptr);
    // An index past the end reports a status and leaves the list alone, as the count below
    // confirms.
    EXPECT_EQ(s.world.sounds->RemoveSoundAt(5, 1), LBaseSound::kStatusNoSound);
    EXPECT_EQ(s.world.sounds->count, 1);
}

TEST(SoundObject, SaveWritesSavedSoundsWithSixteenBitValues)
{
    Sounds s;
    L3DSound* heard = s.At(0, 0, 0);
    heard->SetName("near");
    // Set after At, whose update would overwrite it. Saving drops the fraction towards zero,
    // giving -100.
    heard->pan = -100.7f;
    L3DSound* unsaved = s.world.sounds->CreateSound("quiet");
    unsaved->SetSaved(0);
    MemoryOutputStream stream, location;
    {
        QsbChunkWriter w(stream);
        s.world.sounds->SaveQSB(w, 0);
        QsbChunkWriter l(location);
        // The qualified call writes the location part alone, whose bytes are then reused as the
        // expected tail of the sound's record.
        heard->L3DLocation::Save(l);
    }
    ChunkBytes body;
    // The count is 1 because the unsaved sound is left out. A volume of 65536 does not fit 16 bits
    // and leaves 0.
    body.U16(1).Text("bang").U16(uint16_t(-100)).U16(0).Text("near");
    const std::vector<uint8_t> loc = StreamBytes(location);
    body.bytes.insert(body.bytes.end(), loc.begin(), loc.end());
    ChunkBytes expected;
    // The size covers the body only, without the eight bytes of tag and size.
    expected.Tag("BSOU").U32(uint32_t(body.bytes.size()));
    expected.bytes.insert(expected.bytes.end(), body.bytes.begin(), body.bytes.end());
    EXPECT_EQ(StreamBytes(stream), expected.bytes);
}

// Sound objects and their manager: the marker, volume and pan from a listener, look-ups and
// the chunk "BSOU".
#include "engine3d/L3DSound.h"

#include <cmath>

#include "engine3d/AsciiNames.h"
#include "engine3d/L3DCamera.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"
#include "engine3d/WireMarker.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// Keeps a list of sound objects and works out, from a camera's place and view, the volume and pan
// of each one. CreateSound makes an object and sets its back pointer to the list; without that
// pointer the marker stays hidden and a listener update changes nothing. Hearing range, volumes
// and pan limits are read from the list at each update, so a change to them takes effect at the
// next one. Removal, drawing, picking and saving walk the same nodes.
L3DSound* SoundOf(const LDataLinkNode* n) { return n ? static_cast<L3DSound*>(n->data) : nullptr; }

}  // namespace

L3DSound::L3DSound(const char* soundName, L3DWorld* w) : L3DObject("Sound_Object", w)
{
    type = kTypeSound;
    CopyName(m_soundName, sizeof m_soundName, soundName);
    SetDynamic();
    BuildMarker();
}

L3DSound::~L3DSound()
{
    // Covers an object deleted directly while listed: its node goes too, so the list keeps no
    // pointer to it. RemoveSound clears manager before deleting, which skips this look-up.
    if (manager)
        if (LDataLinkNode* n = manager->FindNode(this))
            manager->RemoveNode(n, 1);
}

void L3DSound::BuildMarker()
{
    static constexpr float kPoints[5][3] = {{0, 0, 0}, {-25, 25, -25}, {25, 25, -25}, {25, -25, -25}, {-25, -25, -25}};
    static constexpr int kTriangles[4][3] = {{1, 2, 0}, {2, 3, 0}, {3, 4, 0}, {4, 1, 0}};
    BuildWireMarker(*this, "$Qsp3D Mat$ Sound Material", 0x00FFFF, kPoints, kTriangles);
    // During construction manager is still null, so this call and Show below are both refused;
    // CreateSound asks again once it has set manager.
    ShowBoundingBox(1, 0);
    SetOrientationChanged(1);
    Show();
}

void L3DSound::GetSoundName(char* buffer, int32_t size) const
{
    // The test must precede the cast, since a negative size would turn into a huge size_t.
    if (size >= 1)
        CopyName(buffer, size_t(size), m_soundName);
}

void L3DSound::ShowBoundingBox(int show, int)
{
    // Hiding passes in every case; showing needs a manager whose speakersShown is exactly 1.
    if (show && (!manager || manager->speakersShown != 1))
        return;
    L3DObject::ShowBoundingBox(show, 0);
}

void L3DSound::UpdateFromListener(const L3DCamera& camera)
{
    if (!manager)
        return;
    const float d[3] = {position[0] - camera.position[0], position[1] - camera.position[1],
                        position[2] - camera.position[2]};
    const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Handled apart so that a hearing range of 0 gives full volume here instead of 0 / 0.
    if (distance == 0.0f) {
        volume = manager->listenerVolume;
    } else {
        float f = 1.0f - distance / manager->hearingRange;
        if (!(f > 0.0f))
            f = 0.0f;
        // Linear fall-off: with the default range 5000 and volumes 65536 and 0, a distance of 2500
        // gives f = 0.5 and volume 32768. From 5000 on, f is held at 0 and the edge volume
        // remains.
        volume = (manager->listenerVolume - manager->edgeVolume) * f + manager->edgeVolume;
    }
    const float* m = camera.viewMatrix.m;
    const float a = d[0] * m[0] + d[1] * m[1] + d[2] * m[2];
    float b = d[0] * m[8] + d[1] * m[9] + d[2] * m[10];
    // Depths within one unit of the camera plane count as 0, which keeps the division below from
    // blowing up and selects the beside-the-listener case.
    if (b > -1.0f && b < 1.0f)
        b = 0.0f;
    const float c = camera.halfWidth;
    float x;
    if (b == 0.0f) {
        // Beside the listener: fully to the side of a; straight beside it (0 / 0), the middle.
        x = a < 0.0f ? 0.0f : a > 0.0f ? 2.0f * c : c;
    } else {
        // With c = 320, projectionX = 320 and a = 100, a depth of 100 gives x = 640. At depth -100
        // the division gives 0, and mirroring brings it back to 640, so the sound stays on the
        // same side.
        x = a * camera.projectionX / b + c;
        // Behind the camera the screen is mirrored about its centre, not about its left edge.
        if (b < 0.0f)
            x = 2.0f * c - x;
    }
    if (!(x > 0.0f))
        x = 0.0f;
    if (x > 2.0f * c)
        x = 2.0f * c;
    // Maps x from 0 to 2c onto leftPan to rightPan: with the defaults, x = c gives 65536 / 2 -
    // 32768 = 0. A camera without width gets pan 0 rather than a division by zero.
    pan = c > 0.0f ? (manager->rightPan - manager->leftPan) * x / (2.0f * c) + manager->leftPan : 0.0f;
    changed = 1;
}

LBaseSound::~LBaseSound() { RemoveSoundAt(-1, 1); }

L3DSound* LBaseSound::CreateSound(const char* soundName)
{
    auto* sound = new L3DSound(soundName, world);  // owned by this list
    // Must come before the display calls below, because ShowBoundingBox refuses to show an object
    // without a manager.
    sound->manager = this;
    InsertAt(sound, 0);
    if (sound->IsVisible() && speakersShown == 0)
        sound->Hide(0);
    else
        sound->ShowBoundingBox(1, 0);
    return sound;
}

int LBaseSound::RemoveSound(L3DSound* sound, int destroy)
{
    LDataLinkNode* n = FindNode(sound);
    if (!n)
        return kStatusNoSound;
    RemoveNode(n, 1);
    // Without destroy the object is just unlinked, and freeing it falls to the caller.
    if (destroy) {
        sound->manager = nullptr;
        delete sound;
    }
    return 0;
}

int LBaseSound::RemoveSoundAt(int32_t index, int destroy)
{
    if (index == -1) {
        // Starts from head each time, as RemoveSound takes the node away and may delete its
        // object.
        while (head)
            RemoveSound(SoundOf(head), destroy);
        return 0;
    }
    L3DSound* sound = SoundOf(NodeAt(index));
    return sound ? RemoveSound(sound, destroy) : kStatusNoSound;
}

L3DSound* LBaseSound::FindSoundBySoundName(const char* name) const
{
    for (LDataLinkNode* n = head; n; n = n->next)
        if (name && AsciiNamesEqual(SoundOf(n)->SoundName(), name))
            return SoundOf(n);
    return nullptr;
}

L3DSound* LBaseSound::FindSoundByNameFrom(const L3DSound* from, const char* name) const
{
    // An object that is not listed gives no start node, so the result is null. The search begins
    // at the given object itself, so finding a further match means starting from the one after it.
    LDataLinkNode* n = FindNode(from);
    for (; n && name; n = n->next) {
        const char* own = SoundOf(n)->StoredName();
        if (own && AsciiNamesEqual(own, name))
            return SoundOf(n);
    }
    return nullptr;
}

L3DSound* LBaseSound::GetSoundAt(int32_t index) const { return SoundOf(NodeAt(index)); }

void LBaseSound::UpdateFromListener(const L3DCamera& camera)
{
    for (LDataLinkNode* n = head; n; n = n->next)
        SoundOf(n)->UpdateFromListener(camera);
}

void LBaseSound::DrawAll(L3DCamera* camera)
{
    for (LDataLinkNode* n = head; n; n = n->next)
        if (!SoundOf(n)->parent) {
            SoundOf(n)->Update(camera);
            SoundOf(n)->DrawLit(camera);
        }
}

void LBaseSound::PickSounds(L3DCamera* camera, int32_t x, int32_t y, L3DObject** found, float* best)
{
    for (LDataLinkNode* n = head; n; n = n->next)
        SoundOf(n)->FindObjectAt(camera, x, y, found, best);
}

void LBaseSound::SaveQSB(QsbChunkWriter& writer, uint32_t) const
{
    uint16_t saved = 0;
    // The count precedes the records in the chunk, so it is taken first, with the same IsSaved
    // test as the writing loop.
    for (LDataLinkNode* n = head; n; n = n->next)
        saved = uint16_t(saved + (SoundOf(n)->IsSaved() ? 1 : 0));
    const uint32_t start = writer.BeginChunk(ChunkTag("BSOU"), 0);
    writer.WriteU16(saved);
    for (LDataLinkNode* n = head; n; n = n->next) {
        const L3DSound* s = SoundOf(n);
        if (!s->IsSaved())
            continue;
        writer.WriteString(s->SoundName());
        // Truncated into 16 bits: a volume of 65536 is written 0.
        writer.WriteU16(uint16_t(int32_t(s->pan)));
        // Pan and volume go through int32_t because converting a negative float straight to an
        // unsigned type is undefined; a pan of -100 is stored as 65436.
        writer.WriteU16(uint16_t(int32_t(s->volume)));
        writer.WriteString(s->StoredName() ? s->StoredName() : "NoName");
        s->L3DLocation::Save(writer);
    }
    writer.EndChunk(start);
}

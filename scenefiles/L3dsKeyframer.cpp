// The keyframer chunks of 3DS files: animated objects over the file's node tree and the
// nodes' tracks.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "core/InputStream.h"
#include "core/Memory.h"
#include "engine3d/KeyframeEvaluation.h"
#include "engine3d/L3DObjectAnimation.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LQuaternion.h"
#include "engine3d/LTrack.h"
#include "scenefiles/L3dsFile.h"
#include "scenefiles/SceneLoadResult.h"

namespace {

constexpr const char* kDummyName = "$$$DUMMY";

// Keys are unlinked from the head one at a time before the track's own memory goes, because
// freeing the track alone would leave them with no owner. A null track is accepted, so a slot that
// holds none yet can be passed straight in.
void FreeTrack(LTrack* track)
{
    if (!track)
        return;
    while (track->first)
        RemoveTrackKey(track, track->first);
    FreeMem(&track);
}

}  // namespace

// Every dummy starts under the same name, so a node header makes a new one instead of looking it
// up. The entry in m_objects lets later lookups find it once ReadInstanceName has given it a name
// of its own.
L3DObject* L3dsFile::MakeDummy()
{
    auto* dummy = new L3DObject(kDummyName, m_world, callback);
    m_objects.push_back(dummy);
    m_world->AddObject(dummy, 1);
    return dummy;
}

// Looks only through this reader's objects, so a namesake already in the world is not picked up.
// Case is ignored and the first match wins. The current name counts, so an object renamed by
// ReadInstanceName is no longer found under its former one.
L3DObject* L3dsFile::FindReaderObject(const char* name) const
{
    char own[260];
    for (L3DObject* o : m_objects) {
        o->GetName(own, sizeof own);
        if (strcasecmp(own, name) == 0)
            return o;
    }
    return nullptr;
}

uint32_t L3dsFile::ReadKeyframer()
{
    uint32_t start, length;
    if (!Begin(&start, &length))
        return 0;
    char name[300];
    // The first keyframer chunk takes the base name as it is; the second gets " 2" appended.
    if (m_keyframers == 0)
        std::snprintf(name, sizeof name, "%s", m_name);
    else
        std::snprintf(name, sizeof name, "%s %d", m_name, int(m_keyframers + 1));
    ++m_keyframers;
    // Has to exist before the walk, since ReadNodeHeader hangs the root nodes on it.
    m_animation = new L3DObject_Animation(name, m_world);
    Walk(start, length, [this](uint16_t tag) -> uint32_t {
        if (tag == 0xB002)
            return ReadObjectNode();
        if (tag != 0xB008)
            return Skip();
        uint32_t s, l;
        if (!Begin(&s, &l))
            return 0;
        const int32_t first = int32_t(U32());
        const int32_t last = int32_t(U32());
        if (m_status == StreamOk) {
            // Frame 0 brought into the range of the sequence: 10 to 50 starts at 10, -20 to -5
            // starts at -5, and 0 to 100 starts at 0.
            const int32_t current = first > 0 ? first : (last < 0 ? last : 0);
            m_animation->keyframes.SetSequence("Main", 0, first, last, 0, current, 0, 0);
        }
        SeekTo(uint64_t(s) + l);
        return l;
    });
    L3DObject_Animation* animation = m_animation;
    m_animation = nullptr;
    // Only an animation that gained at least one child enters the world; an empty one is deleted
    // before the world or the result has heard of it.
    if (animation->children && animation->children->count > 0) {
        animation->keyframes.SetFrame(0);
        m_world->AddObject(animation, 1);
        if (m_result)
            m_result->dynamicObjects.Add(m_world->objects, animation);
        animation->keyframes.SetFrame(0);
    } else {
        delete animation;
    }
    return length;
}

uint32_t L3dsFile::ReadObjectNode()
{
    uint32_t start, length;
    if (!Begin(&start, &length))
        return 0;
    return Walk(start, length, [this](uint16_t tag) -> uint32_t {
        switch (tag) {
        case 0xB010:
            return ReadNodeHeader();
        case 0xB011:
            return ReadInstanceName();
        case 0xB020:
            return ReadTrack(kTrackTranslate);
        case 0xB021:
            return ReadTrack(kTrackRotate);
        case 0xB022:
            return ReadTrack(kTrackScale);
        case 0xB026:
            return ReadTrack(kTrackMorph);
        case 0xB029:
            return ReadTrack(kTrackHide);
        case 0xB030:
        case 0xB013: {
            uint32_t s, l;
            if (!Begin(&s, &l))
                return 0;
            if (tag == 0xB030) {
                const uint16_t id = U16();
                // ReadNodeHeader files its object under this id, so the id chunk has to come
                // before the header of the same node.
                if (m_status == StreamOk)
                    m_nodeId = id;
            } else {
                const float px = F32(), py = F32(), pz = F32();
                // The pivot is negated as well as having its axes exchanged: (1, 2, 3) in the file
                // is stored as (-1, -3, -2).
                if (m_status == StreamOk && m_current)
                    m_current->StoreHotSpot(-px, -pz, -py);
            }
            SeekTo(uint64_t(s) + l);
            return l;
        }
        default:
            return Skip();
        }
    });
}

uint32_t L3dsFile::ReadNodeHeader()
{
    uint32_t start, length;
    if (!Begin(&start, &length))
        return 0;
    char name[256];
    ReadName(name, 256);
    U16();
    U16();
    const uint16_t parent = U16();
    if (m_status == StreamOk) {
        m_current = strcasecmp(name, kDummyName) == 0 ? MakeDummy() : FindReaderObject(name);
        // Ids beyond the node table name no node.
        if (m_nodeId < kNodeCount)
            m_nodes[m_nodeId] = m_current;
        if (m_current) {
            // 0xFFFF marks a root, which goes under the animation itself. Any other parent must
            // already stand in m_nodes, so parents have to precede their children; an unknown
            // parent leaves the object where it was.
            if (parent == 0xFFFF) {
                if (m_animation)
                    m_current->SetParent(m_animation, 0);
            } else if (parent < kNodeCount && m_nodes[parent]) {
                m_current->SetParent(m_nodes[parent], 0);
            }
        }
    }
    SeekTo(uint64_t(start) + length);
    return length;
}

uint32_t L3dsFile::ReadInstanceName()
{
    uint32_t start, length;
    if (!Begin(&start, &length))
        return 0;
    char name[256];
    ReadName(name, 256);
    if (m_status == StreamOk) {
        if (!m_current)
            m_current = MakeDummy();
        m_current->SetName(name);
    }
    SeekTo(uint64_t(start) + length);
    return length;
}

int32_t L3dsFile::ReadTrackHeader(LTrack* track)
{
    const uint16_t flags = U16();
    U32();
    U32();
    const uint32_t keys = U32();
    // Only the two low bits decide, and the values 0 and 1 both become 0.
    if ((flags & 3) == 2)
        track->flags = 2;
    else if ((flags & 3) == 3)
        track->flags = 3;
    else
        track->flags = 0;
    // Dropping the top bit keeps the signed count from going negative, and a failed read answers 0
    // so that the caller's key loop does not run.
    return m_status == StreamOk ? int32_t(keys & 0x7FFFFFFF) : 0;
}

void L3dsFile::ReadKeyHeader(int32_t* frame, LTrackKey* key)
{
    *frame = int32_t(U32());
    const uint16_t flags = U16();
    // Listed in bit order, because the file stores a float only for each set bit: flags 0x09 are
    // followed by tension and then easeTo. The other parameters keep the values the key was
    // allocated with.
    float* const params[5] = {&key->tension, &key->continuity, &key->bias, &key->easeTo, &key->easeFrom};
    for (int bit = 0; bit < 5; ++bit)
        if (flags & (1u << bit))
            *params[bit] = F32();
}

uint32_t L3dsFile::ReadTrack(int kind)
{
    uint32_t start, length;
    if (!Begin(&start, &length))
        return 0;
    // Without an object or a track set the chunk is passed over, yet its length is still returned
    // so that the walk goes on to the next one.
    if (!m_current || (!m_current->tracks && !(m_current->tracks = AllocTrackSet()))) {
        SeekTo(uint64_t(start) + length);
        return length;
    }
    LTrack* track = AllocTrack();
    if (!track) {
        SeekTo(uint64_t(start) + length);
        return length;
    }
    // A repeated chunk of the same kind replaces the earlier track. The new one is installed
    // before its keys are read, so a file cut short keeps the keys that were complete.
    FreeTrack(m_current->tracks->tracks[kind]);
    m_current->tracks->tracks[kind] = track;
    const int32_t keys = ReadTrackHeader(track);
    LQuaternion running;
    // Each rotation key in the file is relative to the one before it, so running accumulates them:
    // two keys of 30 degrees about one axis leave the second key's rotation at 60. The value field
    // keeps the key's own angle and axis.
    QuatIdentity(&running);
    const uint64_t end = uint64_t(start) + length;
    // The key count is trusted only as far as the chunk's bytes go.
    for (int32_t k = 0; k < keys && m_status == StreamOk && m_stream->Tell() < end; ++k) {
        LTrackKey* key = AllocTrackKey();
        if (!key)
            break;
        int32_t frame = 0;
        ReadKeyHeader(&frame, key);
        if (kind == kTrackTranslate || kind == kTrackScale) {
            const float x = F32(), y = F32(), z = F32();
            key->value.m[0] = x;
            key->value.m[1] = z;
            key->value.m[2] = y;
            key->value.m[3] = 0.0f;
        } else if (kind == kTrackRotate) {
            const float angle = F32(), ax = F32(), ay = F32(), az = F32();
            key->value.m[0] = angle;
            key->value.m[1] = ax;
            key->value.m[2] = az;
            key->value.m[3] = ay;
            LQuaternion q;
            QuatFromAxisAngle(angle, ax, ay, az, &q);
            std::swap(q.y, q.z);
            QuatMultiply(&q, &running, &running);
            QuatCopy(&running, &key->rotation);
        } else if (kind == kTrackMorph) {
            char name[256];
            ReadName(name, 256);
            L3DObject* target = FindReaderObject(name);
            // The key carries the target's pointer as raw bytes in its value; it is null when no
            // object of this reader has that name.
            std::memcpy(&key->value.m[0], &target, sizeof target);
        }
        if (m_status != StreamOk) {
            // The key is not linked into the track yet, so it must be released here or it would
            // leak.
            ReleaseKeyPointMoves(key);
            FreeMem(&key);
            break;
        }
        AppendTrackKey(track, key, frame);
    }
    // Tangents depend on neighbouring keys, so they are computed once the whole track is in place.
    if (kind == kTrackTranslate || kind == kTrackScale)
        ComputeVectorTangents(track);
    else if (kind == kTrackRotate)
        ComputeRotationTangents(track);
    SeekTo(end);
    return length;
}

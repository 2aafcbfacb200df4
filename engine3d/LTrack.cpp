// Storage, release and saving of keyframe tracks.
#include "engine3d/LTrack.h"

#include "core/Memory.h"
#include "engine3d/QsbChunkWriter.h"

// Allocates, edits, frees and saves keyframe tracks. A track set has one slot per track kind, and
// each used slot points to a track whose keys form a doubly linked list. AppendTrackKey and
// RemoveTrackKey keep the links, the count and the cursor in step, so keys should be added and
// removed through them. A key also owns an array of point-move records, which is released before
// the key itself is freed. SaveKeyframes walks the same lists to write nested chunks.
LTrackSet* AllocTrackSet()
{
    LTrackSet* set = nullptr;
    AllocZeroed(sizeof(LTrackSet), &set);
    return set;
}

LTrack* AllocTrack()
{
    LTrack* track = nullptr;
    AllocZeroed(sizeof(LTrack), &track);
    return track;
}

LTrackKey* AllocTrackKey()
{
    // Zero bits are the zero floats, null links and zero quaternions the key starts with.
    LTrackKey* key = nullptr;
    AllocZeroed(sizeof(LTrackKey), &key);
    return key;
}

int AppendTrackKey(LTrack* track, LTrackKey* key, int32_t frame)
{
    if (!track || !key)
        return 0;
    key->next = nullptr;
    key->time = float(frame);
    if (!track->first) {
        key->prev = nullptr;
        track->first = key;
    } else {
        // The track keeps no tail pointer, so each append walks the whole list. Keys are not
        // sorted by time; the caller has to append them in frame order.
        LTrackKey* last = track->first;
        while (last->next)
            last = last->next;
        last->next = key;
        key->prev = last;
    }
    track->cursor = key;
    track->lastTime = key->time;
    ++track->count;
    return 1;
}

void RemoveTrackKey(LTrack* track, LTrackKey* key)
{
    if (key == track->first) {
        track->first = key->next;
        if (key->next)
            key->next->prev = nullptr;
    } else {
        if (key->prev)
            key->prev->next = key->next;
        if (key->next)
            key->next->prev = key->prev;
    }
    // The cursor must not point to a freed key, so it steps back to the previous one, or to null
    // when the first key goes.
    if (track->cursor == key)
        track->cursor = key->prev;
    // Nothing checks that the key belongs to this track; a foreign key would upset the count and
    // the links.
    --track->count;
    ReleaseKeyPointMoves(key);
    FreeMem(&key);
}

void ReleaseKeyPointMoves(LTrackKey* key)
{
    if (key->pointMoves) {
        // The array holds pointers to separately allocated records, so these are freed before the
        // array.
        for (int32_t i = 0; i < key->pointMoveArrayCount; ++i)
            FreeMem(&key->pointMoves[i]);
        FreeMem(&key->pointMoves);
    }
    key->pointMoveArrayCount = 0;
    key->pointMoveCapacity = 0;
}

LPointMove* AddKeyPointMove(LTrackKey* key)
{
    if (key->pointMoveArrayCount == key->pointMoveCapacity) {
        // The capacity runs 16, 32, 64 and so on, and is stored only once the reallocation has
        // succeeded. Growth moves the pointers but not the records, so records returned earlier
        // stay valid.
        const int32_t capacity = key->pointMoveCapacity ? key->pointMoveCapacity * 2 : 16;
        if (!ReallocMem(size_t(capacity) * sizeof(LPointMove*), &key->pointMoves))
            return nullptr;
        key->pointMoveCapacity = capacity;
    }
    LPointMove* record = nullptr;
    if (!AllocZeroed(sizeof(LPointMove), &record))
        return nullptr;
    // The count rises only when the record exists, so a failed allocation leaves no empty entry.
    key->pointMoves[key->pointMoveArrayCount++] = record;
    return record;
}

void FreeTrackSet(LTrackSet* set)
{
    if (!set)
        return;
    for (LTrack*& track : set->tracks) {
        if (!track)
            continue;
        // Each removal makes the next key the first, until the list is empty.
        while (track->first)
            RemoveTrackKey(track, track->first);
        FreeMem(&track);
    }
    FreeMem(&set);
}

void CopyTrackKeyParams(LTrackKey* destination, const LTrackKey* source)
{
    // Copies the interpolation settings, tangents and quaternions only. The destination keeps its
    // own time, value, links, matrix and point moves. QuatCopy takes the source first.
    destination->tension = source->tension;
    destination->bias = source->bias;
    destination->continuity = source->continuity;
    destination->easeTo = source->easeTo;
    destination->easeFrom = source->easeFrom;
    for (int i = 0; i < 4; ++i) {
        destination->inTangent[i] = source->inTangent[i];
        destination->outTangent[i] = source->outTangent[i];
    }
    QuatCopy(&source->inQuat, &destination->inQuat);
    QuatCopy(&source->outQuat, &destination->outQuat);
    QuatCopy(&source->rotation, &destination->rotation);
}

int32_t GetPointMoveCount(const LTrack* track)
{
    // The first key speaks for the whole track. This field is separate from pointMoveArrayCount,
    // the number of records in the key's array.
    return track && track->first ? track->first->pointMoveCount : 0;
}

int HasKeyAtTime(const LTrack* track, float time)
{
    if (!track)
        return 0;
    for (const LTrackKey* k = track->first; k; k = k->next)
        if (k->time == time)
            return 1;
    return 0;
}

void AccumulateMatrixKeys(LTrack* track)
{
    if (!track || !track->first)
        return;
    // A running product: the first key's matrix is its own value, and the third key's combines the
    // values of the first three. It starts from the values, not from earlier matrices, so it can
    // be repeated after a value changes.
    LMatrix a = track->first->value;
    track->first->matrix = a;
    for (LTrackKey* k = track->first->next; k; k = k->next) {
        MatrixMultiply(&a, &k->value, &a);
        k->matrix = a;
    }
}

void SaveKeyframes(const LTrackSet* set, QsbChunkWriter& writer)
{
    // Sub-chunk tags in track-set order.
    static constexpr uint32_t kTags[kTrackKindCount] = {ChunkTag("KTRA"), ChunkTag("KSCA"), ChunkTag("KROT"),
                                                        ChunkTag("KMOR"), ChunkTag("KHID"), ChunkTag("KMAT"),
                                                        ChunkTag("KPMO")};
    const uint32_t okey = writer.BeginChunk(ChunkTag("OKEY"), 0);
    // A null set still writes an OKEY chunk, just without tracks in it.
    for (int kind = 0; set && kind < kTrackKindCount; ++kind) {
        const LTrack* track = set->tracks[kind];
        if (!track)
            continue;
        const uint32_t sub = writer.BeginChunk(kTags[kind], 0);
        writer.WriteTrackHeader(track->flags, uint16_t(track->count));
        const LTrackKey* key = track->first;
        // Stops at the count or at the end of the list, whichever comes first.
        for (int32_t i = 0; i < track->count && key; ++i, key = key->next) {
            writer.WriteKeyHeader(*key);
            const float* v = key->value.m;
            switch (kind) {
            case kTrackTranslate:
            case kTrackScale:
                writer.WriteVector(v[0], v[1], v[2]);
                break;
            case kTrackRotate:
                writer.WriteQuaternion(v);
                break;
            case kTrackMorph:
            case kTrackHide:
                writer.WriteU16(uint16_t(key->GetIntValue()));
                break;
            case kTrackMatrix:
                writer.WriteMaterialValue(v);
                break;
            case kTrackPointMove:
                writer.WritePointMoves(key->pointMoves, key->pointMoveArrayCount);
                break;
            }
        }
        // The track's chunk is closed before the next one opens, and the enclosing OKEY chunk
        // last.
        writer.EndChunk(sub);
    }
    writer.EndChunk(okey);
}

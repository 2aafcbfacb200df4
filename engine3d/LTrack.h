// Keyframe tracks: a track is a list of keys in the order appended (ascending times are
// assumed, never sorted); an object's track set holds its seven tracks.
#pragma once

#include <cstdint>

#include "engine3d/LTrackKey.h"

class QsbChunkWriter;

struct LTrack {
    // Two low bits not both 0: cyclic for the tangents; nonzero: evaluation time wraps.
    uint32_t flags;
    int32_t count;
    float lastTime;  // time of the key appended last
    LTrackKey* first;
    LTrackKey* cursor;  // the last key appended, then where evaluation last found its key
};

// The seven tracks, each null when absent.
enum LTrackKind : int {
    kTrackTranslate,
    kTrackScale,
    kTrackRotate,
    kTrackMorph,
    kTrackHide,
    kTrackMatrix,
    kTrackPointMove,
    kTrackKindCount
};

struct LTrackSet {
    LTrack* tracks[kTrackKindCount];
};

LTrackSet* AllocTrackSet();
// Frees the set, its tracks, their keys and the keys' point movements; nothing for null.
void FreeTrackSet(LTrackSet* set);
LTrack* AllocTrack();
// Zero parameters, tangents, links and point movements, zero quaternions; the value and the
// accumulated matrix are left for the creator.
LTrackKey* AllocTrackKey();
// Links key after the last key at time frame; 1, or 0 for a null track or key.
int AppendTrackKey(LTrack* track, LTrackKey* key, int32_t frame);
void RemoveTrackKey(LTrack* track, LTrackKey* key);
void ReleaseKeyPointMoves(LTrackKey* key);
// Appends one zeroed movement record to a key; the record, or null when memory runs out.
LPointMove* AddKeyPointMove(LTrackKey* key);
// Spline and ease parameters, tangents and quaternions; not time, value, moves or links.
void CopyTrackKeyParams(LTrackKey* destination, const LTrackKey* source);
int32_t GetPointMoveCount(const LTrack* track);
int HasKeyAtTime(const LTrack* track, float time);
// Each key's accumulated matrix := the product of all values up to its own.
void AccumulateMatrixKeys(LTrack* track);
// The "OKEY" chunk of an object's tracks (empty without a track set).
void SaveKeyframes(const LTrackSet* set, QsbChunkWriter& writer);

// Values of keyframe tracks at any time: Kochanek-Bartels tangents computed once after
// loading, an ease curve on the segment parameter, Hermite interpolation of vectors and point
// movements, squad of rotations and linear blending of accumulated matrices.
#pragma once

#include <cstdint>

#include "engine3d/LTrack.h"

// 1, or 0 with fewer than 2 keys (translate, scale and point-move tracks).
int ComputeVectorTangents(LTrack* track);
// 1, or 0 with fewer than 2 keys.
int ComputeRotationTangents(LTrack* track);
// u eased by a (ease from of the segment's first key) and b (ease to of its second).
float EaseCurve(float u, float a, float b);
// out[0..2] (out[3] too at or before the first key); 1, or 0 for a missing or empty track or
// a negative time between keys.
int EvaluateVectorTrack(LTrack* track, float time, float out[4]);
int EvaluateRotationTrack(LTrack* track, float time, LQuaternion* out);
// Record index of every key, interpolated; 0 as above and when a key lacks that record.
int EvaluatePointMoveTrack(LTrack* track, float time, int32_t record, LPointMove* out);
// Blends the accumulated matrices of the two keys around time (no wrap, no ease).
void EvaluateMatrixTrack(LTrack* track, float time, LMatrix* out);

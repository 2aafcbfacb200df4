// Rotation keys as quaternions (w the scalar part) and the operations of the keyframe
// tracks and their spline tangents.
#pragma once

struct LQuaternion {
    float w, x, y, z;
};

struct LMatrix;

void QuatFromAxisAngle(float angle, float ax, float ay, float az, LQuaternion* out);
inline void QuatSet(float w, float x, float y, float z, LQuaternion* out) { *out = {w, x, y, z}; }
inline void QuatIdentity(LQuaternion* out) { *out = {1.0f, 0.0f, 0.0f, 0.0f}; }
inline void QuatZero(LQuaternion* out) { *out = {0.0f, 0.0f, 0.0f, 0.0f}; }
inline void QuatCopy(const LQuaternion* source, LQuaternion* destination) { *destination = *source; }
// Hamilton product a b; out may be a or b.
void QuatMultiply(const LQuaternion* a, const LQuaternion* b, LQuaternion* out);
float QuatDot(const LQuaternion* a, const LQuaternion* b);
// (1, -0, -0, -0) for the zero quaternion.
void QuatInverse(const LQuaternion* q, LQuaternion* out);
// Exponential of the vector part (w ignored).
void QuatExp(const LQuaternion* q, LQuaternion* out);
// (0, a x, a y, a z) with a the half angle: the vector part is scaled by a itself.
void QuatLog(const LQuaternion* q, LQuaternion* out);
// Log of a^-1 b, scaled by the angle between a and b over its own length.
void QuatLogRatio(const LQuaternion* a, const LQuaternion* b, LQuaternion* out);
// Spherical interpolation with extra whole turns (spin); no flip to the shorter arc.
void QuatSlerp(const LQuaternion* a, const LQuaternion* b, float spin, float t, LQuaternion* out);
// Rotation rows of a unit quaternion, translation 0; the fourth row is left.
void QuatToMatrix(const LQuaternion* q, LMatrix* out);
// For objects scaled negatively along one axis.
void QuatToMatrixMirrorX(const LQuaternion* q, LMatrix* out);
void QuatToMatrixMirrorY(const LQuaternion* q, LMatrix* out);
void QuatToMatrixMirrorZ(const LQuaternion* q, LMatrix* out);

// Location: angles and matrix in step, movement, look-at, follow and move-around steps.
#include "engine3d/L3DLocation.h"

#include <cmath>
#include <cstring>

#include "engine3d/NormalizeAngle.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

inline float Keep(float value, float current) { return value == kKeepValue ? current : value; }

inline bool SameAngles(const float a[3], const float b[3]) { return a[0] == b[0] && a[1] == b[1] && a[2] == b[2]; }

}  // namespace

L3DLocation::L3DLocation(float x, float y, float z)
    : orientationMatrix(kIdentityMatrix), worldMatrix(kIdentityMatrix), previousPosition{x, y, z}, position{x, y, z}
{
    Rotate(0.0f, 0.0f, 0.0f, 0);
    locationFlags = kLocFullLight | kLocPositionChanged | kLocOrientationChanged;
}

// The copy's previous position is the source's current one, so the two start equal. Hot spot,
// scale and flags are not taken over, whereas CopyFrom takes the first two.
L3DLocation::L3DLocation(const L3DLocation& other)
    : angleSign(other.angleSign),
      orientationMatrix(kIdentityMatrix),
      worldMatrix(other.worldMatrix),
      previousPosition{other.position[0], other.position[1], other.position[2]},
      position{other.position[0], other.position[1], other.position[2]},
      angles{other.angles[0], other.angles[1], other.angles[2]}
{
    Rotate(angles[0], angles[1], angles[2], 0);
}

L3DLocation& L3DLocation::CopyFrom(const L3DLocation& other)
{
    for (int i = 0; i < 3; ++i) {
        hotSpot[i] = other.hotSpot[i];
        scale[i] = other.scale[i];
        previousPosition[i] = other.previousPosition[i];
        position[i] = other.position[i];
        angles[i] = other.angles[i];
    }
    angleSign = other.angleSign;
    // The angles are already overwritten, but Rotate measures its turn from cachedAngles, which
    // still belong to the old matrix. This path neither asks CanMove nor calls BeforeRotate and
    // AfterRotate.
    Rotate(angles[0], angles[1], angles[2], 0);
    SetOrientationChanged(1);
    return *this;
}

void L3DLocation::SetPositionChanged(int on)
{
    if (on)
        locationFlags |= kLocPositionChanged;
    else
        locationFlags &= ~kLocPositionChanged;
}

void L3DLocation::SetOrientationChanged(int on)
{
    if (on)
        locationFlags |= kLocOrientationChanged;
    else
        locationFlags &= ~kLocOrientationChanged;
}

// A full relight takes the place of a dynamic one, so this method and the next never leave both
// bits set.
void L3DLocation::InvalidateLighting() { locationFlags = (locationFlags | kLocFullLight) & ~kLocDynamicLight; }

void L3DLocation::InvalidateDynamicLighting()
{
    if (!(locationFlags & kLocFullLight))
        locationFlags |= kLocDynamicLight;
}

// Identity and zero cached angles belong together: the next absolute Rotate then builds its matrix
// from the wanted angles alone. Clearing orientationValid keeps that Rotate from returning early
// when the wanted angles are zero.
void L3DLocation::ResetOrientation()
{
    orientationMatrix = kIdentityMatrix;
    orientationValid = 0;
    cachedAngles[0] = cachedAngles[1] = cachedAngles[2] = 0.0f;
}

void L3DLocation::TakeOrientation(const LMatrix& m, const float a[3])
{
    orientationMatrix = m;
    for (int i = 0; i < 3; ++i)
        angles[i] = cachedAngles[i] = a[i];
    orientationValid = 1;
}

// Returns 1 when the matrix was rebuilt and 0 when it already had these angles. A relative turn is
// the second factor of the product; an absolute one turns by the differences from cachedAngles and
// is the first factor.
int L3DLocation::Rotate(float ax, float ay, float az, int relative)
{
    if (orientationValid == 1 && relative != 1 && ax == cachedAngles[0] && ay == cachedAngles[1] &&
        az == cachedAngles[2])
        return 0;
    float r[3] = {ax, ay, az};
    // Cached 0.5 and wanted 0.7 give a turn of 0.2. After ResetOrientation the cached angles are
    // 0, so the turn is the wanted angle itself.
    if (!relative)
        for (int i = 0; i < 3; ++i)
            r[i] = NormalizeAngle(r[i] - cachedAngles[i]);
    // Copied because the product is written over orientationMatrix while the old matrix is still a
    // factor.
    const LMatrix old = orientationMatrix;
    const LMatrix& turn = TurnMatrix(r);
    if (relative) {
        MatrixMultiply(&old, &turn, &orientationMatrix);
        // Angles about different axes do not simply add up, so the new ones are read back from the
        // product and may differ from the sum.
        MatrixToEuler(&orientationMatrix, angles);
    } else {
        // From a reset orientation, the identity, the product is the turn itself.
        if (std::memcmp(old.m, kIdentityMatrix.m, 12 * sizeof(float)) == 0)
            MatrixTimesIdentity(&turn, &orientationMatrix);
        else
            MatrixMultiply(&turn, &old, &orientationMatrix);
        angles[0] = ax;
        angles[1] = ay;
        angles[2] = az;
    }
    for (int i = 0; i < 3; ++i)
        cachedAngles[i] = angles[i];
    orientationValid = 1;
    return 1;
}

// Remembers one turn, which saves the trigonometry when the same angles come again. The returned
// reference is to that member, and the next call with other angles overwrites it.
const LMatrix& L3DLocation::TurnMatrix(const float r[3])
{
    // Compared bit for bit: equal bits give the same matrix.
    if (!m_turnValid || std::memcmp(r, m_turnAngles, sizeof m_turnAngles) != 0) {
        m_turn = kIdentityMatrix;
        MatrixFromEuler(r[0], r[1], r[2], &m_turn, nullptr);
        std::memcpy(m_turnAngles, r, sizeof m_turnAngles);
        m_turnValid = true;
    }
    return m_turn;
}

int L3DLocation::SetAnglesFromMatrix(const LMatrix* m)
{
    if (!CanMove())
        return 0;
    float e[3];
    MatrixToEuler(m, e);
    if (angleSign) {
        e[0] = NormalizeAngle(-e[0]);
        e[2] = NormalizeAngle(-e[2]);
    }
    if (SameAngles(e, angles))
        return 0;
    BeforeRotate();
    orientationMatrix = *m;
    for (int i = 0; i < 3; ++i)
        angles[i] = cachedAngles[i] = e[i];
    orientationValid = 1;
    AfterRotate();
    SetOrientationChanged(1);
    return 1;
}

// With angleSign set, the x and z angles seen from outside are the negated stored ones, while y is
// the same in both. SetXAngle and SetZAngle negate likewise, so an absolute value set there comes
// back normalised.
float L3DLocation::GetXAngle() const { return angleSign ? NormalizeAngle(-angles[0]) : angles[0]; }

float L3DLocation::GetZAngle() const { return angleSign ? NormalizeAngle(-angles[2]) : angles[2]; }

// Takes angles in the stored convention, without the negation SetAngles puts in front. An absolute
// call resets first, so the matrix depends on the new angles and not on earlier turns.
void L3DLocation::SetAnglesStored(float ax, float ay, float az, int relative)
{
    if (!CanMove())
        return;
    ax = NormalizeAngle(ax);
    ay = NormalizeAngle(ay);
    az = NormalizeAngle(az);
    BeforeRotate();
    if (!relative)
        ResetOrientation();
    Rotate(ax, ay, az, relative);
    AfterRotate();
    SetOrientationChanged(1);
}

void L3DLocation::SetAngles(float ax, float ay, float az, int relative)
{
    if (angleSign) {
        ax = NormalizeAngle(-ax);
        az = NormalizeAngle(-az);
    }
    SetAnglesStored(ax, ay, az, relative);
}

void L3DLocation::SetXAngleDirect(float a, int relative)
{
    SetAnglesStored(a, relative ? 0.0f : angles[1], relative ? 0.0f : angles[2], relative);
}

void L3DLocation::SetZAngleDirect(float a, int relative)
{
    SetAnglesStored(relative ? 0.0f : angles[0], relative ? 0.0f : angles[1], a, relative);
}

void L3DLocation::SetXAngle(float a, int relative) { SetXAngleDirect(angleSign ? NormalizeAngle(-a) : a, relative); }

void L3DLocation::SetZAngle(float a, int relative) { SetZAngleDirect(angleSign ? NormalizeAngle(-a) : a, relative); }

void L3DLocation::SetYAngle(float a, int relative)
{
    SetAnglesStored(relative ? 0.0f : angles[0], a, relative ? 0.0f : angles[2], relative);
}

// Each of the six values may be kKeepValue. The angles are compared and stored as given, in the
// stored convention; OnMoved runs once at the end, whether or not anything changed.
void L3DLocation::Set(float ax, float ay, float az, float x, float y, float z)
{
    if (!CanMove())
        return;
    PlaceAt(x, y, z);
    const float a[3] = {ax, ay, az};
    bool turned = false;
    for (int i = 0; i < 3; ++i)
        turned |= a[i] != kKeepValue && a[i] != angles[i];
    if (turned) {
        const float wanted[3] = {Keep(ax, angles[0]), Keep(ay, angles[1]), Keep(az, angles[2])};
        angles[0] = angles[1] = angles[2] = 0.0f;
        ResetOrientation();
        Rotate(wanted[0], wanted[1], wanted[2], 0);
        SetOrientationChanged(1);
    }
    OnMoved();
}

void L3DLocation::ConvertedAngles(const L3DLocation& other, float out[3]) const
{
    out[0] = other.angles[0];
    out[1] = other.angles[1];
    out[2] = other.angles[2];
    if (other.angleSign != angleSign) {
        out[0] = NormalizeAngle(-out[0]);
        out[2] = NormalizeAngle(-out[2]);
    }
}

void L3DLocation::SetAnglesFrom(const L3DLocation& other, int relative)
{
    if (!CanMove())
        return;
    float a[3];
    ConvertedAngles(other, a);
    if (!relative) {
        if (SameAngles(a, angles))
            return;
        BeforeRotate();
        ResetOrientation();
        Rotate(a[0], a[1], a[2], 0);
    } else {
        BeforeRotate();
        Rotate(a[0], a[1], a[2], 1);
    }
    AfterRotate();
    SetOrientationChanged(1);
}

void L3DLocation::AddAnglesOf(const L3DLocation& other) { OffsetAnglesBy(other, 1.0f); }

void L3DLocation::SubAnglesOf(const L3DLocation& other) { OffsetAnglesBy(other, -1.0f); }

void L3DLocation::OffsetAnglesBy(const L3DLocation& other, float sign)
{
    if (!CanMove())
        return;
    float a[3];
    ConvertedAngles(other, a);
    BeforeRotate();
    // Adds angle by angle, unlike the matrix product of a relative SetAnglesFrom: y 1.0 less 0.25
    // gives 0.75. Rotate still sees the change because cachedAngles keep the old values until it
    // runs.
    for (int i = 0; i < 3; ++i)
        angles[i] = NormalizeAngle(angles[i] + sign * a[i]);
    Rotate(angles[0], angles[1], angles[2], 0);
    AfterRotate();
    SetOrientationChanged(1);
}

// Turns on top of the current matrix, with the angles used as given and no regard to angleSign.
// The named turns below normalise first and differ in axis and sign.
void L3DLocation::Turn(float ax, float ay, float az)
{
    if (!CanMove())
        return;
    BeforeRotate();
    Rotate(ax, ay, az, 1);
    AfterRotate();
    SetOrientationChanged(1);
}

void L3DLocation::TurnLeft(float a) { Turn(0.0f, NormalizeAngle(a), 0.0f); }
void L3DLocation::TurnRight(float a) { Turn(0.0f, NormalizeAngle(-a), 0.0f); }
void L3DLocation::TurnUp(float a) { Turn(NormalizeAngle(-a), 0.0f, 0.0f); }
void L3DLocation::TurnDown(float a) { Turn(NormalizeAngle(a), 0.0f, 0.0f); }
void L3DLocation::RollRight(float a) { Turn(0.0f, 0.0f, NormalizeAngle(a)); }
void L3DLocation::RollLeft(float a) { Turn(0.0f, 0.0f, NormalizeAngle(-a)); }

void L3DLocation::SetX(float v) { SetAxis(0, v); }
void L3DLocation::SetY(float v) { SetAxis(1, v); }
void L3DLocation::SetZ(float v) { SetAxis(2, v); }

// Unlike SetPosition, this stores kKeepValue like any other number and does not call OnMoved; the
// flag alone reports the change.
void L3DLocation::SetAxis(int axis, float v)
{
    if (!CanMove())
        return;
    position[axis] = v;
    SetPositionChanged(1);
}

void L3DLocation::SetPosition(float x, float y, float z)
{
    if (!CanMove())
        return;
    PlaceAt(x, y, z);
    OnMoved();
}

// Leaves the CanMove test and the OnMoved call to its caller. From (1, 2, 3), a call with y = 5
// and the others kept gives (1, 5, 3); if nothing differs, the flag stays as it was.
void L3DLocation::PlaceAt(float x, float y, float z)
{
    const float p[3] = {x, y, z};
    bool moved = false;
    for (int i = 0; i < 3; ++i)
        moved |= p[i] != kKeepValue && p[i] != position[i];
    if (moved) {
        for (int i = 0; i < 3; ++i)
            position[i] = Keep(p[i], position[i]);
        SetPositionChanged(1);
    }
}

void L3DLocation::SetPositionFrom(const L3DLocation& other)
{
    if (!CanMove())
        return;
    for (int i = 0; i < 3; ++i)
        position[i] = other.position[i];
    SetPositionChanged(1);
    OnMoved();
}

void L3DLocation::AddPositionOf(const L3DLocation& other) { OffsetPositionBy(other, 1.0f); }

void L3DLocation::SubPositionOf(const L3DLocation& other) { OffsetPositionBy(other, -1.0f); }

void L3DLocation::OffsetPositionBy(const L3DLocation& other, float sign)
{
    if (!CanMove())
        return;
    for (int i = 0; i < 3; ++i)
        position[i] += sign * other.position[i];
    SetPositionChanged(1);
    OnMoved();
}

void L3DLocation::SetFrom(const L3DLocation& other)
{
    if (!CanMove())
        return;
    if (other.position[0] != position[0] || other.position[1] != position[1] || other.position[2] != position[2]) {
        for (int i = 0; i < 3; ++i)
            position[i] = other.position[i];
        SetPositionChanged(1);
    }
    OnMoved();
    float a[3];
    ConvertedAngles(other, a);
    if (SameAngles(a, angles))
        return;
    BeforeRotate();
    // The matrix can be copied only if both share the convention and the other's matrix was built
    // for its present angles, which cachedAngles tells. Otherwise it is rebuilt from the converted
    // angles.
    if (other.angleSign == angleSign && other.orientationValid && SameAngles(other.cachedAngles, a)) {
        // The other's matrix is that of these angles already.
        orientationMatrix = other.orientationMatrix;
        for (int i = 0; i < 3; ++i)
            angles[i] = cachedAngles[i] = a[i];
        orientationValid = 1;
    } else {
        ResetOrientation();
        Rotate(a[0], a[1], a[2], 0);
    }
    AfterRotate();
    SetOrientationChanged(1);
}

void L3DLocation::SetHotSpot(float hx, float hy, float hz)
{
    if (!CanMove())
        return;
    const float h[3] = {hx, hy, hz};
    for (int i = 0; i < 3; ++i) {
        hotSpot[i] = h[i];
        // The position shifts by the hot spot on each call, and an earlier hot spot is not added
        // back: x = 10 with hx = 2 gives 8, and the same call again gives 6. StoreHotSpot leaves
        // the position alone.
        position[i] -= h[i];
    }
    SetPositionChanged(1);
    SetOrientationChanged(1);
    OnMoved();
}

void L3DLocation::StoreHotSpot(float hx, float hy, float hz)
{
    if (!CanMove())
        return;
    hotSpot[0] = hx;
    hotSpot[1] = hy;
    hotSpot[2] = hz;
    SetPositionChanged(1);
    SetOrientationChanged(1);
}

void L3DLocation::MoveAlong(int column, bool mirrored, float d)
{
    if (!CanMove())
        return;
    const float k = mirrored ? -d : d;
    // A matrix column is one of the location's own axes: 0 sideways, 1 up, 2 forward. With the
    // identity matrix, forward by 5 adds 5 to z, or takes 5 off when mirrored.
    for (int i = 0; i < 3; ++i)
        position[i] += orientationMatrix.m[4 * i + column] * k;
    SetPositionChanged(1);
    OnMoved();
}

void L3DLocation::MoveForward(float d) { MoveAlong(2, angleSign != 0, d); }

// Sideways and upward moves report the move a second time.
void L3DLocation::MoveRight(float d) { MoveAlongTwiceReported(0, angleSign != 0, d); }

void L3DLocation::MoveUp(float d) { MoveAlongTwiceReported(1, false, d); }

void L3DLocation::MoveAlongTwiceReported(int column, bool mirrored, float d)
{
    if (!CanMove())
        return;
    // The distance is added once but OnMoved runs twice, so an override must cope with a call in
    // which the position has not changed.
    MoveAlong(column, mirrored, d);
    SetPositionChanged(1);
    OnMoved();
}

float L3DLocation::GetDistance(const L3DLocation& other) const
{
    const float dx = position[0] - other.position[0];
    const float dy = position[1] - other.position[1];
    const float dz = position[2] - other.position[2];
    if (std::fabs(dx) <= 0.01f && std::fabs(dy) <= 0.01f && std::fabs(dz) <= 0.01f)
        return 0.0f;
    return float(std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz));
}

void L3DLocation::GetDirectionVector(const LMatrix* m, float out[4]) const
{
    const float k = angleSign ? -1.0f : 1.0f;
    out[0] = m->m[2] * k;
    out[1] = m->m[6] * k;
    out[2] = m->m[10] * k;
    out[3] = 0.0f * k;
}

void L3DLocation::GetFrontAxis(float* x, float* y, float* z) const
{
    *x = 0.0f;
    *y = 0.0f;
    *z = angleSign ? -1.0f : 1.0f;
}

void L3DLocation::GetLookAtAngles(const L3DLocation* target, float dx, float dy, float dz, float* ax, float* ay,
                                  float* az)
{
    // The outputs must hold values on entry: when CanMove refuses, nothing is written, and the
    // negation below still reads them.
    ComputeLookAtAngles(target, dx, dy, dz, ax, ay, az);
    if (angleSign) {
        *ax = NormalizeAngle(-*ax);
        *az = NormalizeAngle(-*az);
    }
}

// Finds the pitch from the height of the unit direction, then the yaw from what remains once the
// pitch is divided out; roll is 0. The results are in the stored convention.
void L3DLocation::ComputeLookAtAngles(const L3DLocation* target, float dx, float dy, float dz, float* ax,
                                      float* ay, float* az)
{
    if (!CanMove())
        return;
    // A mirrored location faces along its negative z axis, so the same formulas serve with the
    // direction reversed.
    if (angleSign) {
        dx = -dx;
        dy = -dy;
        dz = -dz;
    }
    const float len = float(std::sqrt(double(dx) * dx + double(dy) * dy + double(dz) * dz));
    if (len == 0.0f) {
        *ax = dx;
        *ay = dy;
        *az = dz;
        return;
    }
    const float nx = dx / len, ny = dy / len, nz = dz / len;
    *az = 0.0f;
    float x;
    // Rounding can push ny just past 1, where asin would give NaN. Straight up gives x = -pi / 2
    // before normalising.
    if (ny <= -1.0f)
        x = -(-kPi / 2.0f);
    else if (ny >= 1.0f)
        x = -(kPi / 2.0f);
    else
        x = -float(std::asin(double(ny)));
    x = NormalizeAngle(x);
    *ax = x;
    // Straight up or down leaves the yaw undetermined and cos(x) useless as a divisor, so the
    // target's own yaw is taken.
    if (nx == 0.0f && nz == 0.0f) {
        *ay = target ? target->angles[1] : 0.0f;
        return;
    }
    const float c = float(1.0 / std::cos(double(x)));
    // Dividing by cos(x) leaves the cosine of the yaw in t and its sine in s: direction (0, 3, 4)
    // has nz 0.8 and cos(x) 0.8, so t is about 1 and the yaw about 0.
    const float t = nz * c;
    const float s = -(nx * c);
    if (t == 0.0f) {
        *ay = s < 0.0f ? 4.712389f : kPi / 2.0f;
        return;
    }
    // acos covers 0 to pi, so the sign of s below picks the half of the circle.
    float a;
    if (t <= -1.0f)
        a = kPi;
    else if (t >= 1.0f)
        a = 0.0f;
    else
        a = float(std::acos(double(t)));
    *ay = s >= 0.0f ? a : kTwoPi - a;
}

void L3DLocation::LookAt(const L3DLocation* target, float step, uint8_t axes)
{
    if (!CanMove() || axes == 0 || !target)
        return;
    float a[3] = {angles[0], angles[1], angles[2]};
    ComputeLookAtAngles(target, target->position[0] - position[0], target->position[1] - position[1],
                        target->position[2] - position[2], &a[0], &a[1], &a[2]);
    // Here step is a divisor: 4 closes a quarter of the remaining x and y turn per call, and 0 or
    // less jumps there at once. The z angle is not smoothed.
    if (step > 0.0f) {
        a[0] = TurnTowardsAngle(angles[0], a[0], step);
        a[1] = TurnTowardsAngle(angles[1], a[1], step);
    }
    // The values 2, 4 and 8 in axes select x, y and z: 6 takes the first two and keeps the roll.
    for (int i = 0; i < 3; ++i)
        if (!(axes & (0x2 << i)))
            a[i] = angles[i];
    BeforeRotate();
    ResetOrientation();
    Rotate(a[0], a[1], a[2], 0);
    AfterRotate();
    SetOrientationChanged(1);
}

// Goes the short way round the circle, covering 1 / divisor of the gap; the divisor must not be 0.
// From 6.2 to 0.2 with divisor 2, the gap of -6.0 becomes 0.283, the sum 6.342 wraps, and the
// result is 0.058.
float L3DLocation::TurnTowardsAngle(float current, float wanted, float divisor)
{
    const float c = NormalizeAngle(current);
    const float w = NormalizeAngle(wanted);
    float d = w - c;
    float r;
    if (d <= 0.0f) {
        if (d <= -kPi) {
            d += kTwoPi;
            r = c + d / divisor;
            if (r >= kTwoPi)
                r -= kTwoPi;
        } else {
            r = c + d / divisor;
            if (r < 0.0f)
                r += kTwoPi;
        }
    } else if (d < kPi) {
        r = c + d / divisor;
        if (r >= kTwoPi)
            r -= kTwoPi;
    } else {
        r = c - (kTwoPi - d) / divisor;
        if (r < 0.0f)
            r += kTwoPi;
    }
    return r;
}

// Lays the distance behind the look point: at zero angles, no look offset and distance 10 give (0,
// 0, -10), or +10 when mirrored. StepFollow reads followOffset as it stands, so a changed
// distance, look offset or target needs a new call.
void L3DFollowLink::SetOffset(float ax, float ay, float az)
{
    const bool mirrored = target && target->angleSign == 1;
    if (mirrored) {
        ax = -ax;
        az = -az;
    }
    LMatrix r = kIdentityMatrix;
    MatrixFromEuler(NormalizeAngle(ax), NormalizeAngle(ay), NormalizeAngle(az), &r, nullptr);
    const float v[3] = {lookOffset[0], lookOffset[1],
                        mirrored ? lookOffset[2] + float(distance) : lookOffset[2] - float(distance)};
    MatrixRotateVector(&r, v, followOffset);
}

int L3DLocation::StepFollow(L3DFollowLink* link)
{
    if (!CanMove())
        return 0;
    if (!link || !link->target)
        return 2;
    L3DLocation* target = link->target;
    target->BeforeRotate();
    link->active = 1;
    float look[3] = {target->position[0], target->position[1], target->position[2]};
    if (link->lookOffset[0] != 0.0f || link->lookOffset[1] != 0.0f || link->lookOffset[2] != 0.0f) {
        float r[3];
        MatrixRotateVector(&target->orientationMatrix, link->lookOffset, r);
        for (int i = 0; i < 3; ++i)
            look[i] += r[i];
    }
    float wanted[3];
    MatrixRotateVector(&target->orientationMatrix, link->followOffset, wanted);
    for (int i = 0; i < 3; ++i)
        wanted[i] += target->position[i];
    const float s = link->smoothing;
    for (int i = 0; i < 3; ++i) {
        if (s <= 0.0f)
            position[i] = wanted[i];
        else if (position[i] != wanted[i])
            position[i] += (wanted[i] - position[i]) / s;
    }
    SetPositionChanged(1);
    float a[3] = {angles[0], angles[1], angles[2]};
    // Aimed from the position just moved to, so the move has to come first.
    ComputeLookAtAngles(target, look[0] - position[0], look[1] - position[1], look[2] - position[2], &a[0], &a[1],
                        &a[2]);
    if (s > 0.0f) {
        // Half the divisor lets the view catch up faster than the position: smoothing 4 closes
        // half the remaining angle but a quarter of the distance per step.
        a[0] = TurnTowardsAngle(angles[0], a[0], s * 0.5f);
        a[1] = TurnTowardsAngle(angles[1], a[1], s * 0.5f);
    }
    ResetOrientation();
    Rotate(a[0], a[1], a[2], 0);
    AfterRotate();
    SetOrientationChanged(1);
    return 0;
}

int L3DLocation::StepMoveAround(L3DOrbitLink* link)
{
    if (!CanMove())
        return 0;
    if (!link || !link->target)
        return 2;
    L3DLocation* target = link->target;
    link->active = 1;
    L3DOrbitLink::Axis* ax = link->axes;
    LMatrix turn = kIdentityMatrix;
    MatrixFromEuler(ax[0].angle, ax[1].angle, ax[2].angle, &turn, nullptr);
    LMatrix m;
    MatrixMultiply(&target->orientationMatrix, &turn, &m);
    const float k = angleSign ? -1.0f : 1.0f;
    const float f[3] = {m.m[2] * k, m.m[6] * k, m.m[10] * k};
    for (int i = 0; i < 3; ++i) {
        const float wanted = target->position[i] + f[i] * link->distance;
        position[i] += (wanted - position[i]) * 0.25f;
    }
    SetPositionChanged(1);
    OnMoved();
    const float a[3] = {NormalizeAngle(ax[0].angle + kPi), NormalizeAngle(ax[1].angle), NormalizeAngle(ax[2].angle)};
    BeforeRotate();
    // Setting the matrix directly works because a relative Rotate starts from orientationMatrix
    // and refreshes angles and cachedAngles from the product.
    orientationMatrix = target->orientationMatrix;
    Rotate(a[0], a[1], a[2], 1);
    AfterRotate();
    SetOrientationChanged(1);
    // Advanced after use, so the new angles take effect at the next step. At a limit the axis is
    // clamped and reverses: with limits 1 and 2, 1.9 stepping by 0.3 reaches 2.2, is set to 2 and
    // goes to 1.7 next.
    for (L3DOrbitLink::Axis* axis = ax; axis != ax + 3; ++axis) {
        axis->angle = NormalizeAngle(axis->angle + axis->step);
        if (axis->angle < axis->minimum) {
            axis->step = -axis->step;
            axis->angle = axis->minimum;
        }
        if (axis->angle > axis->maximum) {
            axis->step = -axis->step;
            axis->angle = axis->maximum;
        }
    }
    return 0;
}

void L3DLocation::Save(QsbChunkWriter& writer) const
{
    const uint32_t start = writer.BeginChunk(ChunkTag("OLOC"), 0);
    writer.WriteVector(position[0], position[1], position[2]);
    // The stored angles are written, not the ones GetXAngle and GetZAngle report. angleSign, scale
    // and the matrix do not go into the chunk.
    writer.WriteVector(angles[0], angles[1], angles[2]);
    writer.WriteVector(hotSpot[0], hotSpot[1], hotSpot[2]);
    writer.EndChunk(start);
}

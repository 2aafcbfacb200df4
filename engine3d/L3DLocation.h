// Position, orientation, scale and hot spot of every positioned thing of the 3D scene. The
// orientation is kept both as Euler angles and as a matrix, each change rebuilding the other.
// Every mutator asks CanMove first and calls the hooks afterwards; scene objects override
// them to move their children and refresh their transforms.
#pragma once

#include <cstdint>

#include "engine3d/LMatrix.h"

class L3DWorld;
class L3DLocation;
class QsbChunkWriter;

// Setters take this in a component to leave it unchanged.
inline constexpr float kKeepValue = -99999.0f;

// Location flags.
enum : uint32_t {
    kLocDynamicLight = 0x2,
    kLocFullLight = 0x4,
    kLocPositionChanged = 0x8,
    kLocOrientationChanged = 0x10,
    kLocChanged = kLocPositionChanged | kLocOrientationChanged,
};

// The record of a follow behaviour.
struct L3DFollowLink {
    int32_t active;
    L3DLocation* target;
    int32_t distance;
    float smoothing;       // 0 or less: no smoothing
    float lookOffset[3];   // point in the target's frame that the follower looks at
    float followOffset[3]; // the follower's place in the target's frame (SetOffset)

    void SetOffset(float ax, float ay, float az);
};

// The record of a move-around behaviour: per axis angle, step per tick, minimum, maximum.
struct L3DOrbitLink {
    struct Axis {
        float angle, step, minimum, maximum;
    };
    int32_t active;
    L3DLocation* target;
    float distance;
    Axis axes[3];
};

class L3DLocation {
public:
    L3DLocation(float x = 0.0f, float y = 0.0f, float z = 0.0f);
    // Position, angles, sign flag and transform of the other; scale 1, hot spot 0.
    L3DLocation(const L3DLocation& other);
    L3DLocation& operator=(const L3DLocation&) = delete;
    virtual ~L3DLocation() = default;

    virtual void SetPositionChanged(int on);
    virtual void SetOrientationChanged(int on);
    // Takes the whole matrix as orientation; 1 when the angles changed.
    virtual int SetAnglesFromMatrix(const LMatrix* m);
    virtual int StepMoveAround(L3DOrbitLink* link);
    virtual int CanMove() { return 1; }
    virtual void OnMoved() {}
    virtual void AfterRotate() {}
    virtual void BeforeRotate() {}
    virtual void InvalidateLighting();
    virtual void InvalidateDynamicLighting();
    // Relative: turns about the own axes; absolute: to the angles from the cached ones. 0 when
    // the same absolute angles are already built.
    virtual int Rotate(float ax, float ay, float az, int relative);

    // Copies hot spot, scale, positions, angles and sign flag, then rebuilds the orientation.
    L3DLocation& CopyFrom(const L3DLocation& other);
    void SetWorld(L3DWorld* w) { world = w; }

    // Public angles: X and Z mirrored when the sign flag is set.
    float GetXAngle() const;
    float GetYAngle() const { return angles[1]; }
    float GetZAngle() const;
    void SetAngles(float ax, float ay, float az, int relative);
    void SetXAngle(float a, int relative);
    void SetYAngle(float a, int relative);
    void SetZAngle(float a, int relative);
    // Stored angles, without the sign handling.
    void SetXAngleDirect(float a, int relative);
    void SetZAngleDirect(float a, int relative);
    // Stored angles and position at once; kKeepValue components are kept.
    void Set(float ax, float ay, float az, float x, float y, float z);
    void SetAnglesFrom(const L3DLocation& other, int relative);
    void AddAnglesOf(const L3DLocation& other);
    void SubAnglesOf(const L3DLocation& other);
    void TurnLeft(float a);
    void TurnRight(float a);
    void TurnUp(float a);
    void TurnDown(float a);
    void RollRight(float a);
    void RollLeft(float a);

    void SetX(float v);
    void SetY(float v);
    void SetZ(float v);
    void SetPosition(float x, float y, float z);
    void SetPositionFrom(const L3DLocation& other);
    void AddPositionOf(const L3DLocation& other);
    void SubPositionOf(const L3DLocation& other);
    void SetFrom(const L3DLocation& other);
    void SetHotSpot(float hx, float hy, float hz);
    void StoreHotSpot(float hx, float hy, float hz);
    void MoveForward(float d);
    void MoveRight(float d);
    void MoveLeft(float d) { MoveRight(-d); }
    void MoveUp(float d);
    void MoveDown(float d) { MoveUp(-d); }
    // 0 when within 0.01 on every axis.
    float GetDistance(const L3DLocation& other) const;

    // Column 2 of m, negated with the sign flag.
    void GetDirectionVector(const LMatrix* m, float out[4]) const;
    void GetFrontAxis(float* x, float* y, float* z) const;

    // Angles that face along (dx, dy, dz), in the public convention.
    void GetLookAtAngles(const L3DLocation* target, float dx, float dy, float dz, float* ax, float* ay,
                         float* az);
    // The same in the stored convention; nothing written when the location cannot move.
    void ComputeLookAtAngles(const L3DLocation* target, float dx, float dy, float dz, float* ax, float* ay,
                             float* az);
    // Axis bits 0x2 X, 0x4 Y, 0x8 Z; a step above 0 turns a fraction of the way.
    void LookAt(const L3DLocation* target, float step, uint8_t axes);
    static float TurnTowardsAngle(float current, float wanted, float divisor);
    // 2 for a null record, else 0.
    int StepFollow(L3DFollowLink* link);

    // The "OLOC" chunk: position, stored angles, hot spot.
    void Save(QsbChunkWriter& writer) const;

    int32_t angleSign = 0;
    LMatrix orientationMatrix;  // columns: right, up, forward
    LMatrix worldMatrix;        // the owning object's full transform
    float hotSpot[3] = {0, 0, 0};
    float scale[3] = {1, 1, 1};
    float previousPosition[3];
    float position[3];
    float angles[3] = {0, 0, 0};  // stored convention
    int32_t orientationValid = 0;
    float cachedAngles[3] = {0, 0, 0};  // the angles the matrix was built from
    uint32_t locationFlags = kLocFullLight | kLocPositionChanged | kLocOrientationChanged;
    L3DWorld* world = nullptr;

protected:
    // Identity orientation, nothing cached, so that an absolute Rotate builds exactly the
    // matrix of its angles.
    void ResetOrientation();
    // Takes the matrix (all 16 elements) and the angles that an absolute Rotate from a reset
    // orientation built before, as that Rotate leaves them; a camera rebuilds its view matrix.
    virtual void TakeOrientation(const LMatrix& m, const float a[3]);

private:
    void SetAnglesStored(float ax, float ay, float az, int relative);
    void Turn(float ax, float ay, float az);
    void MoveAlong(int column, bool mirrored, float d);
    void MoveAlongTwiceReported(int column, bool mirrored, float d);
    void SetAxis(int axis, float v);
    // Each component but -99999 is taken; reports a change of position.
    void PlaceAt(float x, float y, float z);
    // Adds (sign 1) or subtracts (sign -1) the other's angles or position.
    void OffsetAnglesBy(const L3DLocation& other, float sign);
    void OffsetPositionBy(const L3DLocation& other, float sign);
    // The other's angles in this location's convention.
    void ConvertedAngles(const L3DLocation& other, float out[3]) const;
    // MatrixFromEuler of r over the identity. The last turn is kept: an object that follows
    // its parent turns by the same angles again whenever the parent only moves.
    const LMatrix& TurnMatrix(const float r[3]);

    float m_turnAngles[3] = {0, 0, 0};
    LMatrix m_turn = kIdentityMatrix;
    bool m_turnValid = false;
};

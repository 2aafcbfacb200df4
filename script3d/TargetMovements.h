// The controllers that keep a located object in relation to another one until replaced:
// following it (kind 2), looking at it (kind 3) and orbiting it (kind 4). Each tick reads the
// target's place afresh and repaints only when the owner moved or turned.
#pragma once

#include "engine3d/L3DLocation.h"
#include "script3d/LocatedMovement.h"

class TargetMovement : public LocatedMovement {
public:
    bool IsTarget(const void* object) const override { return object == m_target; }

protected:
    TargetMovement(CInterpretor* interpretor, CILocation* owner, int kind) : LocatedMovement(interpretor, owner, kind) {}
    // The target's engine location, null when the target or its engine part is gone.
    L3DLocation* TargetLocation() const;

    CILocation* m_target = nullptr;
};

class FollowMovement final : public TargetMovement {
public:
    static constexpr int kKind = 2;
    FollowMovement(CInterpretor* interpretor, CILocation* owner) : TargetMovement(interpretor, owner, kKind) {}

    // Omitted: the present distance, no smoothing, the target's centre, no offset angles.
    void Setup(CILocation* target, float distance, float smoothing, const float look[3], const float angles[3]);
    void Start() { StartTicking(); }
    void Tick(uint32_t now) override;

private:
    L3DFollowLink m_link{};
};

class LookAtMovement final : public TargetMovement {
public:
    static constexpr int kKind = 3;
    LookAtMovement(CInterpretor* interpretor, CILocation* owner) : TargetMovement(interpretor, owner, kKind) {}

    void Setup(CILocation* target, const float offset[3]);
    void Tick(uint32_t now) override;

private:
    float m_offset[3] = {0, 0, 0};
};

class OrbitMovement final : public TargetMovement {
public:
    static constexpr int kKind = 4;
    OrbitMovement(CInterpretor* interpretor, CILocation* owner) : TargetMovement(interpretor, owner, kKind) {}

    // Ranges: minima then maxima per axis; all six omitted: X and Y all round, Z none. Speeds
    // in radians per tick, omitted 0.01.
    void Setup(CILocation* target, float radius, const float minimum[3], const float maximum[3], const float speed[3]);
    // Each given angle clamped into its range; then the orbit starts.
    void SetStartAngles(const float angles[3]);
    void Tick(uint32_t now) override;
    const L3DOrbitLink& Link() const { return m_link; }

private:
    L3DOrbitLink m_link{};
};

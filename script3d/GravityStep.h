// The gravity of a located object: while on, the interrupt tick list calls its step every
// 50 ms; the object falls with a growing speed until the octree's ground stops it, stays
// landed while ground is below it within its rest distance, and falls again when the ground
// goes or it is lifted away.
#pragma once

#include "core/Refresh.h"

#include <cstdint>

class CInterpretor;
class CILocation;

class GravityStep final : public CInterrupt {
public:
    GravityStep(CInterpretor* interpretor, CILocation* owner, float gravity);
    ~GravityStep() override;
    GravityStep(const GravityStep&) = delete;
    GravityStep& operator=(const GravityStep&) = delete;

    void Tick(uint32_t now) override;
    // A ground polygon met: landed, no speed, the rest distance at most the ground's distance.
    void Land();
    bool IsLanded() const { return m_landed; }

private:
    // Below and above at the point (9999999 for none).
    void Distances(const float point[3], float* below, float* above) const;
    void SetY(float y);
    void EndLanding();

    CInterpretor* m_interpretor;
    CILocation* m_owner;
    uint32_t m_handle = 0;
    float m_gravity;
    bool m_landed = false;
    float m_speed = 0;
    float m_rest = 0;
    float m_saved[3] = {0, 0, 0};
};

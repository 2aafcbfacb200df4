// The first-person controller (kind 5): every tick reads eight actions, from the started
// game-input setting for its player, else from the arrow, page, Shift and Alt keys while the
// program's window is active, and walks, strafes and turns the owner by the time since the
// last tick.
#pragma once

#include "script3d/LocatedMovement.h"

#include <cstdint>

class WalkMovement final : public LocatedMovement {
public:
    static constexpr int kKind = 5;
    WalkMovement(CInterpretor* interpretor, CILocation* owner)
        : LocatedMovement(interpretor, owner, kKind), m_interpretor(interpretor)
    {
    }

    // Player from 1; omitted speeds (-99999) 250 units, 250 units and pi/4 per second, run
    // factor 3.
    void Setup(int32_t player, float walk, float strafe, float turn, float run);
    void Tick(uint32_t now) override;

private:
    enum Action { Up, Down, Left, Right, Bend, Raise, Run, Strafe, kActions };
    void ReadActions(bool pressed[kActions]);

    CInterpretor* m_interpretor;
    int32_t m_player = 0;
    float m_walk = 250.0f;
    float m_strafe = 250.0f;
    float m_turn = 0.7853982f;
    float m_run = 3.0f;
    uint32_t m_lastTick = 0;
};

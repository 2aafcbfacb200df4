// The simple timed movement of a located object: a translation channel and a rotation channel,
// each going from where it started to its end over its duration, ticked every 50 ms by the
// interpreter's movement list. When every channel with a duration has ended, the movement
// posts OnStopMovement once and goes; a channel of duration 0 applies its end value at every
// tick and never ends.
#pragma once

#include "core/Refresh.h"

#include <cstdint>

class CILocation;

class TimedMovement final : public CMovementTick {
public:
    TimedMovement(CInterpretor* interpretor, CILocation* owner);
    ~TimedMovement() override;

    // The channel goes from the current position (angles) to the end over ms milliseconds.
    void StartTranslation(const float end[3], uint32_t ms);
    void StartRotation(const float end[3], uint32_t ms);
    void Tick(uint32_t now) override;
    bool IsTargetOrOwner(const void* object) const override { return object == m_owner; }
    void Pause();
    void Resume();

private:
    struct Channel {
        bool active = false;
        float from[3] = {0, 0, 0};
        float to[3] = {0, 0, 0};
        uint32_t start = 0;
        uint32_t duration = 0;
    };
    // The channel's value at now; true when it has ended.
    static bool Step(const Channel& c, uint32_t now, float out[3]);

    CILocation* m_owner;
    Channel m_translation;
    Channel m_rotation;
    bool m_paused = false;
    uint32_t m_pausedAt = 0;
};

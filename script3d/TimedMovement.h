// The simple timed movement of a located object: a translation channel and a rotation channel,
// each going from where it started to its end over its duration, ticked every 50 ms by the
// interpreter's movement list. When every channel with a duration has ended, the movement
// stops (OnStopMovement once); a channel of duration 0 applies its end value at every tick and
// never ends. An animation started with a step or a turn stops with the movement.
#pragma once

#include "script3d/LocatedMovement.h"

#include <cstdint>

class CIObject;

class TimedMovement final : public LocatedMovement {
public:
    static constexpr int kKind = 1;
    TimedMovement(CInterpretor* interpretor, CILocation* owner);

    // The channel goes from the current position (angles) to the end over ms milliseconds.
    void StartTranslation(const float end[3], uint32_t ms);
    void StartRotation(const float end[3], uint32_t ms);
    // The owner's keyframe animation, started with a step or a turn, stops when the movement
    // ends by itself.
    void SetAnimatedObject(CIObject* object) { m_animated = object; }
    void Tick(uint32_t now) override;

private:
    void OnStop() override;
    void OnPause() override;
    void OnResume() override;

    struct Channel {
        bool active = false;
        float from[3] = {0, 0, 0};
        float to[3] = {0, 0, 0};
        uint32_t start = 0;
        uint32_t duration = 0;
    };
    // The channel's value at now; true when it has ended.
    static bool Step(const Channel& c, uint32_t now, float out[3]);

    Channel m_translation;
    Channel m_rotation;
    uint32_t m_pausedAt = 0;
    CIObject* m_animated = nullptr;  // the owner itself, or null
};

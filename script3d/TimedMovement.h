// The simple timed movement of a located object: a rotation channel and a translation channel,
// ticked every 50 ms by the interpreter's movement list, the rotation first. A channel either
// goes from where it started to an end position (angles) over its duration, or steps (turns)
// the owner by an amount with one of the engine's own moves (turns), each tick by what the
// time adds to the part done, so that a step made while turning follows the arc. When every
// channel with a duration has ended, the movement stops (OnStopMovement once); an end channel
// of duration 0 applies its end value at every tick and never ends, a step or turn of duration
// 0 is done whole at the next tick. An animation started with a step or a turn stops with the
// movement.
#pragma once

#include "script3d/LocatedMovement.h"

#include <cstdint>

class CIObject;
class L3DLocation;

class TimedMovement final : public LocatedMovement {
public:
    static constexpr int kKind = 1;
    // A move or turn of the engine location by an amount.
    using Operation = void (L3DLocation::*)(float);

    TimedMovement(CInterpretor* interpretor, CILocation* owner);

    // The channel goes from the current position (angles) to the end over ms milliseconds.
    void StartTranslation(const float end[3], uint32_t ms);
    void StartRotation(const float end[3], uint32_t ms);
    // The channel moves (turns) the owner by the amount over ms milliseconds.
    void StartStep(Operation step, float distance, uint32_t ms);
    void StartTurn(Operation turn, float angle, uint32_t ms);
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
        Operation operation = nullptr;  // null: from .. to
        float from[3] = {0, 0, 0};
        float to[3] = {0, 0, 0};
        float total = 0.0f;  // the amount of a step or turn, and the part of it done
        float done = 0.0f;
        uint32_t start = 0;
        uint32_t duration = 0;
    };
    // The share of the duration elapsed at now, at most 1; true when the channel has ended.
    static bool Share(const Channel& c, uint32_t now, float* f);
    // One tick of the channel on the location; false when it has ended.
    static bool Advance(Channel& c, uint32_t now, L3DLocation& location, bool angles);

    Channel m_rotation;
    Channel m_translation;
    uint32_t m_pausedAt = 0;
    CIObject* m_animated = nullptr;  // the owner itself, or null
};

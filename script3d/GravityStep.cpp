/*
 * Moves a located object up or down on a tick by asking the octree how far the ground lies below
 * and above a point. Tick has a falling and a landed half: only Land switches to the landed one,
 * and EndLanding switches back with speed and rest distance at 0. Both halves compare the current
 * place with m_saved, the last place kept.
 */
#include "script3d/GravityStep.h"

#include "core/Interpretor.h"
#include "engine3d/L3DObject.h"
#include "script3d/CILocation.h"

#include <algorithm>

namespace {

constexpr float kNone = 9999999.0f;
constexpr float kKeep = -99999.0f;
// The quarter-unit searches give up after this many steps (250 units), so that a huge speed
// or a ground that never comes cannot hold the script thread.
constexpr int kMaxSteps = 1000;

}  // namespace

GravityStep::GravityStep(CInterpretor* interpretor, CILocation* owner, float gravity)
    : m_interpretor(interpretor), m_owner(owner), m_gravity(gravity)
{
    if (L3DObject* object = owner->EngineObject()) {
        object->gravityEnabled = 1;
        std::copy(object->position, object->position + 3, m_saved);
    }
    m_handle = interpretor->AddInterrupt(this);
}

// Leaves the tick list before anything else, so that Tick is not called on an object being
// destroyed. The owner must still exist, as it is asked for its engine object.
GravityStep::~GravityStep()
{
    m_interpretor->RemoveInterrupt(m_handle);
    if (L3DObject* object = m_owner->EngineObject())
        object->gravityEnabled = 0;
}

void GravityStep::Distances(const float point[3], float* below, float* above) const
{
    m_owner->EngineObject()->QueryOctreeDistance(point, below, above);
}

void GravityStep::SetY(float y)
{
    m_owner->EngineLocation()->SetPosition(kKeep, y, kKeep);
}

void GravityStep::EndLanding()
{
    m_landed = false;
    m_speed = 0;
    m_rest = 0;
}

void GravityStep::Land()
{
    L3DObject* object = m_owner->EngineObject();
    if (!object)
        return;
    m_landed = true;
    m_speed = 0;
    float below = kNone, above = kNone;
    Distances(object->position, &below, &above);
    m_rest = std::min(m_rest, below);
}

void GravityStep::Tick(uint32_t now)
{
    L3DObject* object = m_owner->EngineObject();
    if (!object)
        return;
    if (!object->IsVisible() && object->type != 0x0804 && object->type != 0x0044 && object->type != 0x0204 &&
        object->type != 0x2004)
        return;
    const float p[3] = {object->position[0], object->position[1], object->position[2]};
    float a1, a2, b1, b2, c1, c2;
    Distances(p, &a1, &a2);
    Distances(m_saved, &b1, &b2);
    float q[3] = {p[0], p[1], p[2]};
    auto save = [&](const float* from) { std::copy(from, from + 3, m_saved); };
    if (!m_landed) {
        // A 50 ms tick at gravity 1 adds 50 * 1 * 0.05 = 2.5 units of downward speed.
        m_speed -= float(now - m_lastTick) * m_gravity * 0.05f;
        if (b1 == kNone) {
            SetY(p[1] + m_speed);
            save(object->position);
            m_owner->NotifyChanged();
            return;
        }
        // Limits the drop to the rest distance: at rest 0 with ground 3 below, a speed of -5
        // becomes -3.
        m_speed = std::max(m_speed, m_rest - a1);
        int steps = 0;
        // Tries the full drop first and shortens it by a quarter until ground lies below the
        // point: a speed of -1 tries drops of 1, 0.75, 0.5 and 0.25.
        do {
            q[1] = p[1] + m_speed;
            m_speed += 0.25f;
            Distances(q, &c1, &c2);
        } while (m_speed < -0.001f && c1 == kNone && ++steps < kMaxSteps);
        if (c1 != kNone) {
            // Takes back the quarter added after q was set, so that the speed matches the move
            // made.
            m_speed -= 0.25f;
            SetY(q[1]);
            save(q);
        } else {
            save(p);
        }
        m_speed = std::min(m_speed, 0.0f);
        m_owner->NotifyChanged();
        return;
    }
    if (b1 != kNone && (a1 == kNone || a2 != kNone)) {
        // It may have sunk into the ground: up in quarter steps until it rests on it.
        if (a2 != kNone)
            q[1] = p[1] + a2 - 0.25f;
        int steps = 0;
        do {
            q[1] += 0.25f;
            Distances(q, &c1, &c2);
        } while (((c1 != kNone && c1 < m_rest) || (c1 == kNone && !(a2 == kNone && c2 == kNone))) &&
                 ++steps < kMaxSteps);
        if (c1 == kNone) {
            save(p);
        } else {
            SetY(q[1]);
            m_owner->NotifyChanged();
            save(q);
        }
        return;
    }
    if (a1 == kNone) {
        save(p);
        EndLanding();
        return;
    }
    // Compares the change in ground distance with the object's own change in height. If it rose
    // and the ground got farther, the signs agree and it falls again once beyond the rest
    // distance; if they differ, it stays landed. No change counts as +1.
    const int s1 = a1 - b1 < 0 ? -1 : 1;
    const int s2 = object->position[1] - object->previousPosition[1] < 0 ? -1 : 1;
    if (s1 != s2) {
        save(p);
    } else if (a1 > m_rest) {
        save(p);
        EndLanding();
    }
}

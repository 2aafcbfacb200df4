/*
 * Turns held keys or game-input commands into motion scaled by the time really elapsed. Setup
 * fixes the speeds and the clock base; each Tick reads the eight actions into an array indexed by
 * the Action enum and applies them in one MoveAndRepaint. Strafe and Run move nothing alone: the
 * first changes what the arrows do, the second how much.
 */
#include "script3d/WalkMovement.h"

#include "core/Interpretor.h"
#include "engine3d/L3DObject.h"
#include "input/CIGameInput.h"
#include "input/KeyboardPlatform.h"
#include "script3d/CILocation.h"
#include "script3d/Clock3D.h"

#include <algorithm>

namespace {

// An action's command name in the game-input setting, and its Windows virtual-key code for the
// keyboard.
struct ActionKey {
    const char* name;
    int key;
};
// In the order of the actions.
constexpr ActionKey kActionKeys[] = {
    {"Up", 0x26}, {"Down", 0x28}, {"Left", 0x25}, {"Right", 0x27},
    {"Bend", 0x22}, {"Raise", 0x21}, {"Run", 0x10}, {"Strafe", 0x12},
};

float Given(float value, float omitted) { return value != kOmitted3D ? value : omitted; }

}  // namespace

void WalkMovement::Setup(int32_t player, float walk, float strafe, float turn, float run)
{
    // The setting counts players from 0; a player of 0 or less is taken as the first.
    m_player = std::max(player - 1, 0);
    // Otherwise the first tick would count all the time since the clock began.
    m_lastTick = Now3D();
    m_walk = Given(walk, 250.0f);
    m_strafe = Given(strafe, 250.0f);
    m_turn = Given(turn, 0.7853982f);
    m_run = Given(run, 3.0f);
    StartTicking();
}

void WalkMovement::ReadActions(bool pressed[kActions])
{
    auto* input = static_cast<CIGameInput*>(m_interpretor->m_defaultGameInput);
    GameInputConfig* config = input ? input->GetManager() : nullptr;
    // A started setting decides alone; the keyboard is not mixed in.
    if (config && config->IsStarted()) {
        for (int i = 0; i < kActions; ++i)
            pressed[i] = config->GetCommandValue(m_player, kActionKeys[i].name) != 0;
        return;
    }
    // Keys pressed in another program's window count as released.
    const bool active = m_interpretor->IsProgramWindowActive();
    IKeyboardPlatform& keys = GetKeyboardPlatform();
    for (int i = 0; i < kActions; ++i)
        pressed[i] = active && keys.IsKeyDownNow(kActionKeys[i].key);
}

void WalkMovement::Tick(uint32_t)
{
    if (IsPaused())
        return;
    const uint32_t now = Now3D();
    float dt = float(now - m_lastTick);
    if (dt == 0)
        return;
    m_lastTick = now;
    bool on[kActions];
    ReadActions(on);
    // Scaling the time speeds up turning and strafing as well as walking. A 50 ms tick at run
    // factor 3 gives s = 0.15, or 37.5 units at a speed of 250.
    if (on[Run])
        dt *= m_run;
    const float s = dt * 0.001f;
    L3DObject* object = m_owner->EngineObject();
    // Objects of these two types step one frame per walking tick, however long the tick was, and
    // backwards when walking back.
    const bool animated = object && (object->type == kTypeAnimated || object->type == kTypeAnimatedClone);
    MoveAndRepaint([&](L3DLocation& l) {
        if (on[Left])
            on[Strafe] ? l.MoveLeft(s * m_strafe) : l.TurnLeft(s * m_turn);
        if (on[Right])
            on[Strafe] ? l.MoveRight(s * m_strafe) : l.TurnRight(s * m_turn);
        if (on[Raise])
            l.TurnUp(s * m_turn);
        if (on[Bend])
            l.TurnDown(s * m_turn);
        if (on[Up]) {
            if (on[Strafe]) {
                l.MoveUp(s * m_strafe);
            } else {
                l.MoveForward(s * m_walk);
                if (animated)
                    object->NextFrame();
            }
        }
        if (on[Down]) {
            if (on[Strafe]) {
                l.MoveDown(s * m_strafe);
            } else {
                l.MoveForward(-s * m_walk);
                if (animated)
                    object->PreviousFrame();
            }
        }
    });
}

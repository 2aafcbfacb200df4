// The configuration model: settings, players, commands, bindings, device hand-out and
// command values.
#include "input/GameInputConfig.h"
#include "input/GameSetupDialog.h"

#include <algorithm>
#include <cstdlib>
#include <new>

// Turns the registry's input devices into numeric values for named commands. Init lists the
// devices as closed slots; starting a setting lets its players take devices from the slots by
// preferred kind, and a command's value is then read through its bindings on those devices. The
// slots own the open handles and players only borrow them, so Stop makes the players forget their
// pointers before it closes the handles. A player owns its bindings, while its commands hold plain
// pointers to them, so both must be kept in step on removal.
int32_t ModelKindOfRegistryKind(int32_t registryKind)
{
    switch (registryKind) {
    case RegistryKindMouse: return ModelKindMouse;
    case RegistryKindKeyboard: return ModelKindKeyboard;
    case RegistryKindJoystick: return ModelKindJoystick;
    default: return ModelKindNone;
    }
}

// ---- control values -----------------------------------------------------------------------

uint32_t ReadControlValue(InputDevice& device, const ControlNameRecord& row)
{
    if (device.IsPolled())
        device.Poll();
    int32_t min = 0, max = 0, v = 0;
    bool rotation = false;
    switch (row.controlClass) {
    case ControlButton: return device.IsButtonDown(row.object) ? 65535 : 0;
    case ControlAxisMin:
    case ControlAxisMax:
        device.GetAxisRange(row.object, &min, &max);
        v = device.GetAxis(row.object);
        break;
    case ControlRotationMin:
    case ControlRotationMax:
        rotation = true;
        device.GetRotationRange(row.object, &min, &max);
        v = device.GetRotation(row.object);
        break;
    case ControlPOV: return static_cast<uint32_t>(device.GetPOV(row.object));
    default: return 0;
    }
    bool negative = row.controlClass == ControlAxisMin || row.controlClass == ControlRotationMin;
    // Worked out in 64 bits, since the sum or difference of two extreme bounds can overflow 32
    // bits.
    int64_t centre = (int64_t(min) + int64_t(max)) / 2;
    int64_t d = int64_t(v) - centre;
    // The dead zone is measured from the centre in the device's own units, before any scaling.
    if ((d < 0 ? -d : d) < int64_t(device.GetDeadZoneThreshold()))
        return 0;
    // The ends are answered directly because the truncated scaling can miss them: with a range of
    // 0 to 1000, the top would scale to 500 * 131 = 65500.
    if (negative ? v <= min : v >= max)
        return 65535;
    int64_t range = int64_t(max) - int64_t(min);
    if (range <= 0)
        return 0;
    // Each division is done before the multiplication, truncating toward zero.
    int64_t s = rotation || range <= 131070 ? d * (131070 / range) : d / (range / 131070);
    // Each control covers one half of the travel. The Min classes answer the distance below the
    // centre as a positive number, the Max classes the distance above it, and movement the other
    // way gives 0. In a range of 0 to 1000, an axis at 750 gives 250 * 131 = 32750 for Max and 0
    // for Min.
    if (negative)
        return s > 0 ? 0 : static_cast<uint32_t>(-s);
    return s < 0 ? 0 : static_cast<uint32_t>(s);
}

// ---- bindings -----------------------------------------------------------------------------

GameInputControl* GameInputBinding::AddControl(int32_t id, const char* name, int32_t kind, int32_t row)
{
    auto control = std::make_unique<GameInputControl>();
    control->kind = kind;
    control->name = name;
    control->text = name;
    control->id = id;
    control->row = row;
    m_controls.push_back(std::move(control));
    // The control lives on the heap, so this pointer stays valid when the list grows, until the
    // control is removed.
    return m_controls.back().get();
}

void GameInputBinding::RemoveControl(GameInputControl* control)
{
    auto at = std::find_if(m_controls.begin(), m_controls.end(),
                           [control](const auto& c) { return c.get() == control; });
    if (at != m_controls.end())
        m_controls.erase(at);
}

// ---- players ------------------------------------------------------------------------------

GameInputCommand* GameInputPlayer::FindCommand(const char* name, int32_t* index)
{
    // Stands in for a missing command, so the result is never null. Callers share this one object
    // and must tell a miss by the index -1, not by the pointer.
    static GameInputCommand none;
    for (size_t i = 0; i < m_commands.size(); ++i) {
        if (m_commands[i]->name == name) {
            if (index)
                *index = static_cast<int32_t>(i);
            return m_commands[i].get();
        }
    }
    if (index)
        *index = -1;
    return &none;
}

// Does not look for an existing command of that name; where two share a name, FindCommand gives
// the first.
int32_t GameInputPlayer::AddCommand(const char* name)
{
    auto command = std::make_unique<GameInputCommand>();
    command->name = name;
    m_commands.push_back(std::move(command));
    return static_cast<int32_t>(m_commands.size() - 1);
}

GameInputBinding* GameInputPlayer::AddBinding(int32_t kind, const char* command, int32_t id, int32_t row)
{
    if (!IsModelKind(kind))
        return nullptr;
    int list = ListOfKind(kind);
    m_bindings[list].push_back(std::make_unique<GameInputBinding>(kind, command, id, row));
    GameInputBinding* binding = m_bindings[list].back().get();
    int32_t index;
    FindCommand(command, &index);
    // A binding may name a command that does not exist yet, which is then created. The command
    // only refers to the binding; the player's list of that kind owns it.
    if (index < 0)
        index = AddCommand(command);
    m_commands[index]->bindings[list].push_back(binding);
    return binding;
}

void GameInputPlayer::RemoveBinding(GameInputBinding* binding, bool detach)
{
    int list = ListOfKind(binding->GetKind());
    // With detach, the command's pointer is removed before the binding is destroyed, as it would
    // dangle otherwise. Without it, the caller must already have dropped that pointer.
    if (detach) {
        int32_t index;
        GameInputCommand* command = FindCommand(binding->GetCommandName().c_str(), &index);
        if (index >= 0) {
            auto& refs = command->bindings[list];
            refs.erase(std::remove(refs.begin(), refs.end(), binding), refs.end());
        }
    }
    auto& owned = m_bindings[list];
    auto at = std::find_if(owned.begin(), owned.end(), [binding](const auto& b) { return b.get() == binding; });
    if (at != owned.end())
        owned.erase(at);
}

void GameInputPlayer::RemoveCommand(const char* name)
{
    int32_t index;
    GameInputCommand* command = FindCommand(name, &index);
    if (index < 0)
        return;
    for (auto& refs : command->bindings) {
        // The loop ends because RemoveBinding takes the binding out of this very list: it looks up
        // the same name and finds the same first command.
        while (!refs.empty())
            RemoveBinding(refs.front(), true);
    }
    m_commands.erase(m_commands.begin() + index);
}

void GameInputPlayer::RemoveCommand(GameInputCommand* command)
{
    auto at = std::find_if(m_commands.begin(), m_commands.end(), [command](const auto& c) { return c.get() == command; });
    if (at == m_commands.end())
        return;
    // The references are the command's own: they are dropped here rather than looked up by
    // name, which would find the first command of that name.
    for (auto& refs : command->bindings) {
        std::vector<GameInputBinding*> bindings;
        // Swapped out first, so the command holds no pointers to bindings while they are being
        // destroyed.
        bindings.swap(refs);
        for (GameInputBinding* binding : bindings)
            RemoveBinding(binding, false);
    }
    m_commands.erase(at);
}

bool GameInputPlayer::OwnsBinding(const GameInputBinding* binding) const
{
    for (const auto& list : m_bindings) {
        for (const auto& b : list) {
            if (b.get() == binding)
                return true;
        }
    }
    return false;
}

bool GameInputPlayer::Start()
{
    int32_t kind = ModelKindNone;
    // The setting chooses by its preferred kinds, and the configuration's slot keeps ownership of
    // the handle. When no device is to be had, the player's fields stay as they were.
    InputDeviceHandle* handle = m_owner->AcquireDevice(&kind);
    if (!handle)
        return false;
    m_kind = kind;
    m_handle = handle;
    return true;
}

void GameInputPlayer::Reset()
{
    m_kind = ModelKindNone;
    m_handle = nullptr;
}

uint32_t GameInputPlayer::GetCommandValue(const char* name)
{
    if (!IsModelKind(m_kind) || !m_handle)
        return 0;
    const GameInputCommand* command = nullptr;
    for (const auto& c : m_commands) {
        if (c->name.CompareNoCase(name) == 0) {
            command = c.get();
            break;
        }
    }
    if (!command)
        return 0;
    GameInputConfig* config = m_owner->GetOwner();
    InputDevice& own = m_handle->Device();
    // Only bindings for the kind of device the player holds are tried, in the order they were
    // added; the first one that is fully active decides.
    for (const GameInputBinding* binding : command->bindings[ListOfKind(m_kind)]) {
        const ControlNameRecord* row = GetControlNameRow(binding->GetRow());
        uint32_t value = row ? ReadControlValue(own, *row) : 0;
        if (value == 0)
            continue;
        bool all = true;
        for (const auto& control : binding->GetControls()) {
            // A further control may sit on another kind of device, such as a key held along with a
            // mouse button. It is read from the shared device of that kind, which may be opened
            // here for the first time.
            InputDeviceHandle* handle =
                control->kind == m_kind ? m_handle : config->AcquireSharedDevice(control->kind);
            const ControlNameRecord* further = GetControlNameRow(control->row);
            if (!handle || !further || ReadControlValue(handle->Device(), *further) == 0) {
                all = false;
                break;
            }
        }
        // The further controls are only conditions: they must be nonzero, but the value returned
        // is that of the binding's own row.
        if (all)
            return value;
    }
    return 0;
}

InputDeviceHandle* GameInputPlayer::GetForceFeedbackHandle() const
{
    if (m_kind == ModelKindJoystick && m_handle && m_handle->Device().HasForceFeedback())
        return m_handle;
    return nullptr;
}

// ---- settings -----------------------------------------------------------------------------

void GameInputSetting::SetPreferredDevices(const int32_t* kinds, int32_t count)
{
    // At most three kinds are taken; a shorter list leaves the remaining preferences unchanged.
    for (int32_t i = 0; i < count && i < 3; ++i)
        m_preferred[i] = kinds[i];
}

int32_t GameInputSetting::AddPlayer(std::unique_ptr<GameInputPlayer> player)
{
    m_players.push_back(std::move(player));
    return static_cast<int32_t>(m_players.size() - 1);
}

bool GameInputSetting::SetPlayerAt(int32_t index, std::unique_ptr<GameInputPlayer> player)
{
    if (index < 0)
        return false;
    // Gaps are filled with null players: index 3 in a list of one leaves 1 and 2 empty, which is
    // why Start and Stop test each player.
    if (uint32_t(index) >= m_players.size())
        m_players.resize(size_t(index) + 1);
    m_players[index] = std::move(player);
    return true;
}

void GameInputSetting::RemovePlayer(GameInputPlayer* player)
{
    auto at = std::find_if(m_players.begin(), m_players.end(), [player](const auto& p) { return p.get() == player; });
    if (at != m_players.end())
        m_players.erase(at);
}

void GameInputSetting::Start()
{
    for (auto& player : m_players) {
        if (player)
            player->Start();
    }
}

void GameInputSetting::Stop()
{
    for (auto& player : m_players) {
        if (player)
            player->Reset();
    }
}

InputDeviceHandle* GameInputSetting::AcquireDevice(int32_t* kind)
{
    for (int32_t k : m_preferred) {
        // An open keyboard can be given to several players, while the other kinds are handed out
        // only from slots that are not yet open.
        InputDeviceHandle* handle =
            k == ModelKindKeyboard ? m_owner->AcquireSharedDevice(k) : m_owner->AcquireDevice(k);
        if (handle) {
            *kind = k;
            return handle;
        }
    }
    return nullptr;
}

// ---- the manager --------------------------------------------------------------------------

GameInputConfig::~GameInputConfig()
{
    ClearSettings();
    // The slots hold the open handles, so they are emptied before the registry is released.
    m_slots.clear();
    if (m_initialised)
        InputDeviceRegistry::Release();
}

int32_t GameInputConfig::Init(void* instance, void* window)
{
    if (m_initialised || !InputDeviceRegistry::Enumerate(instance))
        return 0;
    m_initialised = true;
    m_instance = instance;
    m_window = window;
    m_current = -1;
    uint32_t count = InputDeviceRegistry::GetCount();
    m_slots.clear();
    m_slots.reserve(count);
    // Devices are only listed here; the null handle marks a slot as free until AcquireDevice opens
    // it.
    for (uint32_t i = 0; i < count; ++i)
        m_slots.push_back({i, ModelKindOfRegistryKind(InputDeviceRegistry::GetKind(i)), nullptr});
    return 1;
}

int32_t GameInputConfig::SetWindow(void* window)
{
    // Devices are opened with the window, so it cannot be changed while a setting runs.
    if (IsStarted())
        return 0;
    m_window = window;
    return 1;
}

int32_t GameInputConfig::StartCurrent(int32_t index)
{
    m_current = index;
    m_settings[index]->Start();
    return 1;
}

int32_t GameInputConfig::StartSettingByIndex(int32_t index)
{
    if (!m_window || uint32_t(index) >= m_settings.size())
        return 0;
    return StartCurrent(index);
}

int32_t GameInputConfig::StartSettingByName(const char* name)
{
    if (!m_window)
        return 0;
    for (size_t i = 0; i < m_settings.size(); ++i) {
        if (m_settings[i]->GetName().CompareNoCase(name) == 0)
            return StartCurrent(static_cast<int32_t>(i));
    }
    return 0;
}

void GameInputConfig::Stop()
{
    if (GameInputSetting* setting = GetCurrentSetting())
        setting->Stop();
    for (DeviceSlot& slot : m_slots)
        slot.handle.reset();
    m_current = -1;
}

GameInputSetting* GameInputConfig::AddSetting(const char* name)
{
    m_settings.push_back(std::make_unique<GameInputSetting>(this, name));
    return m_settings.back().get();
}

void GameInputConfig::RemoveSetting(GameInputSetting* setting)
{
    auto at = std::find_if(m_settings.begin(), m_settings.end(), [setting](const auto& s) { return s.get() == setting; });
    if (at == m_settings.end())
        return;
    int32_t index = static_cast<int32_t>(at - m_settings.begin());
    // The running setting is stopped before it is destroyed. Removing an earlier one shifts the
    // positions: with 2 running, removing 0 makes the current index 1.
    if (index == m_current)
        Stop();
    else if (index < m_current)
        --m_current;
    m_settings.erase(at);
}

void GameInputConfig::ClearSettings()
{
    Stop();
    m_settings.clear();
}

uint32_t GameInputConfig::GetCommandValue(int32_t player, const char* name)
{
    GameInputSetting* setting = GetCurrentSetting();
    if (!setting)
        return 0;
    GameInputPlayer* p = setting->GetPlayer(player);
    return p ? p->GetCommandValue(name) : 0;
}

InputDeviceHandle* GameInputConfig::AcquireDevice(int32_t kind)
{
    for (DeviceSlot& slot : m_slots) {
        if (slot.handle || slot.kind != kind)
            continue;
        slot.handle = InputDeviceRegistry::Open(slot.registryIndex, m_window, 1);
        // This range spans 131070, the width ReadControlValue scales to, so an axis that reports
        // it is passed on with a factor of 1.
        if (slot.handle)
            slot.handle->Device().SetRangeOverride(-65535, 65535);
        return slot.handle.get();
    }
    return nullptr;
}

InputDeviceHandle* GameInputConfig::AcquireSharedDevice(int32_t kind)
{
    for (DeviceSlot& slot : m_slots) {
        // An open device is returned even when a player already holds it; only without one is a
        // free slot opened.
        if (slot.handle && slot.kind == kind)
            return slot.handle.get();
    }
    return AcquireDevice(kind);
}

int32_t GameInputConfig::RunSetupDialog(void* owner, int32_t, RefString& name)
{
    // No registry root key: the dialog keeps no placement.
    int32_t result = RunGameSetupDialog(*this, owner, nullptr, name);
    // The name goes with result 1 only; it is cleared otherwise, so the caller does not act on
    // leftover text.
    if (result != 1)
        name.Empty();
    return result;
}

// The game-input configuration: named settings, each with players whose named commands are
// bound, per device kind, to combinations of device controls. Starting a setting gives each
// player one device by the setting's preference; a command's value is then computed on demand
// from the controls its bindings name on that device.
#pragma once

#include "core/RefString.h"
#include "input/ControlNameTable.h"
#include "input/InputDeviceRegistry.h"

#include <cstdint>
#include <memory>
#include <vector>

class InputStream;
class OutputStream;
class GameInputConfig;
class GameInputSetting;
class GameInputPlayer;

// The model kind of a registry kind.
int32_t ModelKindOfRegistryKind(int32_t registryKind);

// The lists of bindings and references are kept per model kind at kind - 1.
constexpr int ModelKindLists = 3;
inline int ListOfKind(int32_t kind) { return kind - ModelKindMouse; }
inline bool IsModelKind(int32_t kind) { return kind >= ModelKindMouse && kind <= ModelKindKeyboard; }

// A further control of a binding.
struct GameInputControl {
    int32_t kind = ModelKindNone;  // from the control's table row
    RefString name;                // as looked up (speech markers removed, trimmed)
    RefString text;                // as written in the text
    int32_t id = 0;
    int32_t row = -1;
};

class GameInputBinding {
public:
    GameInputBinding(int32_t kind, const char* command, int32_t id, int32_t row)
        : m_kind(kind), m_command(command), m_id(id), m_row(row)
    {
    }
    virtual ~GameInputBinding() = default;

    GameInputControl* AddControl(int32_t id, const char* name, int32_t kind, int32_t row);
    void RemoveControl(GameInputControl* control);

    int32_t GetKind() const { return m_kind; }
    const RefString& GetCommandName() const { return m_command; }
    int32_t GetId() const { return m_id; }
    int32_t GetRow() const { return m_row; }
    // The first control as the text wrote it, written back when it is not in the table.
    const RefString& GetFirstText() const { return m_firstText; }
    void SetFirstText(const RefString& text) { m_firstText = text; }
    const std::vector<std::unique_ptr<GameInputControl>>& GetControls() const { return m_controls; }

private:
    int32_t m_kind;
    RefString m_command;
    int32_t m_id;
    int32_t m_row;
    RefString m_firstText;
    std::vector<std::unique_ptr<GameInputControl>> m_controls;
};

struct GameInputCommand {
    RefString name;
    std::vector<GameInputBinding*> bindings[ModelKindLists];  // owned by the player
};

class GameInputPlayer {
public:
    explicit GameInputPlayer(GameInputSetting* owner) : m_owner(owner) {}

    // Takes a device by the setting's preference; true when one was found.
    bool Start();
    void Reset();
    uint32_t GetCommandValue(const char* name);
    // Exact name; the shared empty command and -1 when there is none.
    GameInputCommand* FindCommand(const char* name, int32_t* index);
    int32_t AddCommand(const char* name);
    void RemoveCommand(const char* name);
    // Removes this command and every binding it refers to, whatever commands share its name.
    void RemoveCommand(GameInputCommand* command);
    // Whether the binding is one of this player's.
    bool OwnsBinding(const GameInputBinding* binding) const;
    GameInputBinding* AddBinding(int32_t kind, const char* command, int32_t id, int32_t row);
    GameInputBinding* AddMouseBinding(const char* c, int32_t id, int32_t row) { return AddBinding(ModelKindMouse, c, id, row); }
    GameInputBinding* AddJoystickBinding(const char* c, int32_t id, int32_t row) { return AddBinding(ModelKindJoystick, c, id, row); }
    GameInputBinding* AddKeyboardBinding(const char* c, int32_t id, int32_t row) { return AddBinding(ModelKindKeyboard, c, id, row); }
    void RemoveBinding(GameInputBinding* binding, bool detach);
    InputDeviceHandle* GetForceFeedbackHandle() const;

    int32_t GetDeviceKind() const { return m_kind; }
    InputDeviceHandle* GetHandle() const { return m_handle; }
    GameInputSetting* GetOwner() const { return m_owner; }
    const std::vector<std::unique_ptr<GameInputCommand>>& GetCommands() const { return m_commands; }
    const std::vector<std::unique_ptr<GameInputBinding>>& GetBindings(int32_t kind) const
    {
        return m_bindings[ListOfKind(kind)];
    }

private:
    int32_t m_kind = ModelKindNone;
    InputDeviceHandle* m_handle = nullptr;  // owned by the manager's device slot
    GameInputSetting* m_owner;
    std::vector<std::unique_ptr<GameInputBinding>> m_bindings[ModelKindLists];
    std::vector<std::unique_ptr<GameInputCommand>> m_commands;
};

class GameInputSetting {
public:
    GameInputSetting(GameInputConfig* owner, const char* name) : m_owner(owner), m_name(name) {}

    const int32_t* GetPreferredDevices() const { return m_preferred; }
    // Copies at most three kinds; the others stay.
    void SetPreferredDevices(const int32_t* kinds, int32_t count);
    // The player's index, or -1.
    int32_t AddPlayer(std::unique_ptr<GameInputPlayer> player);
    // Puts the player at index, growing the list with empty entries; false when it cannot.
    bool SetPlayerAt(int32_t index, std::unique_ptr<GameInputPlayer> player);
    void RemovePlayer(GameInputPlayer* player);
    GameInputPlayer* GetPlayer(int32_t index) const
    {
        return uint32_t(index) < m_players.size() ? m_players[index].get() : nullptr;
    }
    int32_t GetPlayerCount() const { return static_cast<int32_t>(m_players.size()); }
    void Start();
    void Stop();
    // The first preferred kind that yields a device: its handle, and the kind in kind.
    InputDeviceHandle* AcquireDevice(int32_t* kind);

    GameInputConfig* GetOwner() const { return m_owner; }
    const RefString& GetName() const { return m_name; }
    void SetName(const char* name) { m_name = name; }

private:
    GameInputConfig* m_owner;
    RefString m_name;
    int32_t m_preferred[3] = {ModelKindJoystick, ModelKindKeyboard, ModelKindMouse};
    std::vector<std::unique_ptr<GameInputPlayer>> m_players;
};

class GameInputConfig {
public:
    GameInputConfig() = default;
    virtual ~GameInputConfig();
    GameInputConfig(const GameInputConfig&) = delete;
    GameInputConfig& operator=(const GameInputConfig&) = delete;

    // Enumerates the devices; 1, or 0 when the registry cannot.
    virtual int32_t Init(void* instance, void* window);
    bool IsStarted() const { return m_current != -1; }
    // 0 while started; else stores the window and answers 1.
    int32_t SetWindow(void* window);
    void* GetWindow() const { return m_window; }
    int32_t StartSettingByIndex(int32_t index);
    int32_t StartSettingByName(const char* name);
    void Stop();
    GameInputSetting* GetCurrentSetting() const { return GetSetting(m_current); }
    GameInputSetting* GetSetting(int32_t index) const
    {
        return uint32_t(index) < m_settings.size() ? m_settings[index].get() : nullptr;
    }
    int32_t GetSettingCount() const { return static_cast<int32_t>(m_settings.size()); }
    int32_t GetCurrentSettingIndex() const { return m_current; }
    GameInputSetting* AddSetting(const char* name);
    // Removes the setting from the list and destroys it (the manager stops when it is the
    // started one).
    void RemoveSetting(GameInputSetting* setting);
    void ClearSettings();
    uint32_t GetCommandValue(int32_t player, const char* name);
    InputDeviceHandle* AcquireDevice(int32_t kind);
    InputDeviceHandle* AcquireSharedDevice(int32_t kind);

    // The configuration text.
    int32_t ReadText(InputStream& stream);
    int32_t WriteText(OutputStream& stream) const;
    int32_t LoadFromFile(const char* path);
    int32_t LoadFromMemory(const void* data, uint32_t size);
    int32_t SaveToFile(const char* path) const;
    // The settings dialog; the chosen setting's name in name when it ends with 1.
    int32_t RunSetupDialog(void* owner, int32_t flag, RefString& name);

private:
    struct DeviceSlot {
        uint32_t registryIndex;
        int32_t kind;
        std::unique_ptr<InputDeviceHandle> handle;
    };
    int32_t StartCurrent(int32_t index);

    int32_t m_current = -1;
    void* m_instance = nullptr;
    void* m_window = nullptr;
    bool m_initialised = false;
    std::vector<DeviceSlot> m_slots;
    std::vector<std::unique_ptr<GameInputSetting>> m_settings;
};

// The value of one control on a device (the row tells how to read it); 0 to 65535, or the raw
// point-of-view value.
uint32_t ReadControlValue(InputDevice& device, const ControlNameRecord& row);

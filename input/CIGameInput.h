// The script class GameInput: owns one game-input configuration, starts one setting at a time
// so that each player gets a device, answers command values for players, and loads and saves
// configuration texts. Only one GameInput of the process is started at any time.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "input/GameInputConfig.h"

#include <memory>
#include <vector>

class CIFFDevice;

class CValue;

class CIGameInput : public CIBaseClassImpl {
public:
    explicit CIGameInput(CInterpretor* interpretor);
    ~CIGameInput() override;

    void Execute(int memberId) override;
    void Construct() override;

    // For the interpreter's default object: the manager without a window, the application's
    // text loaded, the object constructed.
    void OpenManager(void* instance);
    // The window that the devices belong to; a started setting is stopped and started again.
    void AttachWindow(void* window);
    // Start: 1 started, 0 not.
    int32_t StartSetting(const CValue& value);
    void Stop();

    GameInputConfig* GetManager() const { return m_manager.get(); }
    void* GetAttachedWindow() const { return m_attachedWindow; }
    bool IsObjectStarted() const { return m_started; }
    // Whether any GameInput of the process is started.
    static bool IsAnyStarted();
    // An FFDevice made by this object goes; its counted reference is dropped.
    void RemoveFFDevice(CIFFDevice* device);

private:
    bool MakeManager(void* instance, void* window);
    void LoadApplicationText();
    // Stops the manager around a change of its devices: the FFDevice objects lose their
    // handles until Restart gives each its player's new one.
    void StopManager();
    void Restart();
    void DestroyFFDevices();
    void MakeFFDevice();
    // The configuration text named by a data element, or a file; error 14 when none opens.
    int32_t ReadSource(const CValue& source);
    int32_t LoadSettings();
    int32_t SaveSettings();
    int32_t SetupDialog();
    uint32_t GetDeviceValue();
    // The player of a player argument (0 when omitted; error 14 for an explicit 0x80000000),
    // null when no setting is started or the entry is past the end or empty.
    GameInputPlayer* PlayerArgument(int32_t* index = nullptr);
    void GetSettingName();

    std::unique_ptr<GameInputConfig> m_manager;
    RefString m_startedName;  // empty when started by index or not at all
    bool m_hasStartedName = false;
    int32_t m_startedIndex = -1;
    bool m_started = false;
    void* m_attachedWindow = nullptr;
    std::vector<CIFFDevice*> m_ffDevices;  // each holds one counted reference of ours
};

// A script window became active: the interpreter's default GameInput follows it and, at its
// first window, starts the application's default setting when the application asks for that.
void OnScriptWindowActivated(CInterpretor* interpretor, void* window);

// The DEVICE_ constant of a model kind.
int32_t DeviceConstantOfModelKind(int32_t kind);

void RegisterGameInputClass();

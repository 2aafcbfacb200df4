// The script class GameInput.
#include "input/CIGameInput.h"

#include "core/AppContainer.h"
#include "core/Bank.h"
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/ContainerFormat.h"
#include "core/FileInputStream.h"
#include "core/Interpretor.h"
#include "core/InterpretorServices.h"
#include "core/Value.h"
#include "input/CIFFDevice.h"

#include <algorithm>

namespace {

// Member ids, in the order of the member table; the constants come last.
enum GameInputMember : uint32_t {
    // Numbered from 1 without a gap up to G_IsStarted, which is 15.
    G_Start = 1, G_Stop, G_GetPlayerCount, G_LoadSettings, G_SetupDialog, G_SaveSettings,
    G_GetDeviceValue, G_GetPlayerDeviceType, G_GetSettingCount, G_GetCurrentSettingName,
    G_GetCurrentSettingIndex, G_GetSettingName, G_HasFFSupport, G_GetFFDevice, G_IsStarted,
    // Id 16 is left out; the eight constants run from 17 to 24.
    G_SETUP_OK = 17, G_SETUP_CANCEL, G_SETUP_ERROR, G_DEVICE_KEYBOARD, G_DEVICE_JOYSTICK,
    G_DEVICE_MOUSE, G_DEVICE_UNKNOWN, G_DEVICE_INVALID,
};

const MemberRecord GameInputMembers[] = {
    {CLASS_GameInput, "GameInput", 0, 0},
    {G_Start, "Start", 0, 0},
    {G_Stop, "Stop", 0, 0},
    {G_GetPlayerCount, "GetPlayerCount", 0, 0},
    {G_LoadSettings, "LoadSettings", 0, 0},
    {G_SetupDialog, "SetupDialog", 0, 0},
    {G_SaveSettings, "SaveSettings", 0, 0},
    {G_GetDeviceValue, "GetDeviceValue", 0, 0},
    {G_GetPlayerDeviceType, "GetPlayerDeviceType", 0, 0},
    {G_GetSettingCount, "GetSettingCount", 0, 0},
    {G_GetCurrentSettingName, "GetCurrentSettingName", 0, 0},
    {G_GetCurrentSettingIndex, "GetCurrentSettingIndex", 0, 0},
    {G_GetSettingName, "GetSettingName", 0, 0},
    {G_HasFFSupport, "HasFFSupport", 0, 0},
    {G_GetFFDevice, "GetFFDevice", 0, 0},
    {G_IsStarted, "IsStarted", 0, 0},
    {G_SETUP_OK, "SETUP_OK", 0, MemberIsConstant},
    {G_SETUP_CANCEL, "SETUP_CANCEL", 0, MemberIsConstant},
    {G_SETUP_ERROR, "SETUP_ERROR", 0, MemberIsConstant},
    {G_DEVICE_KEYBOARD, "DEVICE_KEYBOARD", 0, MemberIsConstant},
    {G_DEVICE_JOYSTICK, "DEVICE_JOYSTICK", 0, MemberIsConstant},
    {G_DEVICE_MOUSE, "DEVICE_MOUSE", 0, MemberIsConstant},
    {G_DEVICE_UNKNOWN, "DEVICE_UNKNOWN", 0, MemberIsConstant},
    {G_DEVICE_INVALID, "DEVICE_INVALID", 0, MemberIsConstant},
    {0, nullptr, 0, 0},
};
// The class record, 15 methods, 8 constants and the closing record make 25. That equals the last
// id plus one only because the unused id 16 offsets one of the two extra records.
static_assert(sizeof(GameInputMembers) / sizeof(GameInputMembers[0]) == G_DEVICE_INVALID + 1);

constexpr int32_t SetupOk = 1;
constexpr int32_t SetupCancel = 2;
constexpr int32_t SetupError = 0;
// These numbers differ from the INPUTTYPE constants of FFDevice, where the mouse is 1, the
// keyboard 2 and the joystick 3. The two sets must not be mixed.
constexpr int32_t DeviceKeyboard = 1;
constexpr int32_t DeviceJoystick = 2;
constexpr int32_t DeviceMouse = 3;
constexpr int32_t DeviceUnknown = 4;
constexpr int32_t DeviceInvalid = 0;

// In the order of the constants in the member table.
const ConstantGetter GameInputConstants[] = {
    [](CInterpretor* in) { in->GetResult()->SetInt(SetupOk); },
    [](CInterpretor* in) { in->GetResult()->SetInt(SetupCancel); },
    [](CInterpretor* in) { in->GetResult()->SetInt(SetupError); },
    [](CInterpretor* in) { in->GetResult()->SetInt(DeviceKeyboard); },
    [](CInterpretor* in) { in->GetResult()->SetInt(DeviceJoystick); },
    [](CInterpretor* in) { in->GetResult()->SetInt(DeviceMouse); },
    [](CInterpretor* in) { in->GetResult()->SetInt(DeviceUnknown); },
    [](CInterpretor* in) { in->GetResult()->SetInt(DeviceInvalid); },
};
// Ids 17 to 24 need eight getters, one for each constant.
static_assert(sizeof(GameInputConstants) / sizeof(GameInputConstants[0]) == G_DEVICE_INVALID - G_SETUP_OK + 1);

// Set by every start attempt that reaches a manager, cleared by any object's Stop and
// destruction.
bool startedMark = false;

// Both number types count, so a script may pass 1 or 1.0 for an index or a player.
bool IsNumber(const CValue& v)
{
    return v.GetType() == CValue::Int || v.GetType() == CValue::Double;
}

// Gives null for no window and also when the host has supplied no hook; callers pass that null on
// to the manager or the dialog.
void* WindowHandleOf(CIBaseClassImpl* window)
{
    auto handleOf = GetInterpretorServices().windowHandleOf;
    return window && handleOf ? handleOf(window) : nullptr;
}

// Makes the object without script arguments, so it goes through OpenManager instead of Construct.
// It starts with no window; one arrives later through AttachWindow.
CIBaseClassImpl* MakeDefault(CInterpretor* interpretor)
{
    auto* object = new CIGameInput(interpretor);
    object->OpenManager(nullptr);
    return object;
}

} // namespace

// Translates the manager's device kinds into the script's constants; a kind not listed becomes
// DEVICE_INVALID.
int32_t DeviceConstantOfModelKind(int32_t kind)
{
    switch (kind) {
    case ModelKindMouse: return DeviceMouse;
    case ModelKindJoystick: return DeviceJoystick;
    case ModelKindKeyboard: return DeviceKeyboard;
    default: return DeviceInvalid;
    }
}

// The mark is shared by all objects of the class, so this may be true when the object at hand is
// not started.
bool CIGameInput::IsAnyStarted()
{
    return startedMark;
}

CIGameInput::CIGameInput(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_GameInput), true)
{
}

// Scripts may still hold FFDevice objects whose handles belong to this manager. They are cut loose
// first, so none of them reaches a handle after the manager is gone.
CIGameInput::~CIGameInput()
{
    for (CIFFDevice* device : m_ffDevices)
        device->ForgetOwner();
    m_ffDevices.clear();
    if (m_started && m_manager)
        m_manager->Stop();
    m_started = false;
    startedMark = false;
}

// The manager is kept in a local until Init succeeds. A failure therefore leaves m_manager as it
// was, null for a new object, and the other methods test for that.
bool CIGameInput::MakeManager(void* instance, void* window)
{
    auto manager = std::make_unique<GameInputConfig>();
    if (!manager->Init(instance, window))
        return false;
    m_manager = std::move(manager);
    return true;
}

// Needs a manager; both callers make sure of one first. Applications without settings text leave
// it empty.
void CIGameInput::LoadApplicationText()
{
    const ContainerFormat::GameInputSettings* settings = m_interpretor->GetGameInputSettings();
    if (settings && !settings->text.empty())
        m_manager->LoadFromMemory(settings->text.data(), static_cast<uint32_t>(settings->text.size()));
}

// Arguments are an optional window and an optional settings source. A first argument that is not a
// window is passed over for the current window, and a source given by the script is read in place
// of the application's own text.
void CIGameInput::Construct()
{
    CInterpretor* in = m_interpretor;
    CValue* first = in->GetArg(0);
    CIBaseClassImpl* window = first->IsObjectOfClass(CLASS_Window) ? first->GetObject() : in->m_currentWindow;
    if (!MakeManager(nullptr, WindowHandleOf(window)))
        return;
    // Comes before the source is read, because ReadSource can raise a script error.
    OnConstructed();
    CValue* source = in->GetArg(1);
    if (!source->IsDefault())
        ReadSource(*source);
    else
        LoadApplicationText();
}

// Unlike Construct, this reports the object as constructed even when the manager could not be
// made; its methods then answer with their values for a missing manager.
void CIGameInput::OpenManager(void* instance)
{
    if (MakeManager(instance, nullptr))
        LoadApplicationText();
    OnConstructed();
}

// The window is remembered even without a manager. A running manager is stopped for the change and
// started again with the same setting; m_started stays set throughout and tells the second test to
// do so.
void CIGameInput::AttachWindow(void* window)
{
    m_attachedWindow = window;
    if (!m_manager)
        return;
    if (m_started)
        StopManager();
    m_manager->SetWindow(window);
    if (m_started)
        Restart();
}

// A pause, not the end: the FFDevice objects live on without handles and m_started is left alone,
// so that Restart can follow. The handles are taken away before the manager stops, since they
// belong to it. Stop, in contrast, destroys the devices.
void CIGameInput::StopManager()
{
    for (CIFFDevice* device : m_ffDevices)
        device->Rebind(nullptr);
    m_manager->Stop();
}

// Starts what StartSetting last started, by name if a name was given, because the index is then
// -1. Each surviving FFDevice is given the new handle of its player number, or none if there is no
// such player or no current setting.
void CIGameInput::Restart()
{
    if (m_hasStartedName)
        m_manager->StartSettingByName(m_startedName.c_str());
    else
        m_manager->StartSettingByIndex(m_startedIndex);
    GameInputSetting* setting = m_manager->GetCurrentSetting();
    for (CIFFDevice* device : m_ffDevices) {
        GameInputPlayer* player = setting ? setting->GetPlayer(device->GetPlayer()) : nullptr;
        device->Rebind(player ? player->GetForceFeedbackHandle() : nullptr);
    }
}

// Called by a device that is being destroyed. A device not in the list is ignored, so the list's
// reference is dropped just once for each entry.
void CIGameInput::RemoveFFDevice(CIFFDevice* device)
{
    auto it = std::find(m_ffDevices.begin(), m_ffDevices.end(), device);
    if (it == m_ffDevices.end())
        return;
    // Erased before the reference is dropped, because dropping it may end the device's life.
    m_ffDevices.erase(it);
    device->DropReference();
}

void CIGameInput::DestroyFFDevices()
{
    // Takes the last entry anew on each turn, since every Destroy shortens the list and would
    // upset an iterator.
    while (!m_ffDevices.empty()) {
        CIFFDevice* device = m_ffDevices.back();
        device->Destroy(0);  // removes itself from the list
    }
}

// The player argument selects whose device is wrapped, and a player without force feedback gives
// the number 0 instead of an object. Each call makes a new object, also for a player that already
// has one.
void CIGameInput::MakeFFDevice()
{
    CValue* result = m_interpretor->GetResult();
    int32_t index = 0;
    GameInputPlayer* player = PlayerArgument(&index);
    InputDeviceHandle* handle = player ? player->GetForceFeedbackHandle() : nullptr;
    if (!handle) {
        result->SetInt(0);
        return;
    }
    auto* device = new CIFFDevice(m_interpretor);
    // Bound before it is reported as constructed, so that it has its device from then on.
    device->Bind(this, index, handle);
    device->OnConstructed();
    // This reference belongs to m_ffDevices and is given back in RemoveFFDevice.
    device->AddReference();
    m_ffDevices.push_back(device);
    result->SetObject(device);
}

void OnScriptWindowActivated(CInterpretor* interpretor, void* window)
{
    auto* input = static_cast<CIGameInput*>(interpretor->m_defaultGameInput);
    if (!input)
        return;
    // Must be read before AttachWindow stores the new window. It limits the automatic start to the
    // first window; later activations only move the manager to the new one.
    const bool first = !input->GetAttachedWindow();
    input->AttachWindow(window);
    const ContainerFormat::GameInputSettings* settings = interpretor->GetGameInputSettings();
    if (first && settings && settings->autoStart) {
        // StartSetting takes a script value, so the number is wrapped in one. As a given index it
        // is used as it stands, without the fallback to 0 that an omitted argument has.
        CValue index(interpretor);
        index.SetInt(static_cast<int32_t>(settings->defaultSetting));
        input->StartSetting(index);
    }
}

// Starts a setting by name, by index or, with no argument, the application's default. It returns 0
// without trying when any object is already started, this one included. What was started is
// remembered for Restart, which needs the name or index after a pause.
int32_t CIGameInput::StartSetting(const CValue& value)
{
    if (startedMark || !m_manager)
        return 0;
    // The earlier choice is forgotten first, so a failed start leaves nothing to restart.
    m_hasStartedName = false;
    m_startedName.Empty();
    m_startedIndex = -1;
    int32_t result = 0;
    if (value.GetType() == CValue::Text) {
        m_startedName = value.GetString();
        m_hasStartedName = true;
        result = m_manager->StartSettingByName(m_startedName.c_str());
        if (!result) {
            m_hasStartedName = false;
            m_startedName.Empty();
        }
    } else {
        int32_t index;
        // Falls back to setting 0 when the application's default is out of range: with 3 settings,
        // a default of 5 starts 0 and a default of 2 starts 2.
        if (value.IsDefault()) {
            int32_t count = m_manager->GetSettingCount();
            if (count == 0)
                return 0;
            const ContainerFormat::GameInputSettings* settings = m_interpretor->GetGameInputSettings();
            uint32_t preferred = settings ? settings->defaultSetting : 0;
            index = preferred < uint32_t(count) ? static_cast<int32_t>(preferred) : 0;
        } else if (IsNumber(value)) {
            index = value.GetInt();
        } else {
            // An object or another kind of value is refused with 0, not with a script error.
            return 0;
        }
        result = m_manager->StartSettingByIndex(index);
        m_startedIndex = result ? index : -1;
    }
    // Both flags follow the result, so a failed start leaves the mark clear and another attempt is
    // possible.
    m_started = result != 0;
    startedMark = m_started;
    return result;
}

// Ends the session for good: the FFDevice objects are destroyed and the remembered setting is
// forgotten, so nothing restarts later.
void CIGameInput::Stop()
{
    if (m_started) {
        // The devices hold handles of the manager, so they go before it stops. The manager needs
        // no test here, because m_started is set only by a start that had one.
        DestroyFFDevices();
        m_manager->Stop();
        m_started = false;
        m_hasStartedName = false;
        m_startedName.Empty();
        m_startedIndex = -1;
    }
    startedMark = false;
}

// Looks for the settings text in a fixed order: an application element of type 7, then the
// container's stream of that name, then a file on disk. The disk is tried only when there is no
// container, so a name missing from a container is an error even if such a file exists.
int32_t CIGameInput::ReadSource(const CValue& source)
{
    CInterpretor* in = m_interpretor;
    if (!IsNumber(source) && source.GetType() != CValue::Text)
        in->RaiseError(14);
    std::unique_ptr<InputStream> stream;
    in->SelectProgramSection();
    CElement* element = in->FindAppElement(&source, 7, false);
    // An element found under this number or name counts only if its bank is of type 7 as well;
    // otherwise a text goes on to the name search.
    if (element && element->GetBank() && element->GetBank()->GetType() == 7) {
        stream = element->OpenStream(false);
    } else if (source.GetType() == CValue::Text) {
        if (AppContainerReader* container = in->GetContainer()) {
            stream = container->OpenStream(source.GetString(), false, false);
        } else {
            auto file = std::make_unique<FileInputStream>();
            if (file->Open(source.GetString()) == StreamOk)
                stream = std::move(file);
        }
    }
    // The lines below use the stream untested, so they rely on RaiseError not returning.
    if (!stream)
        in->RaiseError(14);
    stream->Seek(0, 0);
    return m_manager->ReadText(*stream);
}

// Refused with 0 while started, because the running setting is one of those to be cleared.
int32_t CIGameInput::LoadSettings()
{
    if (m_started || !m_manager)
        return 0;
    // Cleared before the source is looked at. An empty text therefore just empties the list, and a
    // source that cannot be opened leaves it empty too.
    m_manager->ClearSettings();
    const CValue* source = m_interpretor->GetArg(0);
    if (source->GetType() == CValue::Text && !*source->GetString())
        return 0;
    return ReadSource(*source);
}

// A running manager is paused while the file is written and then started again. The result is
// taken before Restart, so it tells of the saving alone; a path that is not text gives 0.
int32_t CIGameInput::SaveSettings()
{
    if (!m_manager)
        return 0;
    if (m_started)
        StopManager();
    const CValue* path = m_interpretor->GetArg(0);
    int32_t result = path->GetType() == CValue::Text ? m_manager->SaveToFile(path->GetString()) : 0;
    if (m_started)
        Restart();
    return result;
}

// The owner window is worked out before the manager is tested, so a wrong argument raises an error
// even on an object without a manager. SETUP_ERROR is returned only for a missing manager.
int32_t CIGameInput::SetupDialog()
{
    CInterpretor* in = m_interpretor;
    const CValue* argument = in->GetArg(0);
    void* owner = nullptr;
    if (argument->IsObjectOfClass(CLASS_Window))
        owner = WindowHandleOf(argument->GetObject());
    else if (argument->IsDefault())
        owner = WindowHandleOf(in->m_currentWindow);
    else
        in->RaiseError(14);
    if (!m_manager)
        return SetupError;
    if (m_started)
        StopManager();
    RefString chosen;
    // Just the dialog result 1 counts as OK; everything else, failures included, is reported as
    // SETUP_CANCEL.
    int32_t result = m_manager->RunSetupDialog(owner, 0, chosen) == 1 ? SetupOk : SetupCancel;
    if (m_started)
        Restart();
    return result;
}

// Takes the player and the command name in either order: (1, "Fire") and ("Fire", 1) ask the same.
// The type of the first argument decides, and an omitted player is 0, so "Fire" alone asks player
// 0.
uint32_t CIGameInput::GetDeviceValue()
{
    if (!m_started)
        return 0;
    const CValue* a = m_interpretor->GetArg(0);
    const CValue* b = m_interpretor->GetArg(1);
    const CValue* player = IsNumber(*a) ? a : b;
    const CValue* name = IsNumber(*a) ? b : a;
    int32_t p = player->IsDefault() ? 0 : player->GetInt();
    const char* text = name->IsDefault() ? "" : name->GetString();
    return m_manager->GetCommandValue(p, text);
}

// Finds the player named by the first argument in the current setting, player 0 when it is
// omitted. The result is null without a manager, a current setting or such a player, and callers
// must test it.
GameInputPlayer* CIGameInput::PlayerArgument(int32_t* index)
{
    const CValue* argument = m_interpretor->GetArg(0);
    int32_t p = 0;
    if (!argument->IsDefault()) {
        p = argument->GetInt();
        // A number equal to the marker for an omitted argument cannot be a player, so it is an
        // error.
        if (p == CValue::OmittedMarker)
            m_interpretor->RaiseError(14);
    }
    // Set even when no player is found; MakeFFDevice stores it in the device so that Restart can
    // find the player again.
    if (index)
        *index = p;
    GameInputSetting* setting = m_manager ? m_manager->GetCurrentSetting() : nullptr;
    return setting ? setting->GetPlayer(p) : nullptr;
}

// With no argument the name is that of the current setting, or of the first when none is current.
// An index out of range gives the last setting.
void CIGameInput::GetSettingName()
{
    CValue* result = m_interpretor->GetResult();
    int32_t count = m_manager ? m_manager->GetSettingCount() : 0;
    if (count == 0) {
        result->SetString("");
        return;
    }
    const CValue* argument = m_interpretor->GetArg(0);
    int32_t index;
    if (argument->IsDefault()) {
        index = m_manager->GetCurrentSettingIndex();
        // Done before the range test below, which would turn -1 into the last setting.
        if (index < 0)
            index = 0;
    } else {
        index = argument->GetInt();
    }
    // The unsigned comparison catches negative numbers too: with 3 settings, both 5 and -1 become
    // 2.
    if (uint32_t(index) >= uint32_t(count))
        index = count - 1;
    result->SetString(m_manager->GetSetting(index)->GetName().c_str());
}

void CIGameInput::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    // Read before the method runs, so it would be stale after Start, Stop or LoadSettings; only
    // the cases that change nothing use it.
    GameInputSetting* current = m_manager ? m_manager->GetCurrentSetting() : nullptr;
    switch (memberId) {
    case G_Start: result->SetInt(StartSetting(*in->GetArg(0))); return;
    case G_Stop: Stop(); return;
    // Gives -1 when there is no current setting, which tells it apart from a setting with 0
    // players.
    case G_GetPlayerCount: result->SetInt(current ? current->GetPlayerCount() : -1); return;
    case G_LoadSettings: result->SetInt(LoadSettings()); return;
    case G_SetupDialog: result->SetInt(SetupDialog()); return;
    case G_SaveSettings: result->SetInt(SaveSettings()); return;
    case G_GetDeviceValue: result->SetInt(static_cast<int32_t>(GetDeviceValue())); return;
    case G_GetPlayerDeviceType: {
        GameInputPlayer* player = PlayerArgument();
        result->SetInt(player ? DeviceConstantOfModelKind(player->GetDeviceKind()) : DeviceInvalid);
        return;
    }
    case G_GetSettingCount: result->SetInt(m_manager ? m_manager->GetSettingCount() : 0); return;
    case G_GetCurrentSettingName: result->SetString(current ? current->GetName().c_str() : ""); return;
    case G_GetCurrentSettingIndex: result->SetInt(m_manager ? m_manager->GetCurrentSettingIndex() : -1); return;
    case G_GetSettingName: GetSettingName(); return;
    case G_HasFFSupport: {
        GameInputPlayer* player = PlayerArgument();
        // The same test as in MakeFFDevice, so 1 means that GetFFDevice would return an object for
        // this player now.
        result->SetInt(player && player->GetForceFeedbackHandle() ? 1 : 0);
        return;
    }
    case G_GetFFDevice: MakeFFDevice(); return;
    // Asks this object's own manager and not the shared mark, so it can be 0 while Start is
    // refused because another object is running.
    case G_IsStarted: result->SetInt(m_manager && m_manager->IsStarted() ? 1 : 0); return;
    default: CIBaseClassImpl::Execute(memberId);
    }
}

void RegisterGameInputClass()
{
    RegisterClassTable(GameInputMembers);
    RegisterConstantGetters(CLASS_GameInput, GameInputConstants);
    RegisterClassMakerOf<CIGameInput>(CLASS_GameInput);
    // The default object has its own maker, since it is made without a script call and so has no
    // arguments for Construct to read.
    RegisterDefaultGameInputMaker(MakeDefault);
}

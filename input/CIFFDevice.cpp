// The script class FFDevice.
#include "input/CIFFDevice.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "core/InterpretorServices.h"
#include "core/Value.h"
#include "input/CIGameInput.h"
#include "input/InputDeviceRegistry.h"

#include <array>
#include <utility>

namespace {

// Member ids, in the order of the member table; 11 to 14 and 23 are not used.
enum FFDeviceMember : uint32_t {
    // The numbers run on from 1, so F_UnloadEffect is 10. A new name in the middle would shift
    // those after it, and Execute and the member table both depend on them.
    F_RunControlPanel = 1, F_GetDeviceType, F_GetDeviceSubType, F_GetDeviceName, F_GetDeviceProductName,
    F_GetAxisCount, F_GetButtonCount, F_CreateEffectFromFile, F_DownloadEffect, F_UnloadEffect,
    // Restarts the count at 15, which makes F_StopEffect 20 and F_GetEffectType 22.
    F_ContinueAllEffect = 15, F_PauseAllEffect, F_ResetAllEffect, F_StopAllEffect, F_StartEffect, F_StopEffect,
    F_GetEffectName, F_GetEffectType,
    F_FirstConstant = 24, F_LastConstant = 67,
};

// The flag marks a member whose value comes from a getter in FFDeviceConstants and has no case in
// Execute.
#define CONSTANT(id, name) {id, name, 0, MemberIsConstant}

// The class's own record comes first and a record with a null name closes the table, since the
// registration call passes no count.
const MemberRecord FFDeviceMembers[] = {
    {CLASS_FFDevice, "FFDevice", 0, 0},
    {F_RunControlPanel, "RunControlPanel", 0, 0},
    {F_GetDeviceType, "GetDeviceType", 0, 0},
    {F_GetDeviceSubType, "GetDeviceSubType", 0, 0},
    {F_GetDeviceName, "GetDeviceName", 0, 0},
    {F_GetDeviceProductName, "GetDeviceProductName", 0, 0},
    {F_GetAxisCount, "GetAxisCount", 0, 0},
    {F_GetButtonCount, "GetButtonCount", 0, 0},
    {F_CreateEffectFromFile, "CreateEffectFromFile", 0, 0},
    {F_DownloadEffect, "DownloadEffect", 0, 0},
    {F_UnloadEffect, "UnloadEffect", 0, 0},
    {F_ContinueAllEffect, "ContinueAllEffect", 0, 0},
    {F_PauseAllEffect, "PauseAllEffect", 0, 0},
    {F_ResetAllEffect, "ResetAllEffect", 0, 0},
    {F_StopAllEffect, "StopAllEffect", 0, 0},
    {F_StartEffect, "StartEffect", 0, 0},
    {F_StopEffect, "StopEffect", 0, 0},
    {F_GetEffectName, "GetEffectName", 0, 0},
    {F_GetEffectType, "GetEffectType", 0, 0},
    CONSTANT(24, "EFFECT_TYPE_INVALID"), CONSTANT(25, "EFFECT_TYPE_COMMON"), CONSTANT(26, "EFFECT_TYPE_CONDITION"),
    CONSTANT(27, "EFFECT_TYPE_CONSTANTFORCE"), CONSTANT(28, "EFFECT_TYPE_CUSTOMFORCE"),
    CONSTANT(29, "EFFECT_TYPE_RAMPFORCE"), CONSTANT(30, "EFFECT_TYPE_PERIODIC"),
    CONSTANT(31, "INPUTTYPE_INVALID"), CONSTANT(32, "INPUTTYPE_MOUSE"), CONSTANT(33, "INPUTTYPE_KEYBOARD"),
    CONSTANT(34, "INPUTTYPE_JOYSTICK"),
    CONSTANT(35, "INPUTMOUSETYPE_INVALID"), CONSTANT(36, "INPUTMOUSETYPE_UNKNOWN"),
    CONSTANT(37, "INPUTMOUSETYPE_TRADITIONAL"), CONSTANT(38, "INPUTMOUSETYPE_FINGERSTICK"),
    CONSTANT(39, "INPUTMOUSETYPE_TOUCHPAD"), CONSTANT(40, "INPUTMOUSETYPE_TRACKBALL"),
    CONSTANT(41, "INPUTKEYBOARDTYPE_INVALID"), CONSTANT(42, "INPUTKEYBOARDTYPE_UNKNOWN"),
    CONSTANT(43, "INPUTKEYBOARDTYPE_GENERIC"), CONSTANT(44, "INPUTKEYBOARDTYPE_APPLEDESIGN"),
    CONSTANT(45, "INPUTKEYBOARDTYPE_APPLEEXTENDED"), CONSTANT(46, "INPUTKEYBOARDTYPE_APPLEIMACUSB"),
    CONSTANT(47, "INPUTKEYBOARDTYPE_PCXT"), CONSTANT(48, "INPUTKEYBOARDTYPE_OLIVETTI"),
    CONSTANT(49, "INPUTKEYBOARDTYPE_PCAT"), CONSTANT(50, "INPUTKEYBOARDTYPE_PCENH"),
    CONSTANT(51, "INPUTKEYBOARDTYPE_NOKIA1050"), CONSTANT(52, "INPUTKEYBOARDTYPE_NOKIA9140"),
    CONSTANT(53, "INPUTKEYBOARDTYPE_NEC98"), CONSTANT(54, "INPUTKEYBOARDTYPE_NEC98LAPTOP"),
    CONSTANT(55, "INPUTKEYBOARDTYPE_NEC98106"), CONSTANT(56, "INPUTKEYBOARDTYPE_JAPAN106"),
    CONSTANT(57, "INPUTKEYBOARDTYPE_JAPANAX"), CONSTANT(58, "INPUTKEYBOARDTYPE_J3100"),
    CONSTANT(59, "INPUTJOYSTICKTYPE_INVALID"), CONSTANT(60, "INPUTJOYSTICKTYPE_UNKNOWN"),
    CONSTANT(61, "INPUTJOYSTICKTYPE_TRADITIONAL"), CONSTANT(62, "INPUTJOYSTICKTYPE_FLIGHTSTICK"),
    CONSTANT(63, "INPUTJOYSTICKTYPE_GAMEPAD"), CONSTANT(64, "INPUTJOYSTICKTYPE_RUDDER"),
    CONSTANT(65, "INPUTJOYSTICKTYPE_WHEEL"), CONSTANT(66, "INPUTJOYSTICKTYPE_HEADTRACKER"),
    CONSTANT(67, "INPUTKEYBOARDTYPE_APPLENOTEBOOK"),
    {0, nullptr, 0, 0},
};
#undef CONSTANT
// Two for the class record and the closing one, 18 methods (ids 1 to 10 and 15 to 22) and 44
// constants make 64.
static_assert(sizeof(FFDeviceMembers) / sizeof(FFDeviceMembers[0]) == 2 + 18 + (F_LastConstant - F_FirstConstant + 1));

// The values of the constants 24 to 67, in id order.
constexpr int32_t ConstantValues[] = {
    0, 1, 2, 3, 4, 5, 6,                                        // EFFECT_TYPE_
    0, 1, 2, 3,                                                 // INPUTTYPE_
    0, 1, 2, 3, 4, 5,                                           // INPUTMOUSETYPE_
    0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18,  // INPUTKEYBOARDTYPE_
    0, 1, 2, 3, 4, 5, 6, 7,                                     // INPUTJOYSTICKTYPE_
    0,                                                          // INPUTKEYBOARDTYPE_APPLENOTEBOOK
};
// A constant's value is at its id minus 24. Id 47 is entry 23 and gives 7, because the keyboard
// values skip 6; id 67 is the last entry, 43, away from the other keyboard types.
static_assert(sizeof(ConstantValues) / sizeof(ConstantValues[0]) == F_LastConstant - F_FirstConstant + 1);

// Makes one function for each index, with the index fixed at compile time. A getter is passed only
// the interpreter, so it could not tell otherwise which constant is asked for.
template <size_t... I>
constexpr auto MakeGetters(std::index_sequence<I...>)
{
    return std::array<ConstantGetter, sizeof...(I)>{
        {[](CInterpretor* in) { in->GetResult()->SetInt(ConstantValues[I]); }...}};
}
// Entry 0 serves id 24 and entry 43 serves id 67.
const auto FFDeviceConstants = MakeGetters(std::make_index_sequence<F_LastConstant - F_FirstConstant + 1>());

// An argument, or its default when omitted.
int32_t IntArgument(CInterpretor* in, int index, int32_t fallback)
{
    const CValue* v = in->GetArg(index);
    return v->IsDefault() ? fallback : v->GetInt();
}

// Answers as a device without features when there is no handle.
InputDevice& NoDevice()
{
    // One instance, built on first use, is shared by all script objects without a handle.
    static InputDevice none(0, 0);
    return none;
}

} // namespace

CIFFDevice::CIFFDevice(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_FFDevice), true)
{
}

// Goes through the handle on every call and keeps no pointer to the device, so a Rebind by the
// owner takes effect at the next call. For the same reason a caller should not hold the reference
// across a stop or restart of the manager.
InputDevice& CIFFDevice::GetDevice() const
{
    return m_handle ? m_handle->Device() : NoDevice();
}

// Takes no reference to the owner and does not own the handle. The links are undone by Destroy, or
// from the owner's side by Rebind and ForgetOwner.
void CIFFDevice::Bind(CIGameInput* owner, int32_t player, InputDeviceHandle* handle)
{
    m_owner = owner;
    m_player = player;
    m_handle = handle;
}

// RemoveFFDevice takes this object out of the owner's list and drops the list's reference. The
// owner's DestroyFFDevices loops until that list is empty, so it ends only because this call is
// made.
void CIFFDevice::Destroy(int flag)
{
    if (m_owner)
        m_owner->RemoveFFDevice(this);
    // Cleared so that a second Destroy, or a later OnObjectDying, does not go back to the owner.
    m_owner = nullptr;
    CIBaseClassImpl::Destroy(flag);
}

// The device goes down with its owner and answers 1 for that; the death of another object gives 0.
// The test for a null owner comes first, so an object made without one never matches.
int CIFFDevice::OnObjectDying(CIBaseClassImpl* dying)
{
    if (!m_owner || dying != m_owner)
        return 0;
    BeginDestroy();
    return 1;
}

// Runs the method with this id and leaves its answer in the interpreter's result. Methods that
// play effects go to the device, which is the featureless one when there is no handle; identity
// questions go to the registry by index and so need a handle.
void CIFFDevice::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    InputDevice& device = GetDevice();
    // The index without a handle is only a filler: each case that passes it on tests m_handle
    // first.
    const uint32_t entry = m_handle ? m_handle->GetRegistryIndex() : 0xFFFFFFFFu;
    switch (memberId) {
    case F_RunControlPanel: {
        if (!m_handle) {
            result->SetInt(0);
            return;
        }
        // The host may not have supplied the hook, and there may be no current window; the panel
        // is then opened with a null window.
        auto handleOf = GetInterpretorServices().windowHandleOf;
        void* window = in->m_currentWindow && handleOf ? handleOf(in->m_currentWindow) : nullptr;
        result->SetInt(InputDeviceRegistry::RunControlPanel(window) ? 1 : 0);
        return;
    }
    // The 0 given without a handle is the value of INPUTTYPE_INVALID, and for the subtype that of
    // the three INVALID subtypes.
    case F_GetDeviceType: result->SetInt(m_handle ? InputDeviceRegistry::GetKind(entry) : 0); return;
    case F_GetDeviceSubType: result->SetInt(m_handle ? InputDeviceRegistry::GetSubType(entry) : 0); return;
    case F_GetDeviceName:
        // The text is handed over within the same expression, so a string returned by value would
        // still be alive.
        result->SetString(m_handle ? InputDeviceRegistry::GetName(entry).c_str() : "");
        return;
    case F_GetDeviceProductName:
        result->SetString(m_handle ? InputDeviceRegistry::GetProductName(entry).c_str() : "");
        return;
    case F_GetAxisCount: result->SetInt(device.GetAxisCount()); return;
    case F_GetButtonCount: result->SetInt(device.GetButtonCount()); return;
    case F_CreateEffectFromFile: {
        const CValue* path = in->GetArg(0);
        // An omitted path gives -1, the number that downloading, unloading and starting ignore, so
        // a script can pass the result on untested.
        result->SetInt(path->IsDefault() ? -1 : device.LoadEffectFile(path->GetString()));
        return;
    }
    case F_DownloadEffect:
    case F_UnloadEffect: {
        // An omitted number means effect 0, the same default as in StartEffect and StopEffect.
        const int32_t effect = IntArgument(in, 0, 0);
        if (effect != -1)
            memberId == F_DownloadEffect ? device.DownloadEffect(effect) : device.UnloadEffect(effect);
        return;
    }
    case F_ContinueAllEffect: device.ContinueAllEffects(); return;
    case F_PauseAllEffect: device.PauseAllEffects(); return;
    case F_ResetAllEffect: device.ResetAllEffects(); return;
    case F_StopAllEffect: device.StopAllEffects(); return;
    case F_StartEffect: {
        const int32_t effect = IntArgument(in, 0, 0);
        // The two further arguments are 1 each when omitted.
        if (effect != -1)
            device.StartEffect(effect, IntArgument(in, 1, 1), IntArgument(in, 2, 1));
        return;
    }
    // Here -1 is passed to the device as well, unlike in the cases above.
    case F_StopEffect: device.StopEffect(IntArgument(in, 0, 0)); return;
    case F_GetEffectName: {
        // The number is that of an effect kind the device offers, not of an effect made by
        // CreateEffectFromFile. For -1 the device is not asked and the name stays empty.
        const int32_t kind = IntArgument(in, 0, 0);
        RefString name;
        if (kind != -1)
            device.GetEffectKindName(name, kind);
        result->SetString(name.c_str());
        return;
    }
    case F_GetEffectType: {
        const int32_t kind = IntArgument(in, 0, 0);
        // The 0 for kind -1 is the value of EFFECT_TYPE_INVALID.
        result->SetInt(kind == -1 ? 0 : device.GetEffectKindType(kind));
        return;
    }
    default: CIBaseClassImpl::Execute(memberId);
    }
}

void RegisterFFDeviceClass()
{
    // The getters carry no ids, so they belong to the table's constants by order alone; a constant
    // added to the table needs its value at the same place in ConstantValues.
    RegisterClassTable(FFDeviceMembers);
    RegisterConstantGetters(CLASS_FFDevice, FFDeviceConstants.data());
    RegisterClassMakerOf<CIFFDevice>(CLASS_FFDevice);
}

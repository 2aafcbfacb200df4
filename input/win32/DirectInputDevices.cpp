// The DirectInput mouse, keyboard and joystick.
#include "input/win32/DirectInputDevices.h"

#include "input/DIKeyCodeTable.h"
#include "input/InputDeviceRegistry.h"

#include <mmsystem.h>

#include <cstddef>
#include <cstring>
#include <iterator>

namespace {

// Data offsets of the axes and rotations in the formats.
const DWORD MouseAxisOffsets[] = {0, 4, 8};
// Entries 0 to 2 are lX, lY and lZ of DIJOYSTATE2, and 3 and 4 its two sliders. The same numbers
// address an object for DIPH_BYOFFSET properties and a field in a state that was read, so they
// must match the data format that Open sets.
const DWORD JoystickAxisOffsets[] = {0, 4, 8, 24, 28};
// These are lRx, lRy and lRz, kept apart from the axes so that rotation 0 and axis 0 are different
// objects.
const DWORD JoystickRotationOffsets[] = {12, 16, 20};
// The velocity, acceleration and force blocks of the joystick state repeat the layout of its
// position block.
static_assert(offsetof(DIJOYSTATE2, lVRz) - offsetof(DIJOYSTATE2, lVX) == 20);
// StateValue adds a table offset to the start of a block, so the sliders must also sit 24 bytes
// into each block, as they do in the position block.
static_assert(offsetof(DIJOYSTATE2, rglFSlider) - offsetof(DIJOYSTATE2, lFX) == 24);

// The bound is deduced from the table passed in, so a longer table widens the accepted axis
// numbers by itself. On false the offset is left unwritten, and callers must not use it.
template <size_t N>
bool OffsetOf(const DWORD (&offsets)[N], int32_t axis, DWORD* offset)
{
    if (axis < 0 || size_t(axis) >= N)
        return false;
    *offset = offsets[axis];
    return true;
}

// The device is looked up by registry index. An index without an entry gives a zeroed GUID, and
// the copy needs instanceGuid to hold at least the 16 bytes of a GUID.
GUID InstanceGuid(uint32_t index)
{
    GUID guid = {};
    if (const InputDeviceRecord* entry = InputDeviceRegistry::GetEntry(index))
        std::memcpy(&guid, entry->instanceGuid, sizeof guid);
    return guid;
}

// Handed to DIKeyCode as its translation function. Map type 0 turns a virtual key into a scan
// code, and Windows answers 0 for a key that has none.
uint32_t ScanCode(uint32_t virtualKey)
{
    return MapVirtualKeyA(virtualKey, 0);
}

// DirectInput flags a pressed key or button in the high bit of its byte, so 0x80 counts as down
// and 0x01 does not.
bool Down(BYTE b)
{
    return (b & 0x80) != 0;
}

} // namespace

// ---- common -------------------------------------------------------------------------------

DirectInputDevice::~DirectInputDevice()
{
    // The pointer is null when Create got no device. Otherwise the device is unacquired before the
    // reference taken by CreateDevice is given back.
    if (m_device) {
        m_device->Unacquire();
        m_device->Release();
    }
}

// The data format has to be set before a subclass reads state or addresses an object by offset,
// since both depend on it. If SetDataFormat fails, the device stays in m_device and the destructor
// releases it.
bool DirectInputDevice::Create(const DIDATAFORMAT* format)
{
    IDirectInputA* di = GetDirectInput();
    GUID guid = InstanceGuid(GetRegistryIndex());
    if (!di || FAILED(di->CreateDevice(guid, &m_device, nullptr)) || !m_device)
        return false;
    if (FAILED(m_device->SetDataFormat(format)))
        return false;
    // The lists come from the format, not from the hardware, so they can hold more objects than
    // the device has. Their order gives the numbering: button 5 is the sixth button object of the
    // format. DIDFT_AXIS and DIDFT_BUTTON are masks of two kinds each, so relative and absolute
    // axes, and push and toggle buttons, all match.
    for (DWORD i = 0; i < format->dwNumObjs; ++i) {
        const DIOBJECTDATAFORMAT& object = format->rgodf[i];
        if (object.dwType & DIDFT_AXIS)
            m_axisObjects.push_back(object.dwOfs);
        if (object.dwType & DIDFT_BUTTON)
            m_buttonObjects.push_back(object.dwOfs);
        if (object.dwType & DIDFT_POV)
            m_povObjects.push_back(object.dwOfs);
    }
    return true;
}

// DirectInput checks dwSize before it fills the structure, so it is set after the clearing. False
// covers both a missing device and a failed call, and the count and flag getters turn it into 0.
bool DirectInputDevice::Caps(DIDEVCAPS* caps)
{
    std::memset(caps, 0, sizeof *caps);
    caps->dwSize = sizeof *caps;
    return m_device && SUCCEEDED(m_device->GetCapabilities(caps));
}

int32_t DirectInputDevice::GetAxisCount()
{
    DIDEVCAPS caps;
    return Caps(&caps) ? static_cast<int32_t>(caps.dwAxes) : 0;
}

int32_t DirectInputDevice::GetButtonCount()
{
    DIDEVCAPS caps;
    return Caps(&caps) ? static_cast<int32_t>(caps.dwButtons) : 0;
}

// An object is named either by DIPH_DEVICE with object 0, for the whole device, or by
// DIPH_BYOFFSET with its data offset. A null device means m_device. The 0 returned on failure
// can't be told from a property whose value is 0.
DWORD DirectInputDevice::GetDword(const GUID& property, DWORD object, DWORD how, IDirectInputDeviceA* device)
{
    device = device ? device : m_device;
    DIPROPDWORD p = {};
    p.diph.dwSize = sizeof p;
    p.diph.dwHeaderSize = sizeof p.diph;
    p.diph.dwObj = object;
    p.diph.dwHow = how;
    if (!device || FAILED(device->GetProperty(property, &p.diph)))
        return 0;
    return p.dwData;
}

// Addresses the property as GetDword does. DirectInput's answer is dropped, so a caller that must
// know whether a value was taken has to read it back.
void DirectInputDevice::SetDword(const GUID& property, DWORD object, DWORD how, DWORD value, IDirectInputDeviceA* device)
{
    device = device ? device : m_device;
    DIPROPDWORD p = {};
    p.diph.dwSize = sizeof p;
    p.diph.dwHeaderSize = sizeof p.diph;
    p.diph.dwObj = object;
    p.diph.dwHow = how;
    p.dwData = value;
    if (device)
        device->SetProperty(property, &p.diph);
}

// Ranges need the two-value DIPROPRANGE, so GetDword can't serve here. Both outputs are written in
// either case, as 0 and 0 when the property can't be read.
void DirectInputDevice::GetRange(DWORD object, int32_t* min, int32_t* max, IDirectInputDeviceA* device)
{
    device = device ? device : m_device;
    DIPROPRANGE p = {};
    p.diph.dwSize = sizeof p;
    p.diph.dwHeaderSize = sizeof p.diph;
    p.diph.dwObj = object;
    p.diph.dwHow = DIPH_BYOFFSET;
    bool ok = device && SUCCEEDED(device->GetProperty(DIPROP_RANGE, &p.diph));
    *min = ok ? p.lMin : 0;
    *max = ok ? p.lMax : 0;
}

void DirectInputDevice::SetRange(DWORD object, int32_t min, int32_t max, IDirectInputDeviceA* device)
{
    device = device ? device : m_device;
    DIPROPRANGE p = {};
    p.diph.dwSize = sizeof p;
    p.diph.dwHeaderSize = sizeof p.diph;
    p.diph.dwObj = object;
    p.diph.dwHow = DIPH_BYOFFSET;
    p.lMin = min;
    p.lMax = max;
    if (device)
        device->SetProperty(DIPROP_RANGE, &p.diph);
}

int32_t DirectInputDevice::GetFFLoad()
{
    return static_cast<int32_t>(GetDword(DIPROP_FFLOAD, 0, DIPH_DEVICE));
}

int32_t DirectInputDevice::GetGranularity()
{
    return static_cast<int32_t>(GetDword(DIPROP_GRANULARITY, 0, DIPH_DEVICE));
}

// The button number is an index into the list built by Create. A button that the format lists but
// the device lacks makes GetObjectInfo fail and counts as no toggle.
int32_t DirectInputDevice::IsToggleButton(int32_t button)
{
    if (!m_device || button < 0 || size_t(button) >= m_buttonObjects.size())
        return 0;
    DIDEVICEOBJECTINSTANCEA info = {};
    info.dwSize = sizeof info;
    if (FAILED(m_device->GetObjectInfo(&info, m_buttonObjects[button], DIPH_BYOFFSET)))
        return 0;
    return (info.dwType & DIDFT_TGLBUTTON) ? 1 : 0;
}

// ---- mouse --------------------------------------------------------------------------------

int32_t DIMouseDevice::Open(void* window, int32_t exclusive)
{
    // Clearing first keeps a reopened device from answering with a state cached before.
    m_cache.Clear();
    if (!Create(&c_dfDIMouse))
        return 0;
    // DirectInput grants an exclusive mouse only to the foreground window. The shared level reads
    // in the background, so the mouse still answers while another window is in front.
    DWORD level = exclusive ? DISCL_EXCLUSIVE | DISCL_FOREGROUND : DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    return SUCCEEDED(m_device->SetCooperativeLevel(static_cast<HWND>(window), level)) ? 1 : 0;
}

const MouseState& DIMouseDevice::State()
{
    // The cache gets the current time in milliseconds and a reader to call when it wants a new
    // state. The reader acquires each time because DirectInput drops the device when, for example,
    // a foreground window loses focus; acquiring one already held does no harm. MouseState must
    // have the size of the c_dfDIMouse data, or GetDeviceState fails.
    return m_cache.Get(timeGetTime(), [this](MouseState& state) {
        m_device->Acquire();
        return SUCCEEDED(m_device->GetDeviceState(sizeof state, &state));
    });
}

int32_t DIMouseDevice::GetAxis(int32_t axis)
{
    if (axis < 0 || axis > 2)
        return 0;
    const MouseState& s = State();
    return axis == 0 ? s.x : axis == 1 ? s.y : s.z;
}

int32_t DIMouseDevice::IsButtonDown(int32_t button)
{
    if (button < 0 || button > 3)
        return 0;
    return Down(State().buttons[button]) ? 1 : 0;
}

// An override replaces the device's range for every axis number, even one outside 0 to 2.
// SetAxisRange does nothing while it is set, so the device keeps its own range underneath.
void DIMouseDevice::GetAxisRange(int32_t axis, int32_t* min, int32_t* max)
{
    if (IsOverrideSet()) {
        *min = GetOverrideMin();
        *max = GetOverrideMax();
        return;
    }
    DWORD offset;
    if (!OffsetOf(MouseAxisOffsets, axis, &offset)) {
        *min = *max = 0;
        return;
    }
    m_device->Acquire();
    GetRange(offset, min, max);
}

void DIMouseDevice::SetAxisRange(int32_t axis, int32_t min, int32_t max)
{
    DWORD offset;
    if (IsOverrideSet() || !OffsetOf(MouseAxisOffsets, axis, &offset))
        return;
    m_device->Acquire();
    SetRange(offset, min, max);
}

void DIMouseDevice::SetAbsoluteAxes(int32_t absolute)
{
    m_device->Acquire();
    SetDword(DIPROP_AXISMODE, 0, DIPH_DEVICE, absolute ? DIPROPAXISMODE_ABS : DIPROPAXISMODE_REL);
}

int32_t DIMouseDevice::IsAbsoluteAxes()
{
    m_device->Acquire();
    return GetDword(DIPROP_AXISMODE, 0, DIPH_DEVICE) == DIPROPAXISMODE_ABS ? 1 : 0;
}

// DirectInput counts dead zones in hundredths of a percent, so 25 is stored as 2500.
// GetAxisDeadZone divides again and drops the remainder: a stored 2550 reads as 25.
void DIMouseDevice::SetAxisDeadZone(int32_t axis, int32_t percent)
{
    DWORD offset;
    if (!OffsetOf(MouseAxisOffsets, axis, &offset))
        return;
    m_device->Acquire();
    SetDword(DIPROP_DEADZONE, offset, DIPH_BYOFFSET, DWORD(percent) * 100);
}

int32_t DIMouseDevice::GetAxisDeadZone(int32_t axis)
{
    DWORD offset;
    if (!OffsetOf(MouseAxisOffsets, axis, &offset))
        return 0;
    m_device->Acquire();
    return static_cast<int32_t>(GetDword(DIPROP_DEADZONE, offset, DIPH_BYOFFSET) / 100);
}

void DIMouseDevice::SetDeadZone(int32_t percent)
{
    m_device->Acquire();
    SetDword(DIPROP_DEADZONE, 0, DIPH_DEVICE, DWORD(percent) * 100);
}

int32_t DIMouseDevice::GetDeadZone()
{
    m_device->Acquire();
    return static_cast<int32_t>(GetDword(DIPROP_DEADZONE, 0, DIPH_DEVICE) / 100);
}

// Unlike the dead zone, saturation is passed on unscaled, in DirectInput's own units, where 9500
// means 95 percent.
void DIMouseDevice::SetAxisSaturation(int32_t axis, int32_t value)
{
    DWORD offset;
    if (!OffsetOf(MouseAxisOffsets, axis, &offset))
        return;
    m_device->Acquire();
    SetDword(DIPROP_SATURATION, offset, DIPH_BYOFFSET, DWORD(value));
}

int32_t DIMouseDevice::GetAxisSaturation(int32_t axis)
{
    DWORD offset;
    if (!OffsetOf(MouseAxisOffsets, axis, &offset))
        return 0;
    m_device->Acquire();
    return static_cast<int32_t>(GetDword(DIPROP_SATURATION, offset, DIPH_BYOFFSET));
}

void DIMouseDevice::SetSaturation(int32_t value)
{
    m_device->Acquire();
    SetDword(DIPROP_SATURATION, 0, DIPH_DEVICE, DWORD(value));
}

int32_t DIMouseDevice::GetSaturation()
{
    m_device->Acquire();
    return static_cast<int32_t>(GetDword(DIPROP_SATURATION, 0, DIPH_DEVICE));
}

// ---- keyboard -----------------------------------------------------------------------------

int32_t DIKeyboardDevice::Open(void* window, int32_t exclusive)
{
    if (!Create(&c_dfDIKeyboard))
        return 0;
    DWORD level = exclusive ? DISCL_EXCLUSIVE | DISCL_BACKGROUND : DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    // The keyboard reads whatever the level's answer (DirectInput refuses exclusive keyboards).
    m_device->SetCooperativeLevel(static_cast<HWND>(window), level);
    return 1;
}

int32_t DIKeyboardDevice::IsButtonDown(int32_t key)
{
    // One byte for each key of c_dfDIKeyboard, indexed by DirectInput key code rather than by
    // virtual key.
    BYTE keys[256];
    m_device->Acquire();
    if (FAILED(m_device->GetDeviceState(sizeof keys, keys)))
        return 0;
    // DirectInput reports left and right modifiers as separate keys. VK_SHIFT is therefore tried
    // as VK_LSHIFT and then VK_RSHIFT, and either one held is enough. Other keys fill both places
    // with the same value.
    uint32_t candidates[2] = {uint32_t(key), uint32_t(key)};
    switch (key) {
    case VK_SHIFT: candidates[0] = VK_LSHIFT, candidates[1] = VK_RSHIFT; break;
    case VK_CONTROL: candidates[0] = VK_LCONTROL, candidates[1] = VK_RCONTROL; break;
    case VK_MENU: candidates[0] = VK_LMENU, candidates[1] = VK_RMENU; break;
    }
    for (uint32_t vk : candidates) {
        uint32_t code = DIKeyCode(vk, ScanCode);
        // The bound keeps a code of 256 or more from reading past the array.
        if (code < sizeof keys && Down(keys[code]))
            return 1;
    }
    return 0;
}

// ---- joystick -----------------------------------------------------------------------------

int32_t DIJoystickDevice::Open(void* window, int32_t exclusive)
{
    if (!Create(&c_dfDIJoystick2))
        return 0;
    // QueryInterface adds a reference of its own, which the destructor releases apart from
    // m_device. Without the second interface the joystick still opens, but has no effects and Poll
    // does nothing.
    void* second = nullptr;
    if (SUCCEEDED(m_device->QueryInterface(IID_IDirectInputDevice2A, &second)))
        m_device2 = static_cast<IDirectInputDevice2A*>(second);
    if (m_device2 && HasForceFeedback()) {
        // The set refers to the backend, so the backend is made first. Kinds are listed into the
        // set once both exist.
        m_effectBackend = std::make_unique<DIEffectBackend>(m_device2);
        m_effects = std::make_unique<ForceEffectSet>(*m_effectBackend);
        m_effectBackend->ListKinds(*m_effects);
    }
    DWORD level = exclusive ? DISCL_EXCLUSIVE | DISCL_BACKGROUND : DISCL_NONEXCLUSIVE | DISCL_BACKGROUND;
    HWND hwnd = static_cast<HWND>(window);
    m_device->SetCooperativeLevel(hwnd, level);
    if (m_device2)
        m_device2->SetCooperativeLevel(hwnd, level);
    return 1;
}

DIJoystickDevice::~DIJoystickDevice()
{
    // Effects were made through m_device2 and must go before its release. The backend holds only
    // the plain pointer and may be destroyed later, with the members. The base destructor then
    // releases m_device.
    m_effects.reset();
    if (m_device2) {
        m_device2->Unacquire();
        m_device2->Release();
    }
}

// IDirectInputDevice2A begins with the methods of IDirectInputDeviceA, which is what lets the cast
// pointer serve the property helpers.
IDirectInputDeviceA* DIJoystickDevice::Properties() const
{
    return m_device2 ? reinterpret_cast<IDirectInputDeviceA*>(m_device2) : m_device;
}

// There is no cache as for the mouse: each getter reads the device anew, so an x and a y fetched
// by two calls may belong to different moments. A polled device needs Poll called beforehand, as
// this does not do it.
bool DIJoystickDevice::State(DIJOYSTATE2* state)
{
    std::memset(state, 0, sizeof *state);
    m_device->Acquire();
    return SUCCEEDED(m_device->GetDeviceState(sizeof *state, state));
}

// The block is the byte position of a group of values in DIJOYSTATE2. For the velocity of axis 4
// it is lVX at 176, plus offset 28, giving 204, the second velocity slider.
int32_t DIJoystickDevice::StateValue(size_t block, const DWORD* offsets, size_t count, int32_t axis)
{
    DIJOYSTATE2 s;
    if (axis < 0 || size_t(axis) >= count || !State(&s))
        return 0;
    LONG value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(&s) + block + offsets[axis], sizeof value);
    return value;
}

int32_t DIJoystickDevice::GetAxis(int32_t axis)
{
    return StateValue(0, JoystickAxisOffsets, std::size(JoystickAxisOffsets), axis);
}

int32_t DIJoystickDevice::GetAxisVelocity(int32_t axis)
{
    return StateValue(offsetof(DIJOYSTATE2, lVX), JoystickAxisOffsets, std::size(JoystickAxisOffsets), axis);
}

int32_t DIJoystickDevice::GetAxisAcceleration(int32_t axis)
{
    return StateValue(offsetof(DIJOYSTATE2, lAX), JoystickAxisOffsets, std::size(JoystickAxisOffsets), axis);
}

int32_t DIJoystickDevice::GetAxisForce(int32_t axis)
{
    return StateValue(offsetof(DIJOYSTATE2, lFX), JoystickAxisOffsets, std::size(JoystickAxisOffsets), axis);
}

// Block 0 is the position block, so rotation 1 reads the LONG at offset 16, lRy.
int32_t DIJoystickDevice::GetRotation(int32_t axis)
{
    return StateValue(0, JoystickRotationOffsets, std::size(JoystickRotationOffsets), axis);
}

int32_t DIJoystickDevice::GetRotationVelocity(int32_t axis)
{
    return StateValue(offsetof(DIJOYSTATE2, lVX), JoystickRotationOffsets, std::size(JoystickRotationOffsets), axis);
}

int32_t DIJoystickDevice::GetRotationAcceleration(int32_t axis)
{
    return StateValue(offsetof(DIJOYSTATE2, lAX), JoystickRotationOffsets, std::size(JoystickRotationOffsets), axis);
}

int32_t DIJoystickDevice::GetRotationForce(int32_t axis)
{
    return StateValue(offsetof(DIJOYSTATE2, lFX), JoystickRotationOffsets, std::size(JoystickRotationOffsets), axis);
}

int32_t DIJoystickDevice::IsButtonDown(int32_t button)
{
    DIJOYSTATE2 s;
    if (button < 0 || button > 127 || !State(&s))
        return 0;
    return Down(s.rgbButtons[button]) ? 1 : 0;
}

// DirectInput gives the direction in hundredths of a degree clockwise from north, so 9000 is east.
// A centred hat usually reads 0xFFFFFFFF, which becomes -1. The 0 for a bad index or failed read
// equals north.
int32_t DIJoystickDevice::GetPOV(int32_t index)
{
    DIJOYSTATE2 s;
    if (index < 0 || index > 3 || !State(&s))
        return 0;
    return static_cast<int32_t>(s.rgdwPOV[index]);
}

int32_t DIJoystickDevice::GetPOVCount()
{
    DIDEVCAPS caps;
    return Caps(&caps) ? static_cast<int32_t>(caps.dwPOVs) : 0;
}

int32_t DIJoystickDevice::HasForceFeedback()
{
    DIDEVCAPS caps;
    return Caps(&caps) && (caps.dwFlags & DIDC_FORCEFEEDBACK) ? 1 : 0;
}

int32_t DIJoystickDevice::IsPolled()
{
    DIDEVCAPS caps;
    return Caps(&caps) && (caps.dwFlags & DIDC_POLLEDDEVICE) ? 1 : 0;
}

void DIJoystickDevice::Poll()
{
    if (m_device2)
        m_device2->Poll();
}

int32_t DIJoystickDevice::GetFFSamplePeriod()
{
    DIDEVCAPS caps;
    return Caps(&caps) ? static_cast<int32_t>(caps.dwFFSamplePeriod) : 0;
}

int32_t DIJoystickDevice::GetFFMinTimeResolution()
{
    DIDEVCAPS caps;
    return Caps(&caps) ? static_cast<int32_t>(caps.dwFFMinTimeResolution) : 0;
}

void DIJoystickDevice::SetAxisRange(int32_t axis, int32_t min, int32_t max)
{
    DWORD offset;
    if (OffsetOf(JoystickAxisOffsets, axis, &offset))
        SetRange(offset, min, max, Properties());
}

void DIJoystickDevice::GetAxisRange(int32_t axis, int32_t* min, int32_t* max)
{
    DWORD offset;
    if (OffsetOf(JoystickAxisOffsets, axis, &offset))
        GetRange(offset, min, max, Properties());
    else
        *min = *max = 0;
}

void DIJoystickDevice::GetRotationRange(int32_t axis, int32_t* min, int32_t* max)
{
    DWORD offset;
    if (OffsetOf(JoystickRotationOffsets, axis, &offset))
        GetRange(offset, min, max, Properties());
    else
        *min = *max = 0;
}

// The auto-center spring belongs to the whole device, hence object 0 with DIPH_DEVICE.
void DIJoystickDevice::SetAutoCenter(int32_t on)
{
    SetDword(DIPROP_AUTOCENTER, 0, DIPH_DEVICE, on ? DIPROPAUTOCENTER_ON : DIPROPAUTOCENTER_OFF, Properties());
}

int32_t DIJoystickDevice::IsAutoCenter()
{
    return GetDword(DIPROP_AUTOCENTER, 0, DIPH_DEVICE, Properties()) == DIPROPAUTOCENTER_ON ? 1 : 0;
}

void DIJoystickDevice::SetAbsoluteAxes(int32_t absolute)
{
    SetDword(DIPROP_AXISMODE, 0, DIPH_DEVICE, absolute ? DIPROPAXISMODE_ABS : DIPROPAXISMODE_REL, Properties());
}

int32_t DIJoystickDevice::IsAbsoluteAxes()
{
    return GetDword(DIPROP_AXISMODE, 0, DIPH_DEVICE, Properties()) == DIPROPAXISMODE_ABS ? 1 : 0;
}

// Uses the percent scale of the mouse's dead zone, but goes through the second interface when
// there is one. An axis outside 0 to 4 is ignored.
void DIJoystickDevice::SetAxisDeadZone(int32_t axis, int32_t percent)
{
    DWORD offset;
    if (OffsetOf(JoystickAxisOffsets, axis, &offset))
        SetDword(DIPROP_DEADZONE, offset, DIPH_BYOFFSET, DWORD(percent) * 100, Properties());
}

int32_t DIJoystickDevice::GetAxisDeadZone(int32_t axis)
{
    DWORD offset;
    if (!OffsetOf(JoystickAxisOffsets, axis, &offset))
        return 0;
    return static_cast<int32_t>(GetDword(DIPROP_DEADZONE, offset, DIPH_BYOFFSET, Properties()) / 100);
}

void DIJoystickDevice::SetDeadZone(int32_t percent)
{
    SetDword(DIPROP_DEADZONE, 0, DIPH_DEVICE, DWORD(percent) * 100, Properties());
}

int32_t DIJoystickDevice::GetDeadZone()
{
    return static_cast<int32_t>(GetDword(DIPROP_DEADZONE, 0, DIPH_DEVICE, Properties()) / 100);
}

void DIJoystickDevice::SetAxisSaturation(int32_t axis, int32_t value)
{
    DWORD offset;
    if (OffsetOf(JoystickAxisOffsets, axis, &offset))
        SetDword(DIPROP_SATURATION, offset, DIPH_BYOFFSET, DWORD(value), Properties());
}

int32_t DIJoystickDevice::GetAxisSaturation(int32_t axis)
{
    DWORD offset;
    if (!OffsetOf(JoystickAxisOffsets, axis, &offset))
        return 0;
    return static_cast<int32_t>(GetDword(DIPROP_SATURATION, offset, DIPH_BYOFFSET, Properties()));
}

void DIJoystickDevice::SetSaturation(int32_t value)
{
    SetDword(DIPROP_SATURATION, 0, DIPH_DEVICE, DWORD(value), Properties());
}

int32_t DIJoystickDevice::GetSaturation()
{
    return static_cast<int32_t>(GetDword(DIPROP_SATURATION, 0, DIPH_DEVICE, Properties()));
}

// Gain scales all effects of the device. DirectInput's full gain is 10000, so 75 percent is sent
// as 7500.
void DIJoystickDevice::SetFFGain(int32_t percent)
{
    SetDword(DIPROP_FFGAIN, 0, DIPH_DEVICE, DWORD(percent) * 100, Properties());
}

int32_t DIJoystickDevice::GetFFGain()
{
    return static_cast<int32_t>(GetDword(DIPROP_FFGAIN, 0, DIPH_DEVICE, Properties()) / 100);
}

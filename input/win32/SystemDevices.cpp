// The devices read through the cursor, the key state and the multimedia joystick functions.
#include "input/win32/SystemDevices.h"

#include "input/InputDeviceRegistry.h"

namespace {

// The entries follow the field order of JoystickFunctions, since the table is filled by position.
// JoystickDevice makes its winmm calls through GetJoystickFunctions, so swapping the table
// redirects its reads and its capture together.
const JoystickFunctions WinmmJoystick = {
    joyGetNumDevs, joyGetPos, joyGetPosEx, joyGetDevCapsA, joySetCapture, joyReleaseCapture,
};
// Never null: GetJoystickFunctions dereferences it unchecked, and SetJoystickFunctions turns null
// into the winmm table.
const JoystickFunctions* joystick = &WinmmJoystick;

bool HighBit(SHORT state)
{
    // The state is a signed SHORT that is negative while the key is down. The cast keeps the mask
    // within 16 bits: -32767 becomes 0x8001 and gives true, while 1, where just the low bit is
    // set, gives false.
    return (static_cast<uint16_t>(state) & 0x8000) != 0;
}

} // namespace

const JoystickFunctions& GetJoystickFunctions()
{
    return *joystick;
}

void SetJoystickFunctions(const JoystickFunctions* functions)
{
    joystick = functions ? functions : &WinmmJoystick;
}

// ---- mouse --------------------------------------------------------------------------------

int32_t MouseDevice::Open(void* window, int32_t capture)
{
    m_capture = capture != 0;
    ShowCursor(FALSE);
    m_hidden = true;
    HWND hwnd = static_cast<HWND>(window);
    // Without a device context the sizes keep their earlier values, 0 on a new object, and both
    // axis ranges are then empty.
    if (HDC dc = GetDC(hwnd)) {
        m_width = GetDeviceCaps(dc, HORZRES);
        m_height = GetDeviceCaps(dc, VERTRES);
        ReleaseDC(hwnd, dc);
    }
    m_centre = {m_width / 2, m_height / 2};
    SetCursorPos(m_centre.x, m_centre.y);
    // The position is read back instead of taken from m_centre, so the first GetAxis measures from
    // where the cursor really is.
    GetCursorPos(&m_last);
    return 1;
}

MouseDevice::~MouseDevice()
{
    if (m_capture && m_hidden)
        ShowCursor(TRUE);
}

void MouseDevice::GetAxisRange(int32_t axis, int32_t* min, int32_t* max)
{
    // A width of 1920 gives -960 to 960 for axis 0. Axes other than 0 and 1 get 0 to 0.
    int32_t half = axis == 0 ? m_width / 2 : axis == 1 ? m_height / 2 : 0;
    *min = -half;
    *max = half;
}

// Returns the pixels moved since m_last, not a position: with m_last.x at 960 and the cursor at
// 970, axis 0 gives 10.
int32_t MouseDevice::GetAxis(int32_t axis)
{
    if (axis != 0 && axis != 1)
        return 0;
    // Starting from m_last makes a failed GetCursorPos count as no movement.
    POINT now = m_last;
    GetCursorPos(&now);
    // Recentring keeps the cursor off the screen edges, where further movement would no longer
    // show. It must come after the read above and before m_last is read again, or the jump to the
    // centre would count as movement.
    if (m_capture)
        SetCursorPos(m_centre.x, m_centre.y);
    int32_t moved = axis == 0 ? now.x - m_last.x : now.y - m_last.y;
    GetCursorPos(&m_last);
    return moved;
}

int32_t MouseDevice::IsButtonDown(int32_t button)
{
    static const int Keys[] = {VK_LBUTTON, VK_RBUTTON, VK_MBUTTON};
    if (button < 0 || button > 2)
        return 0;
    // GetKeyState follows the messages this thread has taken from its queue, whereas the keyboard
    // device asks for the state at the moment of the call.
    return HighBit(GetKeyState(Keys[button])) ? 1 : 0;
}

// ---- keyboard -----------------------------------------------------------------------------

int32_t KeyboardDevice::IsButtonDown(int32_t key)
{
    // 64-bit Windows is never of the Windows 95 family, whose BIOS shift flags told the left
    // and right Shift keys apart: the key state alone answers.
    if (key < 0 || key > 255)
        return 0;
    return HighBit(GetAsyncKeyState(key)) ? 1 : 0;
}

int32_t KeyboardDevice::IsToggleButton(int32_t code)
{
    // MapVirtualKeyA gives 0 when it has no translation; the code itself is then compared with
    // VK_NUMLOCK.
    UINT mapped = MapVirtualKeyA(static_cast<UINT>(code), 3);
    return (mapped ? mapped : static_cast<UINT>(code)) == VK_NUMLOCK ? 1 : 0;
}

// ---- joystick -----------------------------------------------------------------------------

UINT JoystickDevice::Number() const
{
    // The number is looked up again on each call, so it follows the registry entry; with no entry
    // it is 0.
    const InputDeviceRecord* entry = InputDeviceRegistry::GetEntry(GetRegistryIndex());
    return entry ? entry->joystickNumber : 0;
}

bool JoystickDevice::Caps(JOYCAPSA* caps) const
{
    *caps = {};
    return GetJoystickFunctions().getDevCaps(Number(), caps, sizeof *caps) == JOYERR_NOERROR;
}

bool JoystickDevice::Position(DWORD flags, JOYINFOEX* info) const
{
    *info = {};
    // joyGetPosEx needs the structure size and the flags set before the call, hence after the
    // clearing.
    info->dwSize = sizeof *info;
    info->dwFlags = flags;
    return GetJoystickFunctions().getPosEx(Number(), info) == JOYERR_NOERROR;
}

int32_t JoystickDevice::Open(void* window, int32_t capture)
{
    m_captureWindow = nullptr;
    m_capture = capture != 0;
    // Without capture, Open succeeds without asking the joystick anything.
    if (!m_capture)
        return 1;
    JOYCAPSA caps;
    if (!Caps(&caps))
        return 0;
    m_captureWindow = static_cast<HWND>(window);
    // The shortest period the driver supports is used for polling, which is why the capabilities
    // are read first. TRUE limits the messages to changes of position beyond the threshold.
    return GetJoystickFunctions().setCapture(m_captureWindow, Number(), caps.wPeriodMin, TRUE) == JOYERR_NOERROR;
}

JoystickDevice::~JoystickDevice()
{
    if (m_capture && m_captureWindow && IsWindow(m_captureWindow))
        GetJoystickFunctions().releaseCapture(Number());
}

int32_t JoystickDevice::GetAxisCount()
{
    JOYCAPSA caps;
    return Caps(&caps) ? static_cast<int32_t>(caps.wMaxAxes) : 0;
}

int32_t JoystickDevice::GetButtonCount()
{
    JOYCAPSA caps;
    return Caps(&caps) ? static_cast<int32_t>(caps.wMaxButtons) : 0;
}

int32_t JoystickDevice::GetPOVCount()
{
    JOYCAPSA caps;
    return Caps(&caps) && (caps.wCaps & JOYCAPS_HASPOV) ? 1 : 0;
}

void JoystickDevice::GetAxisRange(int32_t axis, int32_t* min, int32_t* max)
{
    *min = *max = 0;
    JOYCAPSA caps;
    if (axis < 0 || axis > 4 || !Caps(&caps))
        return;
    // Index 3 is U and index 4 is V; R has no index. GetAxis lists its values in the same order,
    // and the two must stay in step for a value to match its range.
    const UINT mins[] = {caps.wXmin, caps.wYmin, caps.wZmin, caps.wUmin, caps.wVmin};
    const UINT maxs[] = {caps.wXmax, caps.wYmax, caps.wZmax, caps.wUmax, caps.wVmax};
    *min = static_cast<int32_t>(mins[axis]);
    *max = static_cast<int32_t>(maxs[axis]);
}

int32_t JoystickDevice::GetAxis(int32_t axis)
{
    JOYINFOEX info;
    if (axis < 0 || axis > 4 || !Position(0x4FF, &info))
        return 0;
    const DWORD values[] = {info.dwXpos, info.dwYpos, info.dwZpos, info.dwUpos, info.dwVpos};
    return static_cast<int32_t>(values[axis]);
}

int32_t JoystickDevice::IsButtonDown(int32_t button)
{
    JOYINFOEX info;
    if (button < 0 || !Position(0xFF, &info))
        return 0;
    // Button 3 reads bit 3, so dwButtons of 0x8 gives 1. The remainder keeps the shift below the
    // 32 bits of a DWORD.
    return (info.dwButtons >> (button % 32)) & 1;
}

int32_t JoystickDevice::GetPOV(int32_t)
{
    JOYINFOEX info;
    return Position(0xFF, &info) ? static_cast<int32_t>(info.dwPOV) : 0;
}

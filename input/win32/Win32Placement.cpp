// The registry and the windows of the placement store.
#include "input/win32/Win32Placement.h"

#include <windows.h>

namespace {

// A registry key opened for one value, closed at the end of its scope.
class OpenKey {
public:
    // RegCreateKeyExA opens the key or creates it when it is missing, so even a read leaves the
    // key behind. Both access rights are asked for because reading and writing share this class.
    // On failure the handle is null, which the callers test through Get.
    OpenKey(void* root, const char* subKey)
    {
        if (RegCreateKeyExA(static_cast<HKEY>(root), subKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                            KEY_READ | KEY_WRITE, nullptr, &m_key, nullptr) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~OpenKey()
    {
        if (m_key)
            RegCloseKey(m_key);
    }
    // A copy would close the same handle a second time.
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    HKEY Get() const { return m_key; }

private:
    HKEY m_key = nullptr;
};

class Win32Placement final : public PlacementPlatform {
public:
    // The caller's value is written only on success, so a default put there beforehand survives a
    // missing key or value.
    bool ReadValue(void* root, const char* subKey, const char* name, uint32_t* value) override
    {
        OpenKey key(root, subKey);
        if (!key.Get())
            return false;
        // Passes the room available: a stored value longer than four bytes makes the query fail
        // instead of being cut off.
        DWORD size = sizeof *value;
        DWORD data = 0;
        if (RegQueryValueExA(key.Get(), name, nullptr, nullptr, reinterpret_cast<BYTE*>(&data), &size) !=
            ERROR_SUCCESS)
            return false;
        *value = data;
        return true;
    }
    bool WriteValue(void* root, const char* subKey, const char* name, uint32_t value) override
    {
        OpenKey key(root, subKey);
        DWORD data = value;
        return key.Get() && RegSetValueExA(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&data),
                                           sizeof data) == ERROR_SUCCESS;
    }
    void GetScreenSize(void* window, uint16_t* width, uint16_t* height) override
    {
        // A null window gives the context of the whole screen. When there is no context, both
        // sizes are 0.
        HDC dc = GetDC(static_cast<HWND>(window));
        *width = uint16_t(dc ? GetDeviceCaps(dc, HORZRES) : 0);
        *height = uint16_t(dc ? GetDeviceCaps(dc, VERTRES) : 0);
        if (dc)
            ReleaseDC(static_cast<HWND>(window), dc);
    }
    Rect GetClientRect(void* window) override
    {
        // The call below needs its leading colons: without them the name would find this method,
        // not the Win32 function.
        Rect r;
        ::GetClientRect(static_cast<HWND>(window), r.AsRECT());
        return r;
    }
    bool GetPlacement(void* window, WindowPlacementRecord& placement) override
    {
        WINDOWPLACEMENT wp = {};
        // Windows checks this length, and the call fails when it is not set.
        wp.length = sizeof wp;
        if (!GetWindowPlacement(static_cast<HWND>(window), &wp))
            return false;
        placement.flags = wp.flags;
        placement.showCmd = wp.showCmd;
        placement.minX = wp.ptMinPosition.x;
        placement.minY = wp.ptMinPosition.y;
        placement.maxX = wp.ptMaxPosition.x;
        placement.maxY = wp.ptMaxPosition.y;
        // The rectangle of the restored window, also while the window is minimized or maximized,
        // so the normal size is not lost in those states.
        placement.normal.Set(wp.rcNormalPosition.left, wp.rcNormalPosition.top, wp.rcNormalPosition.right,
                             wp.rcNormalPosition.bottom);
        return true;
    }
    // Takes the fields that GetPlacement filled in. The show command is applied too, so this can
    // show, minimize or maximize the window as well as move it.
    void SetPlacement(void* window, const WindowPlacementRecord& placement) override
    {
        WINDOWPLACEMENT wp = {};
        wp.length = sizeof wp;
        wp.flags = placement.flags;
        wp.showCmd = placement.showCmd;
        wp.ptMinPosition = {placement.minX, placement.minY};
        wp.ptMaxPosition = {placement.maxX, placement.maxY};
        wp.rcNormalPosition = {placement.normal.left, placement.normal.top, placement.normal.right,
                               placement.normal.bottom};
        SetWindowPlacement(static_cast<HWND>(window), &wp);
    }
};

} // namespace

PlacementPlatform& Win32PlacementPlatform()
{
    static Win32Placement platform;
    return platform;
}

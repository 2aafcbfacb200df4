// The platform menus behind the Menu class: the Windows build fills this with the USER menu
// calls (win32/); the portable build has no menus, and every call fails. Tests install their
// own. Flags, positions and ids are the platform's own values.
#pragma once

#include <cstdint>
#include <string>

class CIMenu;

using MenuHandle = void*;

namespace MenuFlags {
constexpr uint32_t Checked = 0x8, Grayed = 0x1, Disabled = 0x2, Popup = 0x10,
                   ByPosition = 0x400, Separator = 0x800;
constexpr uint32_t GetStateFailed = 0xFFFFFFFFu;
} // namespace MenuFlags

class IMenuPlatform {
public:
    virtual ~IMenuPlatform() = default;
    // CreateMenu (a menu bar) and CreatePopupMenu; null when refused.
    virtual MenuHandle CreateBar() = 0;
    virtual MenuHandle CreatePopup() = 0;
    virtual void DestroyMenu(MenuHandle menu) = 0;
    // InsertMenuA, AppendMenuA, DeleteMenu, ModifyMenuA: true on success. item is an id or,
    // with the popup flag, a submenu handle.
    virtual bool Insert(MenuHandle menu, uint32_t position, uint32_t flags, uintptr_t item,
                        const char* text) = 0;
    virtual bool Append(MenuHandle menu, uint32_t flags, uintptr_t item, const char* text) = 0;
    virtual bool Delete(MenuHandle menu, uint32_t item, uint32_t flags) = 0;
    virtual bool Modify(MenuHandle menu, uint32_t item, uint32_t flags, uintptr_t newItem,
                        const char* text) = 0;
    virtual void Check(MenuHandle menu, uint32_t item, uint32_t flags) = 0;
    virtual void CheckRadio(MenuHandle menu, uint32_t first, uint32_t last, uint32_t checked,
                            uint32_t flags) = 0;
    virtual void Enable(MenuHandle menu, uint32_t item, uint32_t flags) = 0;
    // GetMenuState: GetStateFailed when there is no such item.
    virtual uint32_t GetState(MenuHandle menu, uint32_t item, uint32_t flags) = 0;
    // GetMenuItemID of a position.
    virtual uint32_t GetItemId(MenuHandle menu, uint32_t position) = 0;
    // GetMenuStringA; the empty text when there is none or it cannot be read.
    virtual std::string GetText(MenuHandle menu, uint32_t item, uint32_t flags) = 0;
    // DrawMenuBar of a window handle.
    virtual void DrawBar(void* window) = 0;
    // Registers the owner window class of free popups, once per process.
    virtual void RegisterOwnerClass() = 0;
    // TrackPopupMenu at x, y (the cursor position when atCursor), owned by the active window
    // or, without one, by an owner window made for the call that hands its commands to menu's
    // interpreter.
    virtual void TrackPopup(MenuHandle menu, uint32_t flags, bool atCursor, int32_t x,
                            int32_t y, CIMenu* object) = 0;
};

// The platform in use: the one installed, else the build's own.
IMenuPlatform& GetMenuPlatform();
// Installs a platform (null: the build's own again).
void SetMenuPlatform(IMenuPlatform* platform);
// The build's own platform.
IMenuPlatform& DefaultMenuPlatform();

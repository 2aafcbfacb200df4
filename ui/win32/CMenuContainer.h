// The part of Window (and, later, Menu) that holds a menu: the Menu object and its menu handle.
// Menus are not built yet: a container holds the object it is given and handles no command.
#pragma once

#include <windows.h>

class CIBaseClassImpl;

class CMenuContainer {
public:
    virtual ~CMenuContainer() = default;
    virtual void SetMenu(CIBaseClassImpl* menu) { m_menu = menu; }
    virtual void RemoveMenu() { m_menu = nullptr; }
    // A WM_COMMAND of a menu item: true when handled.
    bool HandleMenuCommand(WPARAM) { return false; }
    CIBaseClassImpl* GetMenuObject() const { return m_menu; }
    // The menu handle of the menu held; none until menus are built.
    HMENU GetMenuHandle() const { return nullptr; }

private:
    CIBaseClassImpl* m_menu = nullptr;
};

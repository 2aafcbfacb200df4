// What holds a Menu: a Window (its menu bar) or another Menu (its submenus).
#pragma once

#include "ui/MenuPlatform.h"

class CIMenu;

class CMenuContainer {
public:
    virtual ~CMenuContainer() = default;
    // Records the menu held.
    virtual void SetMenu(CIMenu* menu) { m_menu = menu; }
    // Drops a menu: forgets it, detaches it and gives it a free popup built from its records.
    virtual void RemoveMenu(CIMenu* menu);
    // A held menu object is being destroyed: forget it and keep what the platform shows.
    virtual void ForgetMenu(CIMenu* menu);
    // The window whose menu bar shows the container's menus; null for none.
    virtual void* MenuBarWindow() { return nullptr; }
    // The container as a Menu; null for any other.
    virtual CIMenu* AsMenu() { return nullptr; }

    CIMenu* GetMenuObject() const { return m_menu; }
    // The handle of the menu held; null without one.
    MenuHandle GetMenuHandle() const;

private:
    CIMenu* m_menu = nullptr;
};

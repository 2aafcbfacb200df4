/*
 * Both ways of dropping a menu clear the held pointer only on a match, so another held menu stays.
 */
#include "ui/CMenuContainer.h"

#include "ui/CIMenu.h"

void CMenuContainer::RemoveMenu(CIMenu* menu)
{
    if (m_menu == menu)
        m_menu = nullptr;
    menu->Detach();
    menu->Rebuild();
}

void CMenuContainer::ForgetMenu(CIMenu* menu)
{
    if (m_menu == menu)
        m_menu = nullptr;
}

MenuHandle CMenuContainer::GetMenuHandle() const { return m_menu ? m_menu->GetHandle() : nullptr; }

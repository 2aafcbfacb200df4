// The script class Menu: a platform menu built by the script (a Window's menu bar, a free
// popup or another Menu's submenu) with its own record of the items, from which it builds the
// platform menu again once detached. Choosing an item posts OnSelectItem to the nearest menu
// of the parent chain that has a handler.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "core/Value.h"
#include "ui/CMenuContainer.h"

#include <cstdint>
#include <string>
#include <vector>

class CIMenu final : public CIBaseClassImpl, public CMenuContainer {
public:
    struct Item {
        bool separator = false;
        bool popup = false;
        bool checked = false;
        bool disabled = false;
        std::string text;
        uint32_t id = 0;           // command id of a normal item
        CIMenu* submenu = nullptr; // of a popup item; null once that Menu was destroyed
    };

    explicit CIMenu(CInterpretor* interpretor);
    ~CIMenu() override;

    void Execute(int memberId) override;
    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    void Construct() override;

    // CMenuContainer.
    void ForgetMenu(CIMenu* menu) override;
    CIMenu* AsMenu() override { return this; }

    // A WM_COMMAND: true when a live Menu holds the item (the result is then 0).
    static bool HandleMenuCommand(CInterpretor* interpretor, uintptr_t wParam, intptr_t lParam,
                                  intptr_t* result);
    // A new free popup handle built from the records (the submenus' too).
    void Rebuild();
    // Leaves the parent: attached flag and parent cleared.
    void Detach();

    MenuHandle GetHandle() const { return m_handle; }
    bool IsAttached() const { return m_attached; }
    CIBaseClassImpl* GetParentObject() const { return m_parentObject; }
    const std::vector<Item>& Items() const { return m_items; }

private:
    // An item reference: a position (below 9000 or -1) or a command id, and the record it names.
    struct Reference {
        uint32_t value = 0;
        uint32_t flags = 0; // MF_BYPOSITION for a position
        int record = -1;    // -1 when it names none
    };
    Reference Resolve(int32_t value) const;
    int FindRecordById(uint32_t id) const;
    void InsertRecord(const Reference& at, Item item);
    // Redraws the menu bar of the Window at the top of the parent chain, if any.
    void RedrawBar();
    void AttachTo(CIMenu* parent);
    // A submenu argument: error 131 when attached, 132 when it is this menu.
    void CheckSubmenu(CIMenu* submenu);
    void InsertItem();
    void InsertSeparator();
    void CheckRadioItem();
    void DeleteItem();
    void ModifyItem();
    void OpenPopupMenu();

    bool m_attached = false;
    CValue m_privateData;
    bool m_hasPrivateData = false;
    MenuHandle m_handle = nullptr;
    std::vector<Item> m_items;
    CIBaseClassImpl* m_parentObject = nullptr;   // the Window or Menu holding this one
    CMenuContainer* m_parentContainer = nullptr; // the same object as a container
    uint32_t m_onSelectItem = 0;
};

void RegisterMenuClass();

// Test aid: platform menus in memory. Handles are numbers; each menu keeps its items as the
// USER calls would leave them, insertions can be refused.
#pragma once

#include "ui/CIMenu.h"
#include "ui/MenuPlatform.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

// Keeps menus as plain lists of items in one map keyed by handle, and installs itself as the menu
// platform for as long as it lives. A popup item holds the key of its submenu, so a tree of menus
// is a set of map entries linked by number, and removing a popup item removes the entries below
// it. Calls that name an item go through one lookup, which reads it as a position or an id
// according to the flags. Tests then compare the text of a platform menu with the text of a Menu's
// own records, written in the same form.
class FakeMenus final : public IMenuPlatform {
public:
    // The flags hold both the kind of item (popup, separator) and its state (checked, grayed,
    // disabled), as last passed in by the caller.
    struct FakeItem {
        uint32_t flags = 0;
        uintptr_t item = 0; // id, or the submenu handle of a popup
        std::string text;
    };
    // Reading with [] would create a menu for an unknown handle, so the methods look the key up
    // first.
    std::map<uintptr_t, std::vector<FakeItem>> menus;
    // Makes Insert fail without touching the menu; Append does not look at it.
    bool refuseInsert = false;
    // Called by TrackPopup with the Menu object that opened.
    std::function<void(CIMenu*, uint32_t flags, bool atCursor, int32_t x, int32_t y)> onTrack;

    // There is one current platform, so two of these should not overlap: the destructor of either
    // clears the setting for both.
    FakeMenus() { SetMenuPlatform(this); }
    ~FakeMenus() override { SetMenuPlatform(nullptr); }

    MenuHandle CreateBar() override { return Make(); }
    MenuHandle CreatePopup() override { return Make(); }
    void DestroyMenu(MenuHandle menu) override
    {
        // Submenus go with their menu, and a handle that is not in the map is ignored.
        DestroyTree(Key(menu));
    }
    bool Insert(MenuHandle menu, uint32_t position, uint32_t flags, uintptr_t item,
                const char* text) override
    {
        if (refuseInsert || !menus.count(Key(menu)))
            return false;
        std::vector<FakeItem>& items = menus[Key(menu)];
        // The position is looked up before the insertion and the new item goes in front of the one
        // found. ByPosition is dropped from the stored flags because it says how to find an item
        // and is no state of the item itself.
        const int at = Find(items, position, flags);
        // Like the platform, a position that names no item appends.
        items.insert(at < 0 ? items.end() : items.begin() + at,
                     FakeItem{flags & ~MenuFlags::ByPosition, item, text ? text : ""});
        return true;
    }
    bool Append(MenuHandle menu, uint32_t flags, uintptr_t item, const char* text) override
    {
        if (!menus.count(Key(menu)))
            return false;
        // Nothing is looked up here, so the flags are stored just as they come.
        menus[Key(menu)].push_back(FakeItem{flags, item, text ? text : ""});
        return true;
    }
    bool Delete(MenuHandle menu, uint32_t item, uint32_t flags) override
    {
        std::vector<FakeItem>* items = Items(menu);
        const int at = items ? Find(*items, item, flags) : -1;
        if (at < 0)
            return false;
        // Copied because the erase below ends the element's life, while its flags and submenu key
        // are still needed. Later items move down by one position.
        const FakeItem gone = (*items)[static_cast<size_t>(at)];
        items->erase(items->begin() + at);
        if (gone.flags & MenuFlags::Popup)
            DestroyTree(gone.item);
        return true;
    }
    bool Modify(MenuHandle menu, uint32_t item, uint32_t flags, uintptr_t newItem,
                const char* text) override
    {
        std::vector<FakeItem>* items = Items(menu);
        const int at = items ? Find(*items, item, flags) : -1;
        if (at < 0)
            return false;
        FakeItem& target = (*items)[static_cast<size_t>(at)];
        // The old submenu is destroyed only when another value takes its place. Passing the same
        // handle again, to change just the text or the flags, keeps the submenu alive.
        if ((target.flags & MenuFlags::Popup) && target.item != newItem)
            DestroyTree(target.item);
        // The item is replaced as a whole: a check mark or disabled state is lost unless the new
        // flags carry it, and a null text becomes an empty one.
        target = FakeItem{flags & ~MenuFlags::ByPosition, newItem, text ? text : ""};
        return true;
    }
    void Check(MenuHandle menu, uint32_t item, uint32_t flags) override
    {
        // The flags serve twice, as the way to find the item and as the new check state. Just the
        // Checked bit is replaced; without it in the flags the mark is cleared.
        if (FakeItem* target = ItemOf(menu, item, flags))
            target->flags = (target->flags & ~MenuFlags::Checked) | (flags & MenuFlags::Checked);
    }
    // As the platform: the range runs between the items first and last name, and nothing
    // changes when first lies after last.
    void CheckRadio(MenuHandle menu, uint32_t first, uint32_t last, uint32_t checked,
                    uint32_t flags) override
    {
        std::vector<FakeItem>* items = Items(menu);
        if (!items)
            return;
        const int from = Find(*items, first, flags), to = Find(*items, last, flags);
        // When the checked item is not found or lies outside the range, every mark in the range is
        // cleared and none is set.
        const int on = Find(*items, checked, flags);
        if (from < 0 || to < 0)
            return;
        // Both ends belong to the range. For items A, B*, C with first A, last C and checked C,
        // the result is A, B, C*.
        for (int i = from; i <= to; ++i) {
            uint32_t& f = (*items)[static_cast<size_t>(i)].flags;
            f = i == on ? (f | MenuFlags::Checked) : (f & ~MenuFlags::Checked);
        }
    }
    void Enable(MenuHandle menu, uint32_t item, uint32_t flags) override
    {
        // Both bits are cleared before the wanted ones are set, so flags with neither of them
        // enable the item.
        const uint32_t off = MenuFlags::Grayed | MenuFlags::Disabled;
        if (FakeItem* target = ItemOf(menu, item, flags))
            target->flags = (target->flags & ~off) | (flags & off);
    }
    uint32_t GetState(MenuHandle menu, uint32_t item, uint32_t flags) override
    {
        FakeItem* target = ItemOf(menu, item, flags);
        // A plain item has flags of 0, so a missing one needs its own value to be told apart from
        // it.
        return target ? target->flags : MenuFlags::GetStateFailed;
    }
    uint32_t GetItemId(MenuHandle menu, uint32_t position) override
    {
        FakeItem* target = ItemOf(menu, position, MenuFlags::ByPosition);
        // A popup holds a submenu handle where others hold an id, so it answers like a missing
        // item.
        return !target || (target->flags & MenuFlags::Popup) ? 0xFFFFFFFFu
                                                            : static_cast<uint32_t>(target->item);
    }
    std::string GetText(MenuHandle menu, uint32_t item, uint32_t flags) override
    {
        FakeItem* target = ItemOf(menu, item, flags);
        return target ? target->text : std::string();
    }
    void DrawBar(void*) override {}
    void RegisterOwnerClass() override {}
    void TrackPopup(MenuHandle, uint32_t flags, bool atCursor, int32_t x, int32_t y,
                    CIMenu* object) override
    {
        // The callback runs before TrackPopup returns, so a test can inspect the open menu or act
        // on it there; without one, the call does nothing.
        if (onTrack)
            onTrack(object, flags, atCursor, x, y);
    }

    // A platform menu as "A,B*,C!,-,>Sub[X]": * checked, ! disabled, - a separator.
    std::string Dump(MenuHandle menu) const
    {
        auto found = menus.find(Key(menu));
        if (found == menus.end())
            return "<none>";
        std::string out;
        for (const FakeItem& item : found->second) {
            if (!out.empty())
                out += ",";
            // A separator is written without text or state marks, whatever its other flags are.
            if (item.flags & MenuFlags::Separator) {
                out += "-";
                continue;
            }
            if (item.flags & MenuFlags::Popup)
                out += ">" + item.text + "[" + Dump(reinterpret_cast<MenuHandle>(item.item)) + "]";
            else
                out += item.text;
            out += StateMarks(item.flags);
        }
        return out;
    }
    // The records of a Menu in the same form.
    static std::string DumpRecords(const CIMenu* menu)
    {
        std::string out;
        for (const CIMenu::Item& item : menu->Items()) {
            if (!out.empty())
                out += ",";
            if (item.separator) {
                out += "-";
                continue;
            }
            if (item.popup)
                out += ">" + item.text + "[" + (item.submenu ? DumpRecords(item.submenu) : "") + "]";
            else
                out += item.text;
            out += StateMarks((item.checked ? MenuFlags::Checked : 0) |
                              (item.disabled ? MenuFlags::Disabled : 0));
        }
        return out;
    }

private:
    static uintptr_t Key(MenuHandle menu) { return reinterpret_cast<uintptr_t>(menu); }
    // Grayed and disabled share one mark, and the check mark comes first, so an item with all
    // three reads "*!".
    static std::string StateMarks(uint32_t flags)
    {
        return std::string((flags & MenuFlags::Checked) ? "*" : "") +
               ((flags & (MenuFlags::Grayed | MenuFlags::Disabled)) ? "!" : "");
    }
    MenuHandle Make()
    {
        // The first handle is 0x1010 and each later one is 0x10 higher. Numbers are not used
        // again, so the handle of a destroyed menu cannot come to name a newer one.
        m_next += 0x10;
        // The lookup alone adds the empty entry; without it the new handle would count as unknown.
        menus[m_next];
        return reinterpret_cast<MenuHandle>(m_next);
    }
    void DestroyTree(uintptr_t key)
    {
        auto found = menus.find(key);
        if (found == menus.end())
            return;
        // The items are moved out and the entry erased before the recursion, which changes the map
        // itself. A submenu that led back to this menu would find its key gone, and the recursion
        // would stop.
        std::vector<FakeItem> items = std::move(found->second);
        menus.erase(found);
        for (const FakeItem& item : items)
            if (item.flags & MenuFlags::Popup)
                DestroyTree(item.item);
    }
    // Null for an unknown handle. The pointer stays good while other menus come and go, since a
    // map does not move its entries, but not once this menu is destroyed.
    std::vector<FakeItem>* Items(MenuHandle menu)
    {
        auto found = menus.find(Key(menu));
        return found == menus.end() ? nullptr : &found->second;
    }
    // Gives the index or -1. Only this menu is searched, not its submenus.
    static int Find(const std::vector<FakeItem>& items, uint32_t item, uint32_t flags)
    {
        // Positions count every item, separators and popups included.
        if (flags & MenuFlags::ByPosition)
            return item < items.size() ? static_cast<int>(item) : -1;
        // By id, popups are passed over because their number is a handle that could equal an id;
        // separators are passed over too. With duplicate ids the first one is found.
        for (size_t i = 0; i < items.size(); ++i)
            if (!(items[i].flags & (MenuFlags::Popup | MenuFlags::Separator)) && items[i].item == item)
                return static_cast<int>(i);
        return -1;
    }
    FakeItem* ItemOf(MenuHandle menu, uint32_t item, uint32_t flags)
    {
        std::vector<FakeItem>* items = Items(menu);
        const int at = items ? Find(*items, item, flags) : -1;
        // Points into the menu's vector, so it holds only until an item is added or removed.
        return at < 0 ? nullptr : &(*items)[static_cast<size_t>(at)];
    }

    uintptr_t m_next = 0x1000;
};

// The game-input dialogs, menus and texts as both players carry them, read back as UTF-16.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A player's file opened for its resources only.
struct ResourceModule {
    HMODULE module;
    // As a data file the executable is mapped without running its code, and the handle serves for
    // resource lookups.
    explicit ResourceModule(const char* path) : module(LoadLibraryExA(path, nullptr, LOAD_LIBRARY_AS_DATAFILE)) {}
    ~ResourceModule()
    {
        if (module)
            FreeLibrary(module);
    }
    // A copy would free the same module handle twice.
    ResourceModule(const ResourceModule&) = delete;
    ResourceModule& operator=(const ResourceModule&) = delete;
};

std::wstring String(HMODULE module, UINT id)
{
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the text inside the module instead
    // of copying it. That text need not end in a zero, so the returned length bounds the copy. A
    // missing string gives "(none)", which then shows in the failure message.
    int n = LoadStringW(module, id, reinterpret_cast<LPWSTR>(&text), 0);
    return n > 0 ? std::wstring(text, size_t(n)) : std::wstring(L"(none)");
}

struct DialogFacts {
    std::wstring caption;
    uint16_t items;
    uint16_t width;
    uint16_t height;
};

// Reads the extended dialog template: its item count, size and caption.
DialogFacts Dialog(HMODULE module, UINT id)
{
    // RT_DIALOG itself follows the UNICODE setting, while FindResourceW needs a wide type.
    HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(5));  // RT_DIALOG
    if (!found)
        return {L"(none)", 0, 0, 0};
    // The bytes belong to the module and stay valid while it is loaded; nothing has to be freed
    // here.
    const auto* bytes = static_cast<const uint8_t*>(LockResource(LoadResource(module, found)));
    const DWORD size = SizeofResource(module, found);
    DialogFacts facts;
    // memcpy reads the header fields without assuming alignment. Width and height are in dialog
    // units, not pixels.
    std::memcpy(&facts.items, bytes + 16, 2);
    std::memcpy(&facts.width, bytes + 22, 2);
    std::memcpy(&facts.height, bytes + 24, 2);
    // After the 26-byte header: an empty menu and window class (one word each), then the title.
    for (DWORD at = 30; at + 1 < size; at += 2) {
        // The start at 30 is 26 plus the two empty words; a template that named a menu or class
        // would have its title further on. The loop's bound keeps this two-byte read inside the
        // resource if no terminator comes.
        wchar_t c;
        std::memcpy(&c, bytes + at, 2);
        if (!c)
            break;
        facts.caption += c;
    }
    return facts;
}

// The first entry is the top-level caption; the popup's commands follow as id and text, such as
// "28102 Supprimer Joueur". A menu that cannot be loaded gives an empty list.
std::vector<std::wstring> MenuItems(HMODULE module, UINT id)
{
    std::vector<std::wstring> items;
    HMENU menu = LoadMenuW(module, MAKEINTRESOURCEW(id));
    if (!menu)
        return items;
    HMENU popup = GetSubMenu(menu, 0);
    wchar_t text[128];
    GetMenuStringW(menu, 0, text, 128, MF_BYPOSITION);
    items.push_back(text);
    for (int i = 0; popup && i < GetMenuItemCount(popup); ++i) {
        GetMenuStringW(popup, UINT(i), text, 128, MF_BYPOSITION);
        items.push_back(std::to_wstring(GetMenuItemID(popup, i)) + L" " + text);
    }
    // Destroying the menu also destroys its popup, and the texts have been copied by now.
    DestroyMenu(menu);
    return items;
}

TEST(GameInputResources, BothPlayersCarryTheFrenchTexts)
{
    const struct {
        UINT id;
        const wchar_t* text;
    } strings[] = {
        {28000, L"Joystick"}, {28001, L"Clavier"}, {28002, L"Souris"}, {28004, L"Joueur"},
        {28005, L"[Joystick]"}, {28006, L"[Keyboard]"}, {28007, L"[Mouse]"},
        {28008, L"Touche non support\u00e9e"}, {28009, L"Nouvelle Commande"}, {28010, L"Cha\u00eene commande"},
        {28011, L"Nom Type Jeu"},
        {28013, L"Etes-vous certain de vouloir supprimer ces r\u00e9glages ?"},
    };
    const struct {
        UINT id;
        DialogFacts facts;
    } dialogs[] = {
        {28000, {L"R\u00e9glages Game Input", 14, 213, 257}}, {28105, {L"Nouvelle commande", 4, 165, 50}},
        {28104, {L"Valeur Joystick", 4, 200, 54}},            {28002, {L"Valeur Souris", 4, 200, 52}},
        {28001, {L"Valeur Clavier", 2, 153, 44}},
    };
    // Items are compared exactly, so the space that ends "Supprimer Commande " is part of the
    // expected text.
    const struct {
        UINT id;
        std::vector<std::wstring> items;
    } menus[] = {
        {28000, {L"Sous-Menu", L"28102 Supprimer Joueur", L"28103 Nouvelle commande..."}},
        {28001, {L"Sous-Menu", L"28114 Supprimer Commande "}},
        {28002, {L"Sous-Menu", L"28109 Nouvelle entr\u00e9e..."}},
        {28003, {L"Sous-Menu", L"28110 Supprimer Valeur", L"28111 Nouvelle condition Joystick",
                 L"28112 Nouvelle condition Souris", L"28113 Nouvelle condition Clavier"}},
        {28004, {L"Sous-Menu", L"28107 Supprimer Condition"}},
        {28005, {L"Sous-Menu", L"28108 Nouveau Joueur"}},
    };
    for (const char* path : {PLAYER_EXE, PLAYER2D_EXE}) {
        SCOPED_TRACE(path);
        ResourceModule m(path);
        // The test must stop here on failure, because the resource lookups take a null module to
        // mean the running test program.
        ASSERT_NE(m.module, nullptr);
        for (const auto& s : strings)
            EXPECT_EQ(String(m.module, s.id), s.text) << s.id;
        for (const auto& d : dialogs) {
            // A missing dialog comes back as "(none)" with zeros, so it fails the comparisons and
            // the loop goes on to the next one.
            DialogFacts f = Dialog(m.module, d.id);
            EXPECT_EQ(f.caption, d.facts.caption) << d.id;
            EXPECT_EQ(f.items, d.facts.items) << d.id;
            EXPECT_EQ(f.width, d.facts.width) << d.id;
            EXPECT_EQ(f.height, d.facts.height) << d.id;
        }
        for (const auto& menu : menus)
            EXPECT_EQ(MenuItems(m.module, menu.id), menu.items) << menu.id;
    }
}

} // namespace

// Menus in the portable build: there are none, and every call fails.
#ifndef _WIN32

#include "ui/MenuPlatform.h"

namespace {

// Refuses in the form each caller checks for: null handles, false, or the platform's own failure
// values. It keeps no state, so one object can serve every caller.
class NoMenus final : public IMenuPlatform {
public:
    MenuHandle CreateBar() override { return nullptr; }
    MenuHandle CreatePopup() override { return nullptr; }
    void DestroyMenu(MenuHandle) override {}
    bool Insert(MenuHandle, uint32_t, uint32_t, uintptr_t, const char*) override { return false; }
    bool Append(MenuHandle, uint32_t, uintptr_t, const char*) override { return false; }
    bool Delete(MenuHandle, uint32_t, uint32_t) override { return false; }
    bool Modify(MenuHandle, uint32_t, uint32_t, uintptr_t, const char*) override { return false; }
    void Check(MenuHandle, uint32_t, uint32_t) override {}
    void CheckRadio(MenuHandle, uint32_t, uint32_t, uint32_t, uint32_t) override {}
    void Enable(MenuHandle, uint32_t, uint32_t) override {}
    // Zero would read as an existing item that is enabled and unchecked, so a missing item needs
    // this value.
    uint32_t GetState(MenuHandle, uint32_t, uint32_t) override { return MenuFlags::GetStateFailed; }
    // GetMenuItemID gives the same value for a position without an id.
    uint32_t GetItemId(MenuHandle, uint32_t) override { return 0xFFFFFFFFu; }
    std::string GetText(MenuHandle, uint32_t, uint32_t) override { return {}; }
    void DrawBar(void*) override {}
    void RegisterOwnerClass() override {}
    void TrackPopup(MenuHandle, uint32_t, bool, int32_t, int32_t, CIMenu*) override {}
};

} // namespace

IMenuPlatform& DefaultMenuPlatform()
{
    // Built on the first call, so use during static initialisation works too.
    static NoMenus platform;
    return platform;
}

#endif

// The game-input settings dialog: the settings in a combo box, the selected setting's players,
// commands, bindings and conditions in a tree view with popup menus, and its preferred devices
// in a list with an up-down control. Annuler restores the configuration from a backup file.
#pragma once

#include "input/GameSetupController.h"
#include "input/WindowPlacement.h"
#include "input/SetupLayout.h"

#include <windows.h>

#include <commctrl.h>

class CGameSetupDlg final : public cWindowPlacement, private SetupTreeView, private SetupPrompts {
public:
    CGameSetupDlg(GameInputConfig& config, HWND parent, HKEY rootKey, const char* settingName);
    ~CGameSetupDlg() override;
    CGameSetupDlg(const CGameSetupDlg&) = delete;
    CGameSetupDlg& operator=(const CGameSetupDlg&) = delete;

    // 1 (OK) or 2 (Annuler).
    INT_PTR DoModal();
    const RefString& GetCurrentName() const { return m_controller.CurrentName(); }

private:
    static INT_PTR CALLBACK Proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    BOOL OnInitDialog(HWND dialog);
    void OnCommand(int id, int code);
    bool OnNotify(const NMHDR* header, LRESULT* result);
    void OnSize();
    void ApplyEnabling();
    void FillDevices(int selected);
    void UpdateUpDown();
    GameInputSetting* ComboSetting(LRESULT index) const;
    void AddComboSetting(GameInputSetting* setting);
    void ShowSetting(GameInputSetting* setting);
    void TrackMenu(HTREEITEM item, POINT screen);
    SetupTreeNode* HitNode(HTREEITEM* item) const;
    void End(INT_PTR result);

    // SetupTreeView
    void* InsertItem(void* parent, const char* text, SetupTreeNode* node) override;
    void DeleteItem(void* item) override;
    void SetItemText(void* item, const char* text) override;
    void SelectItem(void* item) override;
    void ExpandItem(void* item) override;
    // SetupPrompts
    bool AskText(TextPrompt prompt, const char* current, RefString& text) override;
    int32_t PickControl(int32_t modelKind) override;
    bool ConfirmDeleteSetting() override;

    GameSetupController m_controller;
    HWND m_parent;
    HWND m_dialog = nullptr;
    HWND m_combo = nullptr, m_tree = nullptr, m_devices = nullptr, m_upDown = nullptr;
    HWND m_layout[LayoutControlCount] = {};
    Rect m_initial[LayoutControlCount];
    Rect m_initialClient;
    Rect m_initialWindow;
    bool m_ready = false;
};

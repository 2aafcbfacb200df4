// What the game-input settings dialog does, apart from its window: the tree of the selected
// setting and its commands, the preferred-device list, the enabling rule and the backup that
// Annuler restores. Edits go straight into the configuration.
#pragma once

#include "core/RefString.h"
#include "input/GameInputConfig.h"
#include "input/SetupTree.h"

#include <cstdint>
#include <vector>

// The questions the dialog asks the user (the name and value dialogs, the confirmation box).
class SetupPrompts {
public:
    enum TextPrompt { NewSettingName, RenameSetting, NewCommandName };
    virtual ~SetupPrompts() = default;
    // True on OK, with the typed text; current is the setting's name for RenameSetting.
    virtual bool AskText(TextPrompt prompt, const char* current, RefString& text) = 0;
    // The table row of the control picked for a model device kind; -1 on Annuler.
    virtual int32_t PickControl(int32_t modelKind) = 0;
    // Whether the user confirms the deletion of a setting.
    virtual bool ConfirmDeleteSetting() = 0;
};

// The texts of the tree and of the device list (the dialog's string resources).
struct SetupTexts {
    RefString player;         // "Joueur"
    RefString groups[3];      // "[Joystick]", "[Keyboard]", "[Mouse]"
    RefString devices[3];     // by model kind - 1: "Souris", "Joystick", "Clavier"
};

// Which controls are enabled.
struct SetupEnabling {
    bool tree, newPlayer, deviceList, rename, remove, newCommand, newBinding, upDown;
};

class GameSetupController {
public:
    GameSetupController(GameInputConfig& config, SetupTreeView* view, SetupPrompts& prompts, SetupTexts texts);
    GameSetupController(const GameSetupController&) = delete;
    GameSetupController& operator=(const GameSetupController&) = delete;

    // Keeps the configuration as it is now in the file at path; when the file cannot be
    // written whole the text is kept in memory instead.
    void MakeBackup(const char* path);
    // Annuler: the configuration as the backup holds it; the backup file is deleted.
    void RestoreBackup();
    // OK: the backup file is deleted.
    void DropBackup();
    bool BackupInMemory() const { return m_backupInMemory; }

    // The setting shown: fills the tree and takes its name as the current name.
    void SelectSetting(GameInputSetting* setting);
    GameInputSetting* SelectedSetting() const { return m_setting; }
    const RefString& CurrentName() const { return m_currentName; }
    void SetCurrentName(const char* name) { m_currentName = name; }

    // The setting commands; each answers the setting it made or kept, null when nothing
    // changed. The combo box follows in the dialog.
    GameInputSetting* AddSetting();
    GameInputSetting* RenameSelectedSetting();
    // True when the selected setting was deleted (it is then no longer selected).
    bool DeleteSelectedSetting();

    // The tree commands, on the selected node.
    void NewPlayer();
    void DeletePlayer();
    void NewCommand();
    void DeleteCommand();
    void NewBinding();
    void DeleteBinding();
    void NewCondition(int32_t modelKind);
    void DeleteCondition();

    // The names of the preferred devices in order (kinds without a name are left out).
    std::vector<RefString> DeviceNames() const;
    // Moves the device at index one place up (delta -1) or down (+1); answers its new index.
    int32_t MoveDevice(int32_t index, int32_t delta);

    SetupEnabling Enabling(bool settingSelected, bool deviceSelected) const;

    SetupTree& Tree() { return m_tree; }
    GameInputConfig& Config() const { return m_config; }

private:
    void FillTree();
    void AddCommandNode(SetupTreeNode* playerNode, GameInputCommand* command);
    void AddBindingNode(SetupTreeNode* group, int32_t nodeKind, GameInputBinding* binding);
    void AddConditionNode(SetupTreeNode* bindingNode, GameInputControl* control);
    RefString PlayerText(int32_t number) const;
    // Removes the binding nodes under a player node whose bindings the player no longer has.
    void PruneBindings(SetupTreeNode* playerNode);

    GameInputConfig& m_config;
    SetupPrompts& m_prompts;
    SetupTexts m_texts;
    SetupTree m_tree;
    GameInputSetting* m_setting = nullptr;
    RefString m_currentName;
    RefString m_backupPath;
    std::vector<uint8_t> m_backupText;
    bool m_backupInMemory = false;
};

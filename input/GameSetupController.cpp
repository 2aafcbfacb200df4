// The settings dialog's logic over the configuration.
#include "input/GameSetupController.h"

#include "core/FileOutputStream.h"
#include "core/FilePaths.h"
#include "core/MemoryOutputStream.h"

#include <utility>

namespace {

// A group node's model device kind; group kinds follow the order joystick, keyboard, mouse.
int32_t ModelKindOfGroup(int32_t nodeKind)
{
    // This order differs from that of the model kinds, so a table maps one to the other. The index
    // is valid only for the three group kinds, which are all that the callers pass.
    static const int32_t kinds[] = {ModelKindJoystick, ModelKindKeyboard, ModelKindMouse};
    return kinds[nodeKind - SetupNodeJoystickGroup];
}

// The name of a control as the tree shows it: its table row's, else its text as read (a
// speech phrase is in no row).
const char* ControlText(int32_t row, const RefString& text)
{
    const ControlNameRecord* record = GetControlNameRow(row);
    return record ? record->name : text.c_str();
}

} // namespace

GameSetupController::GameSetupController(GameInputConfig& config, SetupTreeView* view, SetupPrompts& prompts,
                                         SetupTexts texts)
    : m_config(config), m_prompts(prompts), m_texts(std::move(texts)), m_tree(view)
{
}

// ---- the backup ---------------------------------------------------------------------------

void GameSetupController::MakeBackup(const char* path)
{
    m_backupPath = path;
    MemoryOutputStream text;
    m_config.WriteText(text);
    m_backupText.assign(text.GetData(), text.GetData() + text.GetSize());
    FileOutputStream file;
    bool whole = file.Create(path, 4096) == StreamOk;
    if (whole && !m_backupText.empty())
        whole = file.Write(m_backupText.data(), uint32_t(m_backupText.size())) == StreamOk;
    // Close stands first so that it runs even after a failed create or write, and a failure in it
    // also makes the file count as incomplete.
    whole = file.Close() == StreamOk && whole;
    // The file is read back only when it holds the whole text; otherwise the copy here is.
    m_backupInMemory = !whole;
    if (whole)
        m_backupText.clear();
}

void GameSetupController::RestoreBackup()
{
    // The tree's nodes and m_setting point into settings that the load destroys, so both are let
    // go first. No setting is selected afterwards; the caller has to select one again. The backup
    // is dropped last because the load may still read its file.
    m_tree.Clear();
    m_setting = nullptr;
    if (m_backupInMemory)
        m_config.LoadFromMemory(m_backupText.data(), uint32_t(m_backupText.size()));
    else
        m_config.LoadFromFile(m_backupPath.c_str());
    DropBackup();
}

void GameSetupController::DropBackup()
{
    // An empty path means that no backup file is pending, so a second call does nothing. The file
    // is deleted even when the copy in memory was used, as it may be partly written.
    if (!m_backupPath.IsEmpty())
        DeletePath(m_backupPath.c_str());
    m_backupPath.Empty();
}

// ---- settings -----------------------------------------------------------------------------

void GameSetupController::SelectSetting(GameInputSetting* setting)
{
    m_setting = setting;
    if (setting)
        m_currentName = setting->GetName();
    FillTree();
}

GameInputSetting* GameSetupController::AddSetting()
{
    RefString name;
    if (!m_prompts.AskText(SetupPrompts::NewSettingName, nullptr, name))
        return nullptr;
    GameInputSetting* setting = m_config.AddSetting(name.c_str());
    SelectSetting(setting);
    return setting;
}

GameInputSetting* GameSetupController::RenameSelectedSetting()
{
    if (!m_setting)
        return nullptr;
    RefString name;
    if (!m_prompts.AskText(SetupPrompts::RenameSetting, m_setting->GetName().c_str(), name))
        return nullptr;
    m_setting->SetName(name.c_str());
    m_currentName = name;
    return m_setting;
}

bool GameSetupController::DeleteSelectedSetting()
{
    if (!m_setting || !m_prompts.ConfirmDeleteSetting())
        return false;
    // The nodes hold pointers into the setting, so they go before RemoveSetting destroys it.
    m_tree.Clear();
    m_config.RemoveSetting(m_setting);
    m_setting = nullptr;
    return true;
}

// ---- the tree -----------------------------------------------------------------------------

RefString GameSetupController::PlayerText(int32_t number) const
{
    RefString text;
    text.Format("%s %d", m_texts.player.c_str(), int(number));
    return text;
}

void GameSetupController::AddConditionNode(SetupTreeNode* bindingNode, GameInputControl* control)
{
    m_tree.Add(bindingNode, SetupNodeCondition, control, ControlText(control->row, control->text));
}

void GameSetupController::AddBindingNode(SetupTreeNode* group, int32_t nodeKind, GameInputBinding* binding)
{
    SetupTreeNode* node =
        m_tree.Add(group, nodeKind, binding, ControlText(binding->GetRow(), binding->GetFirstText()));
    for (const auto& control : binding->GetControls())
        AddConditionNode(node, control.get());
}

void GameSetupController::AddCommandNode(SetupTreeNode* playerNode, GameInputCommand* command)
{
    SetupTreeNode* node = m_tree.Add(playerNode, SetupNodeCommand, command, command->name.c_str());
    // The loop relies on the three group kinds being consecutive, and on the binding kinds
    // following the same order at a fixed distance. Groups are created even when empty, so that
    // there is a node to add the first binding under; their data is null, and the command and
    // player are reached through the parents.
    for (int32_t group = SetupNodeJoystickGroup; group <= SetupNodeMouseGroup; ++group) {
        SetupTreeNode* groupNode =
            m_tree.Add(node, group, nullptr, m_texts.groups[group - SetupNodeJoystickGroup].c_str());
        for (GameInputBinding* binding : command->bindings[ListOfKind(ModelKindOfGroup(group))])
            AddBindingNode(groupNode, group + (SetupNodeJoystickBinding - SetupNodeJoystickGroup), binding);
    }
}

void GameSetupController::FillTree()
{
    m_tree.Clear();
    if (!m_setting)
        return;
    // Empty player entries (a text that skipped a number) have no node; the nodes are
    // numbered in tree order.
    int32_t number = 0;
    for (int32_t i = 0; i < m_setting->GetPlayerCount(); ++i) {
        GameInputPlayer* player = m_setting->GetPlayer(i);
        if (!player)
            continue;
        // With players at entries 0 and 2 the nodes are numbered 1 and 2, while WriteText numbers
        // the same players 1 and 3.
        SetupTreeNode* node = m_tree.Add(nullptr, SetupNodePlayer, player, PlayerText(++number).c_str());
        for (const auto& command : player->GetCommands())
            AddCommandNode(node, command.get());
    }
}

void GameSetupController::NewPlayer()
{
    if (!m_setting)
        return;
    if (m_setting->AddPlayer(std::make_unique<GameInputPlayer>(m_setting)) < 0)
        return;
    // Reads the player back from the last entry, which relies on AddPlayer appending. The number
    // comes from the count of nodes rather than entries, so it continues FillTree's numbering.
    GameInputPlayer* player = m_setting->GetPlayer(m_setting->GetPlayerCount() - 1);
    int32_t number = static_cast<int32_t>(m_tree.Roots().size()) + 1;
    m_tree.Select(m_tree.Add(nullptr, SetupNodePlayer, player, PlayerText(number).c_str()));
}

void GameSetupController::DeletePlayer()
{
    SetupTreeNode* node = m_tree.Selected();
    if (!node || node->kind != SetupNodePlayer || !m_setting)
        return;
    // The pointer is taken before the node goes, and the node goes before the player, so the tree
    // does not point at a destroyed player. After the second of three is deleted, the third is
    // renumbered to 2.
    auto* player = static_cast<GameInputPlayer*>(node->data);
    m_tree.Remove(node);
    m_setting->RemovePlayer(player);
    int32_t number = 0;
    for (const auto& root : m_tree.Roots())
        m_tree.SetText(root.get(), PlayerText(++number).c_str());
}

void GameSetupController::NewCommand()
{
    RefString name;
    if (!m_prompts.AskText(SetupPrompts::NewCommandName, nullptr, name))
        return;
    SetupTreeNode* playerNode = SetupTree::FindUp(m_tree.Selected(), SetupNodePlayer, SetupNodePlayer);
    if (!playerNode)
        return;
    auto* player = static_cast<GameInputPlayer*>(playerNode->data);
    int32_t index = player->AddCommand(name.c_str());
    if (index < 0)
        return;
    GameInputCommand* command = player->GetCommands()[size_t(index)].get();
    AddCommandNode(playerNode, command);
    // AddCommandNode returns nothing, but the node it has just added is the player's last child.
    SetupTreeNode* node = playerNode->children.back().get();
    m_tree.Select(node);
    m_tree.Expand(node);
}

// Removes the nodes whose binding the player no longer owns. The pointer in such a node may lead
// to a destroyed binding, so it may only be compared as an address, not followed.
void GameSetupController::PruneBindings(SetupTreeNode* playerNode)
{
    auto* player = static_cast<GameInputPlayer*>(playerNode->data);
    for (const auto& command : playerNode->children) {
        for (const auto& group : command->children) {
            // Runs backwards, because a removal shifts the later children down and a forward index
            // would skip one.
            for (size_t i = group->children.size(); i-- > 0;) {
                SetupTreeNode* binding = group->children[i].get();
                if (!player->OwnsBinding(static_cast<GameInputBinding*>(binding->data)))
                    m_tree.Remove(binding);
            }
        }
    }
}

// With two commands named "Fire", a binding added under the second belongs to the first. Deleting
// the first destroys that binding, and its node under the second is then pruned.
void GameSetupController::DeleteCommand()
{
    SetupTreeNode* node = m_tree.Selected();
    if (!node || node->kind != SetupNodeCommand || !node->parent)
        return;
    SetupTreeNode* playerNode = node->parent;
    auto* player = static_cast<GameInputPlayer*>(playerNode->data);
    // The node's own command goes, not the first of its name.
    player->RemoveCommand(static_cast<GameInputCommand*>(node->data));
    m_tree.Remove(node);
    // A binding added under another command of the same name went to the first of that name:
    // its node may stand under a command that stays.
    PruneBindings(playerNode);
}

void GameSetupController::NewBinding()
{
    // A binding or condition inside a group may be selected as well, as the search climbs to the
    // group. The two parents above it are the command and the player.
    SetupTreeNode* group = SetupTree::FindUp(m_tree.Selected(), SetupNodeJoystickGroup, SetupNodeMouseGroup);
    if (!group || !group->parent || !group->parent->parent)
        return;
    int32_t kind = ModelKindOfGroup(group->kind);
    const ControlNameRecord* row = GetControlNameRow(m_prompts.PickControl(kind));
    if (!row)
        return;
    SetupTreeNode* commandNode = group->parent;
    auto* player = static_cast<GameInputPlayer*>(commandNode->parent->data);
    // Bindings go to the first command of the node's name, as the text reader puts them.
    GameInputBinding* binding = player->AddBinding(kind, commandNode->text.c_str(), row->id,
                                                   int32_t(row - GetControlNameTable()));
    if (!binding)
        return;
    // The node stands under the group the user chose. If an earlier command has the same name, the
    // binding itself is kept there, and the next FillTree shows it there. No first text is needed,
    // as display and saving take the name from the table row.
    SetupTreeNode* node =
        m_tree.Add(group, group->kind + (SetupNodeJoystickBinding - SetupNodeJoystickGroup), binding, row->name);
    m_tree.Select(node);
}

void GameSetupController::DeleteBinding()
{
    SetupTreeNode* node = m_tree.Selected();
    if (!node || !IsSetupBinding(node->kind))
        return;
    // The player and the binding are both looked up before the node is removed, since they are
    // reached through it.
    SetupTreeNode* playerNode = SetupTree::FindUp(node, SetupNodePlayer, SetupNodePlayer);
    if (!playerNode)
        return;
    auto* player = static_cast<GameInputPlayer*>(playerNode->data);
    auto* binding = static_cast<GameInputBinding*>(node->data);
    m_tree.Remove(node);
    player->RemoveBinding(binding, true);
}

void GameSetupController::NewCondition(int32_t modelKind)
{
    SetupTreeNode* node = m_tree.Selected();
    if (!node || !IsSetupBinding(node->kind))
        return;
    // modelKind is the kind of the further control, which may differ from the binding's, for
    // example a key held with a mouse button.
    const ControlNameRecord* row = GetControlNameRow(m_prompts.PickControl(modelKind));
    if (!row)
        return;
    auto* binding = static_cast<GameInputBinding*>(node->data);
    GameInputControl* control =
        binding->AddControl(row->id, row->name, modelKind, int32_t(row - GetControlNameTable()));
    m_tree.Select(m_tree.Add(node, SetupNodeCondition, control, row->name));
}

void GameSetupController::DeleteCondition()
{
    SetupTreeNode* node = m_tree.Selected();
    if (!node || node->kind != SetupNodeCondition || !node->parent)
        return;
    auto* binding = static_cast<GameInputBinding*>(node->parent->data);
    auto* control = static_cast<GameInputControl*>(node->data);
    m_tree.Remove(node);
    binding->RemoveControl(control);
}

// ---- the device list ----------------------------------------------------------------------

std::vector<RefString> GameSetupController::DeviceNames() const
{
    std::vector<RefString> names;
    if (!m_setting)
        return names;
    const int32_t* kinds = m_setting->GetPreferredDevices();
    for (int i = 0; i < 3; ++i) {
        if (IsModelKind(kinds[i]))
            names.push_back(m_texts.devices[kinds[i] - ModelKindMouse]);
    }
    return names;
}

int32_t GameSetupController::MoveDevice(int32_t index, int32_t delta)
{
    // The count is zero without a setting, so every index is then refused. The answer is the row
    // on which the entry stands afterwards, which is index itself when the move is refused.
    int32_t count = static_cast<int32_t>(DeviceNames().size());
    if (!m_setting || index < 0 || index >= count || (delta != -1 && delta != 1))
        return index;
    int32_t other = index + delta;
    if (other < 0 || other >= count)
        return index;
    // The list leaves out kinds without a name: swap the kinds the two rows show.
    int32_t kinds[3];
    int32_t shown[3];
    int32_t n = 0;
    for (int i = 0; i < 3; ++i) {
        kinds[i] = m_setting->GetPreferredDevices()[i];
        if (IsModelKind(kinds[i]))
            shown[n++] = i;
    }
    // With joystick, none, mouse the list shows two rows and shown holds 0 and 2. Moving row 0 by
    // 1 swaps entries 0 and 2, which gives mouse, none, joystick, and answers 1.
    std::swap(kinds[shown[index]], kinds[shown[other]]);
    m_setting->SetPreferredDevices(kinds, 3);
    return other;
}

SetupEnabling GameSetupController::Enabling(bool settingSelected, bool deviceSelected) const
{
    bool settings = m_config.GetSettingCount() > 0;
    const SetupTreeNode* node = m_tree.Selected();
    SetupEnabling e{};
    e.tree = e.newPlayer = e.deviceList = settings;
    e.rename = e.remove = settingSelected;
    // NewCommand climbs from the selected node to its player, so any selection will do.
    e.newCommand = node != nullptr;
    // This depends on the order of the node kinds: those before the joystick group get no new
    // binding, as NewBinding needs a group at or above the selection.
    e.newBinding = node && node->kind >= SetupNodeJoystickGroup;
    e.upDown = deviceSelected;
    return e;
}

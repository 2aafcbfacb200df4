// The settings dialog's logic without its window: the tree of a setting, the commands on its
// nodes, the device order, the enabling rule, the layout and the backup that Annuler restores.
#include "core/MemoryOutputStream.h"
#include "input/GameSetupController.h"
#include "input/SetupLayout.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <map>
#include <string>

namespace {

// Answers the dialogs' questions from queues; an empty queue is Annuler.
class ScriptedPrompts final : public SetupPrompts {
public:
    // The prompt is recorded before the queue is looked at, so a cancelled question is still
    // counted in asked. On cancel the text is left untouched.
    bool AskText(TextPrompt prompt, const char*, RefString& text) override
    {
        asked.push_back(prompt);
        if (texts.empty())
            return false;
        text = texts.front().c_str();
        texts.pop_front();
        return true;
    }
    // The requested kind is recorded even when the answer is -1, the value that stands for a
    // cancelled choice. Tests use it to check which device the controller asked for.
    int32_t PickControl(int32_t kind) override
    {
        picked.push_back(kind);
        if (rows.empty())
            return -1;
        int32_t row = rows.front();
        rows.pop_front();
        return row;
    }
    bool ConfirmDeleteSetting() override { return confirm; }

    std::deque<std::string> texts;
    std::deque<int32_t> rows;
    std::vector<TextPrompt> asked;
    std::vector<int32_t> picked;
    bool confirm = true;
};

// A view that keeps its items and their texts, to show it follows the model.
class ItemView final : public SetupTreeView {
public:
    // Items are numbers from a counter cast to pointers; they serve as map keys and must not be
    // dereferenced. Counting starts at 1, so no item equals null, and numbers are not reused, so a
    // stale item cannot match a newer one.
    void* InsertItem(void* parent, const char* text, SetupTreeNode*) override
    {
        void* item = reinterpret_cast<void*>(++last);
        items[item] = {parent, text};
        return item;
    }
    // Removes the whole subtree, as a tree control does. The children are collected before the
    // recursion because erasing from the map inside the loop over it would invalidate the
    // iterator.
    void DeleteItem(void* item) override
    {
        std::vector<void*> children;
        for (const auto& i : items)
            if (i.second.parent == item)
                children.push_back(i.first);
        for (void* child : children)
            DeleteItem(child);
        items.erase(item);
    }
    // Indexing adds an entry when the item is unknown, so a text set on a deleted item would show
    // up as a wrong item count.
    void SetItemText(void* item, const char* text) override { items[item].text = text; }
    void SelectItem(void* item) override { selected = item; }
    void ExpandItem(void* item) override { expanded = item; }

    struct Item {
        void* parent;
        std::string text;
    };
    std::map<void*, Item> items;
    void* selected = nullptr;
    void* expanded = nullptr;
    uintptr_t last = 0;
};

// The groups follow the tree's order: joystick, keyboard, mouse. The devices are ordered by kind
// number less one, so kind 1 is Souris and kind 3 is Clavier. The two orders differ and must not
// be exchanged.
SetupTexts Texts()
{
    SetupTexts t;
    t.player = "Joueur";
    t.groups[0] = "[Joystick]";
    t.groups[1] = "[Keyboard]";
    t.groups[2] = "[Mouse]";
    t.devices[0] = "Souris";
    t.devices[1] = "Joystick";
    t.devices[2] = "Clavier";
    return t;
}

// Gives the stream no buffer of its own, so the bytes are taken from the stream's data and size
// while it still exists.
std::string Written(const GameInputConfig& config)
{
    MemoryOutputStream out;
    config.WriteText(out);
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// The tree as text: one line per node, indented by depth, kind and text.
void Dump(const SetupTreeNode& node, int depth, std::string& out)
{
    // The number is the node's kind: 1 player, 2 command, 3 to 5 the device groups, 7 to 9 the
    // bindings in those groups, and 11 the keyboard and speech conditions seen here.
    out += std::string(size_t(depth), ' ') + std::to_string(node.kind) + ":" + node.text.c_str() + "\n";
    for (const auto& child : node.children)
        Dump(*child, depth + 1, out);
}

std::string Dump(const SetupTree& tree)
{
    std::string out;
    for (const auto& root : tree.Roots())
        Dump(*root, 0, out);
    return out;
}

// Counts the node itself and all below it, to be compared with the number of items in the view.
size_t CountNodes(const SetupTreeNode& node)
{
    size_t n = 1;
    for (const auto& child : node.children)
        n += CountNodes(*child);
    return n;
}

// Lets the tests name a control instead of relying on its place in the table. The kind is looked
// up too but dropped.
int32_t RowOf(const char* name)
{
    int32_t kind = 0, row = -1;
    FindControlName(name, &kind, &row);
    return row;
}

// The child of a node with a text.
SetupTreeNode* Child(SetupTreeNode* node, const char* text)
{
    // The first match wins, so two commands of one name have to be reached by index instead. The
    // returned pointer belongs to the tree and dies with its node.
    for (const auto& c : node->children)
        if (c->text == text)
            return c.get();
    return nullptr;
}

// The first setting covers each device group, a condition, a phrase as condition and a phrase as
// binding. The second has a player without commands and serves as the setting to delete.
const char Config[] =
    "Course\n\tPreferredDevices=Keyboard;Joystick;Mouse\n"
    "\tPlayer 1\n"
    "\t\tGauche\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_LEFT\n\t\t\t\tKEY_VK_SHIFT+KEY_VK_A\n"
    "\t\t\tJoystick\n\t\t\t\tJOY_LEFT\n"
    "\t\tDire\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_B+SPEECH_BEGIN[tourne]SPEECH_END\n"
    "\t\t\t\tSPEECH_BEGIN[vite]SPEECH_END\n"
    "\tPlayer 2\n\t\tSaut\n\t\t\tMouse\n\t\t\t\tMOUSE_BUTTON1\n"
    "\tPlayer 3\n\t\tTir\n\t\t\tJoystick\n\t\t\t\tJOY_BUTTON2\n"
    "Avion\n\tPlayer 1\n";

// A controller wired to a recording view and scripted answers, with the first setting of the text
// already selected. Tests compare the model, the tree and the view after each command.
struct Fixture {
    Fixture(const std::string& text = Config)
        : controller(config, &view, prompts, Texts())
    {
        // The controller gets the configuration while it is still empty, so the text must be
        // loaded before a setting can be selected.
        EXPECT_EQ(config.LoadFromMemory(text.data(), uint32_t(text.size())), 1);
        controller.SelectSetting(config.GetSetting(0));
    }
    SetupTreeNode* Root(size_t i) { return controller.Tree().Roots()[i].get(); }
    size_t Nodes()
    {
        size_t n = 0;
        for (const auto& r : controller.Tree().Roots())
            n += CountNodes(*r);
        return n;
    }
    // Members are built in this order and destroyed in reverse, so the configuration, view and
    // prompts exist before the controller that receives them and outlive it.
    GameInputConfig config;
    ItemView view;
    ScriptedPrompts prompts;
    GameSetupController controller;
};

} // namespace

TEST(GameSetupController, FillsTheTreeOfTheSelectedSetting)
{
    Fixture f;
    // Each command shows its three groups even when they hold nothing, in the order joystick,
    // keyboard, mouse, which is not the order of the written text. The first control of a binding
    // is the binding node and the further ones hang below it, as KEY_VK_A does under KEY_VK_SHIFT.
    EXPECT_EQ(Dump(f.controller.Tree()),
              "1:Joueur 1\n"
              " 2:Gauche\n  3:[Joystick]\n   7:JOY_LEFT\n  4:[Keyboard]\n   8:KEY_VK_LEFT\n   8:KEY_VK_SHIFT\n"
              "    11:KEY_VK_A\n  5:[Mouse]\n"
              " 2:Dire\n  3:[Joystick]\n  4:[Keyboard]\n   8:KEY_VK_B\n    11:SPEECH_BEGIN[tourne]SPEECH_END\n"
              "   8:SPEECH_BEGIN[vite]SPEECH_END\n  5:[Mouse]\n"
              "1:Joueur 2\n 2:Saut\n  3:[Joystick]\n  4:[Keyboard]\n  5:[Mouse]\n   9:MOUSE_BUTTON1\n"
              "1:Joueur 3\n 2:Tir\n  3:[Joystick]\n   7:JOY_BUTTON2\n  4:[Keyboard]\n  5:[Mouse]\n");
    // One view item per node: a missed insertion or deletion shows up as a difference here.
    EXPECT_EQ(f.view.items.size(), f.Nodes());
    EXPECT_EQ(f.controller.CurrentName(), "Course");
    // The list follows the setting's own order, Keyboard;Joystick;Mouse, and not the order of the
    // text table.
    std::vector<RefString> devices = f.controller.DeviceNames();
    ASSERT_EQ(devices.size(), 3u);
    EXPECT_EQ(devices[0], "Clavier");
    EXPECT_EQ(devices[1], "Joystick");
    EXPECT_EQ(devices[2], "Souris");
}

TEST(GameSetupController, EmptyPlayerEntriesHaveNoNode)
{
    // The text leaves entries 1 and 3 empty. The two real players are numbered by their place in
    // the tree, so entry 2 is shown as Joueur 1 and entry 4 as Joueur 2.
    Fixture f("A\n\tPlayer 2\n\t\tC\n\tPlayer 4\n");
    ASSERT_EQ(f.config.GetSetting(0)->GetPlayerCount(), 4);
    EXPECT_EQ(Dump(f.controller.Tree()),
              "1:Joueur 1\n 2:C\n  3:[Joystick]\n  4:[Keyboard]\n  5:[Mouse]\n1:Joueur 2\n");
    f.controller.NewPlayer();
    EXPECT_EQ(f.controller.Tree().Roots().back()->text, "Joueur 3");
    // The new player is appended as the fifth entry, index 4, and does not fill a gap, although
    // its label is Joueur 3. Label and index therefore cannot be derived from each other.
    EXPECT_EQ(f.controller.Tree().Roots().back()->data, f.config.GetSetting(0)->GetPlayer(4));
    // New commands on each player node reach a player.
    for (size_t i = 0; i < 3; ++i) {
        f.controller.Tree().Select(f.Root(i));
        f.prompts.texts.push_back("N");
        f.controller.NewCommand();
        int32_t index = -1;
        // The node's data is an untyped pointer, so the cast relies on root nodes standing for
        // players. The index starts at -1 and is at least 0 once the command is found.
        static_cast<GameInputPlayer*>(f.Root(i)->data)->FindCommand("N", &index);
        EXPECT_GE(index, 0) << i;
    }
}

TEST(GameSetupController, DeletingAPlayerRenumbersTheOthers)
{
    Fixture f;
    GameInputSetting* setting = f.config.GetSetting(0);
    // Kept to show that the same player object moves up one place instead of being rebuilt.
    GameInputPlayer* third = setting->GetPlayer(2);
    f.controller.Tree().Select(f.Root(1));
    f.controller.DeletePlayer();
    ASSERT_EQ(f.controller.Tree().Roots().size(), 2u);
    EXPECT_EQ(f.Root(1)->text, "Joueur 2");
    // The renumbered label has to reach the view as well as the node.
    EXPECT_EQ(f.view.items[f.Root(1)->item].text, "Joueur 2");
    EXPECT_EQ(f.Root(1)->data, third);
    // The entry is taken out and not just emptied: three entries become two, and the former index
    // 2 is now index 1.
    EXPECT_EQ(setting->GetPlayerCount(), 2);
    EXPECT_EQ(setting->GetPlayer(1), third);
    // The selected node was the deleted one, so a selection left in place would point at freed
    // memory.
    EXPECT_EQ(f.controller.Tree().Selected(), nullptr);
    EXPECT_EQ(f.view.items.size(), f.Nodes());
    // With two players left, the next label is again Joueur 3, and the new node is selected in
    // both the tree and the view.
    f.controller.NewPlayer();
    EXPECT_EQ(f.Root(2)->text, "Joueur 3");
    EXPECT_EQ(f.controller.Tree().Selected(), f.Root(2));
    EXPECT_EQ(f.view.selected, f.Root(2)->item);
}

TEST(GameSetupController, NewNodesGoToTheNodeAboveTheSelection)
{
    Fixture f;
    SetupTreeNode* player = f.Root(0);
    SetupTreeNode* gauche = Child(player, "Gauche");
    SetupTreeNode* keyboard = Child(gauche, "[Keyboard]");
    // KEY_VK_A is the condition below the KEY_VK_SHIFT binding, two levels under the keyboard
    // group.
    SetupTreeNode* condition = Child(Child(keyboard, "KEY_VK_SHIFT"), "KEY_VK_A");
    auto* p1 = static_cast<GameInputPlayer*>(player->data);

    // A binding from a condition node goes to the group above it.
    f.controller.Tree().Select(condition);
    f.prompts.rows.push_back(RowOf("KEY_VK_ESCAPE"));
    f.controller.NewBinding();
    // The kind to ask for comes from the group found above the selection, so the dialog must offer
    // keyboard controls here.
    ASSERT_EQ(f.prompts.picked, std::vector<int32_t>{ModelKindKeyboard});
    EXPECT_EQ(keyboard->children.back()->text, "KEY_VK_ESCAPE");
    EXPECT_EQ(keyboard->children.back()->kind, SetupNodeKeyboardBinding);
    EXPECT_EQ(f.controller.Tree().Selected(), keyboard->children.back().get());
    const GameInputCommand* command = p1->FindCommand("Gauche", nullptr);
    // The loaded text gave two keyboard bindings, and the new one makes three.
    ASSERT_EQ(command->bindings[ListOfKind(ModelKindKeyboard)].size(), 3u);
    EXPECT_EQ(command->bindings[ListOfKind(ModelKindKeyboard)].back()->GetRow(), RowOf("KEY_VK_ESCAPE"));
    // Node and model must share one binding object, since later commands reach the binding through
    // the node's data.
    EXPECT_EQ(keyboard->children.back()->data, command->bindings[ListOfKind(ModelKindKeyboard)].back());

    // A command from a binding node goes to the player at the top.
    f.controller.Tree().Select(Child(Child(gauche, "[Joystick]"), "JOY_LEFT"));
    f.prompts.texts.push_back("Freiner");
    f.controller.NewCommand();
    ASSERT_EQ(p1->GetCommands().size(), 3u);
    EXPECT_EQ(p1->GetCommands().back()->name, "Freiner");
    SetupTreeNode* added = player->children.back().get();
    EXPECT_EQ(added->text, "Freiner");
    // A new command gets its three empty groups at once, so a binding can be added without filling
    // the tree again.
    EXPECT_EQ(added->children.size(), 3u);
    EXPECT_EQ(f.view.expanded, added->item);
    EXPECT_EQ(f.controller.Tree().Selected(), added);

    // A condition on the new binding, then its removal.
    SetupTreeNode* mouseGroup = Child(added, "[Mouse]");
    // The group has to be selected first, because adding the command left the selection on the
    // command node, from which no binding can be made.
    f.controller.Tree().Select(mouseGroup);
    f.prompts.rows.push_back(RowOf("MOUSE_BUTTON2"));
    f.controller.NewBinding();
    SetupTreeNode* binding = mouseGroup->children.back().get();
    f.prompts.rows.push_back(RowOf("JOY_BUTTON3"));
    // The kind is passed in and is independent of the group: a joystick condition may sit on a
    // mouse binding. It lands on the new binding because NewBinding left that node selected.
    f.controller.NewCondition(ModelKindJoystick);
    auto* b = static_cast<GameInputBinding*>(binding->data);
    // The list holds the further controls and not the binding's own one, so a single condition
    // gives size 1.
    ASSERT_EQ(b->GetControls().size(), 1u);
    EXPECT_EQ(b->GetControls()[0]->kind, ModelKindJoystick);
    EXPECT_EQ(b->GetControls()[0]->row, RowOf("JOY_BUTTON3"));
    EXPECT_EQ(binding->children.back()->text, "JOY_BUTTON3");
    EXPECT_NE(Written(f.config).find("\t\tFreiner\r\n\t\t\tMouse\r\n\t\t\t\tMOUSE_BUTTON2+JOY_BUTTON3\r\n"),
              std::string::npos) << Written(f.config);
    // Works without a new selection because adding the condition selected its node. The binding
    // then has to be selected again before it can be deleted.
    f.controller.DeleteCondition();
    EXPECT_TRUE(b->GetControls().empty());
    EXPECT_TRUE(binding->children.empty());
    f.controller.Tree().Select(binding);
    f.controller.DeleteBinding();
    EXPECT_TRUE(p1->GetBindings(ModelKindMouse).empty());
    EXPECT_TRUE(mouseGroup->children.empty());
    EXPECT_EQ(f.view.items.size(), f.Nodes());
}

TEST(GameSetupController, CommandsOnTheWrongNodeOrCancelledDoNothing)
{
    Fixture f;
    // Text and tree are both kept, since a refused command must leave neither of them changed.
    const std::string before = Written(f.config);
    const std::string tree = Dump(f.controller.Tree());
    SetupTreeNode* command = Child(f.Root(0), "Gauche");
    struct Case {
        const char* name;
        SetupTreeNode* selected;
        // The commands share one signature, so each case names its own as a member pointer and the
        // loop below can run them alike.
        void (GameSetupController::*op)();
    } cases[] = {
        {"new command without selection", nullptr, &GameSetupController::NewCommand},
        {"new binding on a command", command, &GameSetupController::NewBinding},
        {"new binding on a player", f.Root(0), &GameSetupController::NewBinding},
        {"delete player on a command", command, &GameSetupController::DeletePlayer},
        {"delete command on a player", f.Root(0), &GameSetupController::DeleteCommand},
        {"delete binding on a group", Child(command, "[Mouse]"), &GameSetupController::DeleteBinding},
        {"delete condition on a binding", Child(Child(command, "[Joystick]"), "JOY_LEFT"),
         &GameSetupController::DeleteCondition},
        {"cancelled binding", Child(command, "[Mouse]"), &GameSetupController::NewBinding},
        {"cancelled command", command, &GameSetupController::NewCommand},
    };
    // The cases share one fixture, and their node pointers stay valid because none of these
    // commands may alter the tree.
    for (const Case& c : cases) {
        f.controller.Tree().Select(c.selected);
        // An answer is queued for the case without selection so that the missing node is what
        // stops the command and not a cancelled prompt.
        if (!c.selected)
            f.prompts.texts.push_back("X");
        (f.controller.*c.op)();
        // Drops the answer that was not used; left in the queue, it would let the cancelled
        // command near the end go through.
        f.prompts.texts.clear();
        EXPECT_EQ(Written(f.config), before) << c.name;
        EXPECT_EQ(Dump(f.controller.Tree()), tree) << c.name;
    }
}

// Two commands of one name: the text reader gives the bindings to the first; deleting either
// node removes that node's command, and no node is left on a deleted binding.
TEST(GameSetupController, DeletingACommandRemovesTheNodesOwnCommand)
{
    Fixture f("A\n\tPlayer 1\n\t\tC\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_A\n\t\tC\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_B\n");
    auto* player = static_cast<GameInputPlayer*>(f.Root(0)->data);
    ASSERT_EQ(player->GetCommands().size(), 2u);
    SetupTreeNode* first = f.Root(0)->children[0].get();
    SetupTreeNode* second = f.Root(0)->children[1].get();
    // Both keys sit under the first node because the reader finds a command by name and stops at
    // the first match, which leaves the second one empty.
    EXPECT_EQ(Child(first, "[Keyboard]")->children.size(), 2u);
    EXPECT_TRUE(Child(second, "[Keyboard]")->children.empty());
    // A binding added under the second node goes to the first command.
    f.controller.Tree().Select(Child(second, "[Keyboard]"));
    f.prompts.rows.push_back(RowOf("KEY_VK_C"));
    f.controller.NewBinding();
    EXPECT_EQ(player->GetCommands()[0]->bindings[ListOfKind(ModelKindKeyboard)].size(), 3u);
    // Deleting the first command deletes its three bindings, the one shown under the second too.
    f.controller.Tree().Select(first);
    f.controller.DeleteCommand();
    ASSERT_EQ(player->GetCommands().size(), 1u);
    // The survivor must be the object behind the second node. Deleting by name alone could not
    // tell the two apart.
    EXPECT_EQ(player->GetCommands()[0].get(), second->data);
    EXPECT_TRUE(player->GetBindings(ModelKindKeyboard).empty());
    // KEY_VK_C was shown under the second node but belonged to the first command, so its node has
    // to go too, or it would point at a deleted binding.
    EXPECT_EQ(Dump(f.controller.Tree()), "1:Joueur 1\n 2:C\n  3:[Joystick]\n  4:[Keyboard]\n  5:[Mouse]\n");
    EXPECT_EQ(f.view.items.size(), f.Nodes());
}

TEST(GameSetupController, DeletingTheSecondCommandOfANameKeepsTheFirst)
{
    Fixture f("A\n\tPlayer 1\n\t\tC\n\t\t\tKeyboard\n\t\t\t\tKEY_VK_A\n\t\tC\n");
    auto* player = static_cast<GameInputPlayer*>(f.Root(0)->data);
    ASSERT_EQ(player->GetCommands().size(), 2u);
    // Picked by index, because a search by text would give the first of the two.
    f.controller.Tree().Select(f.Root(0)->children[1].get());
    f.controller.DeleteCommand();
    ASSERT_EQ(player->GetCommands().size(), 1u);
    // The binding belongs to the first command and must survive although the deleted command had
    // the same name.
    EXPECT_EQ(player->GetBindings(ModelKindKeyboard).size(), 1u);
    SetupTreeNode* binding = Child(Child(f.Root(0)->children[0].get(), "[Keyboard]"), "KEY_VK_A");
    ASSERT_NE(binding, nullptr);
    // The remaining node must still lead to a live binding, which deleting it through the
    // controller proves.
    f.controller.Tree().Select(binding);
    f.controller.DeleteBinding();
    // A binding is listed both by the player and by its command, and it has to leave both lists.
    EXPECT_TRUE(player->GetBindings(ModelKindKeyboard).empty());
    EXPECT_TRUE(player->GetCommands()[0]->bindings[ListOfKind(ModelKindKeyboard)].empty());
}

TEST(GameSetupController, UpDownSwapsTheSelectedDevice)
{
    const struct {
        // Kinds in order of preference; 0 is a place without a device and is not shown.
        int32_t kinds[3];
        // The index counts shown devices and not places: with {0, 1, 3}, index 0 is Souris in the
        // second place, and moving it down gives index 1. A move past either end returns the index
        // unchanged.
        int32_t index, delta, moved;
        const char* after;
    } cases[] = {
        {{3, 2, 1}, 1, -1, 0, "Joystick Clavier Souris"},
        {{3, 2, 1}, 1, 1, 2, "Clavier Souris Joystick"},
        {{3, 2, 1}, 0, -1, 0, "Clavier Joystick Souris"},
        {{3, 2, 1}, 2, 1, 2, "Clavier Joystick Souris"},
        {{1, 0, 0}, 0, -1, 0, "Souris"},
        {{1, 0, 0}, 0, 1, 0, "Souris"},
        {{0, 1, 3}, 0, 1, 1, "Clavier Souris"},
    };
    for (const auto& c : cases) {
        Fixture f("A\n");
        GameInputSetting* setting = f.config.GetSetting(0);
        // Set directly, because the text reader fills missing devices from the default and could
        // not produce the empty places.
        setting->SetPreferredDevices(c.kinds, 3);
        // With {3, 2, 1}, moving index 1 by -1 swaps Joystick with Clavier and returns 0, the
        // place to keep selected.
        EXPECT_EQ(f.controller.MoveDevice(c.index, c.delta), c.moved) << c.after;
        std::string names;
        for (const RefString& n : f.controller.DeviceNames())
            names += (names.empty() ? "" : " ") + std::string(n.c_str());
        EXPECT_EQ(names, c.after) << c.index << " " << c.delta;
    }
}

TEST(GameSetupController, EnablingFollowsSettingsAndSelection)
{
    Fixture f;
    // With a setting selected, the first argument governs rename and remove and the second governs
    // the up and down buttons; the loop below turns both around.
    SetupEnabling e = f.controller.Enabling(true, false);
    EXPECT_TRUE(e.tree && e.newPlayer && e.deviceList && e.rename && e.remove);
    // No node is selected yet, so there is no player to take a command and no group to take a
    // binding.
    EXPECT_FALSE(e.newCommand || e.newBinding || e.upDown);
    // One node per level: player, command, group, binding, condition. A command can be added from
    // each of them, a binding from the group downwards, because the controller looks upwards for
    // the node that takes it.
    const struct {
        SetupTreeNode* node;
        bool newCommand, newBinding;
    } cases[] = {
        {f.Root(0), true, false},
        {f.Root(0)->children[0].get(), true, false},
        {f.Root(0)->children[0]->children[0].get(), true, true},
        {f.Root(0)->children[0]->children[0]->children[0].get(), true, true},
        {f.Root(0)->children[0]->children[1]->children[1]->children[0].get(), true, true},
    };
    for (const auto& c : cases) {
        f.controller.Tree().SetSelected(c.node);
        e = f.controller.Enabling(false, true);
        EXPECT_EQ(e.newCommand, c.newCommand) << c.node->text.c_str();
        EXPECT_EQ(e.newBinding, c.newBinding) << c.node->text.c_str();
        EXPECT_TRUE(e.upDown);
        EXPECT_FALSE(e.rename || e.remove);
    }
    GameInputConfig empty;
    ScriptedPrompts prompts;
    // The view is optional; this controller runs without one. With no settings at all, nothing is
    // enabled.
    GameSetupController none(empty, nullptr, prompts, Texts());
    e = none.Enabling(false, false);
    EXPECT_FALSE(e.tree || e.newPlayer || e.deviceList || e.rename || e.remove || e.newCommand || e.newBinding);
}

TEST(GameSetupController, SettingsAreAddedRenamedAndDeleted)
{
    Fixture f;
    // One answer for adding and one for renaming. The queue is then empty, so the second
    // AddSetting below is cancelled.
    f.prompts.texts = {"Bateau", "Navire"};
    GameInputSetting* added = f.controller.AddSetting();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(f.config.GetSettingCount(), 3);
    EXPECT_EQ(f.controller.SelectedSetting(), added);
    EXPECT_EQ(f.controller.CurrentName(), "Bateau");
    // A new setting starts without players, so selecting it empties the tree of the setting shown
    // before.
    EXPECT_TRUE(f.controller.Tree().Roots().empty());
    // Renaming changes the setting in place and returns the same object, so pointers to it stay
    // good.
    EXPECT_EQ(f.controller.RenameSelectedSetting(), added);
    EXPECT_EQ(added->GetName(), "Navire");
    EXPECT_EQ(f.controller.CurrentName(), "Navire");
    EXPECT_EQ(f.controller.AddSetting(), nullptr) << "cancelled";
    f.prompts.confirm = false;
    // A refused confirmation must leave the setting in the configuration and still selected, as
    // the accepted one below deletes it without selecting it again.
    EXPECT_FALSE(f.controller.DeleteSelectedSetting());
    EXPECT_EQ(f.config.GetSettingCount(), 3);
    f.prompts.confirm = true;
    EXPECT_TRUE(f.controller.DeleteSelectedSetting());
    EXPECT_EQ(f.config.GetSettingCount(), 2);
    EXPECT_EQ(f.controller.SelectedSetting(), nullptr);
    EXPECT_EQ(f.controller.RenameSelectedSetting(), nullptr);
    // Three questions were asked: add, rename and the cancelled add. The last rename had no
    // selected setting and must return before it asks for a name.
    std::vector<SetupPrompts::TextPrompt> asked = {SetupPrompts::NewSettingName, SetupPrompts::RenameSetting,
                                                   SetupPrompts::NewSettingName};
    EXPECT_EQ(f.prompts.asked, asked);
}

// Annuler brings back the text as it was, byte for byte, speech phrases and unknown names too;
// from the file, or from memory when the file could not be written.
TEST(GameSetupController, AnnulerRestoresTheConfiguration)
{
    // A folder of its own under the system's temporary directory, so that removing it at the end
    // touches nothing else.
    const std::filesystem::path base = std::filesystem::temp_directory_path() / "game_setup_backup_test";
    std::filesystem::create_directories(base);
    const std::string folder = base.string();
    const std::string path = folder + "/gis1.tmp";
    const struct {
        const char* name;
        std::string path;
        // The second path lies in a folder that is not created, so the file cannot be written and
        // the backup has to stay in memory.
        bool inMemory;
    } cases[] = {
        {"file", path, false},
        {"no folder", folder + "/missing/gis2.tmp", true},
    };
    // Adds a setting with a name missing from the table to the phrases in Config, so a restore
    // that lost either would change the text.
    const std::string text = std::string(Config) + "Plus\n\tPlayer 1\n\t\tC\n\t\t\tKeyboard\n\t\t\t\tnot_in_table+key_vk_a\n";
    for (const auto& c : cases) {
        Fixture f(text);
        const std::string before = Written(f.config);
        f.controller.MakeBackup(c.path.c_str());
        EXPECT_EQ(f.controller.BackupInMemory(), c.inMemory) << c.name;
        // The edits touch different parts of the model: a setting added at the end, a player
        // deleted in the first setting and the second setting deleted.
        f.prompts.texts = {"Neu"};
        f.controller.AddSetting();
        f.controller.SelectSetting(f.config.GetSetting(0));
        f.controller.Tree().Select(f.Root(0));
        f.controller.DeletePlayer();
        f.controller.SelectSetting(f.config.GetSetting(1));
        f.controller.DeleteSelectedSetting();
        // Makes sure the edits had an effect; otherwise the comparison after the restore would
        // prove nothing.
        ASSERT_NE(Written(f.config), before);
        f.controller.RestoreBackup();
        EXPECT_EQ(Written(f.config), before) << c.name;
        EXPECT_FALSE(std::filesystem::exists(c.path)) << c.name << ": the backup is deleted";
        // The nodes carried pointers into the model that was edited, so the tree stays empty after
        // a restore until a setting is selected again.
        EXPECT_TRUE(f.controller.Tree().Roots().empty());
    }
    std::filesystem::remove_all(base);
}

TEST(SetupLayout, ControlsFollowTheClientArea)
{
    Rect initial;
    // Left 100, top 200, width 50, height 20: the place of each control before the window is
    // resized.
    initial.SetFromSize(100, 200, 50, 20);
    // dx and dy are the growth of the client area. OK and Cancel move by half of dx, so 31 gives
    // 15 and x is 115. The buttons in rows of three widen by a third and shift by one or two
    // thirds: for 30 the third one goes to 120 with width 60. The tree takes all of dx and dy.
    // Negative growth works alike: -3 gives x 98 and width 49.
    const struct {
        SetupLayoutControl control;
        int32_t dx, dy;
        int32_t x, y, w, h;
    } cases[] = {
        {LayoutOk, 30, 21, 115, 221, 50, 20},
        {LayoutCancel, 31, 21, 115, 221, 50, 20},
        {LayoutRename, 30, 21, 110, 200, 60, 20},
        {LayoutDelete, 30, 21, 120, 200, 60, 20},
        {LayoutDelete, 31, 0, 120, 200, 60, 20},
        {LayoutAdd, 30, 21, 100, 200, 60, 20},
        {LayoutTree, 30, 21, 100, 200, 80, 41},
        {LayoutUpDown, 30, 21, 130, 221, 50, 20},
        {LayoutGroupBox, 30, 21, 100, 200, 80, 20},
        {LayoutCombo, 30, 21, 100, 200, 80, 20},
        {LayoutDeviceList, 30, 21, 100, 221, 80, 20},
        {LayoutDeviceLabel, 30, 21, 100, 221, 50, 20},
        {LayoutNewPlayer, 30, 21, 100, 221, 60, 20},
        {LayoutNewCommand, 30, 21, 110, 221, 60, 20},
        {LayoutNewBinding, 30, 21, 120, 221, 60, 20},
        {LayoutNewBinding, -3, -1, 98, 199, 49, 20},
    };
    for (const auto& c : cases) {
        Rect r = PlaceSetupControl(c.control, initial, c.dx, c.dy);
        EXPECT_EQ(r.left, c.x) << c.control << " " << c.dx;
        EXPECT_EQ(r.top, c.y) << c.control;
        EXPECT_EQ(r.Width(), c.w) << c.control;
        EXPECT_EQ(r.Height(), c.h) << c.control;
    }
}

TEST(SetupLayout, SizingNeverGoesBelowTheInitialWindow)
{
    Rect minimum;
    // The smallest size allowed is 300 wide and 400 high.
    minimum.Set(0, 0, 300, 400);
    const struct {
        int32_t edge;
        // The dragged edge is held and the opposite one stays. Dragging the right edge to 100 with
        // the left at 10 gives 10 + 300 = 310; dragging the left edge to 200 with the right at 400
        // gives 400 - 300 = 100. A corner is held in both directions.
        Rect dragged, held;
    } cases[] = {
        {2, {10, 10, 100, 500}, {10, 10, 310, 500}},    // right
        {1, {200, 10, 400, 500}, {100, 10, 400, 500}},  // left
        {6, {10, 10, 400, 100}, {10, 10, 400, 410}},    // bottom
        {3, {10, 300, 400, 500}, {10, 100, 400, 500}},  // top
        {4, {250, 350, 400, 500}, {100, 100, 400, 500}}, // top left
        {8, {0, 0, 500, 600}, {0, 0, 500, 600}},        // larger stays
    };
    for (const auto& c : cases) {
        // A copy, because the rectangle is corrected in place.
        Rect r = c.dragged;
        HoldSetupSizing(c.edge, minimum, r);
        EXPECT_EQ(r.left, c.held.left) << c.edge;
        EXPECT_EQ(r.top, c.held.top) << c.edge;
        EXPECT_EQ(r.right, c.held.right) << c.edge;
        EXPECT_EQ(r.bottom, c.held.bottom) << c.edge;
    }
}

TEST(ValueDialogRows, ListsAndKeysFollowTheTable)
{
    std::vector<int32_t> joystick = ControlRowsOfKind(ModelKindJoystick);
    std::vector<int32_t> mouse = ControlRowsOfKind(ModelKindMouse);
    ASSERT_EQ(joystick.size(), 150u);
    ASSERT_EQ(mouse.size(), 10u);
    EXPECT_STREQ(GetControlNameRow(joystick.front())->name, "JOY_LEFT");
    EXPECT_STREQ(GetControlNameRow(joystick.back())->name, "JOY_BUTTON128");
    EXPECT_STREQ(GetControlNameRow(mouse.front())->name, "MOUSE_LEFT");
    EXPECT_STREQ(GetControlNameRow(mouse.back())->name, "MOUSE_BUTTON4");
    // Rows must rise strictly, which also rules out duplicates; the list then has the table's
    // order, with the first and last names checked above.
    for (size_t i = 1; i < joystick.size(); ++i)
        EXPECT_LT(joystick[i - 1], joystick[i]);
    // Virtual key codes with the table row expected for each. A code without a row gives -1, and
    // so does 0.
    const struct {
        int32_t key;
        int32_t row;
    } keys[] = {
        {0x1B, 177}, {0xA1, 171}, {0xA0, RowOf("KEY_VK_LSHIFT")}, {0xBD, -1}, {0x41, RowOf("KEY_VK_A")}, {0, -1},
    };
    for (const auto& k : keys)
        EXPECT_EQ(FindKeyRow(k.key), k.row) << k.key;
    // Shift is told apart, the left side first; neither side down gives no key.
    EXPECT_EQ(FindKeyRow(SideOfShift(false, true)), 171);
    EXPECT_EQ(FindKeyRow(SideOfShift(true, true)), RowOf("KEY_VK_LSHIFT"));
    // The 0 fits the lookup above, where key 0 has no row, so no control is chosen when neither
    // side is down.
    EXPECT_EQ(SideOfShift(false, false), 0);
}

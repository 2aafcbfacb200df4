// The tree of the game-input settings dialog: players, their commands, each command's three
// device groups, the bindings of each group and each binding's conditions. The model owns the
// nodes; a view (the dialog's tree control, or nothing in tests) mirrors every change.
#pragma once

#include "core/RefString.h"

#include <cstdint>
#include <memory>
#include <vector>

enum SetupNodeKind : int32_t {
    SetupNodePlayer = 1,
    SetupNodeCommand = 2,
    SetupNodeJoystickGroup = 3,
    SetupNodeKeyboardGroup = 4,
    SetupNodeMouseGroup = 5,
    SetupNodeJoystickBinding = 7,
    SetupNodeKeyboardBinding = 8,
    SetupNodeMouseBinding = 9,
    SetupNodeCondition = 11,
};

inline bool IsSetupGroup(int32_t kind) { return kind >= SetupNodeJoystickGroup && kind <= SetupNodeMouseGroup; }
inline bool IsSetupBinding(int32_t kind) { return kind >= SetupNodeJoystickBinding && kind <= SetupNodeMouseBinding; }

// One item: its kind and the configuration object it stands for (a player, a command, a
// binding or a further control; none for groups).
struct SetupTreeNode {
    int32_t kind = 0;
    void* data = nullptr;
    RefString text;
    SetupTreeNode* parent = nullptr;
    std::vector<std::unique_ptr<SetupTreeNode>> children;
    void* item = nullptr;  // the view's item
};

// What shows the tree.
class SetupTreeView {
public:
    virtual ~SetupTreeView() = default;
    // Adds an item as the last child of parent (null: top level); answers its handle.
    virtual void* InsertItem(void* parent, const char* text, SetupTreeNode* node) = 0;
    // Deletes an item and the items below it.
    virtual void DeleteItem(void* item) = 0;
    virtual void SetItemText(void* item, const char* text) = 0;
    virtual void SelectItem(void* item) = 0;
    virtual void ExpandItem(void* item) = 0;
};

class SetupTree {
public:
    explicit SetupTree(SetupTreeView* view) : m_view(view) {}
    SetupTree(const SetupTree&) = delete;
    SetupTree& operator=(const SetupTree&) = delete;

    void Clear();
    // Appends a node under parent (null: top level).
    SetupTreeNode* Add(SetupTreeNode* parent, int32_t kind, void* data, const char* text);
    // Deletes the node and everything under it; the selection goes when it was among them.
    void Remove(SetupTreeNode* node);
    void SetText(SetupTreeNode* node, const char* text);
    void Select(SetupTreeNode* node);
    void Expand(SetupTreeNode* node);
    // The selection as the view reports it (no item is told to the view).
    void SetSelected(SetupTreeNode* node) { m_selected = node; }
    SetupTreeNode* Selected() const { return m_selected; }
    // The node, or the first above it, of a kind in [low, high]; null when none is.
    static SetupTreeNode* FindUp(SetupTreeNode* node, int32_t low, int32_t high);

    const std::vector<std::unique_ptr<SetupTreeNode>>& Roots() const { return m_roots; }

private:
    std::vector<std::unique_ptr<SetupTreeNode>>& SiblingsOf(SetupTreeNode* node);
    bool Contains(const SetupTreeNode* root, const SetupTreeNode* node) const;

    SetupTreeView* m_view;
    std::vector<std::unique_ptr<SetupTreeNode>> m_roots;
    SetupTreeNode* m_selected = nullptr;
};

// The settings dialog's tree model.
#include "input/SetupTree.h"

#include <algorithm>

void SetupTree::Clear()
{
    // Ends because Remove erases the root it is given; going from the back avoids shifting the
    // remaining ones.
    while (!m_roots.empty())
        Remove(m_roots.back().get());
    m_selected = nullptr;
}

SetupTreeNode* SetupTree::Add(SetupTreeNode* parent, int32_t kind, void* data, const char* text)
{
    auto node = std::make_unique<SetupTreeNode>();
    node->kind = kind;
    node->data = data;
    node->text = text;
    node->parent = parent;
    // The view receives the node's address before the node joins its list. The address stays valid
    // because the list moves only the owning pointer, not the node.
    if (m_view)
        node->item = m_view->InsertItem(parent ? parent->item : nullptr, text, node.get());
    auto& list = parent ? parent->children : m_roots;
    list.push_back(std::move(node));
    return list.back().get();
}

std::vector<std::unique_ptr<SetupTreeNode>>& SetupTree::SiblingsOf(SetupTreeNode* node)
{
    return node->parent ? node->parent->children : m_roots;
}

bool SetupTree::Contains(const SetupTreeNode* root, const SetupTreeNode* node) const
{
    // Climbs from node to the top, so a null node, such as an empty selection, is never contained.
    for (const SetupTreeNode* n = node; n; n = n->parent) {
        if (n == root)
            return true;
    }
    return false;
}

void SetupTree::Remove(SetupTreeNode* node)
{
    if (!node)
        return;
    // Must run while the nodes still exist, since Contains follows their parent pointers.
    if (Contains(node, m_selected))
        m_selected = nullptr;
    // The view was given the node's address, so its item goes before the node is destroyed below.
    if (m_view && node->item)
        m_view->DeleteItem(node->item);
    // The view may have moved its selection while its items went.
    if (Contains(node, m_selected))
        m_selected = nullptr;
    auto& list = SiblingsOf(node);
    auto at = std::find_if(list.begin(), list.end(), [node](const auto& n) { return n.get() == node; });
    if (at != list.end())
        list.erase(at);
}

void SetupTree::SetText(SetupTreeNode* node, const char* text)
{
    node->text = text;
    if (m_view)
        m_view->SetItemText(node->item, text);
}

void SetupTree::Select(SetupTreeNode* node)
{
    // Null clears the selection here but the view is not told.
    m_selected = node;
    if (m_view && node)
        m_view->SelectItem(node->item);
}

void SetupTree::Expand(SetupTreeNode* node)
{
    if (m_view && node)
        m_view->ExpandItem(node->item);
}

SetupTreeNode* SetupTree::FindUp(SetupTreeNode* node, int32_t low, int32_t high)
{
    // The starting node counts too: from a binding, the range 2 to 2 finds its command.
    for (; node; node = node->parent) {
        if (node->kind >= low && node->kind <= high)
            return node;
    }
    return nullptr;
}

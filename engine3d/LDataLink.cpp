// Indexed linked list.
#include "engine3d/LDataLink.h"

#include <atomic>
#include <cstring>

#include "core/Memory.h"

namespace {

// Each index entry stands for 64 nodes, so one step of ten entries covers another 640.
constexpr int32_t kIndexStep = 10;

// The counter is raised before use, so the first list gets identity 1 and 0 stays free to mean no
// list, as LFloorIndex uses it.
std::atomic<uint64_t> g_lastIdentity{0};

LDataLinkNode* NewNode(void* data, const LDataLink* list)
{
    LDataLinkNode* node = nullptr;
    AllocMem(sizeof(LDataLinkNode), &node);
    *node = {nullptr, nullptr, 0, data, list};
    return node;
}

}  // namespace

LDataLink::LDataLink(uint32_t initialIndexCapacity)
    : m_identity(g_lastIdentity.fetch_add(1, std::memory_order_relaxed) + 1)
{
    // The capacity is set only after the allocation succeeded, so it never promises entries that
    // m_index lacks.
    if (initialIndexCapacity != 0 && AllocZeroed(initialIndexCapacity * sizeof(LDataLinkNode*), &m_index))
        indexCapacity = int32_t(initialIndexCapacity);
}

LDataLink::~LDataLink()
{
    FreeNodes();
    FreeMem(&m_index);
}

void LDataLink::FreeNodes()
{
    for (LDataLinkNode* n = head; n;) {
        // The successor is read before the node is freed.
        LDataLinkNode* next = n->next;
        FreeMem(&n);
        n = next;
    }
    head = tail = nullptr;
    count = 0;
    ++m_changes;
}

int LDataLink::RemoveAll()
{
    FreeNodes();
    FreeMem(&m_index);
    indexCapacity = 0;
    // A zeroed index already describes an empty list, so no rewrite is pending.
    m_indexStale = false;
    if (AllocZeroed(kIndexStep * sizeof(LDataLinkNode*), &m_index))
        indexCapacity = kIndexStep;
    return 0;
}

// Must run before count is raised: count is then the position an appended node takes. At count 64
// the node becomes entry 1; at count 640 with a capacity of 10, entry 10 does not exist yet and
// the index first grows to 20. After an insertion in the middle the entry may name the wrong node,
// but the slot exists and the stale mark has it rewritten.
void LDataLink::GrowIndexFor(LDataLinkNode* node)
{
    if (count % 64 != 0)
        return;
    const int32_t k = count / 64;
    if (k >= indexCapacity) {
        LDataLinkNode** grown = nullptr;
        AllocZeroed((indexCapacity + kIndexStep) * sizeof(LDataLinkNode*), &grown);
        if (indexCapacity > 0)
            std::memcpy(grown, m_index, indexCapacity * sizeof(LDataLinkNode*));
        FreeMem(&m_index);
        m_index = grown;
        indexCapacity += kIndexStep;
    }
    m_index[k] = node;
}

void LDataLink::RebuildIndex() { RefreshIndex(); }

void LDataLink::RefreshIndex() const
{
    m_indexStale = false;
    int32_t k = 0;
    int32_t position = 0;
    for (LDataLinkNode* n = head; n; n = n->next, ++position)
        if (position % 64 == 0 && k < indexCapacity)
            m_index[k++] = n;
    // Entries past the last block are cleared, so that IndexEntry gives null there and not a node
    // of an earlier, longer list.
    for (; k < indexCapacity; ++k)
        m_index[k] = nullptr;
}

void LDataLink::LinkAfter(LDataLinkNode* n, LDataLinkNode* after)
{
    ++m_changes;
    n->prev = after;
    n->next = after ? after->next : head;
    if (n->next)
        n->next->prev = n;
    else
        tail = n;
    if (after)
        after->next = n;
    else
        head = n;
}

void LDataLink::LinkBefore(LDataLinkNode* n, LDataLinkNode* before)
{
    ++m_changes;
    n->next = before;
    n->prev = before ? before->prev : tail;
    if (n->prev)
        n->prev->next = n;
    else
        head = n;
    if (before)
        before->prev = n;
    else
        tail = n;
}

void LDataLink::Unlink(LDataLinkNode* n)
{
    ++m_changes;
    if (n->prev)
        n->prev->next = n->next;
    else
        head = n->next;
    if (n->next)
        n->next->prev = n->prev;
    else
        tail = n->prev;
}

LDataLinkNode* LDataLink::InsertAfter(void* data, LDataLinkNode* node)
{
    LDataLinkNode* n = NewNode(data, this);
    if (!node) {
        // An append shifts no existing position, so the index needs no stale mark; GrowIndexFor
        // adds the one entry that may be due.
        LinkBefore(n, nullptr);
        GrowIndexFor(n);
        ++count;
        return n;
    }
    LinkAfter(n, node);
    GrowIndexFor(n);
    ++count;
    m_indexStale = true;
    return n;
}

LDataLinkNode* LDataLink::InsertBefore(void* data, LDataLinkNode* node)
{
    if (!node)
        return InsertAfter(data, nullptr);
    LDataLinkNode* n = NewNode(data, this);
    LinkBefore(n, node);
    GrowIndexFor(n);
    ++count;
    m_indexStale = true;
    return n;
}

LDataLinkNode* LDataLink::InsertAt(void* data, int32_t position)
{
    return InsertAfter(data, NodeAt(position));
}

void LDataLink::MoveNode(LDataLinkNode* node, LDataLinkNode* other)
{
    // A node already in its place is left alone. Linking a node before itself would make it its
    // own neighbour, so that case has to end here.
    if (!node || node == other || (!other && node == tail))
        return;
    Unlink(node);
    LinkBefore(node, other);
    m_indexStale = true;
}

// LinkBefore overwrites both links of each node, so the old order need not be undone first. The
// count is not touched: n must equal it, or nodes drop out of the chain while still being counted.
void LDataLink::Relink(LDataLinkNode* const* nodes, int32_t n)
{
    head = tail = nullptr;
    for (int32_t i = 0; i < n; ++i)
        LinkBefore(nodes[i], nullptr);
    RebuildIndex();
}

LDataLinkNode* LDataLink::NodeAt(int32_t position) const
{
    if (position < 0 || position >= count)
        return nullptr;
    if (m_indexStale)
        RefreshIndex();
    // Position 130 starts at entry 2, which is node 128, and takes two steps.
    LDataLinkNode* n = m_index[position / 64];
    for (int32_t i = position % 64; i > 0; --i)
        n = n->next;
    return n;
}

LDataLinkNode* LDataLink::FindNode(const void* data) const
{
    for (LDataLinkNode* n = head; n; n = n->next)
        if (n->data == data)
            return n;
    return nullptr;
}

int32_t LDataLink::IndexOf(const void* data) const
{
    int32_t position = 0;
    for (LDataLinkNode* n = head; n; n = n->next, ++position)
        if (n->data == data)
            return position;
    return -1;
}

LDataLinkNode* LDataLink::IndexEntry(int32_t k) const
{
    if (k < 0 || k >= indexCapacity)
        return nullptr;
    if (m_indexStale)
        RefreshIndex();
    return m_index[k];
}

int LDataLink::RemoveNode(LDataLinkNode* node, int32_t force)
{
    if (!node)
        return 0;
    // A shared entry at 2 drops to 1 and stays linked; the next unforced call then frees it.
    if (node->useCount >= 2 && force != 1) {
        --node->useCount;
        return 0;
    }
    if (node->list != this)
        return 0;
    // Every indexed node at or after the removed one shifts one place: the index is rewritten
    // on the next positional read.
    if (indexMaintained)
        m_indexStale = true;
    Unlink(node);
    --count;
    if (count == 0 && indexCapacity > 0)
        m_index[0] = nullptr;
    FreeMem(&node);
    return 1;
}

// The one list type of the 3D engine: a doubly linked list of data pointers that it never
// owns, with an index of every 64th node so that a position is reached in at most 63 steps.
// Removals, insertions in the middle and moves only mark the index stale; the next positional
// read rewrites it in one walk, so that a burst of removals stays linear.
#pragma once

#include <cstdint>

class LDataLink;

struct LDataLinkNode {
    LDataLinkNode* prev;
    LDataLinkNode* next;
    // Raised by owners that share the entry; an unforced removal only lowers it while it is 2
    // or more. Wide enough that sharing never wraps.
    uint32_t useCount;
    void* data;
    const LDataLink* list;  // the list the node is linked in
};

class LDataLink {
public:
    explicit LDataLink(uint32_t initialIndexCapacity = 0);
    ~LDataLink();
    LDataLink(const LDataLink&) = delete;
    LDataLink& operator=(const LDataLink&) = delete;

    // Frees every node and leaves an empty list with a fresh index of 10 entries; 0.
    int RemoveAll();
    // After node, or at the end when node is null.
    LDataLinkNode* InsertAfter(void* data, LDataLinkNode* node);
    // Before node (the new head when node is the head), or at the end when node is null.
    LDataLinkNode* InsertBefore(void* data, LDataLinkNode* node);
    // Behind the node at position (the new entry takes position + 1), or at the end when there
    // is no node there.
    LDataLinkNode* InsertAt(void* data, int32_t position);
    // Relinks node just in front of other, or at the end when other is null.
    void MoveNode(LDataLinkNode* node, LDataLinkNode* other);
    // Links the list's own nodes again in the given order (each of them once), then rebuilds
    // the index: a reordering of any length in one pass.
    void Relink(LDataLinkNode* const* nodes, int32_t n);
    // Rewrites the whole index from a walk of the list.
    void RebuildIndex();
    LDataLinkNode* NodeAt(int32_t position) const;
    LDataLinkNode* FindNode(const void* data) const;
    int32_t IndexOf(const void* data) const;
    // 1 when the node was unlinked and freed (its data is not), 0 when it stays (shared and
    // force not 1, or not a node of this list).
    int RemoveNode(LDataLinkNode* node, int32_t force);

    // Entry k of the index, brought up to date first: the node at position 64 k, or null.
    LDataLinkNode* IndexEntry(int32_t k) const;
    // Rises with every link and unlink, so that a structure built from the list can tell
    // that it no longer holds the same nodes.
    uint64_t Changes() const { return m_changes; }
    // Distinct for every list the process makes, so that a list made where a freed one lay is
    // not taken for it.
    uint64_t Identity() const { return m_identity; }

    int32_t indexCapacity = 0;
    int32_t count = 0;
    uint32_t indexMaintained = 1;
    LDataLinkNode* head = nullptr;
    LDataLinkNode* tail = nullptr;

private:
    // Rewrites a stale index.
    void RefreshIndex() const;
    // Gives the node position count its index entry when count is a multiple of 64.
    void GrowIndexFor(LDataLinkNode* node);
    void FreeNodes();
    // Links n after a node (null: at the front) or before one (null: at the end); unlinks it.
    void LinkAfter(LDataLinkNode* n, LDataLinkNode* after);
    void LinkBefore(LDataLinkNode* n, LDataLinkNode* before);
    void Unlink(LDataLinkNode* n);

    mutable LDataLinkNode** m_index = nullptr;  // entry k: the node at position 64 k
    mutable bool m_indexStale = false;
    uint64_t m_changes = 0;
    uint64_t m_identity;
};

// Vertex pool.
#include "engine3d/LBasePoint.h"

#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LAPICLBK.h"
#include "engine3d/QsbChunkWriter.h"

// Keeps a mesh frame's points as an array of counted entries, with a table from a point to its
// first entry. Removing an entry only empties its slot and notes the lowest hole; Close packs the
// array when an index at or past that hole is read, so below m_firstHole a slot is also an index.
// An entry's uses decide when it leaves the pool, while the point's own useCount decides whether
// the point dies with it. Points come from the world's driver.
LBasePoint::LBasePoint() = default;

// The destructor is not virtual: pools are destroyed by their mesh frames only.
LBasePoint::~LBasePoint() { RemoveAll(); }

LBasePoint::Entry& LBasePoint::EntryAt(int32_t index) const
{
    if (index >= m_firstHole)
        Close();
    return m_entries[size_t(index)];
}

// Moves the live entries down over the holes in one pass. With A, hole, B, C and m_firstHole 1, B
// goes to slot 1, C to slot 2 and the array shrinks to 3. Entries ahead of the first hole stay
// put, so the walk starts there.
void LBasePoint::Close() const
{
    if (m_holes == 0)
        return;
    size_t to = size_t(m_firstHole);
    for (size_t from = to; from < m_entries.size(); ++from) {
        const Entry e = m_entries[from];
        if (!e.point)
            continue;
        // Only a point's first entry is in the table; a later one never has its slot there.
        Place& place = m_places.find(e.point)->second;
        if (place.slot == int32_t(from))
            place.slot = int32_t(to);
        m_entries[to++] = e;
    }
    m_entries.resize(to);
    m_holes = 0;
    m_firstHole = kNoHole;
}

// Returns the index, not the slot: with 5 slots of which 2 are holes, count is 3, the new entry
// lands in slot 5 and the answer is 3, its place once Close has run.
int32_t LBasePoint::Append(L3DPoint* point, int32_t useCount)
{
    if (count >= m_capacity)
        m_capacity += kCapacityStep;
    // Holes outnumbering the entries are closed before the array grows past them.
    if (m_holes > count)
        Close();
    // For a point pooled again, try_emplace leaves its Place as it is, so slot still names the
    // first entry and only the number of entries grows.
    ++m_places.try_emplace(point, Place{int32_t(m_entries.size()), 0}).first->second.entries;
    m_entries.push_back({point, useCount});
    return count++;
}

void LBasePoint::DestroyPoint(L3DPoint* point) const
{
    if (world && world->driver)
        world->driver->DestroyPoint(point);
    else
        delete point;
}

L3DPoint* LBasePoint::FindOrAddPoint(float x, float y, float z, float u1, float v1, float u2, float v2, int32_t useCount)
{
    if (flags & kPoolMergeEqual) {
        for (Entry& e : m_entries) {
            L3DPoint* p = e.point;
            if (p && p->localPos[0] == x && p->localPos[1] == y && p->localPos[2] == z && p->storedUV[0] == u1 &&
                p->storedUV[1] == v1 && p->storedUV[2] == u2 && p->storedUV[3] == v2) {
                // A point that nothing counts yet restarts its entry at 1, so asking twice before
                // any use leaves 1, not 2.
                if (useCount != -1)
                    e.uses = useCount;
                else
                    e.uses = p->useCount != 0 ? e.uses + 1 : 1;
                return p;
            }
        }
    }
    if (!world || !world->driver)
        return nullptr;
    L3DPoint* p = world->driver->CreatePoint(x, y, z, u1, v1, u2, v2);
    p->useCount = 0;
    Append(p, useCount == -1 ? 1 : useCount);
    return p;
}

int32_t LBasePoint::AddPoint(L3DPoint* point)
{
    if (!point)
        return -1;
    if (flags & kPoolMergeEqual) {
        const int32_t i = IndexOf(point);
        if (i >= 0) {
            int32_t& entry = m_entries[size_t(i)].uses;
            entry = point->useCount != 0 ? entry + 1 : 1;
            return i;
        }
    }
    return Append(point, 1);
}

int LBasePoint::RemovePoint(L3DPoint* point)
{
    const auto at = point ? m_places.find(point) : m_places.end();
    if (at == m_places.end())
        return kStatusVertexAbsent;
    const int32_t slot = at->second.slot;
    if (point->useCount > 0)
        --point->useCount;
    if (--m_entries[size_t(slot)].uses != 0)
        return 0;
    m_entries[size_t(slot)].point = nullptr;
    ++m_holes;
    if (slot < m_firstHole)
        m_firstHole = slot;
    if (--at->second.entries == 0) {
        m_places.erase(at);
    } else {
        // With merging off a point can have several entries, and the table must move on to the
        // next one. The search needs no end check, because the remaining entries all lie further
        // on.
        int32_t next = slot + 1;
        while (m_entries[size_t(next)].point != point)
            ++next;
        at->second.slot = next;
    }
    --count;
    // 7 entries left give 8 slots, 8 give 16.
    m_capacity = (count / kCapacityStep + 1) * kCapacityStep;
    if (count == 0)
        Clear();
    if ((flags & kPoolOwnsPoints) && point->useCount < 1)
        DestroyPoint(point);
    return 0;
}

void LBasePoint::Clear()
{
    m_entries.clear();
    m_places.clear();
    m_holes = 0;
    m_firstHole = kNoHole;
    count = 0;
    m_capacity = kCapacityStep;
}

void LBasePoint::RemoveAll()
{
    if (!(flags & kPoolOwnsPoints))
        return;
    for (const Entry& e : m_entries) {
        L3DPoint* p = e.point;
        if (!p)
            continue;
        // A point with 5 uses, 2 of them from this entry, lives on with 3; with 2 or fewer it is
        // destroyed.
        if (p->useCount > e.uses)
            p->useCount -= e.uses;
        else
            DestroyPoint(p);
    }
    Clear();
}

int32_t LBasePoint::IndexOf(const L3DPoint* point) const
{
    const auto at = m_places.find(point);
    if (at == m_places.end())
        return -1;
    // Close changes slot values in the table but neither adds nor erases, so the iterator stays
    // valid and then reads the new slot.
    if (at->second.slot >= m_firstHole)
        Close();
    return at->second.slot;
}

LBasePoint& LBasePoint::Assign(const LBasePoint& source)
{
    Clear();
    if (world && world->driver) {
        for (const Entry& e : source.m_entries) {
            if (!e.point)
                continue;
            const L3DPoint& s = *e.point;
            L3DPoint* p = world->driver->CreatePoint(0, 0, 0, 0, 0, 0, 0);
            for (int k = 0; k < 3; ++k) {
                p->localPos[k] = s.localPos[k];
                p->worldPos[k] = s.worldPos[k];
                p->normal[k] = s.normal[k];
            }
            for (int k = 0; k < 5; ++k)
                p->screenPos[k] = s.screenPos[k];
            for (int k = 0; k < 4; ++k) {
                p->storedUV[k] = s.storedUV[k];
                p->colour[k] = s.colour[k];
                p->staticColour[k] = s.staticColour[k];
            }
            p->light = s.light;
            p->shadingTable = s.shadingTable;
            p->useCount = s.useCount;
            Append(p, e.uses);
        }
    }
    m_capacity = source.m_capacity;
    return *this;
}

void LBasePoint::Save(QsbChunkWriter& writer, int32_t) const
{
    writer.WriteU16(uint16_t(count));
    // Holes are skipped, so the number of records matches the count written ahead of them.
    for (const Entry& e : m_entries) {
        if (!e.point)
            continue;
        const L3DPoint& p = *e.point;
        const float v[10] = {p.localPos[0], p.localPos[1], p.localPos[2], p.storedUV[0], p.storedUV[1],
                             p.storedUV[2],  p.storedUV[3],  p.normal[0],   p.normal[1],   p.normal[2]};
        writer.WriteVertex(v);
    }
}

// The sprites a marking may still reach: those neither marked nor hidden when the set was
// taken, with both their boxes, held in columns so that a search over them compares four
// sprites at a time. A found sprite leaves the set (its place taken by the last one); the
// owner empties the set whenever a sprite joins or leaves the list or a commit clears the
// marks.
#pragma once

#include "core/Rect.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class CISprite;

class SpriteMarkCandidates {
public:
    bool Valid() const { return m_valid; }
    void Invalidate() { m_valid = false; }
    // Starts a new set (valid, empty); the columns keep their storage.
    void Restart();
    void Add(CISprite* sprite, const Rect& prevBox, const Rect& box);
    // Calls found(sprite) for every sprite of the set whose previous box or box overlaps r, and
    // takes each of them out of the set.
    template <typename Found>
    void TakeOverlapping(const Rect& r, Found found);

private:
    // The first entry from i on that overlaps r; the entry count when none does.
    size_t NextOverlap(const Rect& r, size_t i) const;
    void RemoveAt(size_t i);

    // Columns: previous box, then box (left, top, right, bottom each).
    std::vector<int32_t> m_columns[8];
    std::vector<CISprite*> m_sprites;
    bool m_valid = false;
};

template <typename Found>
void SpriteMarkCandidates::TakeOverlapping(const Rect& r, Found found)
{
    for (size_t i = NextOverlap(r, 0); i < m_sprites.size(); i = NextOverlap(r, i)) {
        CISprite* sprite = m_sprites[i];
        RemoveAt(i);
        found(sprite);
    }
}

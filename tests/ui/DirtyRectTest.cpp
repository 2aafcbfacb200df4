// The dirty-rectangle list: merging, containment, touching edges, the collapse at 1024, and
// the search against the plain rule on random changes.
#include "ui/DirtyRectList.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

Rect R(int l, int t, int r, int b)
{
    Rect x;
    x.Set(l, t, r, b);
    return x;
}

// Writes the rectangles in list order, so a comparison of two texts also checks the order of the
// entries.
std::string Text(const DirtyRectList& list)
{
    std::string s;
    for (int i = 0; i < list.Count(); ++i) {
        Rect r = list.At(i);
        s += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
             std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
    }
    return s;
}

// The rule as written: scan the list in order for the first overlap.
struct PlainList {
    std::vector<Rect> rects;
    void Add(Rect r)
    {
        // The overlap test below assumes left <= right and top <= bottom, so swapped corners must
        // be put right first.
        r.Normalize();
        // A union may reach entries that the smaller rectangle missed, so each merge starts the
        // scan again from the first entry. The loop ends because a merge removes an entry, and a
        // full list is collapsed to one.
        for (;;) {
            size_t i = 0;
            for (; i < rects.size(); ++i) {
                const Rect& s = rects[i];
                // The strict comparisons keep touching edges apart: with one right edge and the
                // other left edge at 10, 10 < 10 fails. An empty rectangle strictly inside another
                // still passes all four.
                if (r.left < s.right && r.right > s.left && r.top < s.bottom && r.bottom > s.top)
                    break;
            }
            if (i < rects.size()) {
                const Rect s = rects[i];
                if (s.left <= r.left && s.top <= r.top && s.right >= r.right && s.bottom >= r.bottom)
                    return;
                r = R(std::min(s.left, r.left), std::min(s.top, r.top), std::max(s.right, r.right),
                      std::max(s.bottom, r.bottom));
                // The last entry fills the hole, which changes the order, and the tested list must
                // show the same order. Adding (3,0,22,5) to (0,0,5,5), (20,0,25,5), (40,40,50,50)
                // first moves the third entry to the front, then absorbs (20,0,25,5), and leaves
                // (40,40,50,50)(0,0,25,5).
                rects[i] = rects.back();
                rects.pop_back();
                continue;
            }
            if (rects.size() < 1024) {
                rects.push_back(r);
                return;
            }
            // With 1024 entries and no overlap, the list shrinks to the one box around them all.
            // The new rectangle is not part of that box; the next pass merges it, drops it as
            // contained or appends it.
            Rect b = rects[0];
            for (const Rect& s : rects)
                b = R(std::min(s.left, b.left), std::min(s.top, b.top), std::max(s.right, b.right),
                      std::max(s.bottom, b.bottom));
            rects.assign(1, b);
        }
    }
};

} // namespace

TEST(DirtyRectList, MergesContainsAndKeepsTouchingRectanglesApart)
{
    // The rectangles are added in the order given, and the expected text depends on that order.
    struct Case {
        const char* name;
        std::vector<Rect> added;
        const char* expected;
    } cases[] = {
        {"inside adds nothing", {R(0, 0, 10, 10), R(2, 2, 5, 5)}, "(0,0,10,10)"},
        {"equal adds nothing", {R(0, 0, 10, 10), R(0, 0, 10, 10)}, "(0,0,10,10)"},
        {"overlap becomes the union", {R(0, 0, 10, 10), R(5, 5, 20, 15)}, "(0,0,20,15)"},
        {"touching edges stay apart", {R(0, 0, 10, 10), R(10, 0, 20, 10), R(0, 10, 10, 20)},
         "(0,0,10,10)(10,0,20,10)(0,10,10,20)"},
        {"corners are normalised", {R(10, 10, 0, 0)}, "(0,0,10,10)"},
        {"a union swallows what it grows over",
         {R(0, 0, 5, 5), R(20, 0, 25, 5), R(40, 40, 50, 50), R(3, 0, 22, 5)},
         "(40,40,50,50)(0,0,25,5)"},
    };
    for (const Case& c : cases) {
        DirtyRectList list;
        for (const Rect& r : c.added)
            EXPECT_TRUE(list.Add(r));
        EXPECT_EQ(Text(list), c.expected) << c.name;
    }
}

TEST(DirtyRectList, The1025thSeparateRectangleCollapsesTheList)
{
    // 1024 separate 1 x 1 rectangles on a grid of 32 x 32 with gaps.
    auto fill = [](DirtyRectList& list) {
        // A step of 2 with a size of 1 leaves a one-pixel gap, so nothing merges. The last
        // rectangle is (62,62,63,63), which makes the box after a collapse (0,0,63,63).
        for (int i = 0; i < 1024; ++i)
            list.Add(R((i % 32) * 2, (i / 32) * 2, (i % 32) * 2 + 1, (i / 32) * 2 + 1));
        EXPECT_EQ(list.Count(), 1024);
    };
    DirtyRectList absorbed;
    fill(absorbed);
    // This pixel lies in a gap and overlaps no entry, so it triggers the collapse; the new box
    // then contains it and one entry is left.
    absorbed.Add(R(1, 1, 2, 2));
    EXPECT_EQ(Text(absorbed), "(0,0,63,63)");
    DirtyRectList followed;
    fill(followed);
    // Outside the box, the new rectangle is appended after the collapse, giving two entries.
    followed.Add(R(100, 100, 101, 101));
    EXPECT_EQ(Text(followed), "(0,0,63,63)(100,100,101,101)");
    followed.Free();
    EXPECT_EQ(followed.Count(), 0);
    EXPECT_FALSE(followed.HasBuffer());
}

TEST(DirtyRectList, FindsTheSameFirstOverlapAsThePlainRule)
{
    // The fixed seed repeats the same changes on every run, so a failing round can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 4; ++round) {
        DirtyRectList list;
        PlainList plain;
        const int big = round == 3 ? 1200 : 200;
        for (int i = 0; i < big + 2000; ++i) {
            // The 32 x 32 changes come first and merge into larger areas. The 2000 single pixels
            // after them either fall inside an entry or stand alone in what is left uncovered.
            const int size = i < big ? 32 : 1;
            const int x = static_cast<int>(random() % 640), y = static_cast<int>(random() % 480);
            list.Add(R(x, y, x + size, y + size));
            plain.Add(R(x, y, x + size, y + size));
        }
        // The counts must agree before the loop uses one index for both lists.
        ASSERT_EQ(list.Count(), static_cast<int>(plain.rects.size())) << round;
        for (int i = 0; i < list.Count(); ++i) {
            const Rect a = list.At(i), b = plain.rects[static_cast<size_t>(i)];
            EXPECT_TRUE(a.left == b.left && a.top == b.top && a.right == b.right &&
                        a.bottom == b.bottom)
                << "round " << round << " entry " << i;
        }
    }
}

TEST(DirtyRectList, FindsThePlainRulesOverlapAnywhereOnThePlane)
{
    // Changes far outside the picture, at negative places, across many cells and empty ones
    // (an empty change inside a rectangle still meets it) keep the plain rule's list.
    struct Case {
        const char* name;
        // Corners run from origin to origin + span - 1 and sizes from 0 to maxSize. In the widest
        // row the far edge is at most -2000000000 + 1999999999 + 2000000 = 1999999, so the sums
        // stay within int.
        int origin, span, maxSize, count;
    } cases[] = {
        {"negative places", -3000, 2900, 40, 1500},
        {"beyond the last cell", 900, 5000, 300, 1500},
        {"across the whole plane", -2000000000, 2000000000, 2000000, 800},
        {"empty and thin changes", 0, 300, 2, 3000},
        {"large changes", -500, 2000, 700, 400},
    };
    std::mt19937 random(3);
    for (const Case& c : cases) {
        DirtyRectList list;
        PlainList plain;
        // The remainder is taken unsigned, so it is never negative; most must be above 0.
        auto pick = [&](int most) { return static_cast<int>(random() % static_cast<uint32_t>(most)); };
        for (int i = 0; i < c.count; ++i) {
            const int x = c.origin + pick(c.span), y = c.origin + pick(c.span);
            // Built once and handed to both lists. The two pick calls among the arguments may run
            // in either order, so building it separately for each list could give them different
            // rectangles.
            const Rect r = R(x, y, x + pick(c.maxSize + 1), y + pick(c.maxSize + 1));
            list.Add(r);
            plain.Add(r);
        }
        std::string expected;
        for (const Rect& r : plain.rects)
            expected += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                        std::to_string(r.right) + "," + std::to_string(r.bottom) + ")";
        EXPECT_EQ(Text(list), expected) << c.name;
    }
}

// The update request's marking on random layouts: after every change, the marked sprites are
// exactly those the plain rule marks (from the changed sprite, every sprite neither marked nor
// hidden whose previous box or box overlaps the joined boxes of a sprite marked on the way).
#include "core/ClassRegistry.h"
#include "tests/ui/SpriteFixture.h"
#include "ui/CISurface.h"

#include <random>
#include <set>

namespace {

bool Overlaps(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

Rect Joined(const Rect& a, const Rect& b)
{
    Rect u;
    u.Set(std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom));
    return u;
}

std::set<const CISprite*> MarkedOf(const std::vector<CISprite*>& sprites)
{
    std::set<const CISprite*> marked;
    for (const CISprite* s : sprites)
        if (s->m_state & kSpriteMarked)
            marked.insert(s);
    return marked;
}

// The plain rule: the marks before the change, and from the changed sprite on, every reachable
// sprite, each found by a scan of all sprites.
std::set<const CISprite*> PlainMarking(const std::vector<CISprite*>& sprites, std::set<const CISprite*> marked,
                                       const CISprite* changed)
{
    if (changed->m_state & kSpriteHidden)
        return marked;
    marked.insert(changed);
    std::vector<const CISprite*> work{changed};
    while (!work.empty()) {
        const CISprite* s = work.back();
        work.pop_back();
        const Rect u = Joined(s->m_prevBox, s->m_box);
        for (const CISprite* other : sprites) {
            if (marked.count(other) || (other->m_state & kSpriteHidden))
                continue;
            if (Overlaps(other->m_prevBox, u) || Overlaps(other->m_box, u)) {
                marked.insert(other);
                work.push_back(other);
            }
        }
    }
    return marked;
}

} // namespace

TEST(SpriteMarking, MarksWhatThePlainRuleMarks)
{
    struct Layout {
        int sprites;
        const char* image;
        int area;      // sprites are placed in area x area
        int maxStep;   // each move is up to this far each way
        int hideEvery; // every n-th sprite is hidden (0: none)
        int frames;    // refreshes between the runs of moves
        int bigEvery;  // every n-th sprite is scaled bigScale times (0: none)
        int bigScale;
    };
    const Layout layouts[] = {
        {12, "Green", 200, 4, 0, 3, 0, 1},        // sparse: small groups
        {60, "Green", 120, 6, 5, 4, 0, 1},        // dense, some hidden
        {90, "Red", 240, 20, 7, 3, 0, 1},         // large images, long moves
        {40, "Red", 60, 2, 3, 5, 0, 1},           // one crowded heap
        {25, "Green", 300, 150, 0, 4, 0, 1},      // jumps across the surface
        {50, "Green", 280, 12, 0, 4, 6, 12},      // a few wide sprites among small ones
        {60, "Green", 160, 5, 0, 4, 2, 3},        // half of them larger than most, by less
        {30, "Green", 150, 100000, 0, 3, 0, 1},   // jumps far off the surface, every way
    };
    SpriteApp app;
    for (const Layout& layout : layouts) {
        const std::string script = "s = New Surface(320, 240, 32); s.SetAutoRefresh(0); for (k = 0; k < " +
                                   std::to_string(layout.sprites) + "; k++) { p[k] = New Sprite(s, 0, 0, \"" +
                                   layout.image + "\"); if (" + std::to_string(layout.bigEvery) + " && k % " +
                                   std::to_string(std::max(layout.bigEvery, 1)) + " == 0) p[k].SetScale(" +
                                   std::to_string(layout.bigScale) + "); }";
        ScriptRun run = app.Run(script);
        ASSERT_EQ(run.code, 0) << script;
        CISurface* surface = nullptr;
        std::vector<CISprite*> sprites;
        for (CIBaseClassImpl* o = run.interpretor->FirstObjectOfClass(CLASS_Surface); o; o = o->m_liveNext)
            surface = static_cast<CISurface*>(o);
        for (CIBaseClassImpl* o = run.interpretor->FirstObjectOfClass(CLASS_Sprite); o; o = o->m_liveNext)
            sprites.push_back(static_cast<CISprite*>(o));
        ASSERT_TRUE(surface);
        ASSERT_EQ(sprites.size(), size_t(layout.sprites));
        std::mt19937 random(static_cast<uint32_t>(layout.sprites * 31 + layout.area));
        auto step = [&](int most) { return static_cast<int32_t>(random() % (2 * most + 1)) - most; };
        auto frame = [&] {
            surface->EraseSprites();
            surface->CommitSprites();
            surface->SaveSpriteBackgrounds();
            surface->DrawSpriteImages();
        };
        // Placed at random; the hidden ones ask to hide, as Hide does, and are hidden by the
        // commit.
        for (size_t i = 0; i < sprites.size(); ++i) {
            if (layout.hideEvery && i % size_t(layout.hideEvery) == 0)
                sprites[i]->m_state |= kSpriteHideAsked;
            sprites[i]->MoveBy(static_cast<int32_t>(random() % uint32_t(layout.area)),
                               static_cast<int32_t>(random() % uint32_t(layout.area)));
        }
        frame();
        for (int f = 0; f < layout.frames; ++f) {
            for (int m = 0; m < layout.sprites; ++m) {
                CISprite* moved = sprites[random() % sprites.size()];
                const std::set<const CISprite*> before = MarkedOf(sprites);
                moved->MoveBy(step(layout.maxStep), step(layout.maxStep));
                ASSERT_EQ(MarkedOf(sprites), PlainMarking(sprites, before, moved))
                    << layout.sprites << " sprites, frame " << f << ", move " << m;
            }
            frame();
            ASSERT_TRUE(MarkedOf(sprites).empty());
        }
    }
}

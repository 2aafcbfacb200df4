// The Surface class: construction, its constants, the state members, and the dirty rectangles
// flushed into a stand-in window.
#include "tests/core/ScriptRun.h"
#include "tests/ui/FakeFont.h"
#include "tests/ui/SurfaceFixture.h"

#include <gtest/gtest.h>

namespace {

struct Case {
    const char* script;  // statements that leave x
    const char* expected;  // x as text, or "error N"
};

void Check(const Case* cases, size_t count)
{
    // One window serves all the cases. It is declared outside the loop, so each interpreter is
    // torn down while the window still exists.
    StandInWindow window;
    RegisterSurfaceClass();
    for (size_t i = 0; i < count; ++i) {
        ScriptRun run = RunScript(cases[i].script);
        // A run that failed is judged by its error number alone, as in "error 23", and x is not
        // read then.
        const std::string actual = run.code ? "error " + std::to_string(run.code) : run.Global("x");
        EXPECT_EQ(actual, cases[i].expected) << cases[i].script;
    }
}

// A surface of the interpreter, made the way New makes it.
CISurface* MakeSurface(CInterpretor& in, int width, int height)
{
    // The tests that call this release the surface themselves with Destroy(0) as their last step.
    // The depth is fixed at 32 bits, so the colours they draw can be compared exactly.
    auto* surface = new CISurface(&in);
    surface->CreateBuffer(width, height, 32, 0);
    return surface;
}

} // namespace

TEST(Surface, ConstructionConstantsAndState)
{
    // Numbers read back as signed decimal text, so 0x123456 gives 1193046 and the default
    // background 0xFFFFFF gives 16777215. A + between two numbers adds before any string joins in:
    // three flags that are on give 3, and a cursor at 0 and 0 gives a single 0. The last case
    // shows that Clear(0xFF) moves the cursor home, makes 255 the background and switches
    // automatic refresh on again.
    const Case cases[] = {
        {"s = New Surface(); x = s.GetPixelWidth() + \"x\" + s.GetPixelHeight() + \"x\" + s.GetDepth();",
         "640x480x16"},
        {"s = New Surface(100, 50, 24); x = s.GetPixelWidth() + \"x\" + s.GetPixelHeight() + \"x\" + s.GetDepth();",
         "100x50x24"},
        {"s = New Surface(); x = s.GetBackgroundColor();", "16777215"},
        {"s = New Surface(100, 50, 12);", "error 23"},
        {"s = New Surface(1, 2, 8, 4);", "error 13"},
        {"s = New Surface(\"\");", "error 29"},
        {"x = Surface.XOR;", "3"},
        {"x = Surface.RED;", "16711680"},
        {"x = XOR + BLENDING + ADD;", "13"},
        {"x = Surface.USEIMAGEDEPTH;", "-1412628464"},
        {"s = New Surface(); s.MoveTo(5, 7); s.MoveTo(9); x = s.GetXPos() + \",\" + s.GetYPos();",
         "9,7"},
        {"s = New Surface(); s.SetWrapping(0); x = s.IsWrapping();", "0"},
        {"s = New Surface(); x = s.IsWrapping() + s.IsAutoBack() + s.IsAutoRefresh();", "3"},
        {"s = New Surface(); s.SetAutoBack(0); s.SetAutoRefresh(0); x = s.IsAutoBack() + s.IsAutoRefresh();",
         "0"},
        {"s = New Surface(); s.Refresh();", "error 37"},
        {"s = New Surface(); s.SetAutoRefresh(0); s.Refresh(); x = 1;", "1"},
        {"s = New Surface(); s.SetBackgroundColor(0x123456); x = s.GetBackgroundColor();", "1193046"},
        {"s = New Surface(); s.SetBackgroundColor(0x123456); s.SetBackgroundColor(); x = s.GetBackgroundColor();",
         "16777215"},
        {"s = New Surface(); s.MoveTo(5, 7); s.SetAutoRefresh(0); s.Clear(0xFF); "
         "x = s.GetXPos() + s.GetYPos() + \",\" + s.GetBackgroundColor() + \",\" + s.IsAutoRefresh();",
         "0,255,1"},
    };
    Check(cases, sizeof cases / sizeof cases[0]);
}

TEST(Surface, WithoutAWindowNothingIsRecorded)
{
    StandInWindow window;
    ScriptRun run = RunScript("");
    // No StandInOwner is bound to this surface, so TouchRect only marks it dirty and adds no
    // rectangle to the list.
    CISurface* surface = MakeSurface(*run.interpretor, 64, 32);
    surface->TouchRect(0, 0, 10, 10);
    EXPECT_EQ(surface->DirtyRects().Count(), 0);
    EXPECT_TRUE(surface->IsDirty());
    surface->Destroy(0);
}

TEST(Surface, FlushCopiesTheRecordedRectanglesToTheWindow)
{
    StandInWindow window;
    ScriptRun run = RunScript("");
    CISurface* surface = MakeSurface(*run.interpretor, 64, 32);
    // Binding comes before the drawing, because changes are recorded only once the surface has an
    // owner.
    StandInOwner owner(surface);
    // Binding marks nothing: the Window marks the whole surface itself.
    EXPECT_EQ(surface->DirtyRects().Count(), 0);
    surface->SetBackgroundColorDirect(0x0000FF);  // red as COLORREF
    surface->FillBackgroundRect(4, 4, 8, 8, true);
    surface->BackSurface()->FillRect(30, 20, 4, 4, 0x00FF00);  // drawn but not recorded
    ASSERT_EQ(surface->DirtyRects().Count(), 1);
    EXPECT_TRUE(surface->NeedsRefresh());
    // The interpreter's refresh pass does the flush here; the surface is not asked directly.
    // Afterwards the list is empty and has given up its buffer.
    run.interpretor->RefreshPass();
    EXPECT_EQ(window.Pixel(5, 5), 0x0000FFu);
    EXPECT_EQ(window.Pixel(12, 12), 0u);
    // The green square went straight to the back surface, so no rectangle covers it and the flush
    // leaves that part of the window untouched.
    EXPECT_EQ(window.Pixel(31, 21), 0u);
    EXPECT_EQ(surface->DirtyRects().Count(), 0);
    EXPECT_FALSE(surface->DirtyRects().HasBuffer());
    EXPECT_FALSE(surface->NeedsRefresh());
    // A repaint copies the back surface again, clipped to the rectangle asked.
    Rect part;
    // The rectangle is given by its edges. Its bottom, 40, goes past the 32 rows of the surface,
    // while the pixel checked at (31, 21) lies well inside.
    part.Set(28, 18, 40, 40);
    surface->PaintWindow(nullptr, &part);
    EXPECT_EQ(window.Pixel(31, 21), 0x00FF00u);
    surface->Destroy(0);
}

TEST(Surface, AWindowThatCannotBeDrawnOnKeepsItsRectangles)
{
    StandInWindow window;
    ScriptRun run = RunScript("");
    CISurface* surface = MakeSurface(*run.interpretor, 64, 32);
    StandInOwner owner(surface);
    surface->SetBackgroundColorDirect(0x0000FF);
    surface->FillBackgroundRect(0, 0, 8, 8, true);
    // With the drawing context refused, the flush must keep its rectangle, or this change would
    // never reach the window. The second flush, with no new drawing in between, proves that it was
    // kept.
    window.failDC = true;
    surface->FlushDirtyRects(true);
    EXPECT_EQ(surface->DirtyRects().Count(), 1);
    EXPECT_EQ(window.Pixel(1, 1), 0u);
    window.failDC = false;
    surface->FlushDirtyRects(true);
    EXPECT_EQ(surface->DirtyRects().Count(), 0);
    EXPECT_EQ(window.Pixel(1, 1), 0x0000FFu);
    // Two flushes were tried. The refused one counts as a begin without an end, while the one that
    // succeeded is paired.
    EXPECT_EQ(window.begins, window.ends + 1);
    surface->Destroy(0);
}

TEST(Surface, ResizeKeepsThePictureAndFillsTheRest)
{
    StandInWindow window;
    ScriptRun run = RunScript("");
    CISurface* surface = MakeSurface(*run.interpretor, 16, 16);
    surface->BackSurface()->FillRect(0, 0, 4, 4, 0x00FF00);
    // The background colour is set before resizing, because Resize uses it for the area the old
    // picture does not cover.
    surface->SetBackgroundColorDirect(0x0000FF);
    EXPECT_EQ(surface->Resize(16, 16, 12), 0);  // no such depth, same size: unchanged
    EXPECT_EQ(surface->Resize(32, 24, 32), 1);
    EXPECT_EQ(surface->Width(), 32);
    EXPECT_EQ(surface->Height(), 24);
    uint32_t color = 0;
    surface->BackSurface()->GetPixel(1, 1, &color);
    EXPECT_EQ(color, 0x00FF00u);
    // Pixel (20, 20) lies outside the old 16 x 16 picture, so it must show the new background,
    // while (1, 1) above comes from the kept picture.
    surface->BackSurface()->GetPixel(20, 20, &color);
    EXPECT_EQ(color, 0x0000FFu);
    surface->Destroy(0);
}

namespace {

// Every Write draws with one fake font that keeps what all the calls drew.
class FakeTextMaker final : public IMarkupTextMaker {
public:
    // Installs itself and remembers the maker it replaces, which the destructor puts back. The
    // font and the counter are declared before m_previous, so both are ready by the time the maker
    // is installed.
    FakeTextMaker() : m_previous(SetMarkupTextMaker(this)) { font.surfaceFont = SurfaceLogFont(); }
    ~FakeTextMaker() override { SetMarkupTextMaker(m_previous); }
    // Each call hands the caller a forwarder of its own, but all of them share one font. What was
    // drawn therefore remains readable after the writer has gone, and calls tells how many writers
    // were made.
    std::unique_ptr<IMarkupText> Make(cSurfaceRef*, int, uint32_t, bool) override
    {
        ++calls;
        return std::make_unique<Forward>(font);
    }
    FakeFont font;
    int calls = 0;

private:
    // Holds only a reference to the font, so the maker must outlive the forwarders it hands out.
    class Forward final : public IMarkupText {
    public:
        explicit Forward(FakeFont& f) : m_f(f) {}
        TextExtent Measure(FontHandle h, const char* t, int n) override
        {
            return m_f.Measure(Map(h), t, n);
        }
        void MeasurePrefixes(FontHandle h, const char* t, int n, int32_t* w) override
        {
            m_f.MeasurePrefixes(Map(h), t, n, w);
        }
        bool GetScriptMetrics(FontHandle h, ScriptMetrics* out) override
        {
            return m_f.GetScriptMetrics(Map(h), out);
        }
        FontHandle MakeFont(const LogFont& l) override { return m_f.MakeFont(l); }
        void DeleteFont(FontHandle h) override { m_f.DeleteFont(h); }
        void DrawRun(const MarkupRun& run) override
        {
            // The run arrives as const, so a copy carries the translated font; the text, position
            // and colour pass through unchanged.
            MarkupRun mapped = run;
            mapped.font = Map(run.font);
            m_f.DrawRun(mapped);
        }

    private:
        // The surface's own font (a GDI font in the Windows build) is the fake's null font.
        FontHandle Map(FontHandle h) const
        {
            // Only handles that the fake made itself are passed on. Any other handle becomes null,
            // which the fake measures and draws as the surface font.
            for (const auto& made : m_f.made)
                if (made.get() == h)
                    return h;
            return nullptr;
        }
        FakeFont& m_f;
    };
    IMarkupTextMaker* m_previous;
};

} // namespace

TEST(Surface, WriteAndWriteLnGoThroughTheMarkup)
{
    // The surface font is Arial -16: the fake font draws 8 pixels a character, 9 in bold.
    struct WriteCase {
        // Runs against s, a 200 x 100 surface. "ab" and a bold c end at 16 + 9 = 25. From x = 190
        // the first 8-pixel letter ends at 198 and the next would reach 206, so "yz" wraps and
        // ends at 16 on the line at y = 16. Without wrapping "xyz" is drawn whole and would end at
        // 214, but the cursor stops at the width, 200.
        const char* script;
        const char* expected;  // x
        const char* drawn;     // the runs, each ended by '|'
        int calls;             // writers made
    } cases[] = {
        {"s.Write(\"ab\", \"<b>c</b>\"); x = s.GetXPos() + \",\" + s.GetYPos();", "25,0", "ab|c|", 1},
        {"s.WriteLn(); x = s.GetXPos() + \",\" + s.GetYPos();", "0,16", "", 1},
        {"s.WriteLn(\"a\", \"b\"); x = s.GetXPos() + \",\" + s.GetYPos();", "0,32", "a|b|", 1},
        {"s.MoveTo(190, 0); s.Write(\"xyz\"); x = s.GetXPos() + \",\" + s.GetYPos();", "16,16",
         "x|yz|", 1},
        {"s.SetWrapping(0); s.MoveTo(190, 0); s.Write(\"xyz\"); x = s.GetXPos();", "200", "xyz|", 1},
        {"s.Write(\"<font color=#FF0000>r\"); s.Write(\"p\"); x = s.GetXPos();", "16", "r|p|", 2},
        {"s.Write(); x = s.GetXPos() + \",\" + s.GetYPos();", "0,0", "", 1},
    };
    StandInWindow window;
    RegisterSurfaceClass();
    for (const WriteCase& c : cases) {
        // A new maker for each case starts the drawn runs and the counts from zero.
        FakeTextMaker maker;
        ScriptRun run = RunScript(std::string("s = New Surface(200, 100, 32); ") + c.script);
        ASSERT_EQ(run.code, 0) << c.script << ": " << run.message;
        EXPECT_EQ(run.Global("x"), c.expected) << c.script;
        std::string drawn;
        for (const auto& d : maker.font.drawn)
            drawn += d.text + "|";
        EXPECT_EQ(drawn, c.drawn) << c.script;
        EXPECT_EQ(maker.calls, c.calls) << c.script;
        // Checked while the interpreter is still alive, so the fonts made for tags must be deleted
        // by the writes and not by the teardown.
        EXPECT_EQ(maker.font.deleted, int(maker.font.made.size())) << c.script;
    }
}

TEST(Surface, AFontColourEndsWithItsWriteAndTheTextIsRecorded)
{
    StandInWindow window;
    FakeTextMaker maker;
    ScriptRun run = RunScript("");
    CISurface* surface = MakeSurface(*run.interpretor, 200, 40);
    StandInOwner owner(surface);
    surface->SetPenColorDirect(0x00112233);
    // Starting from -1 shows that both values are really written: two characters of 8 pixels make
    // a width of 16, and the single line is 16 high.
    int32_t width = -1, height = -1;
    surface->WriteText("a<font color=#FF0000>b", &width, &height);
    surface->WriteLineText("c");
    ASSERT_EQ(maker.font.drawn.size(), 3u);
    EXPECT_EQ(maker.font.drawn[0].colour, 0x00112233u);
    // The tag's #FF0000 is red first, while a COLORREF keeps red in its lowest byte, hence
    // 0x000000FF. The tag is never closed, yet the next write is back in the pen colour.
    EXPECT_EQ(maker.font.drawn[1].colour, 0x000000FFu);
    EXPECT_EQ(maker.font.drawn[2].colour, 0x00112233u);
    EXPECT_EQ(surface->PenColor(), 0x00112233u);
    EXPECT_EQ(width, 16);
    EXPECT_EQ(height, 16);
    EXPECT_EQ(surface->m_cursorX, 0);
    // WriteText left the cursor on the first line, so "c" continues there and only one line feed
    // follows: 16, not 32.
    EXPECT_EQ(surface->m_cursorY, 16);
    EXPECT_GT(surface->DirtyRects().Count(), 0);
    // At the bottom the picture scrolls up by what the next line needs.
    surface->BackSurface()->FillRect(0, 16, 4, 4, 0x00FF00);
    // A 16-pixel line from y = 30 would end at 46, 6 pixels below the 40 rows. The picture moves
    // up by 6, which takes the green from row 16 to row 10, and the cursor ends at 46 - 6 = 40.
    surface->m_cursorY = 30;
    surface->WriteLineText("d");
    uint32_t color = 0;
    surface->BackSurface()->GetPixel(1, 10, &color);
    EXPECT_EQ(color, 0x00FF00u);
    EXPECT_EQ(surface->m_cursorY, 40);
    surface->Destroy(0);
}

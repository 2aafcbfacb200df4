// The rich-text writer over a fake font: tags, entities, the font cache, wrapping and scrolling.
#include "tests/ui/FakeFont.h"
#include "ui/MarkupTokens.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Feeds marked-up text to a MarkupWriter that draws on a fake surface with a fake font, then
// compares what the fakes recorded: the runs drawn, their fonts and colours, the fonts made and
// deleted, the scrolls and the split lines. The helper holds both fakes and builds the writer on
// the first Get(), so a test sets up the surface before that call. The fakes are declared ahead of
// the writer and so outlive it, which lets its destructor still reach them. Line splitting is
// checked against fixed lines and against a second, plainer splitter.
struct Writer {
    FakeFont font;
    FakeSurface surface;
    std::unique_ptr<MarkupWriter> writer;
    Writer() { font.surfaceFont = SurfaceLogFont(); }
    MarkupWriter& Get()
    {
        if (!writer)
            writer = std::make_unique<MarkupWriter>(surface, font, nullptr, font.surfaceFont);
        return *writer;
    }
    // The bar after every run makes the run borders visible: "a|bold|c|" is three draws, where
    // plain joining would give the same text for one.
    std::string DrawnText() const
    {
        std::string all;
        for (const auto& d : font.drawn)
            all += d.text + "|";
        return all;
    }
};

TEST(MarkupTest, RunsAndTags)
{
    // An unfinished tag is drawn as text, while a finished but unknown one vanishes. Entities do
    // not end a run. The result of &amp; is read again with what follows it, so "&amp;lt;" becomes
    // "&lt;" and then "<".
    struct Case {
        const char* text;
        const char* drawn;  // the runs, each ended by '|'
    } cases[] = {
        {"a<b>bold</b>c", "a|bold|c|"},
        {"<B x", "<B x|"},
        {"<XYZ>after", "after|"},
        {"&lt;&gt;", "<>|"},
        {"&amp;lt;", "<|"},
        {"&#65;&#91;", "A[|"},
        {"<FONT FACE=\"Times New\" X=1>t</FONT>", "t|"},
        {"<FONT SIZE=>x", "x|"},
        {"<FONT SIZE=", "<FONT SIZE=|"},
        {"a<<b>", "a|"},  // the tag word is "<B", unknown
    };
    for (const Case& c : cases) {
        // A new writer for each case keeps the tags left open by one text from changing the next.
        Writer w;
        w.surface.wrapping = false;
        int32_t width = -1, height = -1;
        w.Get().WriteText(c.text, &width, &height);
        EXPECT_EQ(w.DrawnText(), c.drawn) << c.text;
    }
}

TEST(MarkupTest, FontChanges)
{
    Writer w;
    w.surface.wrapping = false;
    int32_t width, height;
    w.Get().WriteText("<b>b</b><big>g</big><small>s</small><FONT SIZE=+4>p</FONT>"
                      "<FONT SIZE=-100>z</FONT><tt>t</tt><FONT SIZE=30><b>q</FONT>r",
                      &width, &height);
    ASSERT_EQ(w.font.drawn.size(), 8u);
    EXPECT_EQ(w.font.drawn[0].font.weight, 700);
    EXPECT_EQ(w.font.drawn[1].font.height, -28);
    EXPECT_EQ(w.font.drawn[2].font.height, -9);
    // A signed SIZE is added to the height: 16 + 4 gives 20. Taking 100 from 16 would leave
    // nothing to draw with, and z is expected at the surface's 16. An unsigned SIZE, as for q, is
    // the height itself.
    EXPECT_EQ(w.font.drawn[3].font.height, -20);
    EXPECT_EQ(w.font.drawn[4].font.height, -16);
    EXPECT_STREQ(w.font.drawn[5].font.faceName, "Courier New");
    EXPECT_EQ(w.font.drawn[6].font.height, -30);
    // The closing FONT restores height, face and colour: r stays bold at the surface's height.
    EXPECT_EQ(w.font.drawn[7].font.height, -16);
    EXPECT_EQ(w.font.drawn[7].font.weight, 700);
}

TEST(MarkupTest, FontCacheMakesEachFontOnce)
{
    Writer w;
    int32_t width, height;
    w.Get().WriteText("<b>a</b>b<b>c</b>d<b>e</b>", &width, &height);
    // Three bold runs share one made font, and the plain runs between them use the surface's own
    // font, so none is made for them.
    EXPECT_EQ(w.font.made.size(), 1u);
    // The cached font is deleted with the writer, so the count is read only after the reset.
    w.writer.reset();
    EXPECT_EQ(w.font.deleted, 1);
}

TEST(MarkupTest, ColourLastsForTheCallAndPenComesBack)
{
    Writer w;
    w.surface.pen = 0x123456;
    int32_t width, height;
    w.Get().WriteText("a<FONT COLOR=#FF0000>b</FONT>c<FONT COLOR=red>d<FONT COLOR=00FF00>e",
                      &width, &height);
    ASSERT_EQ(w.font.drawn.size(), 5u);
    EXPECT_EQ(w.font.drawn[0].colour, 0x123456u);
    EXPECT_EQ(w.font.drawn[1].colour, 0x0000FFu);  // COLORREF of red
    EXPECT_EQ(w.font.drawn[2].colour, 0x123456u);
    // The name "red" is not read as a colour, so d keeps the surface's pen. The next tag shows
    // that hex digits are accepted without the #.
    EXPECT_EQ(w.font.drawn[3].colour, 0x123456u);
    EXPECT_EQ(w.font.drawn[4].colour, 0x00FF00u);
    w.writer.reset();
    // The last two FONT tags are never closed, yet the pen is back once the writer is gone.
    EXPECT_EQ(w.surface.pen, 0x123456u);
}

// Nested BIG tags saturate instead of overflowing the 32-bit height.
TEST(MarkupTest, NestedBigSaturates)
{
    Writer w;
    w.surface.wrapping = false;
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "<BIG>";
    text += "x";
    int32_t width, height;
    w.Get().WriteText(text.c_str(), &width, &height);
    ASSERT_EQ(w.font.drawn.size(), 1u);
    // The bound is the negated maximum, not the minimum, so the height can still be negated
    // without overflow.
    EXPECT_EQ(w.font.drawn[0].font.height, -std::numeric_limits<int32_t>::max());
}

TEST(MarkupTest, WrapsBreaksAndScrolls)
{
    Writer w;
    w.surface.width = 80;  // 10 characters of 8 pixels
    w.surface.height = 40;
    std::vector<std::string> lines;
    w.Get().SplitLines("hello world abcdefghijklmn", &lines);
    // A word wider than the line is broken before the character that no longer fits.
    EXPECT_EQ(lines, std::vector<std::string>({"hello ", "world ", "abcdefghij", "klmn"}));
    // Each line is 16 pixels high: three lines need 48 on a surface of 40, so the third scrolls by
    // 8 and leaves y at 40.
    w.Get().WriteTextAsLines("one");
    w.Get().WriteTextAsLines("two");
    w.Get().WriteTextAsLines("three");
    EXPECT_EQ(w.surface.scrolls, std::vector<int32_t>({8}));
    EXPECT_EQ(w.surface.y, 40);
    w.surface.wrapping = false;
    // The vector still holds the four lines of the first split; a size of 1 shows that its old
    // content is replaced as well as that nothing wraps.
    w.Get().SplitLines("hello world abcdefghijklmn", &lines);
    EXPECT_EQ(lines.size(), 1u);
}

// A tag that passes the right edge adds no width while the line is split and is never split
// itself: it stays whole on its line and acts as a tag.
TEST(MarkupTest, WrappingKeepsTagsWhole)
{
    // In the last case "abcd" takes 32 of 40 pixels and a bold e needs 9, so the break falls
    // before the e and the tag stays on the first line. In the one before, the break goes to the
    // space after </B>, never to the space inside the FONT tag.
    const struct {
        const char* name;
        int32_t width;  // 8 pixels a character, 9 in bold
        const char* text;
        std::vector<std::string> lines;
    } cases[] = {
        {"a tag longer than the line", 160, "<FONT COLOR=#FF0000 FACE=Arial SIZE=16>red</FONT>",
         {"<FONT COLOR=#FF0000 FACE=Arial SIZE=16>red</FONT>"}},
        {"a word after a tag", 80, "<FONT COLOR=#FF0000>abcdefghijklmn</FONT>",
         {"<FONT COLOR=#FF0000>abcdefghij", "klmn</FONT>"}},
        {"a space inside a tag", 80, "ab <B>cd</B> <FONT FACE=Arial>efghijklmn",
         {"ab <B>cd</B> ", "<FONT FACE=Arial>efghijklmn"}},
        {"a tag at the edge", 40, "abcd<B>efgh</B>", {"abcd<B>", "efgh</B>"}},
    };
    for (const auto& c : cases) {
        Writer w;
        w.surface.width = c.width;
        std::vector<std::string> fast, rule;
        w.Get().SplitLines(c.text, &fast);
        w.Get().SplitLinesByRule(c.text, &rule);
        EXPECT_EQ(fast, c.lines) << c.name;
        EXPECT_EQ(rule, c.lines) << c.name;
    }
    Writer w;
    w.surface.width = 160;
    int32_t width = 0, height = 0;
    w.Get().WriteText("<FONT COLOR=#FF0000 FACE=Arial SIZE=16>red</FONT>", &width, &height);
    ASSERT_EQ(w.DrawnText(), "red|");
    EXPECT_EQ(w.font.drawn[0].colour, 0x0000FFu);
}

// The fast split gives the plain rule's split points on random marked-up texts.
TEST(MarkupTest, FastSplitAgreesWithTheRule)
{
    // Closing tags without an opening one, lone quotes and unfinished tags are included on
    // purpose: joined at random, the pieces can also form tags across their borders.
    const char* pieces[] = {"a", "bc ", " ", "\t", "<b>", "</b>", "<BIG>", "</BIG>", "<small>",
                            "<FONT SIZE=+8>", "</FONT>", "<FONT FACE=\"x y\">", "&amp;", "&lt;",
                            "<", ">", "<B x", "wordwordword", "<sup>", "</sup>", "<tt>", "\"",
                            "<FONT COLOR=#FF0000 FACE=Arial SIZE=16>", "<XYZ abc def>"};
    // The seed is fixed and the generator's sequence is set by the standard, so a failing round
    // comes back on the next run.
    std::mt19937 random(7);
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int count = random() % 40;
        for (int i = 0; i < count; ++i)
            text += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        Writer w;
        w.surface.width = 20 + random() % 200;
        // The start can lie beyond the right edge, for example x 49 on a width of 20, and a count
        // of 0 gives an empty text.
        w.surface.x = random() % 50;
        std::vector<std::string> fast, rule;
        w.Get().SplitLines(text.c_str(), &fast);
        w.Get().SplitLinesByRule(text.c_str(), &rule);
        ASSERT_EQ(fast, rule) << text << " width " << w.surface.width;
    }
}

TEST(MarkupTest, TokenizerReadsFontAttributes)
{
    const char text[] = "<FONT COLOR=#102030 SIZE=12 FACE=\"courier new\">";
    // The size leaves out the terminating zero, which is not part of the markup.
    MarkupScanner scanner(text, sizeof text - 1);
    MarkupToken token = scanner.Next(-16);
    EXPECT_EQ(token.code, kMarkupFont | kFontColourGiven | kFontSizeGiven | kFontFaceGiven);
    // The three colour bytes differ, so the swap from RRGGBB to the COLORREF order shows: 10 20 30
    // becomes 30 20 10.
    EXPECT_EQ(token.colour, 0x302010u);
    EXPECT_EQ(token.size, -12);
    EXPECT_STREQ(token.face, "COURIER NEW");
}

} // namespace

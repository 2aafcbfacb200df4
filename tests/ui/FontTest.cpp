// The Font class: its arguments and members, and the fonts that live for the run.
#include "core/InterpretorServices.h"
#include "tests/core/ScriptRun.h"
#include "ui/CIFont.h"
#include "ui/CIFontContainer.h"

#include <gtest/gtest.h>

namespace {

// A script leaves its answer in the global x, and expected is that value as text.
struct Case {
    const char* script;
    const char* expected;
};

TEST(FontTest, ArgumentsAndMembers)
{
    // The scripts use Font by name, so the class has to be registered before the first of them
    // runs.
    RegisterFontClass();
    // Results are joined without separators: "Arial164000" is Arial, height 16, weight 400 and not
    // italic. "Times203001" shows a copied font with a new height of 20 that keeps weight 300 and
    // the strikeout. The 40 digit name is cut to 31 characters.
    const Case cases[] = {
        {"f = New Font(); x = f.GetFaceName() + f.GetHeight() + f.GetWeight() + f.IsItalic();",
         "Arial164000"},
        {"f = New Font(Font.ITALIC, 12, \"Courier New\", Font.BOLD);"
         "x = f.GetFaceName() + f.GetHeight() + f.GetWeight() + f.IsItalic();",
         "Courier New127001"},
        {"f = New Font(Font.ITALIC | Font.UNDERLINE); x = \"\" + f.IsItalic() + f.IsUnderline() + "
         "f.IsStrikeOut();",
         "110"},
        {"g = New Font(\"Times\", Font.STRIKEOUT, Font.LIGHT); f = New Font(g, 20);"
         "x = f.GetFaceName() + f.GetHeight() + f.GetWeight() + f.IsStrikeOut();",
         "Times203001"},
        {"x = Font.HEAVY == 0x80000384 && Font.VARIABLEPITCH == 0xC0000010;", "1"},
        {"f = New Font(\"0123456789012345678901234567890123456789\"); x = f.GetFaceName();",
         "0123456789012345678901234567890"},
    };
    for (const Case& c : cases) {
        ScriptRun run = RunScript(c.script);
        EXPECT_EQ(run.code, 0) << c.script << run.message;
        EXPECT_EQ(run.Global("x"), c.expected) << c.script;
    }
}

// A container that records the fonts it is told to take when its font dies.
class RecordingContainer : public CIFontContainer {
public:
    using CIFontContainer::CIFontContainer;
    std::vector<CIFont*> applied;
    void ApplyFont(CIFont* font) override
    {
        // Recorded first, then passed to the base class, which does the actual switch.
        applied.push_back(font);
        CIFontContainer::ApplyFont(font);
    }
};

TEST(FontTest, SharedFontsOutliveDeleteAndDyingFontsSwitchTheirContainers)
{
    RegisterFontClass();
    InterpretorServices services = {};
    // The interpreter gets its default container from here, which is what makes the cast to
    // RecordingContainer below valid.
    services.createFontContainer = [](CInterpretor* in) -> CIFontContainer* {
        return new RecordingContainer(in);
    };
    services.deleteFontContainer = [](CIFontContainer* c) { delete c; };
    SetInterpretorServices(&services);
    ScriptRun run = RunScript("x = 1;");
    CInterpretor* in = run.interpretor.get();
    auto* container = static_cast<RecordingContainer*>(in->GetDefaultFontContainer());
    ASSERT_NE(container, nullptr);
    CIFont* defaultFont = in->GetDefaultFont();
    ASSERT_NE(defaultFont, nullptr);
    ASSERT_NE(in->GetDefaultWindowFont(), nullptr);
    EXPECT_EQ(container->GetFont(), defaultFont);
    // The stored height is negative, while GetHeight gives scripts 16.
    EXPECT_EQ(defaultFont->GetLogFont().height, -16);

    // Deleting the default font from a script only lets go of the script's values.
    CValue value(in);
    value.SetObject(defaultFont);
    in->DestroyObject(defaultFont);
    // The value has let go of the font and turned into an integer, yet the interpreter and the
    // container still hold the same font object.
    EXPECT_EQ(value.GetType(), CValue::Int);
    EXPECT_EQ(in->GetDefaultFont(), defaultFont);
    EXPECT_EQ(container->GetFont(), defaultFont);
    in->DestroyObject(in->GetDefaultWindowFont());
    EXPECT_NE(in->GetDefaultWindowFont(), nullptr);

    // A Font that dies switches its holders to the default font through their owner.
    CIFont* font = CIFont::NewFont(in, "Courier New", 12);
    container->SetFont(font);
    in->DestroyObject(font);
    EXPECT_EQ(container->GetFont(), defaultFont);
    // Exactly one entry: the earlier SetFont does not pass through ApplyFont, and the font's end
    // does so once.
    EXPECT_EQ(container->applied, std::vector<CIFont*>({defaultFont}));
    // The interpreter goes while the services are still installed, because its container was made
    // through them and their delete function must still be at hand.
    run.interpretor.reset();
    SetInterpretorServices(nullptr);
}

} // namespace

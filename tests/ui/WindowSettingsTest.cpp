// The constructor arguments of the window classes, read by a test class in place of a control:
// positions, text, parent, attribute constants and their failures.
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "tests/core/ScriptRun.h"
#include "ui/WindowSettings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// What the last construction read.
std::string g_read;
// The script creates the control, so the test cannot hand it settings directly; these globals
// carry them into Construct, and g_read carries the result back.
uint32_t g_flags;
bool g_collect;

// Gives the scripts an object of the Window class to pass as the parent, with no behaviour of its
// own.
class TestParent final : public CIBaseClassImpl {
public:
    explicit TestParent(CInterpretor* in) : CIBaseClassImpl(in, in->GetClassInfo(CLASS_Window), true) {}
};

class TestControl final : public CIBaseClassImpl {
public:
    explicit TestControl(CInterpretor* in) : CIBaseClassImpl(in, in->GetClassInfo(CLASS_Button), true) {}
    void Construct() override
    {
        CInterpretor* in = m_interpretor;
        WindowSettings s;
        // The table has to be in place before Parse, which looks up the attribute constants among
        // the arguments in it.
        s.AddAttributeTable(WindowAttribute::kCommonMasks, WindowAttribute::kCommonFamily);
        // The extra slot is for the null that ends the list, which the counting loop below relies
        // on.
        const CValue* further[WindowSettings::kFurtherArguments + 1];
        s.Parse(in, g_flags, g_collect ? further : nullptr, 0, in->GetArgCount());
        // An argument that was not given shows as "-", which keeps it apart from a real 0 or a
        // negative number.
        auto n = [](int32_t v) { return v == WindowSettings::kNotSet ? std::string("-") : std::to_string(v); };
        char words[64];
        std::snprintf(words, sizeof words, "%x/%x/%x", s.Style(), s.ExStyle(), s.WordA());
        g_read = n(s.x) + "," + n(s.y) + "," + n(s.width) + "," + n(s.height) + " " +
                 (s.text ? s.text : "<none>") + " " + (s.parent ? "parent" : "-") + " " + words;
        // Without collecting, Parse was given no array and further is never filled, so it must not
        // be read.
        if (g_collect) {
            int count = 0;
            while (further[count])
                ++count;
            g_read += " +" + std::to_string(count);
        }
        OnConstructed();
    }
};

const MemberRecord kWindowTable[] = {{CLASS_Window, "Window", 0, 0}, {0, nullptr, 0, 0}};
const MemberRecord kButtonTable[] = {{CLASS_Button, "Button", 0, 0}, {0, nullptr, 0, 0}};

struct Case {
    // The flags also decide the order of the numbers: with 0x8000FFFF the arguments 30, 40, 1, 2
    // are width, height, x, y, while kControl takes x and y first.
    uint32_t flags;
    bool collect;
    const char* arguments;
    const char* expected;  // what was read, or "error N"
};

} // namespace

TEST(WindowSettings, ReadsConstructorArgumentsInAnyOrder)
{
    // Both test classes look up their class record by number when constructed, so the tables are
    // registered before any script runs.
    RegisterClassTable(kWindowTable);
    RegisterClassTable(kButtonTable);
    RegisterClassMakerOf<TestParent>(CLASS_Window);
    RegisterClassMakerOf<TestControl>(CLASS_Button);
    const uint32_t kControl = 0x400001AF;  // parent required, text, x, y, width, height, styles
    // Parent and text may stand anywhere among the numbers, and a missing width and height become
    // 640 and 480. In 0xDEB00001 the digit after DEB picks the target: 0 is the style, 1 the
    // extended style and 2 word A, with the low digits as the index into the table. 0xAAD20000 is
    // no attribute, so it is taken as x and reads as a negative number. Of ten plain numbers four
    // fill the position and size, and six are collected.
    const Case cases[] = {
        {kControl, false, "w, \"t\", 10, 20", "10,20,640,480 t parent 10000000/0/0"},
        {kControl, false, "10, w, 20, \"t\"", "10,20,640,480 t parent 10000000/0/0"},
        {kControl, false, "\"t\", 10, w, 20, 30, 40", "10,20,30,40 t parent 10000000/0/0"},
        {0x8000FFFF, false, "w, 30, 40, 1, 2", "1,2,30,40 <none> parent 10000000/0/0"},
        {kControl, false, "w, 0xDEB00001, 0xDEB10002, 0xDEB00006",
         "-,-,640,480 <none> parent 10810000/20000/0"},
        {kControl | ArgWordA, false, "w, 0xDEB20000, 0xDEB20005", "-,-,640,480 <none> parent 10000000/0/3"},
        {kControl, false, "w, 0xDEB20005", "error 14"},       // word A not accepted
        {kControl, false, "w, 0xDEB00007", "error 14"},       // beyond the table
        {kControl, false, "w, 0xDEB40000", "error 14"},       // no such target
        {kControl, false, "w, w", "error 14"},                // a second parent
        {kControl, false, "w, \"a\", \"b\"", "error 14"},     // a second text
        {kControl, false, "\"t\"", "error 31"},               // no parent and no current window
        {kControl, false, "w, 1, 2, 3, 4, 5", "error 14"},   // a fifth number
        {kControl, true, "w, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11", "error 13"},
        {kControl, true, "w, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10", "1,2,3,4 <none> parent 10000000/0/0 +6"},
        {kControl, false, "w, 0xAAD20000", "-1429078016,-,640,480 <none> parent 10000000/0/0"},
    };
    for (const Case& c : cases) {
        g_flags = c.flags;
        g_collect = c.collect;
        // Cleared so that a case whose construction reads nothing cannot pass on the text of the
        // case before it.
        g_read.clear();
        ScriptRun run = RunScript(std::string("w = New Window(); b = New Button(") + c.arguments + ");");
        const std::string actual = run.code ? "error " + std::to_string(run.code) : g_read;
        EXPECT_EQ(actual, c.expected) << c.arguments;
    }
}

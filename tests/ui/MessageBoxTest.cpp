// The MessageBox class over a recording box: the texts, icon, default button and button set
// of each box, and the answer it gives back.
#include "tests/core/ScriptRun.h"
#include "ui/CIMessageBox.h"
#include "ui/MessageBoxPlatform.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Logs "text|caption|type;" for each box (<none> for a missing text) and answers 6.
class RecordingBoxes final : public IMessageBoxPlatform {
public:
    std::string log;
    RecordingBoxes() { SetMessageBoxPlatform(this); }
    ~RecordingBoxes() override { SetMessageBoxPlatform(nullptr); }
    int32_t Show(void* owner, const char* text, const char* caption, uint32_t type) override
    {
        char word[16];
        std::snprintf(word, sizeof word, "%X", type);
        log += std::string(owner ? "owned|" : "") + (text ? text : "<none>") + "|" +
               (caption ? caption : "<none>") + "|" + word + ";";
        return 6;
    }
};

} // namespace

TEST(MessageBox, BoxesCarryTheirTextsIconDefaultButtonAndButtons)
{
    RegisterMessageBoxClass();
    const struct {
        const char* script;
        const char* expected;
    } cases[] = {
        {"x = b.OkBox(\"Hi\");", "Hi|<none>|10;"},
        {"x = b.OkBox(42); b.OkBox(1.5, 7);", "42|<none>|10;1.5|7|10;"},
        {"b.YesNoBox(\"Q\", \"Cap\", b.ICONQUESTION); b.OkBox(\"again\");", "Q|Cap|24;again|<none>|10;"},
        {"b.SetIcon(b.ICONINFORMATION); b.OkBox(\"i\"); b.SetIcon(5); b.OkBox(\"s\"); b.SetIcon(0x30);"
         " b.OkBox(\"e\"); b.SetIcon(); b.OkBox(\"o\");",
         "i|<none>|40;s|<none>|10;e|<none>|30;o|<none>|10;"},
        {"b.SetDefaultButton(2); b.YesNoBox(\"n\"); b.SetDefaultButton(4); b.OkBox(\"f\");"
         " b.SetDefaultButton(9); b.OkBox(\"one\"); b.SetDefaultButton(3); b.SetDefaultButton(); b.OkBox(\"d\");",
         "n|<none>|114;f|<none>|310;one|<none>|10;d|<none>|10;"},
        {"b.OkBox(, \"Cap\"); b.OkBox();", "<none>|Cap|10;<none>|<none>|10;"},
        // Later numbers are icons when they are one, else ignored.
        {"b.OkBox(\"a\", \"b\", 7, 0x40); b.OkBox(\"c\", \"d\", 0x20, 0x31);", "a|b|40;c|d|20;"},
        {"b.OkCancelBox(\"1\"); b.AbortRetryIgnoreBox(\"2\"); b.YesNoCancelBox(\"3\"); b.YesNoBox(\"4\");"
         " x = b.RetryCancelBox(\"5\");",
         "1|<none>|11;2|<none>|12;3|<none>|13;4|<none>|14;5|<none>|15;"},
    };
    for (const auto& c : cases) {
        RecordingBoxes boxes;
        ScriptRun run = RunScript(std::string("b = New MessageBox(); x = 0; ") + c.script);
        EXPECT_EQ(run.code, 0) << c.script << ": " << run.message;
        EXPECT_EQ(boxes.log, c.expected) << c.script;
        // The answer of the box whose result the script keeps.
        if (std::string(c.script).find("x = ") != std::string::npos) {
            EXPECT_EQ(run.Global("x"), "6") << c.script;
        }
    }
}

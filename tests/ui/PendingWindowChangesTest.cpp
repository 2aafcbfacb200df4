// The pending changes of a window as the calls the refresh makes.
#include "ui/PendingWindowChanges.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace WindowCalls;

namespace {

// Writes each window call down as text instead of making it, in the order the calls come. Each
// entry ends in a space, so one string comparison checks the calls, their arguments and their
// order, and an expected text has to end in that space too.
class Recorder final : public IWindowCalls {
public:
    std::string calls;
    void ShowWindow(int command) override { calls += "Show(" + std::to_string(command) + ") "; }
    void SetWindowPos(intptr_t after, int32_t x, int32_t y, int32_t w, int32_t h,
                      uint32_t flags) override
    {
        calls += "Pos(" + std::to_string(after) + "," + std::to_string(x) + "," +
                 std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h) + ",0x" +
                 Hex(flags) + ") ";
    }
    void SetWindowStyle(int index, uint32_t value) override
    {
        calls += "Long(" + std::to_string(index) + ",0x" + Hex(value) + ") ";
    }
    // The erase flag picks the word, so a repaint that keeps the background would not match the
    // plain Invalidate the cases expect.
    void InvalidateRect(bool erase) override { calls += erase ? "Invalidate " : "InvalidateNoErase "; }

private:
    static std::string Hex(uint32_t v)
    {
        // A uint32_t takes at most eight hex digits, so the buffer has room for them and the
        // terminator.
        char b[16];
        std::snprintf(b, sizeof b, "%x", v);
        return b;
    }
};

// The values all differ, so a swapped field shows: the first four come back in Pos as
// 10,20,108,130, the last two in Long(-16) and Long(-20).
const PendingWindowChanges::Placement kPlace = {10, 20, 108, 130, 0x10CF0000, 0x100};

} // namespace

// The flags of a placing Pos call start from 0x17 and lose a bit for each pending change: 0x2 for
// a move leaves 0x15, 0x4 for a z-order target leaves 0x13, and 0x1 for a size together with 0x4
// leaves 0x12.
TEST(PendingWindowChanges, RefreshMakesTheCallsOfWhatIsPending)
{
    struct Case {
        const char* name;
        std::function<void(PendingWindowChanges&)> record;
        const char* calls;
    } cases[] = {
        {"nothing pending repaints only", [](PendingWindowChanges&) {}, "Invalidate "},
        {"show", [](PendingWindowChanges& p) { p.AddShow(SwShow); }, "Show(5) Invalidate "},
        {"show then hide keeps the hide",
         [](PendingWindowChanges& p) {
             p.AddShow(SwShow);
             p.AddShow(SwHide);
         },
         "Show(0) Invalidate "},
        {"SW_SHOWNORMAL brings the window over the others and back",
         [](PendingWindowChanges& p) { p.AddShow(SwShowNormal); },
         "Show(1) Pos(-1,0,0,0,0,0x3) Pos(-2,0,0,0,0,0x3) Invalidate "},
        {"commands run in ascending order",
         [](PendingWindowChanges& p) {
             // Recorded as 9 then 3 but expected as 3 then 9: the command's number decides, not
             // the order of recording.
             p.AddShow(SwRestore);
             p.AddShow(SwMaximize);
         },
         "Show(3) Show(9) Invalidate "},
        {"a move brings a window to the front and is all there is",
         [](PendingWindowChanges& p) { p.MovePending(); },
         "Pos(-1,0,0,0,0,0x3) Pos(0,10,20,108,130,0x15) Pos(-2,0,0,0,0,0x3) "},
        {"size after ToBack stays behind",
         [](PendingWindowChanges& p) {
             // With an explicit target a single Pos call is expected, without the raise through -1
             // and -2 of the move case.
             p.SizePending();
             p.ZOrderPending(HwndBottom);
         },
         "Pos(1,10,20,108,130,0x12) "},
        {"topmost", [](PendingWindowChanges& p) { p.ZOrderPending(HwndTopMost); },
         "Pos(-1,10,20,108,130,0x13) "},
        {"styles are written and repainted",
         [](PendingWindowChanges& p) {
             p.MovePending();
             p.StylePending();
             p.ExStylePending();
         },
         "Pos(-1,0,0,0,0,0x3) Pos(0,10,20,108,130,0x15) Pos(-2,0,0,0,0,0x3) "
         "Long(-16,0x10cf0000) Long(-20,0x100) Invalidate "},
    };
    for (const Case& c : cases) {
        PendingWindowChanges pending;
        c.record(pending);
        Recorder recorder;
        pending.Apply(recorder, kPlace);
        EXPECT_EQ(recorder.calls, c.calls) << c.name;
        // Everything is reset: the flags are back to 0x17, the target to the top.
        EXPECT_EQ(pending.SwpFlags(), 0x17u) << c.name;
        EXPECT_EQ(pending.ZOrderTarget(), HwndTop) << c.name;
        EXPECT_FALSE(pending.IsAnyShowPending()) << c.name;
        // A second recorder starts empty, so its text can only come from the second Apply.
        Recorder again;
        pending.Apply(again, kPlace);
        EXPECT_EQ(again.calls, "Invalidate ") << c.name;
    }
}

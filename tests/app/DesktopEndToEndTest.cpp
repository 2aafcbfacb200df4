// End to end: a packed program in the player shares texts, bytes, pictures and sounds through
// the clipboard, prints (Wine has no printer: the document has no context), moves, hides and
// shows the cursor and lists the software display interface; it reports through a file.
#include "tests/app/PackedPlayer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace {

// One second of a 16-bit mono sound at 8 kHz.
void WriteTone(const std::string& folder)
{
    // 8000 samples of 2 bytes each make 16000 bytes, one second, which the script reads back as a
    // duration of 1000.
    const uint32_t data = 16000;
    // The 44 bytes ahead of the samples hold the RIFF header; the zero fill also supplies the low
    // byte of each sample.
    std::vector<uint8_t> wave(44 + data, 0);
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            wave[at + i] = uint8_t(v >> (8 * i));
    };
    std::memcpy(wave.data(), "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: 44 + 16000 - 8 = 16036.
    put32(4, 36 + data);
    std::memcpy(wave.data() + 8, "WAVEfmt ", 8);
    put32(16, 16);
    // Two 16-bit fields share one little-endian write: the low half comes first in the file.
    put32(20, 1 | 1 << 16);  // PCM, one channel
    put32(24, 8000);
    put32(28, 16000);
    put32(32, 2 | 16 << 16);  // block of 2 bytes, 16 bits
    std::memcpy(wave.data() + 36, "data", 4);
    put32(40, data);
    // The sign flips every 8 samples, so a period is 16 samples, a 500 Hz square wave. Only the
    // high byte is set: 0x20 gives 8192 and 0xE0 gives -8192.
    for (uint32_t i = 0; i < data / 2; ++i)
        wave[44 + 2 * i + 1] = uint8_t((i / 8) & 1 ? 0x20 : 0xE0);
    HANDLE file = CreateFileA((folder + "\\tone.wav").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, wave.data(), DWORD(wave.size()), &written, nullptr);
    CloseHandle(file);
}

// The screen's settings, each size and depth once.
size_t DistinctModes()
{
    // The system can list one size and depth several times, for instance at different refresh
    // rates; the set keeps one of each.
    std::set<std::tuple<DWORD, DWORD, DWORD>> seen;
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    // The call returns zero past the last mode, which ends the loop.
    for (DWORD n = 0; EnumDisplaySettingsA(nullptr, n, &mode); ++n)
        seen.insert({mode.dmPelsWidth, mode.dmPelsHeight, mode.dmBitsPerPel});
    return seen.size();
}

TEST(DesktopEndToEnd, ClipboardPrinterCursorAndDisplayInterface)
{
    // Each step leaves its answer in a variable, and one line joined with '|' reports them all.
    // The second SetScreenMousePos omits x, so the cursor keeps 123 and takes 67. The last mode's
    // width, height and depth are multiplied, so a zero in one of them makes the check fail.
    const std::string program =
        "c = New Clipboard(); c.PutData('from the player'); t = c.GetText();\n"
        "b = New Binary(); b.AllocateData(3); b.SetByte(0, 7); b.SetByte(2, 9);\n"
        "c.PutData(b, 'PlayerEndToEndBytes'); g = c.GetBinary('PlayerEndToEndBytes');\n"
        "bytes = g.GetByte(0) + ',' + g.GetByte(2);\n"
        "s = New Surface(4, 4, 24); s.SetPixel(1, 2, 0x00FF00); c.PutData(s); i = c.GetImage();\n"
        "pic = c.HasImage() + ' ' + i.GetPixelWidth() + ' ' + (i.GetPixel(1, 2) == 0x00FF00);\n"
        "n = New Sound(D + '/tone.wav'); c.PutData(n); h = c.HasSound(); m = c.GetSound();\n"
        "snd = h + ' ' + m.GetDuration(); c.Cleanup(); empty = c.HasText() + c.HasSound();\n"
        "c.PutData('x'); n.Play(); c.PutData(n); busy = c.HasSound() + c.HasText(); n.Stop();\n"
        "p = New Printer(); p.Print('Report', 'printed text'); p.PrintScreen(); p.InitDocument('Pages');\n"
        "p.NewPage(); p.EndPage(); pw = p.GetPrinterWidth(); p.SendDocument();\n"
        "Display.SetScreenMousePos(123, 45); Display.SetScreenMousePos(, 67);\n"
        "cur = Display.GetScreenXMouse() + ',' + Display.GetScreenYMouse();\n"
        "Display.HideMouseCursor(); Display.HideMouseCursor(); Display.ShowMouseCursor();\n"
        "S = Display.SOFTWARE;\n"
        "sw = Display.IsDisplayInterfaceAvailable(S) + ' ' + Display.GetDisplayInterfaceName(S) + ' ' +\n"
        "  Display.GetDisplayDeviceCount(S) + ' ' + Display.GetDisplayDeviceName(S, 0) + ' ' +\n"
        "  Display.GetDisplayDriverCount(S) + ' ' + Display.GetDisplayDriverName(S, 0, 0) + ' ' +\n"
        "  Display.IsWindowedModeSupported(S, 0, 0) + ' ' + Display.GetScreenModeCount(S);\n"
        "k = Display.GetScreenModeCount(S) - 1;\n"
        "last = Display.GetScreenModeWidth(S, 0, 0, k) * Display.GetScreenModeHeight(S, 0, 0, k) *\n"
        "  Display.GetScreenModeDepth(S, 0, 0, k) > 0;\n"
        "r = New File(); r.Create(D + '/result.txt');\n"
        "r.WriteLn(t + '|' + bytes + '|' + pic + '|' + snd + '|' + empty + '|' + busy + '|' + pw + '|' + cur + '|' + sw + '|' + last);\n"
        "r.Close();\n"
        "Program.End();\n";
    // The fields follow the WriteLn order. After Cleanup neither text nor sound remains (0), and
    // putting a sound that is playing leaves neither the sound nor the earlier 'x' (0). The
    // printer width is 0 without a printer. The mode count is taken from this machine, as it
    // varies with the display.
    const std::string expected = "from the player|7,9|1 4 1|1 1000|0|0|0|123,67|1 DIB 1 Default 1 Default 1 " +
                                 std::to_string(DistinctModes()) + "|1\r\n";
    EXPECT_EQ(RunReporting("packed_desktop", program, WriteTone), expected);
    // The cursor stays shown after the program.
    ShowCursor(TRUE);
    // ShowCursor returns the counter after its change, and the cursor shows while it is 0 or more.
    // The TRUE and FALSE calls cancel out, so this reads the counter without altering it.
    EXPECT_GE(ShowCursor(FALSE), 0);
}

}  // namespace

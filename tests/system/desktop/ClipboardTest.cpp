// The Clipboard class over the Wine clipboard: scripts put and get texts, bytes, pictures and
// sounds; blocks that another program could have written are put by the test itself.
#include "core/InterpretorServices.h"
#include "media/CISound.h"
#include "surface/DibHeader.h"
#include "surface/SurfaceLibrary.h"
#include "system/CIBinary.h"
#include "system/CIClipboard.h"
#include "system/win32/ClipboardBitmap.h"
#include "tests/core/ScriptRun.h"
#include "tests/media/SoundFixture.h"
#include "tools/pack/ContainerWriter.h"
#include "ui/CISurface.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Exercises the clipboard from both sides: Run executes a script against it, and PutBlock places
// raw blocks in it directly. The clipboard is shared by the whole system, so the fixture empties
// it before each test and every open is paired with a close. Several tests also check that a
// script leaves it closed, even after an error. Run builds a new sound manager each time and
// publishes it through this pointer, which the service table reads when a script needs a sound
// device, so runs must not be nested.
SoundManager* g_manager = nullptr;

InterpretorServices SoundServices()
{
    InterpretorServices services{};
    // Captures nothing and looks the manager up at the moment of the call, so one constant table
    // serves the different manager of each Run.
    services.createDefaultSoundDevice = []() -> CSoundDeviceObject* { return g_manager->CreateDevice(0, nullptr); };
    return services;
}
// Lives as long as the program, because Run hands out its address.
const InterpretorServices kSoundServices = SoundServices();

struct Outcome {
    int32_t code;
    std::string x;
};

// A WAV of 8000 16-bit mono frames at 8 kHz, one second, beside the test program.
std::string WavePath()
{
    // The file is written once, on the first call; later calls return the stored path.
    static const std::string path = [] {
        std::string p = testing::TempDir() + "clipboard_tone.wav";
        Pack::WriteFileBytes(p, MakeWave(1, 8000, 16, 8000));
        // The path is pasted into a quoted script string, where forward slashes need no escaping.
        for (char& c : p)
            if (c == '\\')
                c = '/';
        return p;
    }();
    return path;
}

class ClipboardScript : public testing::Test {
protected:
    void SetUp() override
    {
        InitSurfaceLibrary();
        RegisterClipboardClass();
        RegisterSurfaceClass();
        RegisterSoundClass();
        RegisterBinaryClass();
        // What an earlier test or program left would otherwise answer HasText and the like.
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        CloseClipboard();
    }
    void TearDown() override { ExitSurfaceLibrary(); }

    // Runs the script after c = New Clipboard() and W = the WAV's path; x as text, or the error.
    Outcome Run(const std::string& script)
    {
        FakeSoundPlatform platform;
        SoundManager_DirectSound manager(&platform);
        g_manager = &manager;
        SetInterpretorServices(&kSoundServices);
        Outcome outcome{};
        {
            // The inner scope ends the script and the objects it holds while the services, the
            // manager and the platform still exist. The results are copied out before that.
            ScriptRun run = RunScript("c = New Clipboard(); W = '" + WavePath() + "';" + script);
            outcome.code = run.code;
            outcome.x = run.Global("x");
        }
        SetInterpretorServices(nullptr);
        // The timer is stopped before the manager and its platform go out of scope on return.
        manager.StopTimer();
        return outcome;
    }

    // Puts a block of these bytes under the format, as another program would.
    static void PutBlock(UINT format, const void* bytes, size_t size)
    {
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        // SetClipboardData requires a moveable block, so its bytes are reached by locking it, and
        // it is unlocked again before it is handed over.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
        std::memcpy(GlobalLock(block), bytes, size);
        GlobalUnlock(block);
        // On success the system owns the block, so it is not freed here.
        EXPECT_NE(SetClipboardData(format, block), nullptr);
        CloseClipboard();
    }
    // The bytes of a format on the clipboard, empty when there are none.
    static std::vector<uint8_t> ReadBlock(UINT format)
    {
        std::vector<uint8_t> bytes;
        if (!OpenClipboard(nullptr))
            return bytes;
        if (HGLOBAL block = GetClipboardData(format)) {
            const auto* data = static_cast<const uint8_t*>(GlobalLock(block));
            bytes.assign(data, data + GlobalSize(block));
            GlobalUnlock(block);
        }
        CloseClipboard();
        return bytes;
    }
    static bool ClipboardIsClosed()
    {
        // The probe opens the clipboard itself, so it has to close it again before it answers.
        if (!OpenClipboard(nullptr))
            return false;
        CloseClipboard();
        return true;
    }
};

TEST_F(ClipboardScript, MembersAndTheirErrors)
{
    // The clipboard is not emptied between cases, so their order matters. Each failing PutData
    // follows a successful 'keep', and textAfter is false because the failed call has already
    // removed that text. The HasBinary and GetBinary rows then expect no text because the rows
    // before them left none.
    struct Case {
        const char* script;
        const char* x;     // x as text, or "error N"
        bool textAfter;    // whether CF_TEXT is on the clipboard after the run
    } cases[] = {
        {"x = c.GetText();", "", false},
        {"x = c.HasText() + c.HasImage() + c.HasSound();", "0", false},
        {"c.PutData('hello'); x = c.HasText() + ' ' + c.GetText();", "1 hello", true},
        {"c.PutData('keep'); c.PutData();", "error 21", false},
        {"c.PutData('keep'); c.PutData('a', 'b', 'c');", "error 21", false},
        {"c.PutData('keep'); c.PutData(5);", "error 14", false},
        {"c.PutData('keep'); c.PutData(New Clipboard());", "error 14", false},
        {"c.PutData('keep'); b = New Binary(); b.AllocateData(5); c.PutData(b);", "error 14", false},
        {"c.PutData('keep'); b = New Binary(); b.AllocateData(5); c.PutData(b, 7);", "error 14", false},
        {"x = c.HasBinary();", "error 14", false},
        {"x = c.GetBinary(3);", "error 14", false},
        {"x = c.GetBinary('PlayerClipboardNothing');", "0", false},
        {"c.PutData('keep'); c.Cleanup(); x = c.HasText();", "0", false},
        {"x = c.GetImage() + c.GetSound();", "0", false},
    };
    for (const Case& c : cases) {
        const Outcome outcome = Run(c.script);
        EXPECT_EQ(outcome.code ? "error " + std::to_string(outcome.code) : outcome.x, c.x) << c.script;
        EXPECT_EQ(IsClipboardFormatAvailable(CF_TEXT) != FALSE, c.textAfter) << c.script;
        EXPECT_TRUE(ClipboardIsClosed()) << c.script;
    }
}

TEST_F(ClipboardScript, BytesComeBackUnderTheirName)
{
    // The size is tested with >= 5 because a global memory block may be larger than was asked for.
    // The first and last bytes must match, and h, a new Binary, supplies the byte order to compare
    // with.
    const Outcome outcome = Run(
        "h = New Binary(); b = New Binary(); b.AllocateData(5); b.SetByte(0, 10); b.SetByte(1, 11); b.SetByte(2, 12);"
        "b.SetByte(3, 13); b.SetByte(4, 14);"
        "c.PutData(b, 'PlayerClipboardBytes'); g = c.GetBinary('PlayerClipboardBytes');"
        "x = c.HasBinary('PlayerClipboardBytes') + ' ' + (g.GetDataSize() >= 5) + ' ' + g.GetByte(0) + ' ' +"
        "g.GetByte(4) + ' ' + (g.GetByteOrdering() == h.GetByteOrdering());");  // host order
    EXPECT_EQ(outcome.code, 0);
    EXPECT_EQ(outcome.x, "1 1 10 14 1");
}

TEST_F(ClipboardScript, PicturesKeepTheirPixelsAtEveryDepth)
{
    // Width 5 makes rows of 5, 10 and 15 bytes at 8, 16 and 24 bits, none a multiple of 4, so row
    // padding is covered too. The copy is compared with what s returns and not with the colours
    // written, since a low depth may not hold them exactly. The loop covers 5 * 3 = 15 pixels: i =
    // 7 is column 2, row 1.
    for (int depth : {8, 16, 24, 32}) {
        const std::string script =
            "s = New Surface(5, 3, " + std::to_string(depth) + "); s.SetPixel(0, 0, 0xFF0000);"
            "s.SetPixel(4, 2, 0x00FF00); s.SetPixel(2, 1, 0x0000FF); s.SetPixel(1, 2, 0xFFFFFF); c.PutData(s);"
            "g = c.GetImage(); x = c.HasImage() + ' ' + g.GetPixelWidth() + 'x' + g.GetPixelHeight() + 'x' +"
            "g.GetDepth();"
            "for (i = 0; i < 15; i++) if (g.GetPixel(i % 5, i / 5) != s.GetPixel(i % 5, i / 5)) x = 'pixel ' + i;";
        const Outcome outcome = Run(script);
        EXPECT_EQ(outcome.code, 0) << depth;
        EXPECT_EQ(outcome.x, "1 5x3x" + std::to_string(depth)) << depth;
    }
}

// A packed DIB of the given header fields followed by size - 40 zero bytes.
std::vector<uint8_t> Dib(int32_t width, int32_t height, uint16_t bits, size_t size)
{
    // The size must be at least that of the header, or the copy below would run past the block.
    std::vector<uint8_t> block(size, 0);
    BitmapInfoHeader h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    std::memcpy(block.data(), &h, sizeof h);
    return block;
}

TEST_F(ClipboardScript, ImagesOtherProgramsPut)
{
    // A 24-bit row of 100 pixels is 300 bytes, so a whole picture takes 40 + 30000 and the second
    // case is one row short. The 1-bit case is complete: 8 bytes for two colours, then two rows of
    // one byte, each padded to 4. It raises error 23, where the incomplete ones give 0.
    struct Case {
        const char* name;
        std::vector<uint8_t> dib;
        const char* x;
    } cases[] = {
        // A header that claims more rows than the block holds is no picture.
        {"header without rows", Dib(100, 100, 24, 40), "0"},
        {"rows of a smaller picture", Dib(100, 100, 24, 40 + 300 * 99), "0"},
        {"24-bit whole", Dib(100, 100, 24, 40 + 300 * 100), "100"},
        {"1-bit", Dib(8, 2, 1, 40 + 8 + 8), "error 23"},
    };
    for (const Case& c : cases) {
        PutBlock(CF_DIB, c.dib.data(), c.dib.size());
        const Outcome outcome = Run("g = c.GetImage(); if (g) x = g.GetPixelWidth(); else x = g;");
        EXPECT_EQ(outcome.code ? "error " + std::to_string(outcome.code) : outcome.x, c.x) << c.name;
        EXPECT_TRUE(ClipboardIsClosed()) << c.name;
    }
}

TEST_F(ClipboardScript, ABitmapAloneIsAnImage)
{
    const uint8_t bits[4] = {0x80, 0, 0, 0};  // 2 x 1, one bit a pixel, rows of 2 bytes
    HBITMAP bitmap = CreateBitmap(2, 1, 1, 1, bits);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // The system owns the bitmap from here on, so the test does not delete it.
    SetClipboardData(CF_BITMAP, bitmap);
    CloseClipboard();
    EXPECT_EQ(Run("x = c.HasImage();").x, "1");
}

TEST(ClipboardBitmap, PackedWithHeaderTableAndRows)
{
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 3, 2);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SetPixel(dc, 0, 0, RGB(255, 0, 0));
    SetPixel(dc, 2, 1, RGB(0, 0, 255));
    // The bitmap has to leave the DC first: GetDIBits needs one that is not selected, and a
    // selected one cannot be deleted.
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    // The bitmap takes its depth from the screen, so the expected bit count is read back and not
    // fixed.
    BITMAP description{};
    GetObjectA(bitmap, sizeof description, &description);
    const PackedDibBlock packed = PackBitmap(bitmap);
    // Deleted before the checks, which therefore rely on the packed block having its own copy of
    // the pixels.
    DeleteObject(bitmap);
    ASSERT_NE(packed.bytes, nullptr);
    BitmapInfoHeader header;
    std::memcpy(&header, packed.bytes.get(), sizeof header);
    EXPECT_EQ(header.biSize, 40u);
    EXPECT_EQ(header.biWidth, 3);
    EXPECT_EQ(header.biHeight, 2);
    EXPECT_EQ(header.biBitCount, description.bmBitsPixel);
    // The 1024 bytes are counted at every depth, even at 32 bits, where the rows start at byte 40:
    // with rows of 12 bytes the size is 40 + 1024 + 24 = 1088.
    EXPECT_EQ(packed.size, size_t(40 + 1024 + GetDIBRowBytes(3, header.biBitCount) * 2));
    if (header.biBitCount == 32) {
        // Bottom-up rows right after the header: (0, 0) starts the second row.
        const uint8_t* rows = packed.bytes.get() + 40;
        // A pixel is stored as blue, green, red and a spare byte, so red is at offset 2 and blue
        // at 0. Rows are 12 bytes, and (2, 1) lies at 2 * 4 = 8 in the first stored row.
        EXPECT_EQ(rows[12 + 2], 255) << "red of (0, 0)";
        EXPECT_EQ(rows[8 + 0], 255) << "blue of (2, 1)";
    }
    EXPECT_EQ(PackBitmap(nullptr).bytes, nullptr);
}

TEST_F(ClipboardScript, BytesThatAreNoSoundRaiseWithTheClipboardClosed)
{
    const char junk[64] = "no sound here";
    PutBlock(CF_WAVE, junk, sizeof junk);
    // A block that is present but unreadable raises error 14, while GetSound with no sound on the
    // clipboard returns 0.
    EXPECT_EQ(Run("x = c.GetSound();").code, 14);
    EXPECT_TRUE(ClipboardIsClosed());
}

}  // namespace

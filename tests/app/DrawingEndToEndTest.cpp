// End to end: a packed application whose picture bank holds an 8-bit BMP with its palette, a
// 24-bit BMP and a PNG draws them on its Window with the shapes, a thick line, a polygon and a
// text; a click (xdotool) draws a square there, saves the window's picture and reports pixels.
// The test checks the saved BMP at the drawn places and against the screen over the client
// area, the report and the exit code.
#include "tests/app/PackedPlayer.h"
#include "tests/app/WindowsPath.h"
#include "tools/pack/ContainerWriter.h"
#include "tools/pack/FolderInput.h"

#include <gtest/gtest.h>

#include <windows.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// These repeat the window size given in Script and must change with it; the saved picture and the
// screen copy are both measured against them.
constexpr int kWidth = 320, kHeight = 200;
// The square drawn here spans 245 to 255 by 155 to 165, clear of the other shapes and of the
// text's rectangle, which ends at x = 210.
constexpr int kClickX = 250, kClickY = 160;

// BMP fields are little-endian, low byte first.
void PutU16(std::vector<uint8_t>& b, uint32_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void PutU32(std::vector<uint8_t>& b, uint32_t v)
{
    PutU16(b, v & 0xFFFF);
    PutU16(b, v >> 16);
}
// PNG lengths, sizes and checksums are big-endian, unlike the BMP fields above.
void PutBE32(std::vector<uint8_t>& b, uint32_t v)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        b.push_back(uint8_t(v >> shift));
}

// A 16 x 16 BMP, bottom-up: at 8 bits four quadrants of the palette's first four colours (0xRRGGBB),
// at 24 bits one colour.
std::vector<uint8_t> Bmp(int bits, const std::vector<uint32_t>& colors)
{
    // A row takes 16 * 1 or 16 * 3 bytes; both are multiples of 4, so the rows need no padding. A
    // palette entry takes 4 bytes.
    const uint32_t pitch = bits == 8 ? 16 : 48, paletteBytes = bits == 8 ? 4 * uint32_t(colors.size()) : 0;
    // The pixels start after the 14-byte file header, the 40-byte info header and the palette: 70
    // for four colours, 54 at 24 bits.
    const uint32_t offset = 14 + 40 + paletteBytes;
    std::vector<uint8_t> b = {'B', 'M'};
    PutU32(b, offset + pitch * 16);
    PutU32(b, 0);
    PutU32(b, offset);
    PutU32(b, 40);
    PutU32(b, 16);
    PutU32(b, 16);
    PutU16(b, 1);
    PutU16(b, uint32_t(bits));
    // The rest of the info header: no compression, the size of the pixels, the resolution in
    // pixels per metre, the number of palette colours used and of important ones.
    for (uint32_t v : {0u, pitch * 16, 2835u, 2835u, bits == 8 ? uint32_t(colors.size()) : 0u, 0u})
        PutU32(b, v);
    if (bits == 8)
        for (uint32_t c : colors)
            PutU32(b, c);  // blue, green, red, 0
    // Row 15, the bottom one, is written first, because a positive height means bottom-up.
    for (int row = 15; row >= 0; --row)
        for (int x = 0; x < 16; ++x) {
            if (bits == 8) {
                // The top half takes indices 0 and 1, the bottom half 2 and 3. Row 12, column 3
                // gives 2 + 0 = 2, the third colour. At least four colours must be passed at 8
                // bits.
                b.push_back(uint8_t((row < 8 ? 0 : 2) + (x < 8 ? 0 : 1)));
            } else {
                b.push_back(uint8_t(colors[0]));
                b.push_back(uint8_t(colors[0] >> 8));
                b.push_back(uint8_t(colors[0] >> 16));
            }
        }
    return b;
}

void PngChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    // The length counts the data alone, while the checksum covers the type and the data, hence the
    // joined body.
    PutBE32(out, uint32_t(data.size()));
    std::vector<uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    PutBE32(out, uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

// A 16 x 16 truecolour PNG of one colour.
std::vector<uint8_t> Png(uint32_t color)
{
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    PutBE32(header, 16);
    PutBE32(header, 16);
    // 8 bits per channel, colour type 2 (truecolour), then the standard compression and filter
    // methods and no interlacing.
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PngChunk(out, "IHDR", header);
    std::vector<uint8_t> rows;
    for (int y = 0; y < 16; ++y) {
        // Each PNG row starts with a filter byte; 0 leaves the pixels as they are. A row is 1 + 16
        // * 3 = 49 bytes.
        rows.push_back(0);
        for (int x = 0; x < 16; ++x)
            rows.insert(rows.end(), {uint8_t(color >> 16), uint8_t(color >> 8), uint8_t(color)});
    }
    // size goes into compress as the room available and comes back as the bytes used, so the
    // buffer is cut to it afterwards.
    uLongf size = compressBound(uLong(rows.size()));
    std::vector<uint8_t> packed(size);
    EXPECT_EQ(compress(packed.data(), &size, rows.data(), uLong(rows.size())), Z_OK);
    packed.resize(size);
    PngChunk(out, "IDAT", packed);
    PngChunk(out, "IEND", {});
    return out;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) { Pack::WriteFileBytes(path, bytes); }

// The picture bank, read from a folder by the packer as an application's would be.
Pack::BankModel PictureBank(const std::string& folder)
{
    // CreateDirectoryA makes one level at a time, so the parent comes first.
    CreateDirectoryA((folder + "\\app").c_str(), nullptr);
    CreateDirectoryA((folder + "\\app\\Pictures").c_str(), nullptr);
    const std::string m = "name = Drawing\n";
    WriteBytes(folder + "\\app\\manifest.txt", std::vector<uint8_t>(m.begin(), m.end()));
    WriteBytes(folder + "\\app\\Pictures\\Quads.bmp", Bmp(8, {0xF00000, 0x00F000, 0x0000F0, 0xF0F000}));
    WriteBytes(folder + "\\app\\Pictures\\Solid.bmp", Bmp(24, {0x2080C0}));
    WriteBytes(folder + "\\app\\Pictures\\Solid.png", Png(0xC04080));
    const Pack::AppModel read = Pack::ReadAppFolder(folder + "\\app");
    for (const Pack::BankModel& bank : read.sections.at(0).banks)
        if (bank.head.type == ContainerFormat::kBankPictures)
            return bank;
    // The function returns a value, so a fatal ASSERT cannot be used here; the failure is recorded
    // and an empty bank goes back.
    ADD_FAILURE() << "no picture bank";
    return {};
}

// Everything is drawn before ready.txt appears, so a click can only follow a finished picture. The
// handler draws the square, saves the window and only then creates result.txt, so shot.bmp is
// complete once the report exists. The program then stays up, for about 30 s at most, until
// done.txt tells it that the screen has been read.
std::string Script(const std::string& folder)
{
    return "D = '" + folder + "';\n"
           "w = New Window('Drawing end to end', 320, 200, 10, 10, 0x808080); Program.Wait(200);\n"
           "w.LoadImage('Quads.bmp', 10, 10); w.LoadImage('Solid.bmp', 40, 10); w.LoadImage('Solid.png', 70, 10);\n"
           "w.SetPenColor(0); w.SetFillColor(0xFF0000); w.Rectangle(10, 40, 60, 80);\n"
           "w.SetFillGradientColor(0x0000FF, 0xFFFF00); w.Rectangle(70, 40, 170, 80);\n"
           "w.SetPenColor(0x000080); w.SetPenSize(10); w.Line(10, 100, 200, 100); w.SetPenSize(1);\n"
           "a = New PointArray(2); a.AddPoint(220, 40); a.AddPoint(300, 40); a.AddPoint(260, 100);\n"
           "w.SetPenColor(0); w.SetFillColor(0xFFFF00); w.DrawPolygon(a);\n"
           "w.DrawText('Drawn text', 10, 130, 200, 30);\n"
           "clicked = 0;\n"
           "Function Down(x, cx, cy, b) {\n"
           "  x.SetFillColor(0xFF00FF); x.Rectangle(cx - 5, cy - 5, cx + 6, cy + 6);\n"
           "  x.SaveImage(D + '/shot.bmp');\n"
           "  o = New File(); o.Create(D + '/result.txt');\n"
           "  o.WriteLn(cx + ' ' + cy + ' ' + x.GetXScreen(0) + ' ' + x.GetYScreen(0));\n"
           "  o.WriteLn(x.GetPixel(cx, cy) + ' ' + x.GetPixel(35, 60) + ' ' + x.GetPixel(100, 100) + ' ' +"
           " x.GetPixel(260, 60) + ' ' + x.GetPixel(12, 12) + ' ' + x.GetPixel(72, 12));\n"
           "  o.Close(); clicked = 1;\n"
           "}\n"
           "w.OnMouseDown = Down;\n"
           "r = New File(); r.Create(D + '/ready.txt'); r.WriteLn(w.GetXScreen(0) + ' ' + w.GetYScreen(0)); r.Close();\n"
           "For (n = 0; n < 3000 && Disk.Exist(D + '/done.txt') == 0; n++) { Program.Wait(10); }\n"
           "Program.End();\n";
}

// A 24- or 32-bit bottom-up BMP as SaveImage writes it: the pixel (x, y) as 0xRRGGBB, or ~0u.
struct SavedBmp {
    std::vector<uint8_t> bytes;
    int32_t width = 0, height = 0;
    uint32_t offset = 0, pitch = 0, bytesPerPixel = 0;
    // A file that fails a check leaves width and height at 0, and At then answers ~0u for every
    // pixel.
    explicit SavedBmp(const std::string& path) : bytes(Pack::ReadFileBytes(path))
    {
        // The size check comes first, since the others index into the 54 header bytes.
        if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M' || (bytes[28] != 24 && bytes[28] != 32))
            return;
        auto u32 = [&](size_t at) {
            return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                   uint32_t(bytes[at + 3]) << 24;
        };
        bytesPerPixel = bytes[28] / 8u;
        offset = u32(10);
        width = int32_t(u32(18));
        height = int32_t(u32(22));
        // Rows are padded to a multiple of 4 bytes: 5 pixels at 24 bits take 15 bytes, and (15 +
        // 3) & ~3 = 16.
        pitch = (uint32_t(width) * bytesPerPixel + 3) & ~3u;
        // The sum is made in 64 bits so that large header values cannot wrap past the comparison.
        // A negative height, which marks a top-down BMP, is turned down too.
        if (width <= 0 || height <= 0 || offset + uint64_t(pitch) * uint32_t(height) > bytes.size())
            width = height = 0;
    }
    uint32_t At(int x, int y) const
    {
        // ~0u has its top byte set, so it never equals a 0xRRGGBB colour.
        if (x < 0 || y < 0 || x >= width || y >= height)
            return ~0u;
        // The rows are stored bottom-up: y = 0 is the last one, at height - 1.
        const uint8_t* p = bytes.data() + offset + size_t(height - 1 - y) * pitch + size_t(x) * bytesPerPixel;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
};

// The screen over the client area, read into a 32-bit top-down section: 0xRRGGBB per pixel.
std::vector<uint32_t> ScreenPixels(int left, int top)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = kWidth;
    // A negative height makes the section top-down, so the pixel (x, y) is at y * kWidth + x.
    info.bmiHeader.biHeight = -kHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC memory = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(memory, bitmap);
    // The context of the whole screen takes screen coordinates, which left and top are.
    HDC screen = GetDC(nullptr);
    BitBlt(memory, 0, 0, kWidth, kHeight, screen, left, top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    // GDI may batch its calls; the flush makes sure that the copy has reached the bits before they
    // are read directly.
    GdiFlush();
    // The pixels are copied out because the section's memory goes away with the bitmap.
    std::vector<uint32_t> pixels(static_cast<uint32_t*>(bits), static_cast<uint32_t*>(bits) + kWidth * kHeight);
    // A bitmap must not be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(memory, old);
    DeleteDC(memory);
    DeleteObject(bitmap);
    // The fourth byte of a pixel carries no colour and may hold anything, so it is cleared before
    // comparing.
    for (uint32_t& p : pixels)
        p &= 0xFFFFFF;
    return pixels;
}

} // namespace

// The same drawing is checked three ways: the script's own GetPixel answers, the saved BMP at
// known places, and the screen against that BMP over the client area. The player must stay open
// until the screen has been read.
TEST(DrawingEndToEnd, BankPicturesShapesAndAClickReachTheWindowAndTheSavedPicture)
{
    SetEnvironmentVariableA("PLAYER_ERROR_BOX", "stderr");
    const ScratchFolder scratch("packed_drawing");
    const std::string& folder = scratch.path;
    Pack::AppModel app = PackedApplication(Script(scratch.script).c_str());
    // The pictures join the section before the container is written, so the script can load them
    // by file name.
    app.sections[0].banks.push_back(PictureBank(folder));
    const char* exe = "drawing.exe";
    Pack::WritePackedExecutable(WindowsPath(PLAYER_EXE), Pack::WriteContainer(app), Pack::Locator::Trailer, exe);
    RunningPlayer player(exe);
    ASSERT_TRUE(player.Started());
    if (!WaitForFile(folder + "\\ready.txt"))
        FAIL() << "the application never became ready: " << player.Finish();
    int left = 0, top = 0;
    // The script reports where the client area starts on the screen; the click and the screen copy
    // are both offset by it.
    ASSERT_EQ(std::sscanf(ReadText(folder + "\\ready.txt").c_str(), "%d %d", &left, &top), 2);
    Xdotool("mousemove " + std::to_string(left + kClickX) + " " + std::to_string(top + kClickY) + " click 1");
    if (!WaitForFile(folder + "\\result.txt"))
        FAIL() << "the click was never reported: " << player.Finish();
    // The pauses give the handler time to close its report and the screen time to show the square,
    // and the pointer moves to the corner, away from the client area, before the screen is read.
    Sleep(300);
    Xdotool("mousemove 0 0");
    Sleep(300);
    // The click in client coordinates, the client origin on the screen, then GetPixel answers
    // (0xRRGGBB): the square, the filled rectangle, the thick line, the polygon, two bank pictures.
    EXPECT_EQ(ReadText(folder + "\\result.txt"),
              std::to_string(kClickX) + " " + std::to_string(kClickY) + " " + std::to_string(left) + " " +
                  std::to_string(top) + "\r\n" + std::to_string(0xFF00FF) + " " + std::to_string(0xFF0000) + " " +
                  std::to_string(0x000080) + " " + std::to_string(0xFFFF00) + " " + std::to_string(0xF00000) + " " +
                  std::to_string(0xC04080) + "\r\n");

    const SavedBmp saved(folder + "\\shot.bmp");
    // A missing or malformed picture has width 0, so this stops the test before the pixel checks.
    ASSERT_EQ(saved.width, kWidth);
    ASSERT_EQ(saved.height, kHeight);
    // Each point lies well inside its shape. The first picture covers 10 to 25 both ways and its
    // quadrants meet at 18, so (22, 12) is its pixel (12, 2), top right. The 10-pixel line is
    // centred on y = 100, so rows 96 and 104 are inside it and row 110 is outside.
    const struct {
        int x, y;
        uint32_t color;
        const char* what;
    } places[] = {
        {12, 12, 0xF00000, "8-bit BMP, top left quadrant"},
        {22, 12, 0x00F000, "8-bit BMP, top right quadrant"},
        {12, 22, 0x0000F0, "8-bit BMP, bottom left quadrant"},
        {22, 22, 0xF0F000, "8-bit BMP, bottom right quadrant"},
        {47, 17, 0x2080C0, "24-bit BMP"},
        {77, 17, 0xC04080, "PNG"},
        {35, 60, 0xFF0000, "filled rectangle"},
        {100, 96, 0x000080, "thick line, top row"},
        {100, 104, 0x000080, "thick line, bottom row"},
        {100, 110, 0x808080, "below the thick line"},
        {260, 60, 0xFFFF00, "polygon"},
        {kClickX, kClickY, 0xFF00FF, "the clicked square"},
        {300, 190, 0x808080, "the window colour"},
    };
    for (const auto& p : places)
        EXPECT_EQ(saved.At(p.x, p.y), p.color) << p.what;
    // Only a difference between the two ends is required, so the exact gradient steps are free to
    // vary.
    EXPECT_NE(saved.At(75, 60), saved.At(165, 60)) << "the gradient changes across its rectangle";
    int text = 0;
    for (int y = 130; y < 160; ++y)
        for (int x = 10; x < 210; ++x)
            text += saved.At(x, y) != 0x808080;
    // Glyph shapes depend on the font, so the test only counts the pixels in the text's rectangle
    // that differ from the window colour.
    EXPECT_GT(text, 20) << "the text";

    // The screen shows what was saved, over the whole client area.
    const std::vector<uint32_t> screen = ScreenPixels(left, top);
    int differing = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            differing += !NearColor(screen[size_t(y) * kWidth + x], saved.At(x, y), 8);
    EXPECT_EQ(differing, 0);

    // This file ends the script's waiting loop, so it is written only after the screen comparison.
    Pack::WriteFileBytes(folder + "\\done.txt", {'1'});
    EXPECT_EQ(player.Finish(), "");
    EXPECT_EQ(player.ExitCode(), 0u);
    // The files go first and then the folders from the innermost out, since RemoveDirectoryA needs
    // each one empty.
    for (const char* name : {"ready.txt", "result.txt", "shot.bmp", "done.txt", "app\\Pictures\\Quads.bmp",
                             "app\\Pictures\\Solid.bmp", "app\\Pictures\\Solid.png", "app\\manifest.txt"})
        DeleteFileA((folder + "\\" + name).c_str());
    RemoveDirectoryA((folder + "\\app\\Pictures").c_str());
    RemoveDirectoryA((folder + "\\app").c_str());
    RemoveDirectoryA(folder.c_str());
    DeleteFileA(exe);
}

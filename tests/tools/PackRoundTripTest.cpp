// The packer against the container reader: every field and element kind written by the
// packer reads back as it was given, every picture decodes into surfaces, and the folder form
// packs into the same model.
#include "core/ImageBank.h"
#include "tests/core/ContainerFixture.h"
#include "tests/ui/DecodingBanks.h"
#include "tools/pack/FolderInput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace ContainerFormat;

namespace {

// Builds a picture with counted pixel bytes, so that a shifted or shortened read shows. Rows are
// as long as ImagePitch says, and a mask has one byte a pixel: 3 x 4 at 24 bits gives 12 * 4 = 48
// data bytes and 12 mask bytes.
Pack::ElementModel Picture(const std::string& name, uint16_t w, uint16_t h, uint16_t depth, uint32_t palette,
                           bool mask, bool compress)
{
    Pack::ElementModel e;
    e.head.name = name;
    e.compress = compress;
    // The tests compare with -3 and 7 as literals, so change them together. The negative one
    // checks that the sign survives storing.
    e.image.hotSpotX = -3;
    e.image.hotSpotY = 7;
    e.image.paletteIndex = palette;
    e.image.width = w;
    e.image.height = h;
    e.image.depth = depth;
    e.data = CountingBytes(size_t(ImagePitch(w, depth)) * h);
    if (mask) {
        // The flag and the mask bytes are set together; without a mask the flags keep their
        // default and the mask stays empty.
        e.image.flags = kImageFlagMask;
        e.mask.assign(size_t(w) * h, 0x5A);
    }
    return e;
}

// A picture of every stored depth, masked and not, stored and compressed, with a gap.
Pack::BankModel PicturesBank()
{
    Pack::BankModel pictures = MakeBank(kBankPictures, "Pictures", {});
    pictures.palettes.resize(2);
    // Makes palette 1 differ from palette 0, so that reading the wrong one is noticed.
    pictures.palettes[1].fill(9);
    pictures.elements.emplace_back(Picture("P8", 6, 3, 8, 1, true, true));
    pictures.elements.emplace_back(Picture("P15", 5, 2, 15, kImageNoPalette, false, false));
    pictures.elements.emplace_back(Picture("P24", 3, 4, 24, kImageNoPalette, true, false));
    // The gap keeps its index: the next picture is number 4, and asking for element 3 gives null.
    pictures.elements.emplace_back(std::nullopt);
    pictures.elements.emplace_back(Picture("P16", 4, 1, 16, kImageNoPalette, false, true));
    // Palette index 2 lies past the two stored palettes, 0 and 1. The field still has to come back
    // as it was given.
    pictures.elements.emplace_back(Picture("P32", 2, 2, 32, 2, false, true));
    return pictures;
}

// Takes the length from the element, not from a terminating zero, so data with zero bytes compares
// whole. The element must be loaded first.
std::string Text(const CBinaryElement* e) { return std::string(reinterpret_cast<const char*>(e->GetData()), e->GetSize()); }

} // namespace

// Fills one model, writes it to a container and compares what the reader gives, from the section
// header through the banks and their elements to the pictures. The model is left unchanged after
// writing, as it supplies the expected values.
TEST(PackRoundTrip, EveryFieldAndElementKind)
{
    // Declared before the reader and so destroyed after it; the palettes the reader hands out are
    // looked up through it.
    FakePalettes palettes;
    Pack::AppModel app;
    app.headerWords = {0x11111111, 0x22222222, 0};
    app.classNames = Pack::CurrentClassNames();
    Pack::SectionModel s;
    // A reference into s: setting h fills the section that gets packed, and the later checks
    // against h read the same fields.
    SectionHeader& h = s.header;
    h.name = "Full";
    h.flags = kSectionFlagPalette;
    // The product wraps at 256, so entry 37 holds 259 - 256 = 3. As 7 is odd, each run of 256
    // bytes holds each value once, which exposes a palette read at an offset.
    for (int i = 0; i < 1024; ++i)
        h.palette[i] = uint8_t(i * 7);
    h.reserved = 1;
    h.idleFactor = 42;
    h.windowColour = 0x00123456;
    h.release = 0;
    h.directSound3D = 0;
    h.reservedA = 5;
    h.reservedB = 6;
    s.initSource = "var Init = 1;";
    s.gameInput = GameInputSettings{1, 1, 3, "[Player 1]\n"};
    s.banks.push_back(MakeBank(kBankSources, "Sources", {MakeElement("Main.src", "Program.End();"), MakeElement("Lib.src", "function f() {}", false)}));
    // Kept apart because the bank list receives a copy, while the picture checks further down need
    // the elements and palettes again.
    const Pack::BankModel pictures = PicturesBank();
    s.banks.push_back(pictures);
    Pack::BankModel anims = MakeBank(kBankAnimations, "Animations", {MakeElement("Walk", "ANMP....")});
    anims.elements[0]->head.reserved0 = 0;
    s.banks.push_back(anims);
    s.banks.push_back(MakeBank(kBankSounds, "Sounds", {MakeElement("Boom", "RIFF", true, "Fx")}));
    // A bank without elements must still be written and come back in its place with a count of 0.
    s.banks.push_back(MakeBank(kBankMusics, "Musics", {}));
    s.banks.push_back(MakeBank(kBankStrings, "Strings", {MakeElement("Hello", "Bonjour")}));
    s.banks.push_back(MakeBank(kBank3D, "3D", {MakeElement("World", "HQSB")}));
    s.banks.push_back(MakeBank(kBankBinaryData, "Binary Data", {MakeElement("Blob", std::string(5000, '\1'))}));
    // A type outside the named kinds: the bank must be kept and its element found by type, name
    // and index like the others.
    s.banks.push_back(MakeBank(42, "Custom", {MakeElement("Odd", "odd")}));
    // Copies the section, so everything in s has to be set before this line.
    app.sections.push_back(s);

    AppContainerReader r(nullptr);
    ASSERT_EQ(r.Open(nullptr, WriteContainerFile("full.bin", app).c_str(), false), 0u);
    EXPECT_EQ(r.GetVersion(), kVersionCurrent);
    // The names written came from CurrentClassNames, so this compares the reader's list with the
    // one packed, not with a list fixed in the test.
    EXPECT_EQ(r.GetClassNames(), app.classNames);
    ASSERT_EQ(r.GetSections().size(), 1u);
    const AppSection& sec = *r.GetSections()[0];
    const SectionHeader& g = sec.GetSettings();
    EXPECT_EQ(g.name, h.name);
    EXPECT_EQ(g.flags, h.flags);
    EXPECT_EQ(g.palette, h.palette);
    EXPECT_EQ(g.reserved, h.reserved);
    EXPECT_EQ(g.idleFactor, h.idleFactor);
    EXPECT_EQ(g.windowColour, h.windowColour);
    EXPECT_EQ(g.release, h.release);
    EXPECT_EQ(g.directSound3D, h.directSound3D);
    EXPECT_EQ(g.reservedA, h.reservedA);
    EXPECT_EQ(g.reservedB, h.reservedB);
    EXPECT_EQ(FakePalettes::Of(sec.GetPalette())->entries, h.palette);
    EXPECT_TRUE(sec.GetPaletteFlag());
    EXPECT_EQ(sec.GetInitSource(), *s.initSource);
    EXPECT_EQ(sec.GetGameInput().autoStart, 1);
    EXPECT_EQ(sec.GetGameInput().create, 1);
    EXPECT_EQ(sec.GetGameInput().defaultSetting, 3u);
    EXPECT_EQ(sec.GetGameInput().text, "[Player 1]\n");
    // Must stop the test on a difference, as the loop indexes both lists with one counter.
    ASSERT_EQ(sec.GetBanks().size(), s.banks.size());
    for (size_t i = 0; i < s.banks.size(); ++i) {
        SCOPED_TRACE(s.banks[i].head.name);
        const CBank& b = *sec.GetBanks()[i];
        EXPECT_EQ(b.GetType(), s.banks[i].head.type);
        EXPECT_EQ(b.GetName(), s.banks[i].head.name);
        EXPECT_EQ(b.GetVersion(), s.banks[i].head.version);
        EXPECT_EQ(b.GetCount(), s.banks[i].elements.size());
    }

    // Binary, string and animation kinds, by full name and by bank and index.
    struct Expect {
        const char* full;
        uint32_t type;
        uint32_t index;
        std::string data;
    } expects[] = {
        {"Full://Sources/Main.src", kBankSources, 0, "Program.End();"},
        {"Full://Sources/Lib.src", kBankSources, 1, "function f() {}"},
        {"Full://Animations/Walk", kBankAnimations, 0, "ANMP...."},
        {"Full://Sounds/Fx/Boom", kBankSounds, 0, "RIFF"},
        {"Full://Strings/Hello", kBankStrings, 0, "Bonjour"},
        {"Full://3D/World", kBank3D, 0, "HQSB"},
        {"Full://Binary Data/Blob", kBankBinaryData, 0, std::string(5000, '\1')},
        {"Full://Custom/Odd", 42, 0, "odd"},
    };
    for (const Expect& x : expects) {
        SCOPED_TRACE(x.full);
        CElement* e = r.FindElementByName(x.full, x.type, false);
        ASSERT_NE(e, nullptr);
        // Both ways of looking up must lead to the same object, not to two equal ones.
        EXPECT_EQ(r.FindElementByIndex(x.index, x.type, false), e);
        ASSERT_TRUE(e->GetBank()->LoadElement(x.index, 0));
        // The cast relies on these banks holding CBinaryElement objects; pictures have another
        // element class, so they are left out of the table and checked below.
        EXPECT_EQ(Text(static_cast<CBinaryElement*>(e)), x.data);
    }
    // Found with type 0 as well, which is not the type of the Sounds bank.
    EXPECT_EQ(r.FindElementByName("Full://Sounds/Fx/Boom", 0, true)->GetGroup(), "Fx");

    // Pictures: the palette table and every field of the stored form.
    auto* images = dynamic_cast<CImageBank*>(r.FindBank(kBankPictures));
    ASSERT_NE(images, nullptr);
    // Compares the fake palettes themselves, not their entries: the picture bank has to share the
    // section's palette.
    EXPECT_EQ(FakePalettes::Of(images->GetPalette()), FakePalettes::Of(sec.GetPalette()));
    EXPECT_TRUE(images->GetPaletteFlag());
    ASSERT_EQ(images->GetStoredPaletteCount(), 2u);
    PaletteBytes stored;
    ASSERT_TRUE(images->ReadStoredPalette(1, stored));
    EXPECT_EQ(stored, pictures.palettes[1]);
    // With two stored palettes, index 2 is the first one out of range; it fails and leaves its
    // reason in GetBankError.
    EXPECT_FALSE(images->ReadStoredPalette(2, stored));
    EXPECT_EQ(GetBankError(), kBankHeaderError);
    for (uint32_t i = 0; i < pictures.elements.size(); ++i) {
        const auto& want = pictures.elements[i];
        if (!want) {
            EXPECT_EQ(images->GetElement(i), nullptr);
            continue;
        }
        SCOPED_TRACE(want->head.name);
        auto* e = static_cast<CImageElement*>(r.FindElementByName(want->head.name.c_str(), kBankPictures, true));
        ASSERT_NE(e, nullptr);
        // Finding an element does not load it, so LoadElement has to come before the head, pixels
        // and mask are read.
        EXPECT_FALSE(e->IsLoaded());
        ASSERT_TRUE(images->LoadElement(i, 0));
        const ImageHead& got = e->GetHead();
        EXPECT_EQ(got.hotSpotX, -3);
        EXPECT_EQ(got.hotSpotY, 7);
        EXPECT_EQ(got.paletteIndex, want->image.paletteIndex);
        EXPECT_EQ(got.width, want->image.width);
        EXPECT_EQ(got.height, want->image.height);
        EXPECT_EQ(got.depth, want->image.depth);
        EXPECT_EQ(got.flags, want->image.flags);
        // The bytes must equal the packed ones for stored and compressed pictures alike, row
        // padding included, with no change of depth.
        EXPECT_EQ(e->GetPixels(), want->data);
        EXPECT_EQ(e->GetMask(), want->mask);
        EXPECT_EQ(e->OpenStream(false), nullptr);
    }
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 3 bytes make 9, and 5 pixels of 2
    // bytes make 10; both become 12.
    EXPECT_EQ(ImagePitch(3, 24), 12u);
    EXPECT_EQ(ImagePitch(5, 15), 12u);
}

// Every picture the packer writes decodes into a surface at every bank depth.
TEST(PackRoundTrip, EveryPictureDecodes)
{
    BankLibrary library;
    const Pack::BankModel pictures = PicturesBank();
    AppContainerReader r(nullptr);
    ASSERT_EQ(r.Open(nullptr, WriteContainerFile("decoded.bin", MakeApp("App", {pictures})).c_str(), false), 0u);
    auto* bank = dynamic_cast<CSurfaceImageBank*>(r.FindBank(kBankPictures));
    ASSERT_NE(bank, nullptr);
    for (uint32_t depth : {32u, 24u, 16u, 15u, 8u}) {
        SCOPED_TRACE(depth);
        bank->SetDepth(depth);
        // Drops the surfaces of the previous round, so that each picture is decoded again at the
        // depth just set.
        bank->UnloadAll();
        for (uint32_t i = 0; i < pictures.elements.size(); ++i) {
            const auto& want = pictures.elements[i];
            if (!want)
                continue;
            SCOPED_TRACE(want->head.name);
            ASSERT_TRUE(bank->LoadElement(i, 0));
            auto* e = static_cast<CSurfaceImageElement*>(bank->GetElement(i));
            // The depth is the bank's, not the picture's: the 8-bit P8 becomes a 32-bit surface in
            // the first round.
            EXPECT_EQ(uint32_t(e->GetSurface()->Depth()), depth);
            EXPECT_EQ(e->GetSurface()->Width(), want->image.width);
            EXPECT_EQ(e->GetSurface()->Height(), want->image.height);
            EXPECT_EQ(e->GetHotSpotX(), -3);
            EXPECT_EQ(e->GetHotSpotY(), 7);
            // The mask is independent of the depth and has to come through each round as packed.
            EXPECT_EQ(e->GetMask(), want->mask);
        }
    }
}

TEST(PackRoundTrip, FolderWithManifest)
{
    namespace fs = std::filesystem;
    fs::path dir = ScratchFolder() / "app";
    // Files left by an earlier run would be packed too and upset the bank count and the indexes
    // below.
    fs::remove_all(dir);
    fs::create_directories(dir / "Sources");
    fs::create_directories(dir / "Strings" / "Menu");
    fs::create_directories(dir / "Pictures");
    // Binary mode keeps line ends as given. The stream is a temporary, closed when the statement
    // ends, so the file is complete before the packer reads it; an existing file is replaced, not
    // extended.
    auto write = [](const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; };
    // The hot spot's key carries the picture's path within the folder. The colour is given in
    // hexadecimal and the idle factor in decimal.
    write(dir / "manifest.txt", "# test\nname = Folder\nidle = 30\nwindow-colour = 0x102030\ninit = init.txt\n"
                                "hotspot.Pictures/dot.bmp = 1 2\ncompression = store\n");
    write(dir / "init.txt", "var a;");
    // Written before a.src, which must nevertheless get index 0: elements go by name, not by order
    // of creation.
    write(dir / "Sources" / "b.src", "B");
    write(dir / "Sources" / "a.src", "A");
    write(dir / "Strings" / "Menu" / "Open", "Ouvrir");
    write(dir / "Strings" / "Title", "Titre");
    // A 2 x 1 24-bit BMP, bottom-up.
    Pack::Bytes bmp = Concat({{'B', 'M'}, U32Bytes(62), U32Bytes(0), U32Bytes(54), U32Bytes(40), U32Bytes(2),
                              U32Bytes(1), {1, 0, 24, 0}, U32Bytes(0), U32Bytes(8), U32Bytes(0), U32Bytes(0),
                              U32Bytes(0), U32Bytes(0), {1, 2, 3, 4, 5, 6, 0, 0}});
    // The 62 bytes are 54 of headers and one row of 8: two pixels of 3 bytes and 2 of padding. The
    // path has to lead into dir, as the packer reads the picture from there.
    WriteScratchFile("app/Pictures/dot.bmp", bmp);

    Pack::AppModel app = Pack::ReadAppFolder(dir.string());
    AppContainerReader r(nullptr);
    ASSERT_EQ(r.Open(nullptr, WriteContainerFile("folder.bin", app).c_str(), false), 0u);
    const AppSection& s = *r.GetCurrentSection();
    EXPECT_EQ(s.GetName(), "Folder");
    EXPECT_EQ(s.GetSettings().idleFactor, 30);
    EXPECT_EQ(s.GetSettings().windowColour, 0x102030u);
    EXPECT_EQ(s.GetInitSource(), "var a;");
    // One bank for each of the three subfolders; manifest.txt and init.txt in the top folder make
    // none.
    ASSERT_EQ(s.GetBanks().size(), 3u);
    // Sources comes first although Pictures precedes it in the alphabet, so the banks are not
    // simply sorted by name.
    EXPECT_EQ(s.GetBanks()[0]->GetName(), "Sources");
    EXPECT_EQ(r.FindElementByIndex(0, kBankSources, false)->GetName(), "a.src");
    // Title lies in the bank's own folder and comes before Open, which is in the subfolder Menu.
    EXPECT_EQ(r.FindElementByIndex(0, kBankStrings, false)->GetName(), "Title");
    EXPECT_NE(r.FindElementByName("Folder://Strings/Menu/Open", kBankStrings, true), nullptr);
    auto* dot = static_cast<CImageElement*>(r.FindElementByName("dot.bmp", kBankPictures, true));
    ASSERT_NE(dot, nullptr);
    ASSERT_TRUE(dot->GetBank()->LoadElement(0, 0));
    EXPECT_EQ(dot->GetHotSpotX(), 1);
    EXPECT_EQ(dot->GetHotSpotY(), 2);
    EXPECT_EQ(dot->GetPixels(), (Pack::Bytes{1, 2, 3, 4, 5, 6, 0, 0}));

    // An unknown key makes the packer throw; it is not skipped.
    write(dir / "manifest.txt", "name = Folder\nspeed = 3\n");
    EXPECT_THROW(Pack::ReadAppFolder(dir.string()), Pack::PackError);
    // Replaces the manifest, so the unknown key of the case before cannot be what throws here.
    write(dir / "manifest.txt", "idle = 300\n");
    EXPECT_THROW(Pack::ReadAppFolder(dir.string()), Pack::PackError);
}

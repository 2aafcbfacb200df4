// The application container reader: chunk walks, versions, locating the container, the
// element index, and broken files.
#include "core/AppContainer.h"
#include "core/BuiltinClassNames.h"
#include "core/ContainerLocator.h"
#include "tests/core/ContainerFixture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace ContainerFormat;

namespace {

// The id can be passed in so that a test can set high bits on it. The body is four bytes, low byte
// first, which makes the whole chunk 12 bytes: 4 of id, 4 of size, 4 of version.
Pack::Bytes VersionChunk(uint32_t version, uint32_t id = kChunkVersion) { return Chunk(id, U32Bytes(version)); }

Pack::SectionModel NamedSection(const std::string& name)
{
    Pack::SectionModel s;
    s.header.name = name;
    return s;
}

// The version passed here must match the version chunk placed in front, because the reader decodes
// the section by that one. SectionBody puts two zero bytes before the sub-chunks, so the section
// is read from the chunk itself and not from a data file.
Pack::Bytes SectionChunk(const Pack::SectionModel& s, uint32_t version, uint32_t id = kChunkSection)
{
    return Chunk(id, SectionBody(SectionChunks(s, version)));
}

// Serves at both levels: it closes the container and also the sub-chunk list that the broken-file
// tests build by hand inside a section.
Pack::Bytes EndChunk(uint32_t id = kChunkEnd) { return Chunk(id, {}); }

// Keeps the reader together with the result of Open. A failed Open still leaves the version and
// sections read up to that point, and the walk tests look at those as well.
struct Opened {
    AppContainerReader reader { nullptr };
    uint32_t status = 0;
};

std::unique_ptr<Opened> OpenBytes(const std::string& file, const Pack::Bytes& bytes, bool settingsDialog = false)
{
    auto o = std::make_unique<Opened>();
    // The path is a temporary that lives until the end of this statement, so its c_str() stays
    // valid for the whole Open call.
    o->status = o->reader.Open(nullptr, WriteScratchFile(file, bytes).c_str(), settingsDialog);
    return o;
}

// Names come in the order in which the reader lists its sections, so comparing the vectors checks
// order and count as well as the names.
std::vector<std::string> SectionNames(const AppContainerReader& r)
{
    std::vector<std::string> names;
    for (const auto& s : r.GetSections())
        names.push_back(s->GetName());
    return names;
}

} // namespace

// The chunk walk at the top level, as a table of containers and what the reader makes of them.
TEST(ContainerWalk, CaseTable)
{
    const uint32_t v = kVersionCurrent;
    // Section B is placed only behind an end chunk in the table. If it turns up in a result, the
    // walk went on too far.
    const Pack::Bytes a = SectionChunk(NamedSection("A"), v), b = SectionChunk(NamedSection("B"), v);
    struct Case {
        const char* name;
        Pack::Bytes bytes;
        // 0 means success. A failing status does not imply an empty reader: a container cut before
        // its end chunk reports StreamEndOfData and still has section A.
        uint32_t status;
        std::vector<std::string> sections;
        // Stays 0 when no version chunk was read, as in the empty file.
        uint32_t version;
    } cases[] = {
        { "plain", Concat({ VersionChunk(v), a, EndChunk() }), 0, { "A" }, v },
        { "unknown chunks are skipped",
            Concat({ Chunk(0x1001, { 1, 2 }), VersionChunk(v), Chunk(0x1700, { 3 }), Chunk(0x4242, { 4 }), a,
                EndChunk() }),
            0, { "A" }, v },
        { "a known chunk of size 0 is skipped", Concat({ Chunk(kChunkVersion, {}), VersionChunk(v), a, EndChunk() }), 0,
            { "A" }, v },
        { "end chunk with high bits ends the walk", Concat({ VersionChunk(v), a, EndChunk(0xABCD7F7F), b }), 0, { "A" },
            v },
        { "end chunk of size 0 ends the walk", Concat({ VersionChunk(v), a, EndChunk(), b, EndChunk() }), 0, { "A" },
            v },
        { "ids compare on their low 16 bits",
            Concat({ VersionChunk(v, 0x55551400), SectionChunk(NamedSection("A"), v, 0x00011200), EndChunk() }), 0,
            { "A" }, v },
        { "nothing handled", Concat({ Chunk(0x4242, { 1 }), EndChunk() }), kEmptyContainer, {}, 0 },
        { "empty file", {}, StreamEndOfData, {}, 0 },
        { "cut before the end chunk", Concat({ VersionChunk(v), a }), StreamEndOfData, { "A" }, v },
        { "chunk running past the file",
            Concat({ VersionChunk(v), a, Chunk(0x4242, { 1, 2, 3 }) }).size()
                ? Concat({ VersionChunk(v), a, U32Bytes(0x4242), U32Bytes(1000), { 1, 2 } })
                : Pack::Bytes {},
            StreamEndOfData, { "A" }, v },
        { "settings-dialog section skipped",
            Concat({ VersionChunk(v), SectionChunk(NamedSection("S"), v, kChunkSettingsDialog), a, EndChunk() }), 0,
            { "A" }, v },
    };
    // All three results are checked for failing cases too, which pins down what survives an error
    // and not just that there was one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = OpenBytes("walk.bin", c.bytes);
        EXPECT_EQ(o->status, c.status);
        EXPECT_EQ(SectionNames(o->reader), c.sections);
        EXPECT_EQ(o->reader.GetVersion(), c.version);
    }
}

// The same chunk is skipped in the table above, where the last argument of OpenBytes is left
// false. Here it is true, and the section is read in its place before the ordinary one.
TEST(ContainerWalk, SettingsDialogSectionIsReadForTheSettingsDialogHost)
{
    const uint32_t v = kVersionCurrent;
    auto o = OpenBytes("dialog.bin",
        Concat({ VersionChunk(v), SectionChunk(NamedSection("S"), v, kChunkSettingsDialog),
            SectionChunk(NamedSection("A"), v), EndChunk() }),
        true);
    ASSERT_EQ(o->status, 0u);
    ASSERT_EQ(SectionNames(o->reader), (std::vector<std::string> { "S", "A" }));
    EXPECT_EQ(o->reader.GetSections()[0]->GetKind(), AppSection::kSettingsDialog);
    // The first section read is the current one after Open, and reading A behind it does not
    // change that.
    EXPECT_EQ(o->reader.GetCurrentSection()->GetName(), "S");
}

// The first version chunk fixes the container's version; each one sets the layout of the
// sections behind it. A section of 0x44550003 carries its init source in its header.
TEST(ContainerWalk, TwoVersionChunks)
{
    Pack::SectionModel old = NamedSection("Old");
    // In the old layout the init source travels in the header, while the current layout takes it
    // from the section model's own initSource. GetInitSource has to return the text from either
    // place.
    old.header.initSource = "var x;";
    old.header.gameInput.text = "profile";
    old.header.gameInput.create = 1;
    old.header.reservedOld = 7;
    Pack::SectionModel current = NamedSection("New");
    current.initSource = "var y;";
    // Each section is written with the version of the chunk directly in front of it. Written with
    // the other one, its header fields would be read at the wrong positions.
    auto o = OpenBytes("versions.bin",
        Concat({ VersionChunk(kVersionCurrent), SectionChunk(current, kVersionCurrent),
            VersionChunk(kVersionHeaderWord3), SectionChunk(old, kVersionHeaderWord3), EndChunk() }));
    ASSERT_EQ(o->status, 0u);
    // The second version chunk changes the layout for section Old but leaves the container's
    // version as the first one set it.
    EXPECT_EQ(o->reader.GetVersion(), kVersionCurrent);
    const auto& sections = o->reader.GetSections();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0]->GetVersion(), kVersionCurrent);
    EXPECT_EQ(sections[0]->GetInitSource(), "var y;");
    EXPECT_EQ(sections[1]->GetVersion(), kVersionHeaderWord3);
    EXPECT_EQ(sections[1]->GetName(), "Old");
    EXPECT_EQ(sections[1]->GetInitSource(), "var x;");
    EXPECT_EQ(sections[1]->GetGameInput().text, "profile");
    EXPECT_EQ(sections[1]->GetGameInput().create, 1);
}

// The patch keeps the high half and replaces the low half: 0x4455 stays, 0x0006 becomes 0x0003.
// The section then reports its own version although the container's version chunk says something
// newer.
TEST(ContainerWalk, VersionPatchReplacesTheLowHalfForTheSection)
{
    Pack::SectionModel s = NamedSection("P");
    s.versionPatch = 0x0003; // 0x44550006 becomes 0x44550003: old header layout
    s.header.initSource = "patched";
    auto o = OpenBytes(
        "patch.bin", Concat({ VersionChunk(kVersionCurrent), SectionChunk(s, kVersionCurrent), EndChunk() }));
    ASSERT_EQ(o->status, 0u);
    ASSERT_EQ(o->reader.GetSections().size(), 1u);
    EXPECT_EQ(o->reader.GetSections()[0]->GetVersion(), kVersionHeaderWord3);
    // This text was set in the header alone, and s.initSource is empty. It can come back only if
    // the reader switched to the old layout before it decoded the header.
    EXPECT_EQ(o->reader.GetSections()[0]->GetInitSource(), "patched");
}

TEST(ContainerHeader, ClassNameListByVersion)
{
    Pack::AppModel app = MakeApp("App", {});
    app.classNames = { "Sprite", "Window", "" };
    auto current = OpenBytes("classes.bin", Pack::WriteContainer(app));
    ASSERT_EQ(current->status, 0u);
    // The empty third name must stay in the list; dropping it would change the count and, in a
    // longer list, move the names behind it.
    EXPECT_EQ(current->reader.GetClassNames(), (std::vector<std::string> { "Sprite", "Window", "" }));

    // The model still holds its three names, but at this version the reader answers with the
    // built-in list instead.
    app.version = kVersionHeaderWord3;
    auto old = OpenBytes("classes-old.bin", Pack::WriteContainer(app));
    ASSERT_EQ(old->status, 0u);
    // Has to stop the test on failure, since the next line indexes the list at 21.
    ASSERT_EQ(old->reader.GetClassNames().size(), kBuiltinClassNameCount);
    EXPECT_EQ(old->reader.GetClassNames()[21], "QTime");

    app.version = kVersionCurrent;
    // Without a header there is no list to read, and the reader does not fall back to the built-in
    // names at the current version.
    app.hasHeader = false;
    auto none = OpenBytes("classes-none.bin", Pack::WriteContainer(app));
    ASSERT_EQ(none->status, 0u);
    EXPECT_TRUE(none->reader.GetClassNames().empty());
}

TEST(ContainerHeader, OnlyTheFirstHeaderIsRead)
{
    Pack::AppModel first = MakeApp("A", {});
    first.classNames = { "Sprite" };
    // The two containers differ only in their class name, so the name found at the end tells which
    // header was used.
    Pack::Bytes one = Pack::WriteContainer(first);
    first.classNames = { "Math" };
    Pack::Bytes two = Pack::WriteContainer(first);
    // version, header 1, section, header 2 (from the second container), end.
    auto headerOf = [](const Pack::Bytes& c) {
        // Assumes that the writer puts the header chunk directly behind the version chunk: 8 bytes
        // of id and size plus 4 of version, so the header starts at byte 12.
        size_t at = 8 + 4; // behind the version chunk
        // The size follows the four id bytes, low byte first. Only its two low bytes are used,
        // which is enough while the header body stays below 65536 bytes.
        uint32_t size = c[at + 4] | c[at + 5] << 8;
        // Copies the chunk with its 8-byte head. A body of 20 bytes gives the bytes from 12 up to,
        // but not including, 40.
        return Pack::Bytes(c.begin() + at, c.begin() + at + 8 + size);
    };
    auto o
        = OpenBytes("headers.bin", Concat({ VersionChunk(kVersionCurrent), headerOf(one), headerOf(two), EndChunk() }));
    ASSERT_EQ(o->status, 0u);
    EXPECT_EQ(o->reader.GetClassNames(), (std::vector<std::string> { "Sprite" }));
}

TEST(ContainerSection, WithoutHeaderKeepsTheDefaults)
{
    // Must be declared before the reader. It installs the fake functions when built and has to
    // outlive every palette reference that the reader gives back through them.
    FakePalettes palettes;
    Pack::SectionModel s;
    s.hasHeader = false;
    auto o = OpenBytes(
        "noheader.bin", Concat({ VersionChunk(kVersionCurrent), SectionChunk(s, kVersionCurrent), EndChunk() }));
    ASSERT_EQ(o->status, 0u);
    ASSERT_EQ(o->reader.GetSections().size(), 1u);
    const AppSection& section = *o->reader.GetSections()[0];
    const SectionHeader& h = section.GetSettings();
    // The values below must come from the defaults of the settings, since no header chunk was
    // written that could supply them.
    EXPECT_FALSE(section.HasHeader());
    EXPECT_EQ(h.flags, 0u);
    EXPECT_EQ(h.idleFactor, 100);
    EXPECT_EQ(h.windowColour, 0x00FFFFFFu);
    EXPECT_EQ(h.release, 1);
    EXPECT_EQ(h.directSound3D, 1);
    EXPECT_EQ(h.reservedA, 1);
    EXPECT_EQ(h.reservedB, 1);
    EXPECT_EQ(h.reserved, 0u);
    // The thread's default palette, not one made from an unset buffer.
    EXPECT_EQ(FakePalettes::Of(section.GetPalette()), &palettes.defaultPalette);
    EXPECT_EQ(FakePalettes::Of(o->reader.GetPalette()), &palettes.defaultPalette);
    // Destroys the reader so that its references and those of its section are given back before
    // they are counted. The references section and h point into it and must not be used from here
    // on.
    o.reset();
    // The default palette starts with one reference of its own, which LiveReferences subtracts. A
    // leaked reference gives a positive number, and one released twice gives a negative one.
    EXPECT_EQ(palettes.LiveReferences(), 0);
}

TEST(ContainerSection, PaletteGetsTheSystemColoursAndBecomesTheReaders)
{
    FakePalettes palettes;
    Pack::AppModel app = MakeApp("App", {});
    for (int i = 0; i < 256; ++i)
        app.sections[0].header.palette[4 * i] = uint8_t(i);
    app.sections[0].header.flags = kSectionFlagPalette;
    {
        auto o = OpenBytes("palette.bin", Pack::WriteContainer(app));
        ASSERT_EQ(o->status, 0u);
        const FakePalettes::Object* p = FakePalettes::Of(o->reader.GetPalette());
        ASSERT_NE(p, nullptr);
        // The fake sets this only for palettes made through the entry that asks for system
        // colours, so it shows which library function the reader called.
        EXPECT_TRUE(p->systemColours);
        // Compares all 1024 bytes, so the table must reach the library function exactly as the
        // header stored it.
        EXPECT_EQ(p->entries, app.sections[0].header.palette);
        EXPECT_TRUE(o->reader.GetPaletteFlag());
    }
    // The inner block has ended, so the reader is gone and the count must be back to zero while
    // the fake is still alive.
    EXPECT_EQ(palettes.LiveReferences(), 0);
}

// The reader's palette and its flag are those of the section made current last, also when a
// section is made current again (as every script call does).
TEST(ContainerSections, PaletteFollowsTheCurrentSection)
{
    FakePalettes palettes;
    Pack::AppModel app = MakeApp("One", {});
    // The first palette byte marks the section, 1 here and 2 for the second, so it can be compared
    // with the handle. The tables also have to differ because the fake returns one shared object
    // for equal ones.
    app.sections[0].header.palette[0] = 1;
    app.sections[0].header.flags = kSectionFlagPalette;
    Pack::SectionModel second = NamedSection("Two");
    second.header.palette[0] = 2;
    app.sections.push_back(second);
    {
        auto o = OpenBytes("twopalettes.bin", Pack::WriteContainer(app));
        ASSERT_EQ(o->status, 0u);
        AppContainerReader& r = o->reader;
        // Covers both directions of change as well as 2 after 2 and 1 after 1. Selecting the same
        // section again must neither lose its palette nor upset the reference count.
        const uint32_t handles[] = { 1, 2, 2, 1, 1, 2 };
        for (uint32_t handle : handles) {
            r.SetCurrentSection(r.GetSectionByHandle(handle));
            const FakePalettes::Object* p = FakePalettes::Of(r.GetPalette());
            ASSERT_NE(p, nullptr) << "section " << handle;
            EXPECT_EQ(p->entries[0], handle) << "section " << handle;
            // Only section One has the flag set, so the flag must go off with Two and come back
            // with One.
            EXPECT_EQ(r.GetPaletteFlag(), handle == 1) << "section " << handle;
        }
    }
    EXPECT_EQ(palettes.LiveReferences(), 0);
}

TEST(ContainerLocate, OffsetWordAndTrailer)
{
    Pack::AppModel app = MakeApp("Located", { MakeBank(kBankSources, "Sources", { MakeElement("Main", "x") }) });
    Pack::Bytes container = Pack::WriteContainer(app);
    Pack::Bytes player(300, 0x90);
    // The marker tells the packer where the offset word belongs. With the marker at byte 100, the
    // word is found at byte 106 below.
    std::copy(std::begin(kLocatorMarker), std::end(kLocatorMarker), player.begin() + 100);

    Pack::Bytes byWord = Pack::PackExecutable(player, container, Pack::Locator::OffsetWord);
    // The word is stored low byte first. The top byte is widened before the shift because a value
    // of 0x80 or more would not fit a signed int when shifted by 24.
    const uint32_t word = byWord[106] | byWord[107] << 8 | byWord[108] << 16 | uint32_t(byWord[109]) << 24;
    // The container is appended directly behind the player, so the word equals the player's
    // length: 300, stored as 2C 01 00 00.
    EXPECT_EQ(word, player.size());
    AppContainerReader r1(nullptr);
    ASSERT_EQ(r1.OpenFile(WriteScratchFile("word.exe", byWord).c_str(), word, false), 0u);
    EXPECT_EQ(SectionNames(r1), (std::vector<std::string> { "Located" }));

    Pack::Bytes byTrailer = Pack::PackExecutable(player, container, Pack::Locator::Trailer);
    // The AND of four bytes is 0xFF only if each of them is 0xFF, so this one comparison checks
    // the whole word.
    EXPECT_EQ(byTrailer[106] & byTrailer[107] & byTrailer[108] & byTrailer[109], 0xFF);
    AppContainerReader r2(nullptr);
    ASSERT_EQ(r2.OpenFile(WriteScratchFile("trailer.exe", byTrailer).c_str(), kOffsetInTrailer, false), 0u);
    // Finding an element by name goes further than a zero status: the start taken from the trailer
    // must also lead to the section, its bank and the element.
    EXPECT_NE(r2.FindElementByName("Located://Sources/Main", kBankSources, false), nullptr);

    // A named file follows the player's own locator: through its trailer when the word says so.
    const uint32_t saved = GetContainerLocatorWord();
    // The locator word is shared by the whole process, and Open goes by it when it is given a file
    // name. It must be put back, or later tests would look for their containers in the wrong
    // place.
    SetContainerLocatorWord(kOffsetInTrailer);
    AppContainerReader r3(nullptr);
    // An EXPECT, not an ASSERT: an ASSERT would leave the test on failure and skip the line that
    // restores the word.
    EXPECT_EQ(r3.Open(nullptr, ScratchPath("trailer.exe").c_str(), false), 0u);
    SetContainerLocatorWord(saved);

    // The trailer consists of two words at the very end of the file. With both zero it names no
    // container, and that is reported as kNoContainer, not as a read error.
    Pack::Bytes emptyTrailer = Concat({ player, U32Bytes(0), U32Bytes(0) });
    AppContainerReader r4(nullptr);
    EXPECT_EQ(r4.OpenFile(WriteScratchFile("empty-trailer.exe", emptyTrailer).c_str(), kOffsetInTrailer, false),
        kNoContainer);
    AppContainerReader r5(nullptr);
    // The file does hold a container, but kOffsetNone says there is none, and the reader must not
    // go searching for it.
    EXPECT_EQ(r5.OpenFile(ScratchPath("word.exe").c_str(), kOffsetNone, false), kNoContainer);
    AppContainerReader r6(nullptr);
    // An offset far behind the end of the file is a damaged file and not a missing container,
    // hence the different status.
    EXPECT_EQ(r6.OpenFile(ScratchPath("word.exe").c_str(), 0x7FFFFFFF, false), StreamEndOfData);
    AppContainerReader r7(nullptr);
    EXPECT_EQ(r7.Open(nullptr, ScratchPath("missing.bin").c_str(), false), StreamCannotOpenRead);
}

TEST(ContainerLocate, ThisProgramCarriesNoContainer)
{
    AppContainerReader r(nullptr);
    // With no file name the reader looks at the running program. The result depends on the
    // process-wide locator word, which the test above restores.
    EXPECT_EQ(r.Open(nullptr, nullptr, false), kNoContainer);
}

TEST(ContainerLocate, PackerRefusesAPlayerWithoutOrWithTwoMarkers)
{
    Pack::Bytes player(64, 0);
    EXPECT_THROW(Pack::PackExecutable(player, { 1 }, Pack::Locator::OffsetWord), Pack::PackError);
    std::copy(std::begin(kLocatorMarker), std::end(kLocatorMarker), player.begin());
    // The second copy starts at byte 20, clear of the first. With two matches the packer cannot
    // tell which word to fill in, so it refuses just as it does with none.
    std::copy(std::begin(kLocatorMarker), std::end(kLocatorMarker), player.begin() + 20);
    EXPECT_THROW(Pack::PackExecutable(player, { 1 }, Pack::Locator::OffsetWord), Pack::PackError);
}

// Gives each test a newly written container and a newly opened reader. "Sprite" exists in both
// banks so that lookups have to tell them apart, and "Deep" lies in a group so that its full name
// has one more part.
class ContainerIndex : public ::testing::Test {
protected:
    void SetUp() override
    {
        Pack::AppModel app = MakeApp("Demo",
            {
                MakeBank(kBankSources, "Sources", { MakeElement("Main.txt", "main"), MakeElement("Sprite", "src") }),
                MakeBank(kBankBinaryData, "Binary Data",
                    { MakeElement("Sprite", "data"), MakeElement("Deep", "g", true, "Group") }),
            });
        // Puts an empty slot at index 1 of the binary data bank: Sprite stays at 0 and Deep moves
        // from 1 to 2.
        app.sections[0].banks[1].elements.insert(app.sections[0].banks[1].elements.begin() + 1, std::nullopt);
        path = WriteContainerFile("index.bin", app);
        // A failed ASSERT in SetUp keeps googletest from running the test body, so the tests can
        // rely on an opened reader.
        ASSERT_EQ(reader.Open(nullptr, path.c_str(), false), 0u);
    }
    std::string path;
    AppContainerReader reader { nullptr };
};

TEST_F(ContainerIndex, FullNamesAreCaseInsensitive)
{
    CElement* e = reader.FindElementByName("Demo://Binary Data/Sprite", kBankBinaryData, false);
    ASSERT_NE(e, nullptr);
    // The bank type passed here is the wrong one on purpose. A full name already says which bank
    // is meant, so the type does not get in the way.
    EXPECT_EQ(reader.FindElementByName("demo://BINARY DATA/sprite", kBankSources, false), e);
    // A short name is looked up in the bank of the given type, which is what picks this Sprite and
    // not the one in Sources.
    EXPECT_EQ(reader.FindElementByName("sPRITE", kBankBinaryData, false), e);
    EXPECT_EQ(reader.FindElementByName("Demo://Binary Data/Group/Deep", 0, false)->GetName(), "Deep");
    // The group is part of the full name, so leaving it out finds nothing instead of searching the
    // groups.
    EXPECT_EQ(reader.FindElementByName("Demo://Binary Data/Deep", 0, false), nullptr);
    EXPECT_EQ(e->FullName(), "Demo://Binary Data/Sprite");
    // Filled with x so that the terminator written by GetFullName can be seen. The full name has
    // 25 characters and needs 26 bytes; in 8 bytes the caller gets 0 and an empty string, not a
    // shortened name.
    char small[8] = "xxxxxxx";
    EXPECT_EQ(e->GetFullName(small, sizeof small), 0u);
    EXPECT_EQ(small[0], 0);
    // Without a buffer the call returns the length needed, not counting the terminator, so a
    // caller has to add one byte.
    EXPECT_EQ(e->GetFullName(nullptr, 0), std::strlen("Demo://Binary Data/Sprite"));
}

TEST_F(ContainerIndex, EmptySlotsKeepTheOtherIndices)
{
    EXPECT_EQ(reader.FindElementByIndex(0, kBankBinaryData, true)->GetName(), "Sprite");
    // An empty slot and an index past the end both give null, so a caller cannot take the first
    // null for the end of the bank.
    EXPECT_EQ(reader.FindElementByIndex(1, kBankBinaryData, true), nullptr);
    EXPECT_EQ(reader.FindElementByIndex(2, kBankBinaryData, true)->GetName(), "Deep");
    EXPECT_EQ(reader.FindElementByIndex(3, kBankBinaryData, true), nullptr);
    // Passes false because the true used above stands for a script's request, and that finds
    // nothing in a source bank.
    EXPECT_EQ(reader.FindElementByIndex(1, kBankSources, false)->GetName(), "Sprite");
}

TEST_F(ContainerIndex, SourcesAreHiddenFromScripts)
{
    EXPECT_NE(reader.FindElementByName("Sprite", kBankSources, false), nullptr);
    EXPECT_EQ(reader.FindElementByName("Sprite", kBankSources, true), nullptr);
    // Hiding must hold for access by index as well, or a script could reach the sources by
    // counting through the bank.
    EXPECT_EQ(reader.FindElementByIndex(0, kBankSources, true), nullptr);
    // Not found as an element, the name is opened as a file: there is none of that name.
    EXPECT_EQ(reader.OpenStream("Demo://Sources/Main.txt", true, false), nullptr);
    EXPECT_NE(reader.OpenStream("Demo://Sources/Main.txt", false, false), nullptr);
    // A real file of that name is opened instead.
    std::string file = WriteScratchFile("plain.txt", { 'o', 'k' });
    auto stream = reader.OpenStream(file.c_str(), true, false);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->GetSize(), 2u);
}

TEST_F(ContainerIndex, ResolvePath)
{
    char buffer[64];
    EXPECT_EQ(reader.ResolvePath(buffer, sizeof buffer, "D:\\x.txt"), 8u);
    EXPECT_STREQ(buffer, "D:\\x.txt");
    // A size of 4 leaves room for three characters and the terminator, so the path is cut to the
    // drive and backslash and is still terminated. GetFullName, in contrast, gives an empty string
    // when the buffer is too small.
    reader.ResolvePath(buffer, 4, "D:\\x.txt");
    EXPECT_STREQ(buffer, "D:\\");
}

TEST(ContainerSections, CurrentSectionSelectsBanksAndShortNames)
{
    Pack::AppModel app = MakeApp("One", { MakeBank(kBankStrings, "Strings", { MakeElement("Hello", "one") }) });
    Pack::SectionModel second;
    second.header.name = "Two";
    second.banks.push_back(MakeBank(kBankStrings, "Strings", { MakeElement("Hello", "two") }));
    app.sections.push_back(second);
    AppContainerReader r(nullptr);
    ASSERT_EQ(r.Open(nullptr, WriteContainerFile("sections.bin", app).c_str(), false), 0u);
    EXPECT_EQ(r.FindElementByName("Hello", kBankStrings, false)->FullName(), "One://Strings/Hello");
    // Handles count from 1 in the order of the sections, so 2 is the second one. The section that
    // was current is returned, which lets a caller put it back afterwards.
    AppSection* previous = r.SetCurrentSection(r.GetSectionByHandle(2));
    EXPECT_EQ(previous->GetName(), "One");
    EXPECT_EQ(r.FindElementByName("Hello", kBankStrings, false)->FullName(), "Two://Strings/Hello");
    // A full name names its section, so it still reaches One while Two is current.
    EXPECT_EQ(r.FindElementByName("One://Strings/Hello", kBankStrings, false)->FullName(), "One://Strings/Hello");
    // Null does not leave the reader without a current section; it goes back to the first one.
    r.SetCurrentSection(nullptr);
    EXPECT_EQ(r.GetCurrentSection()->GetName(), "One");
    EXPECT_EQ(r.GetSectionByHandle(3), nullptr);
    EXPECT_EQ(r.GetSectionByHandle(0), nullptr);
}

TEST(ContainerSections, DataFileAndBankFile)
{
    Pack::SectionModel inFile = NamedSection("Outside");
    inFile.banks.push_back(MakeBank(kBankSounds, "Sounds", { MakeElement("Boom", "wav") }));
    // A data file holds the bare sub-chunks, without the two length bytes that begin a section
    // chunk's body.
    Pack::Bytes dataFile = SectionChunks(inFile, kVersionCurrent);
    std::string dataPath = WriteScratchFile("section.dat", dataFile);

    Pack::SectionModel withBankFile = NamedSection("Inside");
    Pack::BankModel bank = MakeBank(kBankMusics, "Musics", { MakeElement("Tune", "mid") });
    // Nothing in this test writes the bank file itself. It has to exist once the section chunk is
    // built below, or loading Tune would fail.
    bank.file = ScratchPath("musics.bank");
    withBankFile.banks.push_back(bank);

    // The body is a two-byte length, low byte first, and then the path without a terminator. A
    // path of 300 characters would start with 2C 01.
    Pack::Bytes dataBody = Concat({ { uint8_t(dataPath.size()), uint8_t(dataPath.size() >> 8) } });
    dataBody.insert(dataBody.end(), dataPath.begin(), dataPath.end());
    Pack::Bytes bytes = Concat({ VersionChunk(kVersionCurrent), Chunk(kChunkSection, dataBody),
        SectionChunk(withBankFile, kVersionCurrent), EndChunk() });
    {
        AppContainerReader r(nullptr);
        ASSERT_EQ(r.Open(nullptr, WriteScratchFile("outside.bin", bytes).c_str(), false), 0u);
        ASSERT_EQ(SectionNames(r), (std::vector<std::string> { "Outside", "Inside" }));
        EXPECT_EQ(r.GetSections()[0]->GetPath(), dataPath);
        CElement* boom = r.FindElementByName("Outside://Sounds/Boom", 0, true);
        ASSERT_NE(boom, nullptr);
        // The element is listed once the container is open, but its data is asked for only after
        // LoadElement has succeeded.
        ASSERT_TRUE(boom->GetBank()->LoadElement(0, 0));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(static_cast<CBinaryElement*>(boom)->GetData()), 3), "wav");
        CElement* tune = r.FindElementByName("Inside://Musics/Tune", 0, true);
        ASSERT_NE(tune, nullptr);
        EXPECT_EQ(tune->GetBank()->GetPath(), bank.file);
        ASSERT_TRUE(tune->GetBank()->LoadElement(0, 0));
        EXPECT_EQ(static_cast<CBinaryElement*>(tune)->GetSize(), 3u);
    }

    // A missing data file leaves that section out; the rest is read.
    std::remove(dataPath.c_str());
    AppContainerReader missing(nullptr);
    ASSERT_EQ(missing.Open(nullptr, ScratchPath("outside.bin").c_str(), false), 0u);
    EXPECT_EQ(SectionNames(missing), (std::vector<std::string> { "Inside" }));
}

// Broken files: sizes, offsets and counts that do not fit are refused before anything is read
// or allocated; what the broken part would have produced is left out.
TEST(ContainerBroken, PackedBlocks)
{
    // A size of 0 in the second word means that the data is stored as it is. The chunk's own size
    // always fits its data, so a case can be wrong only in the inner sizes or in the data.
    auto initChunk = [](uint32_t size, uint32_t compressed, Pack::Bytes data) {
        return Chunk(kSubInitSource, Concat({ U32Bytes(size), U32Bytes(compressed), data }));
    };
    Pack::Bytes header = Chunk(kSubSectionHeader, [] {
        Pack::Bytes b;
        Pack::FieldWriter w(b);
        SectionHeader h;
        h.name = "Broken";
        Transfer(w, h, kVersionCurrent);
        return b;
    }());
    // The text has 17 characters. The cases with 16 and 18 miss that by one in each direction, so
    // the inflated length must match exactly.
    Pack::Bytes zlibText = Pack::Deflate(reinterpret_cast<const uint8_t*>("hello hello hello"), 17, 9);
    // A zlib stream ends in a four-byte checksum, so cutting six bytes also takes the end of the
    // compressed data. The case passes the shortened size, so the cut shows up only while
    // inflating.
    Pack::Bytes truncated(zlibText.begin(), zlibText.end() - 6);
    struct Case {
        const char* name;
        Pack::Bytes chunk;
        // Empty for every refused block. 0xFFFFFFFF plus 1 is 0 in 32 bits, which would ask for an
        // empty buffer, and deflate expands by about 1000 to 1 at best, so a few dozen bytes
        // cannot fill 0xFFFFFF00.
        std::string initSource;
    } cases[] = {
        { "stored", initChunk(3, 0, { 'a', 'b', 'c' }), "abc" },
        { "compressed", initChunk(17, uint32_t(zlibText.size()), zlibText), "hello hello hello" },
        { "size + 1 wraps", initChunk(0xFFFFFFFF, 0, { 'a' }), "" },
        { "stored size past the chunk", initChunk(100, 0, { 'a' }), "" },
        { "compressed size past the chunk", initChunk(17, 500, zlibText), "" },
        { "inflates to less than its size", initChunk(18, uint32_t(zlibText.size()), zlibText), "" },
        { "inflates to more than its size", initChunk(16, uint32_t(zlibText.size()), zlibText), "" },
        { "size no zlib stream can reach", initChunk(0xFFFFFF00, uint32_t(zlibText.size()), zlibText), "" },
        { "truncated zlib stream", initChunk(17, uint32_t(truncated.size()), truncated), "" },
        { "not zlib data", initChunk(17, 4, { 1, 2, 3, 4 }), "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = OpenBytes("blocks.bin",
            Concat({ VersionChunk(kVersionCurrent),
                Chunk(kChunkSection, SectionBody(Concat({ header, c.chunk, EndChunk() }))), EndChunk() }));
        // A refused block is not an error of the container: the status stays 0 and the section is
        // kept, just without its init source.
        ASSERT_EQ(o->status, 0u);
        ASSERT_EQ(o->reader.GetSections().size(), 1u);
        EXPECT_EQ(o->reader.GetSections()[0]->GetInitSource(), c.initSource);
    }
}

TEST(ContainerBroken, BankRecords)
{
    // The two zero bytes in front say that the bank has no file of its own, so the record is read
    // from this chunk.
    auto bankChunk = [](Pack::Bytes record) { return Chunk(kSubBank, Concat({ { 0, 0 }, record })); };
    Pack::BankModel good = MakeBank(kBank3D, "3D", { MakeElement("Scene", "qsb") });
    Pack::Bytes record = Pack::WriteBank(good, true, 9);
    Pack::Bytes hugeCount = record;
    // type, name (2 + 2 bytes), version, then the count.
    const size_t countAt = 4 + 2 + 2 + 4;
    // At four bytes an entry, a count of 0x40000000 needs 2^32 bytes, which is 0 in 32-bit
    // arithmetic. A check that multiplies first would let it through.
    std::copy_n(U32Bytes(0x40000000).begin(), 4, hugeCount.begin() + countAt);
    Pack::Bytes offsetPast = record;
    // Overwrites the word behind the count, the first element's offset. The value is still
    // positive as a signed number, so a test for negative offsets alone would not catch it.
    std::copy_n(U32Bytes(0x7FFFFFF0).begin(), 4, offsetPast.begin() + countAt + 4);
    // Built by hand with a name length of 300, stored as 2C 01. The name is shortened to
    // kMaxBankNameLength, yet all 300 bytes must be passed over, or the version would be read from
    // the middle of the name.
    Pack::Bytes longName = Concat(
        { U32Bytes(kBankBinaryData), { 0x2C, 0x01 }, Pack::Bytes(300, 'n'), U32Bytes(kBankVersion1), U32Bytes(0) });
    struct Case {
        const char* name;
        Pack::Bytes bank;
        // A bank refused for its count, offset or name is missing from the list. The record that
        // merely lost its last six bytes keeps its bank.
        std::vector<std::string> banks;
    } cases[] = {
        { "good", bankChunk(record), { "3D" } },
        { "count larger than the bank", bankChunk(hugeCount), {} },
        { "element offset past the bank", bankChunk(offsetPast), {} },
        { "cut in the middle", bankChunk(Pack::Bytes(record.begin(), record.end() - 6)), { "3D" } },
        { "bank name of 300 bytes", bankChunk(longName), { std::string(kMaxBankNameLength, 'n') } },
        { "name longer than the chunk", bankChunk({ 7, 0, 0, 0, 0xFF, 0xFF, 'x' }), {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto o = OpenBytes("banks.bin",
            Concat({ VersionChunk(kVersionCurrent), Chunk(kChunkSection, SectionBody(Concat({ c.bank, EndChunk() }))),
                EndChunk() }));
        // Broken bank records leave the status at 0 and the section in place, so the damage shows
        // only in the list of banks.
        ASSERT_EQ(o->status, 0u);
        ASSERT_EQ(o->reader.GetSections().size(), 1u);
        std::vector<std::string> names;
        for (const auto& b : o->reader.GetSections()[0]->GetBanks())
            names.push_back(b->GetName());
        EXPECT_EQ(names, c.banks);
    }
}

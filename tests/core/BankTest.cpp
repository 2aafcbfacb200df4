// Banks and elements: lazy loading, once-only inflation, locks, streams and text elements.
#include "core/Bank.h"
#include "core/ImageBank.h"
#include "tests/core/ContainerFixture.h"

#include <gtest/gtest.h>

using namespace ContainerFormat;

namespace {

// Checks bank elements on a real container: the fixture writes three banks to a scratch file,
// opens it with a reader, and the tests reach the elements by index or by name. Elements start
// unloaded; LoadElement brings their data into memory, and UnloadAll drops it again unless the
// element is locked. A stream on a compressed element reads the inflated data in memory, one on a
// stored element reads the file. The last test builds its bank files byte by byte, to get payloads
// whose headers do not match their data.
std::string ReadAll(InputStream& s)
{
    std::string out(s.GetSize(), '\0');
    EXPECT_EQ(s.ReadBlock(out.data(), uint32_t(out.size())), StreamOk);
    return out;
}

class BankFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        big.assign(100000, 'z');
        // The order here fixes the indices used below: in the binary bank Packed is 0, Stored 1
        // and Empty 2; in the strings bank Hi is 0 and Z is 1.
        Pack::AppModel app = MakeApp("Bank", {
            MakeBank(kBankBinaryData, "Binary Data", {MakeElement("Packed", big), MakeElement("Stored", "stored bytes", false),
                                                      MakeElement("Empty", "")}),
            MakeBank(kBankStrings, "Strings", {MakeElement("Hi", "no terminator", false), MakeElement("Z", "zipped text")}),
            MakeBank(kBankMusics, "Musics", {}),
        });
        ASSERT_EQ(reader.Open(nullptr, WriteContainerFile("bank.bin", app).c_str(), false), 0u);
        binary = reader.FindBank(kBankBinaryData);
        ASSERT_NE(binary, nullptr);
    }
    CBinaryElement* Element(const char* name)
    {
        // The cast relies on the search being limited to the binary data bank.
        return static_cast<CBinaryElement*>(reader.FindElementByName(name, kBankBinaryData, true));
    }
    std::string big;
    AppContainerReader reader{nullptr};
    CBank* binary = nullptr;
};

} // namespace

TEST_F(BankFixture, ElementsLoadOnDemandOnly)
{
    CBinaryElement* packed = Element("Packed");
    ASSERT_NE(packed, nullptr);
    // Finding an element by name does not load it.
    EXPECT_FALSE(packed->IsLoaded());
    ASSERT_TRUE(binary->LoadElement(0, 0));
    ASSERT_TRUE(packed->IsLoaded());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(packed->GetData()), packed->GetSize()), big);
    // The address is kept to show that a second load succeeds without replacing the buffer, so
    // pointers handed out earlier stay valid.
    const uint8_t* data = packed->GetData();
    EXPECT_TRUE(binary->LoadElement(0, 0));
    EXPECT_EQ(packed->GetData(), data);  // loaded once
    binary->UnloadElement(0);
    EXPECT_FALSE(packed->IsLoaded());
}

TEST_F(BankFixture, SizeZeroLoadsAsNothing)
{
    EXPECT_TRUE(binary->LoadElement(2, 0));
    // A load that returned true is no proof of data: an empty element reports success and still
    // counts as not loaded.
    EXPECT_FALSE(Element("Empty")->IsLoaded());
    // The bank has three elements, so index 7 is out of range and fails.
    EXPECT_FALSE(binary->LoadElement(7, 0));
    EXPECT_EQ(reader.FindBank(kBankMusics)->GetCount(), 0u);
}

TEST_F(BankFixture, CompressedStreamInflatesOnce)
{
    CBinaryElement* packed = Element("Packed");
    auto first = reader.OpenStream("Bank://Binary Data/Packed", true, false);
    ASSERT_NE(first, nullptr);
    // Opening a stream on a compressed element loads it as a side effect.
    ASSERT_TRUE(packed->IsLoaded());
    const uint8_t* data = packed->GetData();
    auto second = packed->OpenStream(false);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(packed->GetData(), data);
    // Both streams read the same buffer but keep their own positions: reading the first to its end
    // leaves the second at its start.
    EXPECT_EQ(ReadAll(*first), big);
    EXPECT_EQ(ReadAll(*second), big);
}

TEST_F(BankFixture, StoredStreamReadsTheFileRegion)
{
    CBinaryElement* stored = Element("Stored");
    for (bool separate : {false, true}) {
        SCOPED_TRACE(separate);
        auto s = stored->OpenStream(separate);
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(stored->IsLoaded());
        EXPECT_EQ(ReadAll(*s), "stored bytes");
        uint8_t byte = 0;
        // The stream ends with the element's last byte, not with the file.
        EXPECT_EQ(s->ReadByte(&byte), StreamEndOfData);
    }
}

TEST_F(BankFixture, LockedElementSurvivesUnloadAll)
{
    EXPECT_FALSE(binary->LockElement(1));  // not loaded: no lock
    ASSERT_TRUE(binary->LoadElement(1, 0));
    ASSERT_TRUE(binary->LockElement(1));
    binary->UnloadAll();
    EXPECT_TRUE(Element("Stored")->IsLoaded());
    // Unlocking does not unload; the data goes with the next UnloadAll.
    binary->UnlockElement(1);
    binary->UnloadAll();
    EXPECT_FALSE(Element("Stored")->IsLoaded());
}

TEST_F(BankFixture, StringsAreTerminated)
{
    CBank* strings = reader.FindBank(kBankStrings);
    // Element 0 is stored and element 1 compressed, so both ways of loading have to add the
    // terminator.
    for (uint32_t i : {0u, 1u}) {
        ASSERT_TRUE(strings->LoadElement(i, 0));
        auto* e = static_cast<CStringElement*>(strings->GetElement(i));
        EXPECT_EQ(e->GetText()[e->GetSize()], 0);
        auto s = e->OpenStream(false);
        ASSERT_NE(s, nullptr);
        // The terminator is not part of GetSize, but the stream delivers it.
        EXPECT_EQ(s->GetSize(), e->GetSize() + 1);
    }
    EXPECT_STREQ(static_cast<CStringElement*>(strings->GetElement(0))->GetText(), "no terminator");
    strings->UnloadAll();
    // An unloaded string element gives no stream, unlike a stored binary element, which opens
    // straight from the file.
    EXPECT_EQ(strings->GetElement(0)->OpenStream(false), nullptr);
}

TEST(BankBroken, ElementPayloadsThatDoNotFit)
{
    Pack::Bytes text = Pack::Deflate(reinterpret_cast<const uint8_t*>("0123456789"), 10, 9);
    // A zlib stream ends in a four-byte checksum, so cutting five bytes also takes the last byte
    // of the compressed data.
    Pack::Bytes cut(text.begin(), text.end() - 5);
    struct Case {
        const char* name;
        // Begins with two 32-bit words, the full size and the compressed size, where 0 in the
        // second means that the bytes are stored as they are.
        Pack::Bytes payload;
        uint32_t error;
    } cases[] = {
        {"stored size past the bank", Concat({U32Bytes(1000), U32Bytes(0), {1, 2}}), StreamEndOfData},
        {"size + 1 wraps", Concat({U32Bytes(0xFFFFFFFF), U32Bytes(0), {1}}), StreamCodecError},
        {"truncated zlib stream", Concat({U32Bytes(10), U32Bytes(uint32_t(cut.size())), cut}), StreamEndOfData},
        {"garbage", Concat({U32Bytes(10), U32Bytes(4), {9, 9, 9, 9}}), StreamCodecError},
        {"inflates short of its size", Concat({U32Bytes(11), U32Bytes(uint32_t(text.size())), text}), StreamEndOfData},
        {"header only", U32Bytes(10), StreamEndOfData},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A bank file of one element whose payload is the case's bytes.
        Pack::Bytes bank = Concat({U32Bytes(kBankBinaryData), {1, 0, 'B'}, U32Bytes(kBankVersion1), U32Bytes(1),
                                   U32Bytes(4 + 3 + 4 + 4 + 4), {1, 0, 'E', 0, 0}, c.payload});
        // The bank itself loads, since the 19 bytes before the element are well formed: type 4,
        // name 3, version 4, count 4 and offset 4. The bad payload is met by LoadElement.
        auto b = LoadBank(nullptr, WriteScratchFile("broken.bank", bank).c_str(), 0, 0);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->LoadElement(0, 0));
        EXPECT_EQ(GetBankError(), c.error);
        EXPECT_FALSE(b->GetElement(0)->IsLoaded());
        EXPECT_EQ(b->GetElement(0)->OpenStream(false), nullptr);
    }
    EXPECT_EQ(LoadBank(nullptr, ScratchPath("no-such.bank").c_str(), 0, 0), nullptr);
    EXPECT_EQ(GetBankError(), StreamCannotOpenRead);
}

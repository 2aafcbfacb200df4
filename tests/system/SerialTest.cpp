// The Serial class over a fake port: the bytes each mode writes, the frames it reads, the
// reads it asks of the port, and the port's state.
#include "system/CISerial.h"
#include "tests/system/SystemScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The line behind the fake ports: what the script wrote, what it will read, every read it
// asked for, and the port's settings.
struct FakeLine {
    std::string written;
    std::string incoming;
    // Index of the next unread byte of incoming. Read moves it by the count it delivered, so it
    // stays within the text and tells a test exactly how many bytes a script took.
    size_t readAt = 0;
    // The sizes asked for, not those delivered: a request for 4096 bytes that yields 10 is logged
    // as 4096.
    std::vector<size_t> reads;
    std::vector<uint32_t> timeOuts;
    uint32_t rate = 9600;
    bool refuseTimeOut = false;
};

// OpenFake gets nothing but a port name, so the ports reach the fixture's line through this
// pointer. SetUp sets it and TearDown clears it; a fake port must not be used outside that span.
FakeLine* line = nullptr;

// Holds no state of its own: ports opened one after the other in a script all work on the same
// line, so the rate and the logs outlast a ClosePort.
class FakePort final : public ISerialPort {
public:
    bool SetTimeOut(uint32_t millisecondsPerByte) override
    {
        // The value is logged before the answer, so a refused time-out shows up in the list as
        // well.
        line->timeOuts.push_back(millisecondsPerByte);
        return !line->refuseTimeOut;
    }
    bool GetRate(uint32_t& rate) override
    {
        rate = line->rate;
        return true;
    }
    bool SetRate(uint32_t rate) override
    {
        line->rate = rate;
        return true;
    }
    size_t Write(const void* data, size_t size) override
    {
        line->written.append(static_cast<const char*>(data), size);
        return size;
    }
    size_t Read(void* data, size_t size) override
    {
        line->reads.push_back(size);
        // Delivers what is left when less than size remains, and 0 at the end of the text. The
        // short count comes back at once and plays the part of a read that ran out of time.
        size_t count = std::min(size, line->incoming.size() - line->readAt);
        line->incoming.copy(static_cast<char*>(data), count, line->readAt);
        line->readAt += count;
        return count;
    }
};

std::unique_ptr<ISerialPort> OpenFake(const char* name)
{
    // This one name refuses to open, which gives the tests a failed OpenPort(9); other names, such
    // as "AUX", succeed.
    if (std::string(name) == "COM9")
        return nullptr;
    return std::make_unique<FakePort>();
}

// Runs the script with a port opened as s, over a line that will read incoming.
class SerialFixture : public ::testing::Test {
protected:
    FakeLine fake;

    void SetUp() override
    {
        line = &fake;
        previous = SetSerialPortOpener(OpenFake);
    }
    void TearDown() override
    {
        SetSerialPortOpener(previous);
        line = nullptr;
    }
    ScriptRun Run(const std::string& text, const std::string& incoming = "", uint32_t rate = 9600)
    {
        // Assigns into the existing object, so the global pointer stays valid while the logs, the
        // read position and the settings of the previous run disappear. Anything set on fake
        // before Run is lost for the same reason.
        fake = FakeLine();
        fake.incoming = incoming;
        fake.rate = rate;
        RegisterSerialClass();
        RegisterSystemClasses();
        // The prefix opens port 3, so each script starts with s open as "COM3" and the first
        // time-out already logged.
        return RunScript("s = New Serial(); s.OpenPort(3);\n" + text);
    }

private:
    SerialPortOpener previous = nullptr;
};

std::string Hex(const std::string& bytes)
{
    std::string text;
    char digits[3];
    // Reading the bytes as unsigned keeps 0xFF as "FF"; a signed char would widen to a negative
    // int and print more than two digits.
    for (unsigned char c : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", c);
        text += digits;
    }
    return text;
}

// Takes ints so that values above 0x7F need no cast in the tables, and appends byte by byte so
// that zeros stay in the text instead of ending it.
std::string Bytes(std::initializer_list<int> values)
{
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

} // namespace

TEST_F(SerialFixture, SendWritesEachKindInBothModes)
{
    struct Case {
        const char* script;
        // A framed value is a type word, a length word and the data, with big-endian words: 258
        // gives 1, 4, 0x102. A text counts its closing zero, so 'ab' has length 3. A double goes
        // out as a truncated integer. A Binary puts its byte ordering where the others have the
        // length, then its size and bytes. Raw mode drops the headers and writes integers
        // little-endian, so 258 becomes 02 01 00 00.
        const char* written;  // hex
    };
    const Case cases[] = {
        {"a = s.Send(258);", "00000001" "00000004" "00000102"},
        {"a = s.Send('ab');", "00000003" "00000003" "616200"},
        {"a = s.Send(2.9);", "00000001" "00000004" "00000002"},
        {"a = s.Send(-1);", "00000001" "00000004" "FFFFFFFF"},
        {"a = s.Send('');", "00000003" "00000001" "00"},
        {"b = New Binary(); b.AllocateData(3); b.SetByte(0, 1); b.SetByte(1, 2); b.SetByte(2, 3);"
         "b.SetByteOrdering(Binary.BIG_ENDIAN); a = s.Send(b);",
         "00000004" "00000001" "00000003" "010203"},
        {"b = New Binary(); a = s.Send(b);", "00000004" "00000002" "00000000"},
        {"s.SetMode(s.TRANSFER_MODE_RAW); a = s.Send(258);", "02010000"},
        {"s.SetMode(1); a = s.Send(2.9);", "02000000"},
        {"s.SetMode(1); a = s.Send('ab');", "616200"},
        {"s.SetMode(1); b = New Binary(); b.AllocateData(2); b.SetByte(0, 9); b.SetByte(1, 8);"
         "a = s.Send(b);",
         "0908"},
    };
    for (const Case& c : cases) {
        ScriptRun run = Run(c.script);
        ASSERT_EQ(run.code, 0) << c.script << ": " << run.message;
        EXPECT_EQ(run.Global("a"), "1") << c.script;
        EXPECT_EQ(Hex(fake.written), c.written) << c.script;
    }
}

TEST_F(SerialFixture, ReceiveReadsFramesAndRawValues)
{
    // 1.5 as an IEEE double is 0x3FF8000000000000. Frames carry it with the high byte first; the
    // raw case below lists the same bytes in reverse.
    const std::string bigEndianOneAndHalf = Bytes({0x3F, 0xF8, 0, 0, 0, 0, 0, 0});
    struct Case {
        const char* name;
        const char* script;
        std::string incoming;
        const char* expected;  // the global a
        // Shows where a receive gives up. A wrong type stops after the 4 bytes of the type word, a
        // wrong integer length after 8, and both leave the rest on the line. A text frame of
        // length 2 takes 4 + 4 + 2 = 10 bytes even when more text follows.
        size_t consumed;       // bytes taken from the line
    };
    const Case cases[] = {
        {"framed integer", "a = s.ReceiveLong();", Bytes({0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 1, 2}), "258", 12},
        {"integer on a text frame", "a = s.ReceiveLong();", Bytes({0, 0, 0, 3, 0, 0, 0, 3, 'a', 'b', 0}), "0", 4},
        {"integer of length 8", "a = s.ReceiveLong();", Bytes({0, 0, 0, 1, 0, 0, 0, 8, 0, 0, 0, 1}), "0", 8},
        {"short integer", "a = s.ReceiveLong();", Bytes({0, 0, 0, 1, 0, 0, 0, 4, 0, 0}), "0", 10},
        {"framed double", "a = s.ReceiveDouble();", Bytes({0, 0, 0, 2, 0, 0, 0, 8}) + bigEndianOneAndHalf,
         "1.5", 16},
        {"double on an integer frame", "a = s.ReceiveDouble();", Bytes({0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0, 1}),
         "0", 4},
        {"framed text", "a = s.ReceiveString();", Bytes({0, 0, 0, 3, 0, 0, 0, 3, 'a', 'b', 0}), "ab", 11},
        {"text ends at its zero", "a = s.ReceiveString();", Bytes({0, 0, 0, 3, 0, 0, 0, 4, 'a', 0, 'c', 'd'}),
         "a", 12},
        {"text without zero stops at the frame", "a = s.ReceiveString();",
         Bytes({0, 0, 0, 3, 0, 0, 0, 2, 'x', 'y', 'z', 0}), "xy", 10},
        {"short text", "a = s.ReceiveString();", Bytes({0, 0, 0, 3, 0, 0, 0, 5, 'a', 'b'}), "", 10},
        {"raw integer", "s.SetMode(1); a = s.ReceiveLong();", Bytes({2, 1, 0, 0}), "258", 4},
        {"raw double", "s.SetMode(1); a = s.ReceiveDouble();", Bytes({0, 0, 0, 0, 0, 0, 0xF8, 0x3F}), "1.5", 8},
        {"raw text", "s.SetMode(1); a = s.ReceiveString();", Bytes({'h', 'i', 0, 'x'}), "hi", 3},
        {"raw text cut off", "s.SetMode(1); a = s.ReceiveString();", Bytes({'h', 'i'}), "", 2},
        {"closed", "s.ClosePort(); a = s.ReceiveLong() + s.ReceiveString() + s.ReceiveDouble();",
         Bytes({0, 0, 0, 1}), "00", 0},
    };
    for (const Case& c : cases) {
        ScriptRun run = Run(c.script, c.incoming);
        ASSERT_EQ(run.code, 0) << c.name << ": " << run.message;
        EXPECT_EQ(run.Global("a"), c.expected) << c.name;
        EXPECT_EQ(fake.readAt, c.consumed) << c.name;
    }
}

TEST_F(SerialFixture, ReceiveBinaryFillsItsTargetOrEmptiesIt)
{
    struct Case {
        const char* name;
        const char* script;
        std::string incoming;
        const char* expected;  // the global a
    };
    // Type 4, byte ordering 1, size 3, then the bytes 7, 8 and 9; described by the script below
    // this reads "3:1 7 8 9". After a failure the Binary reads "0:2", even when the target had 9
    // bytes allocated before the call.
    const std::string frame = Bytes({0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 3, 7, 8, 9});
    // Appended to each script, which must leave its Binary in r and end with a complete statement.
    // The result is the size, the byte ordering and then the bytes in decimal.
    const char* describe = "a = r.GetDataSize() + ':' + r.GetByteOrdering();"
                           "for (i = 0; i < r.GetDataSize(); i++) { a = a + ' ' + r.GetByte(i); }";
    const Case cases[] = {
        {"framed into a target", "b = New Binary(); b.AllocateData(9); s.ReceiveBinary(b); r = b;", frame,
         "3:1 7 8 9"},
        {"framed, a new Binary", "r = s.ReceiveBinary();", frame, "3:1 7 8 9"},
        {"framed, size ignored", "r = s.ReceiveBinary(1);", frame, "3:1 7 8 9"},
        {"wrong type", "b = New Binary(); b.AllocateData(9); r = s.ReceiveBinary(b);",
         Bytes({0, 0, 0, 3, 0, 0, 0, 1}), "0:2"},
        {"short payload", "r = s.ReceiveBinary();", Bytes({0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0, 3, 7}), "0:2"},
        {"raw with a size", "s.SetMode(1); r = s.ReceiveBinary(2);", Bytes({5, 6, 7}), "2:2 5 6"},
        {"raw with a length", "s.SetMode(1); r = s.ReceiveBinary();", Bytes({2, 0, 0, 0, 5, 6, 7}), "2:2 5 6"},
        {"raw short", "s.SetMode(1); r = s.ReceiveBinary(New Binary(), 4);", Bytes({5, 6, 7}), "0:2"},
        {"raw size 0", "s.SetMode(1); r = s.ReceiveBinary(0);", Bytes({5}), "0:2"},
        {"closed", "s.ClosePort(); r = s.ReceiveBinary();", frame, "0:2"},
    };
    for (const Case& c : cases) {
        ScriptRun run = Run(std::string(c.script) + describe, c.incoming);
        ASSERT_EQ(run.code, 0) << c.name << ": " << run.message;
        EXPECT_EQ(run.Global("a"), c.expected) << c.name;
    }
}

// A false announced length costs one piece's wait and buffer, not the length's.
TEST_F(SerialFixture, AnnouncedLengthIsReadInPieces)
{
    // Announces 0x000F4240 = 1,000,000 bytes but supplies ten. The raw case spells the same length
    // with its low byte first.
    const std::string million = Bytes({0, 0x0F, 0x42, 0x40}) + std::string(10, 'x');
    struct Case {
        const char* script;
        std::string incoming;
        const char* expected;
    };
    const Case cases[] = {
        {"r = s.ReceiveBinary(); a = r.GetDataSize();", Bytes({0, 0, 0, 4, 0, 0, 0, 2}) + million, "0"},
        {"a = s.ReceiveString();", Bytes({0, 0, 0, 3}) + million, ""},
        {"s.SetMode(1); r = s.ReceiveBinary(); a = r.GetDataSize();", Bytes({0x40, 0x42, 0x0F, 0}) +
             std::string(10, 'x'), "0"},
        {"s.SetMode(1); r = s.ReceiveBinary(1000000); a = r.GetDataSize();", std::string(10, 'x'), "0"},
    };
    for (const Case& c : cases) {
        ScriptRun run = Run(c.script, c.incoming);
        ASSERT_EQ(run.code, 0) << c.script << ": " << run.message;
        EXPECT_EQ(run.Global("a"), c.expected) << c.script;
        // Stops here if nothing was read, because back() on an empty vector is undefined.
        ASSERT_FALSE(fake.reads.empty());
        // The last request is one piece of 4096 bytes. It returns ten, and the receiver gives up
        // instead of asking for the rest of the million; asking for the full length at once would
        // show up here as 1000000.
        EXPECT_EQ(fake.reads.back(), 4096u) << c.script;
        EXPECT_EQ(fake.readAt, c.incoming.size()) << c.script;
    }
    // A whole transfer over several pieces arrives unchanged.
    std::string payload;
    // The pattern wraps at 256, so the bytes looked at later are 9999 * 7 = 69993, which leaves
    // 105, and 4096 * 7 = 28672, which leaves 0. Byte 4096 is the first of the second piece.
    for (int i = 0; i < 10000; ++i)
        payload += static_cast<char>(i * 7);
    ScriptRun run = Run("r = s.ReceiveBinary(); a = r.GetDataSize() + ' ' + r.GetByte(9999) + ' ' + r.GetByte(4096);",
                        Bytes({0, 0, 0, 4, 0, 0, 0, 2, 0, 0, 0x27, 0x10}) + payload);
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("a"), "10000 " + std::to_string(static_cast<uint8_t>(9999 * 7)) + " " +
                                   std::to_string(static_cast<uint8_t>(4096 * 7)));
    // Three header words of 4 bytes for type, ordering and size, then the 0x2710 = 10000 bytes as
    // 4096 + 4096 + 1808; the last piece asks for no more than what remains.
    EXPECT_EQ(fake.reads, (std::vector<size_t>{4, 4, 4, 4096, 4096, 1808}));
}

// What one side sends in framed mode, the other receives as the same values.
TEST_F(SerialFixture, FramedValuesCrossTheLine)
{
    ScriptRun sent = Run("b = New Binary(); b.AllocateData(2); b.SetWord(0, 0x0A0D); s.Send(b);"
                         "s.Send(0x0A0D1113); s.Send('line\\r\\n'); s.Send(7.9);");
    ASSERT_EQ(sent.code, 0) << sent.message;
    // The copy is needed: the second Run resets fake before it fills incoming, and a reference to
    // fake.written would be empty by then.
    std::string wire = fake.written;
    // Values are received in the order they were sent. The last one is read with ReceiveLong
    // because 7.9 was sent as the integer 7; the carriage returns and line feeds in the others
    // must arrive unchanged.
    ScriptRun run = Run("r = s.ReceiveBinary(); a = r.GetWord(0) + ' ' + s.ReceiveLong() + ' ' +"
                        "(s.ReceiveString() == 'line\\r\\n') + ' ' + s.ReceiveLong();",
                        wire);
    ASSERT_EQ(run.code, 0) << run.message;
    EXPECT_EQ(run.Global("a"), std::to_string(0x0A0D) + " " + std::to_string(0x0A0D1113) + " 1 7");
}

TEST_F(SerialFixture, PortStateAndSettings)
{
    struct Case {
        const char* script;
        const char* expected;  // the global a
    };
    // An open port refuses a second OpenPort and keeps its name. A closed one has an empty name,
    // hence the two spaces in "0  0 0", and refuses a new rate or time-out. The time-out and the
    // transfer mode belong to the Serial object, so they survive closing and opening again.
    const Case cases[] = {
        {"a = s.IsOpen() + ' ' + s.GetPortName() + ' ' + s.GetTimeOut();", "1 COM3 5000"},
        {"a = s.OpenPort('COM4') + ' ' + s.GetPortName();", "0 COM3"},
        {"s.ClosePort(); a = s.IsOpen() + ' ' + s.GetPortName() + ' ' + s.GetRate() + ' ' + s.SetRate(9600);",
         "0  0 0"},
        {"s.ClosePort(); a = s.OpenPort() + ' ' + s.GetPortName();", "1 COM1"},
        {"s.ClosePort(); a = s.OpenPort('AUX') + ' ' + s.GetPortName();", "1 AUX"},
        {"s.ClosePort(); a = s.OpenPort(9) + ' ' + s.IsOpen() + ' ' + s.GetPortName();", "0 0 "},
        {"s.ClosePort(); a = s.SetTimeOut(100) + ' ' + s.GetTimeOut(); s.OpenPort();", "0 5000"},
        {"a = s.SetTimeOut(100) + ' ' + s.GetTimeOut(); s.ClosePort(); s.OpenPort();", "1 100"},
        {"a = s.GetRate() + ' ' + s.SetRate(256000) + ' ' + s.GetRate();", "9600 1 256000"},
        {"s.SetMode(1); s.ClosePort(); s.OpenPort(); a = s.GetMode() + ' ' + s.TRANSFER_MODE_PELMIRA + ' ' +"
         "s.TRANSFER_MODE_UNKNOWN;",
         "1 2 0"},
        {"s.SetMode(1); a = s.SetMode(2) + s.GetMode();", "3"},
        {"s.ClosePort(); a = s.Send(1);", "0"},
    };
    for (const Case& c : cases) {
        ScriptRun run = Run(c.script);
        ASSERT_EQ(run.code, 0) << c.script << ": " << run.message;
        EXPECT_EQ(run.Global("a"), c.expected) << c.script;
    }
    // The time-out in force reaches the port at every opening.
    Run("s.SetTimeOut(100); s.ClosePort(); s.OpenPort(); s.SetTimeOut(0);");
    // 5000 comes from the opening that Run puts in front, 100 from SetTimeOut, the second 100 from
    // the new opening, and 0 from the last SetTimeOut.
    EXPECT_EQ(fake.timeOuts, (std::vector<uint32_t>{5000, 100, 100, 0}));
    // A port whose time-outs cannot be set is closed again.
    fake.refuseTimeOut = true;
    // Calls RunScript directly, since Run would replace fake and with it the refusal just set.
    ScriptRun refused = RunScript("s = New Serial(); a = s.OpenPort() + ' ' + s.IsOpen() + ' ' + s.GetPortName();");
    EXPECT_EQ(refused.Global("a"), "0 0 ");
}

TEST_F(SerialFixture, RatesAndArgumentErrors)
{
    // Each listed speed must be accepted and then read back as the same number from the port.
    for (int rate : {110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600, 115200,
                     128000, 256000}) {
        ScriptRun run = Run("a = s.SetRate(" + std::to_string(rate) + ") + ' ' + s.GetRate();");
        EXPECT_EQ(run.Global("a"), "1 " + std::to_string(rate));
    }
    // A speed outside the list reads back as 0.
    EXPECT_EQ(Run("a = s.GetRate();", "", 12345).Global("a"), "0");

    struct Case {
        const char* script;
        int error;
    };
    // Error 21 stands for a wrong number of arguments and 14 for an argument whose type or value
    // does not fit. ReceiveBinary(1, 2) therefore gives 14, as two arguments are allowed but not
    // two sizes.
    const Case cases[] = {
        {"s.SetRate(12345);", 14}, {"s.SetRate(100);", 14},     {"s.SetRate('x');", 14},
        {"s.SetRate();", 21},      {"s.SetRate(9600, 1);", 21}, {"s.Send();", 21},
        {"s.Send(1, 2);", 21},     {"s.Send(s);", 14},          {"s.SetMode(3);", 14},
        {"s.SetMode(0);", 14},     {"s.SetMode('1');", 14},     {"s.SetMode(1, 2);", 21},
        {"s.SetTimeOut('x');", 14}, {"s.SetTimeOut();", 21},    {"s.OpenPort(s);", 14},
        {"s.ReceiveBinary(1, 2, 3);", 21}, {"b = New Binary(); s.ReceiveBinary(b, b);", 14},
        {"s.ReceiveBinary(1, 2);", 14},
    };
    for (const Case& c : cases) {
        ScriptRun run = Run(c.script);
        EXPECT_EQ(run.code, c.error) << c.script;
    }
}

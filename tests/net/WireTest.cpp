// The messages byte for byte in both directions, and how received bytes are cut into them.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "net/LorNetWire.h"

namespace {

// Reads pairs of hex digits until sscanf finds no more. %n stores how many characters were used,
// including the leading space, and is not counted in the result, so one conversion gives 1. An
// empty string gives an empty vector.
std::vector<uint8_t> Bytes(const char* hex)
{
    std::vector<uint8_t> bytes;
    unsigned value;
    int used;
    while (std::sscanf(hex, " %2x%n", &value, &used) == 1) {
        bytes.push_back(uint8_t(value));
        hex += used;
    }
    return bytes;
}

// The inverse of Bytes for upper-case text with single spaces. Comparing this form instead of raw
// vectors makes a failed expectation print the bytes themselves.
std::string Hex(const uint8_t* bytes, size_t length)
{
    std::string text;
    // Room for a space, two digits and the terminating zero.
    char part[4];
    for (size_t i = 0; i < length; ++i) {
        std::snprintf(part, sizeof part, i ? " %02X" : "%02X", bytes[i]);
        text += part;
    }
    return text;
}

LorNetText T(const char* text)
{
    return LorNetTextOf(text);
}

// Builds the fields of a message from one-letter codes, so that a table row names only what its
// message carries. Fields left out keep their defaults, and the round trip below also checks that
// parsing leaves those at the same defaults.
LorNetFields F(std::initializer_list<std::pair<char, uint32_t>> values,
               std::initializer_list<std::pair<char, const char*>> texts = {})
{
    LorNetFields f;
    for (auto [code, v] : values) {
        switch (code) {
        case 'g': f.tag = uint16_t(v); break;
        case 'v': f.version = uint16_t(v); break;
        case 'u': f.user = v; break;
        case 's': f.session = v; break;
        case 'm': f.master = v; break;
        case 'd': f.sender = v; break;
        case 'r': f.target = v; break;
        }
    }
    // Any code other than 'a' and 'N' lands in text; the tables write 'n' for it.
    for (auto [code, t] : texts)
        (code == 'a' ? f.address : code == 'N' ? f.sessionName : f.text) = T(t);
    return f;
}

// One message in both forms. The kind also tells the test which direction or transport to parse it
// with, so a row needs no column for that.
struct WireCase {
    const char* name;
    LorNetKind kind;
    LorNetFields fields;
    const char* hex;
};

// Numbers are little-endian, so tag 0xFFFE is written FE FF. A stream text follows its four-byte
// count: JoinRequest is the type 04, the count 04 00 00 00 and the four letters of "room". The
// trailing text of a datagram has no count and runs to the end. Type bytes are shared, as 01 opens
// SessionMessage, Delivery and the Delivery datagram, so the reader must know the direction and
// the transport.
const WireCase kCases[] = {
    {"SessionMessage", LorNetKind::SessionMessage, F({{'g', 0xFFFE}, {'s', 2}}, {{'n', "hi"}}),
     "01 FE FF 02 00 00 00 02 00 00 00 68 69"},
    {"ServerMessage", LorNetKind::ServerMessage, F({{'g', 1}}, {{'n', "ab"}}),
     "02 01 00 02 00 00 00 61 62"},
    {"UserMessage", LorNetKind::UserMessage, F({{'s', 2}, {'r', 3}}, {{'n', "z"}}),
     "03 00 00 02 00 00 00 03 00 00 00 01 00 00 00 7A"},
    {"JoinRequest", LorNetKind::JoinRequest, F({}, {{'n', "room"}}), "04 04 00 00 00 72 6F 6F 6D"},
    {"LeaveRequest", LorNetKind::LeaveRequest, F({{'s', 2}}), "05 02 00 00 00"},
    {"RenameRequest", LorNetKind::RenameRequest, F({}, {{'n', "al"}}), "0B 02 00 00 00 61 6C"},
    {"Hello", LorNetKind::Hello, F({{'v', 3}}, {{'n', "bob"}}), "0C 03 00 03 00 00 00 62 6F 62"},
    {"Delivery relayed from 5", LorNetKind::Delivery,
     F({{'g', 0xFFFE}, {'s', 2}, {'d', 5}}, {{'n', "hi"}}),
     "01 FE FF 02 00 00 00 05 00 00 00 02 00 00 00 68 69"},
    {"UserLeft", LorNetKind::UserLeft, F({{'u', 5}, {'s', 2}, {'m', 1}}),
     "05 05 00 00 00 02 00 00 00 01 00 00 00"},
    {"UserJoined", LorNetKind::UserJoined, F({{'u', 1}, {'s', 2}, {'m', 1}}, {{'n', "al"}, {'a', "1.2.3.4"}}),
     "06 01 00 00 00 02 00 00 00 01 00 00 00 02 00 00 00 61 6C 07 00 00 00 31 2E 32 2E 33 2E 34"},
    {"UserIsOn", LorNetKind::UserIsOn, F({{'u', 1}, {'s', 2}, {'m', 1}}, {{'n', "al"}, {'a', "1.2.3.4"}}),
     "07 01 00 00 00 02 00 00 00 01 00 00 00 02 00 00 00 61 6C 07 00 00 00 31 2E 32 2E 33 2E 34"},
    {"Joined", LorNetKind::Joined,
     F({{'u', 1}, {'s', 2}, {'m', 1}}, {{'n', "al"}, {'a', "127.0.0.1"}, {'N', "room"}}),
     "08 01 00 00 00 02 00 00 00 01 00 00 00 02 00 00 00 61 6C 09 00 00 00 31 32 37 2E 30 2E 30 "
     "2E 31 04 00 00 00 72 6F 6F 6D"},
    {"Motd", LorNetKind::Motd, F({}, {{'n', "LorAPI Version 1.22"}}),
     "0A 13 00 00 00 4C 6F 72 41 50 49 20 56 65 72 73 69 6F 6E 20 31 2E 32 32"},
    {"Renamed", LorNetKind::Renamed, F({{'u', 4}}, {{'n', "bo"}}), "0B 04 00 00 00 02 00 00 00 62 6F"},
    {"Welcome", LorNetKind::Welcome, F({{'v', 3}, {'u', 7}}), "0C 03 00 07 00 00 00"},
    {"Delivery datagram", LorNetKind::DeliveryDatagram,
     F({{'g', 1}, {'s', 2}, {'d', 3}, {'r', 0}}, {{'n', "x"}}),
     "01 01 00 02 00 00 00 03 00 00 00 00 00 00 00 78"},
    {"ServerMessage datagram", LorNetKind::ServerMessageDatagram, F({{'g', 1}, {'d', 3}}, {{'n', "x"}}),
     "02 01 00 03 00 00 00 78"},
};

// Compares contents rather than addresses. The explicit sizes mean that neither text needs a
// terminating zero and that a zero byte inside counts like any other.
bool SameText(const LorNetText& a, const LorNetText& b)
{
    return a.size == b.size && std::string(reinterpret_cast<const char*>(a.data), a.size) ==
                                   std::string(reinterpret_cast<const char*>(b.data), b.size);
}

} // namespace

// Takes each row through both encoders and then back through the parser, so an error made alike in
// building and cutting still shows against the written bytes.
TEST(NetWire, EveryMessageBuildsAndCutsByteForByte)
{
    for (const WireCase& c : kCases) {
        SCOPED_TRACE(c.name);
        LorNetMessage built;
        LorNetEncode(built, c.kind, c.fields);
        EXPECT_EQ(Hex(built.GetData(), built.GetLength()),
                  Hex(Bytes(c.hex).data(), Bytes(c.hex).size()));
        // The payload encoder is a second way to the same bytes and has to agree with the message
        // encoder for each kind.
        LorNetPayload payload = LorNetEncodePayload(c.kind, c.fields);
        EXPECT_EQ(Hex(payload.bytes.get(), payload.length), Hex(built.GetData(), built.GetLength()));

        std::vector<uint8_t> bytes = Bytes(c.hex);
        LorNetParsed parsed;
        // Relies on the order of LorNetKind: kinds for the server come first, those for a client
        // start at Delivery, and datagrams start at DeliveryDatagram. A new kind has to be placed
        // inside its group, or this test parses it the wrong way.
        bool datagram = c.kind >= LorNetKind::DeliveryDatagram;
        if (datagram) {
            ASSERT_TRUE(LorNetReadDatagram(bytes.data(), bytes.size(), parsed));
        } else {
            LorNetDirection direction = c.kind >= LorNetKind::Delivery ? LorNetDirection::ToClient
                                                                       : LorNetDirection::ToServer;
            ASSERT_EQ(LorNetCutStream(bytes.data(), bytes.size(), direction, parsed),
                      LorNetCut::Complete);
            EXPECT_EQ(parsed.size, bytes.size());
            // Every shorter prefix waits for more, and a longer buffer cuts the same size.
            for (size_t n = 1; n < bytes.size(); ++n)
                ASSERT_EQ(LorNetCutStream(bytes.data(), n, direction, parsed), LorNetCut::Incomplete)
                    << n;
            // The extra byte plays the start of a following message, which must not be counted in
            // the size. push_back may move the buffer, so the cut is repeated and parsed is filled
            // again from the bytes where they now stand.
            bytes.push_back(0xEE);
            ASSERT_EQ(LorNetCutStream(bytes.data(), bytes.size(), direction, parsed),
                      LorNetCut::Complete);
            EXPECT_EQ(parsed.size, bytes.size() - 1);
        }
        // Since type bytes are shared, this checks that the direction or transport led to the
        // right kind.
        EXPECT_EQ(parsed.kind, c.kind);
        EXPECT_EQ(parsed.tag, c.fields.tag);
        EXPECT_EQ(parsed.version, c.fields.version);
        EXPECT_EQ(parsed.user, c.fields.user);
        EXPECT_EQ(parsed.session, c.fields.session);
        EXPECT_EQ(parsed.master, c.fields.master);
        EXPECT_EQ(parsed.sender, c.fields.sender);
        EXPECT_EQ(parsed.target, c.fields.target);
        EXPECT_TRUE(SameText(parsed.text, c.fields.text));
        EXPECT_TRUE(SameText(parsed.address, c.fields.address));
        EXPECT_TRUE(SameText(parsed.sessionName, c.fields.sessionName));
    }
}

TEST(NetWire, JoinedOfTheExampleIsFortyBytes)
{
    LorNetFields f = F({{'u', 1}, {'s', 2}, {'m', 1}}, {{'n', "al"}, {'a', "127.0.0.1"}, {'N', "room"}});
    // One type byte and three four-byte ids make 13. The texts add 4 + 2, 4 + 9 and 4 + 4, which
    // is 27, and 13 + 27 = 40.
    EXPECT_EQ(LorNetSizeOf(LorNetKind::Joined, f), 40u);
}

TEST(NetWire, StreamCuttingOfHostileCounts)
{
    struct Case {
        const char* name;
        LorNetDirection direction;
        const char* hex;
        LorNetCut cut;
        uint32_t size;
    };
    // The limit on a count is inclusive: 00 00 10 00 is 1048576 and waits for its text, while 01
    // 00 10 00 is one more and is refused at once, without waiting. Joined shows the same for a
    // later count: its first text is empty, so the second count is read and refused. Types are
    // judged by direction, so 06 is invalid towards the server though it is UserJoined towards a
    // client. Ids are not judged here, so a zero id still cuts as a complete message.
    const Case cases[] = {
        {"zero count is an empty text", LorNetDirection::ToServer, "0C 03 00 00 00 00 00",
         LorNetCut::Complete, 7},
        {"zero-length Delivery", LorNetDirection::ToClient,
         "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00", LorNetCut::Complete, 15},
        {"Welcome with id 0 is consumed", LorNetDirection::ToClient, "0C 03 00 00 00 00 00",
         LorNetCut::Complete, 7},
        {"LeaveRequest {0}", LorNetDirection::ToServer, "05 00 00 00 00", LorNetCut::Complete, 5},
        {"unknown type to the server", LorNetDirection::ToServer, "06 00", LorNetCut::Invalid, 0},
        {"unknown type to a client", LorNetDirection::ToClient, "02", LorNetCut::Invalid, 0},
        {"count of 2^31", LorNetDirection::ToServer, "04 00 00 00 80", LorNetCut::Invalid, 0},
        {"count of 0xFFFFFFF5", LorNetDirection::ToServer, "0C 03 00 F5 FF FF FF",
         LorNetCut::Invalid, 0},
        {"count just above 1 MiB", LorNetDirection::ToClient, "0A 01 00 10 00", LorNetCut::Invalid,
         0},
        {"count of 1 MiB waits", LorNetDirection::ToClient, "0A 00 00 10 00 41",
         LorNetCut::Incomplete, 0},
        {"second count of Joined too large", LorNetDirection::ToClient,
         "08 01 00 00 00 02 00 00 00 01 00 00 00 00 00 00 00 FF FF FF FF", LorNetCut::Invalid, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Bytes(c.hex);
        LorNetParsed parsed;
        EXPECT_EQ(LorNetCutStream(bytes.data(), bytes.size(), c.direction, parsed), c.cut) << c.name;
        // The size means something only for a complete cut; the 0 in the other rows is a filler
        // and is not compared.
        if (c.cut == LorNetCut::Complete) {
            EXPECT_EQ(parsed.size, c.size) << c.name;
        }
    }
}

TEST(NetWire, DatagramsShorterThanTheirHeaderOrOfUnknownTypeAreIgnored)
{
    struct Case {
        const char* hex;
        bool read;
        uint32_t payload;
    };
    // Each header is tried one byte short and at its exact length. Type 01 needs 1 + 2 + 4 + 4 + 4
    // = 15 bytes, so 14 are refused and 15 give an empty text. Type 02 needs 1 + 2 + 4 = 7, so 10
    // bytes leave a text of 3. The empty row has no type byte to read, so the length has to be
    // checked before the type.
    const Case cases[] = {
        {"01 01 00 02 00 00 00 03 00 00 00 00 00 00", false, 0},
        {"01 01 00 02 00 00 00 03 00 00 00 00 00 00 00", true, 0},
        {"02 01 00 03 00 00", false, 0},
        {"02 01 00 03 00 00 00", true, 0},
        {"02 01 00 03 00 00 00 61 62 63", true, 3},
        {"03 01 00 03 00 00 00", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = Bytes(c.hex);
        LorNetParsed parsed;
        EXPECT_EQ(LorNetReadDatagram(bytes.data(), bytes.size(), parsed), c.read) << c.hex;
        if (c.read) {
            EXPECT_EQ(parsed.text.size, c.payload) << c.hex;
        }
    }
}

// Runs the message beside a std::string that gets the same appends and removals, and compares the
// two after every round.
TEST(NetMessage, FrontRemovalAndGrowthKeepTheBytesInOrder)
{
    LorNetMessage message;
    std::string expected;
    for (int round = 0; round < 2000; ++round) {
        // Parts are 1 to 97 bytes long and the letter changes each round, so bytes that are moved
        // wrongly or left behind show up as the wrong letter.
        std::string part(size_t(round % 97 + 1), char('a' + round % 26));
        message.Append(part.data(), uint32_t(part.size()));
        expected += part;
        // Drops run from 0 to 130 and are on average larger than the appends, so the message is
        // often emptied and filled again. As 97 and 131 share no factor, no pair of part and drop
        // sizes repeats within the 2000 rounds.
        uint32_t drop = uint32_t(round * 7 % 131);
        if (drop > expected.size())
            drop = uint32_t(expected.size());
        // The drop was cut to what is held, so removing exactly the whole content is tested, but
        // never more than that.
        message.RemoveFront(drop);
        expected.erase(0, drop);
        ASSERT_EQ(std::string(reinterpret_cast<const char*>(message.GetData()), message.GetLength()),
                  expected)
            << round;
    }
}

TEST(NetMessage, QueueConsumesAcrossEntriesAndSharesFanOut)
{
    LorNetMessageQueue queue;
    LorNetPayload shared = LorNetPayload::Make(reinterpret_cast<const uint8_t*>("abcd"), 4);
    queue.Push(shared);
    queue.Push(reinterpret_cast<const uint8_t*>("efg"), 3);
    queue.Push(shared);
    // Three owners: the local payload and the two entries made from it. Pushing a payload shares
    // its bytes instead of copying them, which lets one message go to many receivers.
    EXPECT_EQ(shared.bytes.use_count(), 3);
    EXPECT_EQ(queue.GetQueuedBytes(), 11u);
    queue.Consume(1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(queue.RemainderAt(0)),
                          queue.RemainderLengthAt(0)),
              "bcd");
    // Crosses an entry boundary: three bytes finish "bcd" and two come off "efg", leaving "g" and
    // the second shared entry.
    queue.Consume(5);
    EXPECT_EQ(queue.GetCount(), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(queue.RemainderAt(0)),
                          queue.RemainderLengthAt(0)),
              "g");
    // One byte of "g" and the four of the last entry make exactly 5, so the queue ends empty with
    // no partial entry.
    queue.Consume(5);
    EXPECT_TRUE(queue.IsEmpty());
    EXPECT_EQ(queue.GetQueuedBytes(), 0u);
    // Finished entries must give up their share of the bytes, or a payload would live on after its
    // last receiver took it.
    EXPECT_EQ(shared.bytes.use_count(), 1);
}

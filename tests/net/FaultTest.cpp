// Peers that misbehave on real loopback: they vanish mid-stream, read slowly or never, close
// half-way, or flood the datagram port. What the protocol promises must still arrive.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "net/LorNetConnection.h"
#include "net/LorNetInstance.h"
#include "net/LorNetPlayer.h"
#include "net/LorNetServer.h"
#include "net/LorNetSocket.h"
#include "net/LorNetWire.h"
#include "tests/net/NetRecorder.h"

namespace {

using Clock = std::chrono::steady_clock;

// Copies the encoded message out of its payload, so that a test can join several or cut one short
// before sending.
std::vector<uint8_t> ServerMessage(const std::string& text)
{
    LorNetFields f;
    f.text = LorNetTextOf(text);
    LorNetPayload payload = LorNetEncodePayload(LorNetKind::ServerMessage, f);
    return std::vector<uint8_t>(payload.bytes.get(), payload.bytes.get() + payload.length);
}

// A client made of a bare socket, sending and reading exactly what the test says.
struct RawPeer {
    // Returns once the server's first bytes wait on the socket, which shows that the server has
    // accepted the peer. Server and peer share the test's thread, so every wait here has to run
    // the root's passes.
    explicit RawPeer(Loopback& loopback) : l(loopback), socket(LorNetSystemSockets())
    {
        socket.Connect("127.0.0.1", l.port);
        EXPECT_TRUE(PumpUntil(l.root, [&] { return socket.HasData(); }));
    }
    void Send(const std::vector<uint8_t>& bytes)
    {
        // The socket may take only part of the bytes. Sending resumes at done on the next pass,
        // while the passes in between let the server drain its side.
        size_t done = 0;
        EXPECT_TRUE(PumpUntil(l.root, [&] {
            int sent = socket.Send(bytes.data() + done, int32_t(bytes.size() - done));
            // A result of zero or less counts as no progress and is tried again.
            done += sent > 0 ? size_t(sent) : 0;
            return done == bytes.size();
        }));
    }
    // Reads what waits, up to limit bytes.
    size_t Read(std::vector<uint8_t>& into, size_t limit)
    {
        uint8_t area[16384];
        size_t total = 0;
        while (total < limit) {
            // The smaller of the area and the remaining allowance keeps the total within limit:
            // with 65536 allowed, at most four full areas are read. Nothing waiting and a closed
            // stream both end the loop, and the caller cannot tell them apart.
            int got = socket.Receive(area, int32_t(std::min(sizeof area, limit - total)));
            if (got <= 0)
                break;
            into.insert(into.end(), area, area + got);
            total += size_t(got);
        }
        return total;
    }

    Loopback& l;
    // Goes with the peer, which is how the tests end a connection: they close the scope that holds
    // the RawPeer.
    LorNetSocket socket;
};

// A player of the loopback root that bounces ServerMessages off its connection.
struct Echo {
    // Sets a single message going between player and server. Everything recorded earlier is
    // dropped by the Take, so a test must read older lines before it makes an Echo.
    explicit Echo(Loopback& l) : l(l)
    {
        player = l.instance->Connect("127.0.0.1", l.port, "echo");
        // An OnNewConnection line already in the recorder would end this wait at once, and the
        // line below could then pick another connection.
        EXPECT_TRUE(PumpUntil(l.root, [&] { return l.recorder.Count("OnNewConnection") > 0; }));
        connection = l.server->GetConnection(l.server->GetConnectionCount() - 1);
        l.recorder.Take();
        player->Send(reinterpret_cast<const uint8_t*>("ping"), 4, 0);
    }
    // Answers what arrived; the round trips done so far.
    int Step()
    {
        // Matching on the connection's id leaves the messages of other connections in the
        // recorder. One pong goes out for each ping and one ping for each pong, so a single
        // message stays in flight and trips counts completed rounds.
        size_t pings =
            l.recorder.TakeMatching("OnMsgFromClient c" + std::to_string(connection->GetId())).size();
        for (size_t i = 0; i < pings; ++i)
            connection->Send(reinterpret_cast<const uint8_t*>("pong"), 4, 0);
        // No player id is matched, so the echo has to be the only player whose messages are
        // recorded.
        size_t pongs = l.recorder.TakeMatching("OnMsgFromServer").size();
        for (size_t i = 0; i < pongs; ++i) {
            ++trips;
            player->Send(reinterpret_cast<const uint8_t*>("ping"), 4, 0);
        }
        return trips;
    }

    Loopback& l;
    LorNetPlayer* player;
    LorNetConnection* connection;
    int trips = 0;
};

} // namespace

TEST(NetFault, PeerGoneAfterTwoMessagesAndHalfAThird)
{
    // Closing a socket that still holds unread data makes TCP send a reset. The reset run
    // therefore leaves the server's greeting unread, and the other run reads it first.
    for (bool reset : {false, true}) {
        SCOPED_TRACE(reset ? "reset" : "close");
        Loopback l;
        {
            RawPeer peer(l);
            std::vector<uint8_t> bytes = ServerMessage("one");
            for (const auto& more : {ServerMessage("two"), ServerMessage("three")})
                bytes.insert(bytes.end(), more.begin(), more.end());
            // The stream now holds two whole messages and a third that lacks its last three bytes,
            // which must not be delivered.
            bytes.erase(bytes.end() - 3, bytes.end());
            if (!reset) {
                // Read what the server sent, so that the close is an orderly one.
                std::vector<uint8_t> welcome;
                peer.Read(welcome, 1 << 20);
            }
            peer.Send(bytes);
        }
        EXPECT_TRUE(PumpUntil(l.root, [&] { return l.recorder.Count("OnDeadConnection") > 0; }));
        // The two whole messages must come out although the peer was already gone when these
        // passes began.
        EXPECT_EQ(l.recorder.TakeMatching("OnMsgFromClient"),
                  (std::vector<std::string>{"OnMsgFromClient c1 one 0", "OnMsgFromClient c1 two 0"}));
        EXPECT_EQ(l.recorder.Count("OnDeadConnection"), 1u);
    }
}

TEST(NetFault, HalfCloseAfterThreeMessages)
{
    Loopback l;
    {
        RawPeer peer(l);
        std::vector<uint8_t> welcome;
        peer.Read(welcome, 1 << 20);
        std::vector<uint8_t> bytes;
        for (const char* text : {"a", "b", "c"}) {
            auto one = ServerMessage(text);
            bytes.insert(bytes.end(), one.begin(), one.end());
        }
        // The peer goes out of scope right after this, so the server finds the three messages and
        // the end of the stream close together and must deliver before it reports the connection
        // dead.
        peer.Send(bytes);
    }
    EXPECT_TRUE(PumpUntil(l.root, [&] { return l.recorder.Count("OnDeadConnection") > 0; }));
    EXPECT_EQ(l.recorder.Count("OnMsgFromClient"), 3u);
}

TEST(NetFault, SlowReaderGetsEveryByteInOrderWithoutHoldingOthersUp)
{
    Loopback l;
    RawPeer slow(l);
    std::vector<uint8_t> greeting;
    // The greeting has to be out of the way, because what follows is compared byte for byte with
    // the expected stream.
    slow.Read(greeting, 1 << 20);
    LorNetConnection* connection = l.server->GetConnection(0);
    Echo echo(l);
    // 4 MiB in 64 KiB messages, each filled with its own byte.
    std::vector<uint8_t> expected;
    for (int i = 0; i < 64; ++i) {
        std::vector<uint8_t> chunk(65536, uint8_t(i));
        // All 64 sends are made without a pass in between, so the server has to hold what the
        // socket does not take.
        connection->Send(chunk.data(), uint32_t(chunk.size()), uint16_t(i));
        LorNetFields f;
        f.tag = uint16_t(i);
        f.text = {chunk.data(), uint32_t(chunk.size())};
        LorNetPayload payload = LorNetEncodePayload(LorNetKind::Delivery, f);
        expected.insert(expected.end(), payload.bytes.get(), payload.bytes.get() + payload.length);
    }
    std::vector<uint8_t> received;
    auto nextRead = Clock::now();
    bool done = PumpUntil(
        l.root,
        [&] {
            echo.Step();
            if (Clock::now() >= nextRead) {
                // At most 65536 bytes are taken every 5 ms. The expected stream is longer than 64
                // * 65536 = 4194304 bytes, so it needs at least 65 reads, some 320 ms in which the
                // echo must keep going.
                slow.Read(received, 16384 * 4);
                nextRead = Clock::now() + std::chrono::milliseconds(5);
            }
            return received.size() >= expected.size();
        },
        20000);
    ASSERT_TRUE(done) << received.size();
    EXPECT_TRUE(received == expected);
    // The other client kept its round trips going meanwhile.
    EXPECT_GE(echo.trips, 10);
}

TEST(NetFault, ReaderThatNeverReadsIsDroppedAtTheBound)
{
    Loopback l;
    RawPeer stuck(l);
    LorNetConnection* connection = l.server->GetConnection(0);
    Echo echo(l);
    std::vector<uint8_t> chunk(1000000, 'z');
    // Queues 24 * 1000000 bytes for a peer that reads nothing. The total has to pass what the
    // server and the socket buffers hold between them, or the connection would never be dropped.
    for (int i = 0; i < 24; ++i)
        connection->Send(chunk.data(), uint32_t(chunk.size()), 0);
    EXPECT_TRUE(PumpUntil(
        l.root,
        [&] {
            echo.Step();
            return l.recorder.Count("OnDeadConnection S c1") > 0;
        },
        10000));
    // Twenty more trips, counted from here, show that the echo outlives the drop.
    int before = echo.trips;
    EXPECT_TRUE(PumpUntil(l.root, [&] { return echo.Step() >= before + 20; }));
    EXPECT_EQ(l.server->GetConnectionCount(), 1);
}

TEST(NetFault, ServerVanishesMidMessage)
{
    LorNetLibrary root(nullptr);
    NetRecorder recorder(root);
    int32_t port = FreePortPair(root.GetSockets());
    LorNetSocket listener(root.GetSockets());
    // The test plays the server with a bare listener, which must be listening before the instance
    // connects.
    ASSERT_EQ(listener.Listen(port), 1);
    LorNetInstance* instance = root.CreateInstance();
    instance->Connect("127.0.0.1", port, "me");
    LorNetSocket accepted(root.GetSockets());
    ASSERT_TRUE(PumpUntil(root, [&] { return accepted.Accept(listener); }));
    LorNetFields welcome;
    welcome.version = 3;
    welcome.user = 8;
    LorNetFields delivery;
    delivery.text = LorNetTextOf("never whole");
    LorNetMessage bytes;
    LorNetEncode(bytes, LorNetKind::Welcome, welcome);
    LorNetEncode(bytes, LorNetKind::Delivery, delivery);
    // One write carries the whole Welcome and all but the last four bytes of the Delivery.
    accepted.Send(bytes.GetData(), int32_t(bytes.GetLength() - 4));
    ASSERT_TRUE(PumpUntil(root, [&] { return recorder.Count("OnConnected") > 0; }));
    accepted.Close();
    EXPECT_TRUE(PumpUntil(root, [&] { return instance->GetPlayerCount() == 0; }));
    // The player's id is the 8 put into the Welcome. No message line appears, since the Delivery
    // was never completed.
    EXPECT_EQ(recorder.Take(), (std::vector<std::string>{"OnConnected P8", "OnDisconnected P8"}));
    // Locals are destroyed in reverse order, so the recorder goes before root. Clearing the
    // callbacks keeps root's own teardown from calling into it.
    root.SetCallbacks(LorNetCallbacks());
}

TEST(NetFault, DatagramFloodKeepsPassesShortAndTcpFlowing)
{
    Loopback l;
    Echo echo(l);
    LorNetSocket flood(l.root.GetSockets());
    ASSERT_EQ(flood.OpenDatagram(l.port + 1), 1);
    uint32_t loopback = LorNetSocket::ResolveHost(l.root.GetSockets(), "127.0.0.1");
    LorNetFields forged;
    // No connection has the id 99, so none of these datagrams may reach a handler.
    forged.sender = 99;
    forged.text = LorNetTextOf("flood");
    LorNetMessage datagram;
    LorNetEncode(datagram, LorNetKind::ServerMessageDatagram, forged);
    int sent = 0;
    auto longest = Clock::duration::zero();
    auto end = Clock::now() + std::chrono::seconds(20);
#if defined(_WIN32)
    // Each datagram costs a server round trip under Wine; fewer keep the test short.
    const int floodCount = 20000;
#else
    const int floodCount = 100000;
#endif
    while (sent < floodCount && Clock::now() < end) {
        // Bursts of 500 make 200 passes for 100000 datagrams and 40 for 20000. The count has to be
        // a multiple of 500, or sent would overshoot it and fail the check below. It counts
        // attempts, as the send's result is not looked at.
        for (int i = 0; i < 500; ++i, ++sent)
            flood.SendDatagramTo(datagram.GetData(), int32_t(datagram.GetLength()), loopback);
        auto start = Clock::now();
        // Called directly instead of through PumpUntil, so that exactly one pass is timed.
        l.root.Service();
        longest = std::max(longest, Clock::now() - start);
        echo.Step();
    }
    EXPECT_EQ(sent, floodCount);
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(longest).count(), 250);
    // A trip takes at least two passes, one for the ping and one for the pong.
    EXPECT_GE(echo.trips, 5);
    // The last Step has taken the echo's own lines, so anything left would come from the flood.
    EXPECT_EQ(l.recorder.Count("OnMsgFromClient"), 0u);
}

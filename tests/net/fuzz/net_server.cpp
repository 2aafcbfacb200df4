// Arbitrary bytes to a server with two honest members, over the in-memory socket layer: as a
// stream from a third client cut at arbitrary points, and as datagrams from any of them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/LorNetConnection.h"
#include "net/LorNetInstance.h"
#include "net/LorNetLibrary.h"
#include "net/LorNetServer.h"
#include "net/LorNetSession.h"
#include "net/LorNetWire.h"
#include "tests/net/FakeSockets.h"

namespace {

// The time the library sees. It moves only when the input says so, which keeps a run repeatable.
uint32_t g_now = 0;

uint32_t Now(void*)
{
    return g_now;
}

// Copies the encoded bytes into a vector, because the payload that holds them ends with this
// function.
std::vector<uint8_t> Msg(LorNetKind kind, const LorNetFields& fields)
{
    LorNetPayload payload = LorNetEncodePayload(kind, fields);
    return std::vector<uint8_t>(payload.bytes.get(), payload.bytes.get() + payload.length);
}

// The server may have closed a peer by now, so bytes for a handle that is gone are dropped.
void Feed(FakeSockets& sockets, LorNetHandle peer, std::vector<uint8_t> bytes)
{
    if (sockets.Has(peer))
        FakeSockets::Feed(sockets.Get(peer), bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeSockets sockets;
    // The variable outlives one call, so it is reset here; otherwise a result would depend on the
    // inputs run before it.
    g_now = 0;
    LorNetLibrary root(nullptr, sockets);
    // Installed before the server is created, so that nothing is timed by another clock first.
    root.SetClock(Now, nullptr);
    LorNetInstance* instance = root.CreateInstance();
    LorNetServer* server = instance->HostServer(5000);
    LorNetHandle listener = sockets.Listener();
    const uint32_t ips[] = {0x0100007F, 0x0200000A, 0x0900000A};
    LorNetHandle peers[3];
    for (int i = 0; i < 3; ++i)
        peers[i] = sockets.AddPeer(listener, ips[i]);
    // Passes for the three waiting peers, before any bytes are fed to them.
    root.Service();
    root.Service();
    root.Service();
    // Peers 0 and 1 introduce themselves with Hello and then ask to join, in that order. Peer 2 is
    // sent nothing here, so its whole stream, even the Hello, comes from the input.
    for (int i = 0; i < 2; ++i) {
        LorNetFields hello;
        hello.version = 3;
        hello.text = LorNetTextOf(i ? "bo" : "al");
        Feed(sockets, peers[i], Msg(LorNetKind::Hello, hello));
        LorNetFields join;
        join.text = LorNetTextOf("room");
        Feed(sockets, peers[i], Msg(LorNetKind::JoinRequest, join));
    }
    LorNetHandle datagrams = sockets.DatagramSocket();
    size_t at = 0;
    // Ends the loop once the instance no longer has the server, since the pointer is used below.
    while (at < size && instance->GetServerCount() == 1) {
        uint8_t op = data[at++];
        size_t length = at < size ? data[at++] : 0;
        if (length > size - at)
            length = size - at;
        std::vector<uint8_t> bytes(data + at, data + at + length);
        at += length;
        // The remainder picks the action and op / 6 its parameter: op 13 gives action 1, a
        // datagram, with 13 / 6 % 3 = 2, the third address.
        switch (op % 6) {
        case 0:
            Feed(sockets, peers[2], bytes);
            break;
        case 1:
            if (sockets.Has(datagrams))
                sockets.Get(datagrams).datagrams.push_back({bytes, ips[op / 6 % 3], 5001});
            break;
        case 2:
            if (sockets.Has(peers[2]))
                sockets.Get(peers[2]).in.push_back({FakeSockets::Chunk(op / 6 % 4), {}});
            break;
        case 3: {
            // An honest member speaks to the session it is in.
            LorNetFields f;
            f.session = 4;
            f.target = op & 1 ? 1 : 2;
            f.text = LorNetTextOf("hi");
            Feed(sockets, peers[op / 6 % 2],
                 Msg(op & 1 ? LorNetKind::UserMessage : LorNetKind::SessionMessage, f));
            break;
        }
        case 4:
            // Only ops from 4 to 250 get here, so a step moves the clock by 2000 to 125000, enough
            // to bring time limits into play with few input bytes.
            g_now += uint32_t(op) * 500;
            break;
        default:
            for (int i = 0; i < 1 + op / 6 % 8; ++i)
                root.Service();
            // Session 0 exists only while somebody has joined, so the count is checked before the
            // index is used.
            if (server->GetSessionCount() > 0) {
                server->GetSession(0)->Send(bytes.data(), uint32_t(bytes.size()), op);
                server->GetSession(0)->SendDatagram(bytes.data(), uint32_t(bytes.size()), op);
            }
            server->SendToAll(bytes.data(), uint32_t(bytes.size()), op);
            break;
        }
    }
    // Lets the server work off what the last steps left queued before everything is torn down.
    for (int i = 0; i < 16; ++i)
        root.Service();
    return 0;
}

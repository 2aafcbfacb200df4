// Arbitrary bytes to a player over the in-memory socket layer: as its server's stream cut at
// arbitrary points, and as datagrams from the server's address or any other.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "net/LorNetChannel.h"
#include "net/LorNetInstance.h"
#include "net/LorNetLibrary.h"
#include "net/LorNetPlayer.h"
#include "net/LorNetWire.h"
#include "tests/net/FakeSockets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FakeSockets sockets;
    LorNetLibrary root(nullptr, sockets);
    LorNetInstance* instance = root.CreateInstance();
    LorNetPlayer* player = instance->Connect("10.0.0.5", 5000, "me");
    // These indexes depend on Connect opening the datagram socket before the stream socket. If
    // that order changes, the two kinds of input below go to the wrong sockets.
    LorNetHandle udp = sockets.Opened()[0];
    LorNetHandle tcp = sockets.Opened()[1];
    player->Join("room");
    player->Join("hall");
    // The first entry is the address given to Connect, in network byte order as a little-endian
    // machine reads it; the other two are strangers to the player.
    const uint32_t ips[] = {0x0500000A, 0x0100007F, 0x0700000A};
    size_t at = 0;
    // The count guards the player pointer: once the instance has dropped the player, the loop must
    // not touch it again.
    while (at < size && instance->GetPlayerCount() == 1) {
        uint8_t op = data[at++];
        size_t length = at < size ? data[at++] : 0;
        // A length beyond the input is cut to what is left, and an op in the last position gets
        // length 0, so any input is usable.
        if (length > size - at)
            length = size - at;
        std::vector<uint8_t> bytes(data + at, data + at + length);
        at += length;
        // The remainder picks the action and the quotient its parameter: op 6 gives 6 % 5 = 1, a
        // datagram, and 6 / 5 % 3 = 1, the second address.
        switch (op % 5) {
        case 0:
            FakeSockets::Feed(sockets.Get(tcp), bytes);
            break;
        case 1:
            sockets.Get(udp).datagrams.push_back({bytes, ips[op / 5 % 3], 5001});
            break;
        case 2:
            sockets.Get(tcp).in.push_back({FakeSockets::Chunk(op / 5 % 4), {}});
            break;
        case 3:
            // The script side speaks through what the player knows.
            for (int i = 0; i < player->GetChannelCount(); ++i) {
                LorNetChannel* channel = player->GetChannel(i);
                channel->Send(bytes.data(), uint32_t(bytes.size()), op);
                channel->SendDatagram(bytes.data(), uint32_t(bytes.size()), op);
                for (int u = 0; u < channel->GetUserCount(); ++u) {
                    channel->GetUser(u)->Send(bytes.data(), uint32_t(bytes.size()), op);
                    channel->GetUser(u)->SendDatagram(bytes.data(), uint32_t(bytes.size()), op);
                }
            }
            player->SendDatagram(bytes.data(), uint32_t(bytes.size()), op);
            break;
        default:
            for (int i = 0; i < 1 + op / 5 % 8; ++i)
                root.Service();
            break;
        }
    }
    // Gives whatever the last steps queued a chance to be handled before teardown.
    for (int i = 0; i < 16; ++i)
        root.Service();
    return 0;
}

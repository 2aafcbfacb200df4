// The messages of the protocol: one type byte, then little-endian u16 and u32 fields and
// counted texts (a u32 count and the bytes), over TCP in both directions and as datagrams. One
// table gives each kind's layout; the same table builds messages and cuts them out of received
// bytes, checking every count against the bytes present and against the largest text allowed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "net/LorNetMessage.h"

enum class LorNetKind : uint8_t {
    // Client to server over TCP.
    SessionMessage,
    ServerMessage,
    UserMessage,
    JoinRequest,
    LeaveRequest,
    RenameRequest,
    Hello,
    // Server to client over TCP.
    Delivery,
    UserLeft,
    UserJoined,
    UserIsOn,
    Joined,
    Motd,
    Renamed,
    Welcome,
    // Datagrams; the payload runs to the end of the datagram.
    DeliveryDatagram,
    ServerMessageDatagram,
};

// Bytes received, viewed in place.
struct LorNetText {
    const uint8_t* data = nullptr;
    uint32_t size = 0;

    std::string ToString() const { return std::string(reinterpret_cast<const char*>(data), size); }
    bool Equals(const std::string& text) const
    {
        return text.size() == size && (size == 0 || std::memcmp(text.data(), data, size) == 0);
    }
};

inline LorNetText LorNetTextOf(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())};
}

inline LorNetText LorNetTextOf(const char* text)
{
    return {reinterpret_cast<const uint8_t*>(text), uint32_t(std::strlen(text))};
}

// The fields of any message; each kind uses those of its layout. `user` is also the connection
// id of `Welcome`; `text` is the name, the payload or the welcome text.
struct LorNetFields {
    uint16_t tag = 0;
    uint16_t version = 0;
    uint32_t user = 0;
    uint32_t session = 0;
    uint32_t master = 0;
    uint32_t sender = 0;
    uint32_t target = 0;
    LorNetText text;
    LorNetText address;
    LorNetText sessionName;
};

struct LorNetParsed : LorNetFields {
    LorNetKind kind = LorNetKind::SessionMessage;
    // Bytes of the whole message.
    uint32_t size = 0;
};

enum class LorNetCut {
    // More bytes are needed.
    Incomplete,
    Complete,
    // Unknown type, or a count above the largest allowed: the stream cannot go on.
    Invalid,
};

enum class LorNetDirection { ToServer, ToClient };

// Bytes of a kind's message with these fields.
uint64_t LorNetSizeOf(LorNetKind kind, const LorNetFields& fields);
// Appends the message to out.
void LorNetEncode(LorNetMessage& out, LorNetKind kind, const LorNetFields& fields);
// The message in a block of its own, ready to queue.
LorNetPayload LorNetEncodePayload(LorNetKind kind, const LorNetFields& fields);

// Cuts the message at the front of a TCP stream going in that direction.
LorNetCut LorNetCutStream(const uint8_t* bytes, size_t length, LorNetDirection direction,
                          LorNetParsed& out);
// Reads one datagram: false when its type is unknown or it is shorter than its header.
bool LorNetReadDatagram(const uint8_t* bytes, size_t length, LorNetParsed& out);

inline uint16_t LorNetGetU16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

inline uint32_t LorNetGetU32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

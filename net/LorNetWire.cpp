/*
 * Converts messages between bytes and LorNetFields by walking a table of layouts: a type byte,
 * then the fields in the order of the layout's codes. Sizing, writing and reading all follow the
 * same table, so their switches must agree on the width of every code. Encoding finds its row by
 * kind. Reading finds it by the first byte, within the rows for one direction or for datagrams,
 * because type numbers repeat between those ranges.
 */
#include "net/LorNetWire.h"

#include <iterator>

#include "net/LorNetLimits.h"

namespace {

// Field codes of a layout, after the type byte:
//   g tag (u16), v version (u16), u user or connection id, s session id, m master id,
//   d sender id, r target id (u32 each), n text, a address, N session name (counted texts),
//   p payload to the end of a datagram.
struct Layout {
    // Must equal the row's position: encoding indexes the table by kind, while Read copies this
    // value into its result.
    LorNetKind kind;
    uint8_t type;
    const char* fields;
};

// In LorNetKind order.
constexpr Layout kLayouts[] = {
    {LorNetKind::SessionMessage, 1, "gsn"},
    {LorNetKind::ServerMessage, 2, "gn"},
    {LorNetKind::UserMessage, 3, "gsrn"},
    {LorNetKind::JoinRequest, 4, "n"},
    {LorNetKind::LeaveRequest, 5, "s"},
    {LorNetKind::RenameRequest, 11, "n"},
    {LorNetKind::Hello, 12, "vn"},
    {LorNetKind::Delivery, 1, "gsdn"},
    {LorNetKind::UserLeft, 5, "usm"},
    {LorNetKind::UserJoined, 6, "usmna"},
    {LorNetKind::UserIsOn, 7, "usmna"},
    {LorNetKind::Joined, 8, "usmnaN"},
    {LorNetKind::Motd, 10, "n"},
    {LorNetKind::Renamed, 11, "un"},
    {LorNetKind::Welcome, 12, "vu"},
    {LorNetKind::DeliveryDatagram, 1, "gsdrp"},
    {LorNetKind::ServerMessageDatagram, 2, "gdp"},
};
// Checks the number of rows only; their order has to be kept by hand.
static_assert(std::size(kLayouts) == size_t(LorNetKind::ServerMessageDatagram) + 1);

// The two bounds split the table into rows 0 to 6 for the server, 7 to 14 for the client and 15 to
// 16 for datagrams. Type 1, for example, is a SessionMessage, a Delivery or a DeliveryDatagram
// depending on the range searched.
constexpr size_t kFirstToClient = size_t(LorNetKind::Delivery);
constexpr size_t kFirstDatagram = size_t(LorNetKind::DeliveryDatagram);

uint16_t* Field16(LorNetFields& f, char code)
{
    return code == 'g' ? &f.tag : &f.version;
}

uint16_t Field16(const LorNetFields& f, char code)
{
    return code == 'g' ? f.tag : f.version;
}

uint32_t Field32(const LorNetFields& f, char code)
{
    switch (code) {
    case 'u': return f.user;
    case 's': return f.session;
    case 'm': return f.master;
    case 'd': return f.sender;
    // Serves code r. A new 32-bit code needs a case in both overloads, or it would share the
    // target field.
    default: return f.target;
    }
}

uint32_t* Field32(LorNetFields& f, char code)
{
    switch (code) {
    case 'u': return &f.user;
    case 's': return &f.session;
    case 'm': return &f.master;
    case 'd': return &f.sender;
    default: return &f.target;
    }
}

const LorNetText& Text(const LorNetFields& f, char code)
{
    return code == 'a' ? f.address : code == 'N' ? f.sessionName : f.text;
}

LorNetText& Text(LorNetFields& f, char code)
{
    return code == 'a' ? f.address : code == 'N' ? f.sessionName : f.text;
}

// Searches rows from first up to but not including end; null means that the type is unknown in
// that range.
const Layout* Find(uint8_t type, size_t first, size_t end)
{
    for (size_t i = first; i < end; ++i) {
        if (kLayouts[i].type == type)
            return &kLayouts[i];
    }
    return nullptr;
}

// Reads the fields of a layout from bytes. A counted text must lie within the bytes (TCP) or,
// for the payload, takes the rest.
LorNetCut Read(const Layout& layout, const uint8_t* bytes, size_t length, LorNetParsed& out)
{
    // Clears what an earlier message left, so that fields missing from this layout hold their
    // defaults.
    static_cast<LorNetFields&>(out) = LorNetFields();
    out.kind = layout.kind;
    // Starts behind the type byte, which the caller has already matched. Being 64 bits wide, it
    // cannot wrap when a count is added.
    uint64_t at = 1;
    for (const char* code = layout.fields; *code; ++code) {
        switch (*code) {
        case 'g':
        case 'v':
            if (length < at + 2)
                return LorNetCut::Incomplete;
            *Field16(out, *code) = LorNetGetU16(bytes + at);
            at += 2;
            break;
        case 'p':
            // Has no count of its own and cannot be incomplete; an empty rest gives an empty text.
            Text(out, 'n') = {bytes + at, uint32_t(length - at)};
            at = length;
            break;
        case 'n':
        case 'a':
        case 'N': {
            if (length < at + 4)
                return LorNetCut::Incomplete;
            uint32_t count = LorNetGetU32(bytes + at);
            // Tested before the text's bytes are waited for, so that an excessive count ends the
            // message at once instead of leaving it incomplete while more input gathers.
            if (count > kLorNetMaxTextCount)
                return LorNetCut::Invalid;
            at += 4;
            if (length < at + count)
                return LorNetCut::Incomplete;
            // Points into the caller's bytes without copying, so they must outlive the use of out.
            Text(out, *code) = {bytes + at, count};
            at += count;
            break;
        }
        default:
            if (length < at + 4)
                return LorNetCut::Incomplete;
            *Field32(out, *code) = LorNetGetU32(bytes + at);
            at += 4;
            break;
        }
    }
    // The length of this message alone; on a stream, further messages may follow it in the same
    // bytes.
    out.size = uint32_t(at);
    return LorNetCut::Complete;
}

} // namespace

uint64_t LorNetSizeOf(LorNetKind kind, const LorNetFields& fields)
{
    // The type byte. A Motd with a text of 2 bytes comes to 1 + 4 + 2 = 7, a Welcome to 1 + 2 + 4
    // = 7.
    uint64_t size = 1;
    for (const char* code = kLayouts[size_t(kind)].fields; *code; ++code) {
        switch (*code) {
        case 'g':
        case 'v': size += 2; break;
        case 'p': size += Text(fields, 'n').size; break;
        case 'n':
        case 'a':
        case 'N': size += 4 + uint64_t(Text(fields, *code).size); break;
        default: size += 4; break;
        }
    }
    return size;
}

// Checks no bounds: the area must hold LorNetSizeOf bytes for the same kind and fields. Answers
// the position after the last byte written.
static uint8_t* Write(uint8_t* at, LorNetKind kind, const LorNetFields& fields)
{
    // Low byte first whatever the host's order: 0x01020304 is written as 04 03 02 01.
    auto put32 = [&at](uint32_t v) {
        at[0] = uint8_t(v);
        at[1] = uint8_t(v >> 8);
        at[2] = uint8_t(v >> 16);
        at[3] = uint8_t(v >> 24);
        at += 4;
    };
    auto putText = [&at](const LorNetText& text) {
        // An empty text may have a null pointer, which memcpy must not be given even for 0 bytes.
        if (text.size)
            std::memcpy(at, text.data, text.size);
        at += text.size;
    };
    const Layout& layout = kLayouts[size_t(kind)];
    *at++ = layout.type;
    for (const char* code = layout.fields; *code; ++code) {
        switch (*code) {
        case 'g':
        case 'v': {
            uint16_t v = Field16(fields, *code);
            at[0] = uint8_t(v);
            at[1] = uint8_t(v >> 8);
            at += 2;
            break;
        }
        case 'p': putText(Text(fields, 'n')); break;
        case 'n':
        case 'a':
        case 'N':
            put32(Text(fields, *code).size);
            putText(Text(fields, *code));
            break;
        default: put32(Field32(fields, *code)); break;
        }
    }
    return at;
}

void LorNetEncode(LorNetMessage& out, LorNetKind kind, const LorNetFields& fields)
{
    uint32_t size = uint32_t(LorNetSizeOf(kind, fields));
    Write(out.Reserve(size), kind, fields);
    out.Commit(size);
}

LorNetPayload LorNetEncodePayload(LorNetKind kind, const LorNetFields& fields)
{
    LorNetPayload payload;
    payload.length = uint32_t(LorNetSizeOf(kind, fields));
    // The memory is left uninitialized because Write fills every byte of it. Copies of the pointer
    // share these bytes.
    payload.bytes = std::make_shared_for_overwrite<uint8_t[]>(payload.length);
    Write(payload.bytes.get(), kind, fields);
    return payload;
}

LorNetCut LorNetCutStream(const uint8_t* bytes, size_t length, LorNetDirection direction,
                          LorNetParsed& out)
{
    if (length == 0)
        return LorNetCut::Incomplete;
    // The direction picks the rows to search, so a type that only the other side may send is
    // invalid here.
    const Layout* layout = direction == LorNetDirection::ToServer
                               ? Find(bytes[0], 0, kFirstToClient)
                               : Find(bytes[0], kFirstToClient, kFirstDatagram);
    if (!layout)
        return LorNetCut::Invalid;
    return Read(*layout, bytes, length, out);
}

bool LorNetReadDatagram(const uint8_t* bytes, size_t length, LorNetParsed& out)
{
    if (length == 0)
        return false;
    const Layout* layout = Find(bytes[0], kFirstDatagram, std::size(kLayouts));
    // A datagram has no later bytes to wait for, so Incomplete is a refusal as well. Both datagram
    // layouts end in p, so Complete means that every byte was used; the shortest accepted are 15
    // bytes for type 1 and 7 for type 2.
    return layout && Read(*layout, bytes, length, out) == LorNetCut::Complete;
}

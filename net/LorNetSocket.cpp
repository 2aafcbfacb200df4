/*
 * Drives one TCP and one UDP handle through the socket interface and remembers in m_quiet which
 * directions had nothing to offer, so that repeated calls can answer without asking the system.
 * Opening a handle clears its bits, a would-block or a short stream read sets them, and
 * TakeReadiness or Unquiet clears them again. Without a set that has a signal no bit is ever set,
 * and the calls go through to the system. Each opening call first closes the handle it replaces
 * and leaves the other one alone.
 */
#include "net/LorNetSocket.h"

#include <cstdio>
#include <cstring>

#include "net/LorNetLimits.h"

int LorNetSocket::Connect(const char* host, int32_t port)
{
    CloseOne(m_tcp);
    m_tcp = m_api.Open(true);
    if (m_tcp == kLorNetNoHandle || !m_api.SetNonBlocking(m_tcp))
        return -1;
    m_api.SetOption(m_tcp, LorNetOption::NoDelay);
    // Watched before the connect starts, so its completion cannot slip by unnoticed; writes are
    // included because completion shows as room to send.
    Watch(m_tcp, kQuietRead | kQuietWrite, true);
    m_tcpPort = port;
    NoteActivity();
    // A connect still in progress also returns -1, but the handle stays open: the caller goes on
    // asking IsAlive instead of treating -1 as final.
    return m_api.Connect(m_tcp, {ResolveHost(m_api, host), uint16_t(port)}) == 0 ? 1 : -1;
}

int LorNetSocket::Listen(int32_t port)
{
    CloseOne(m_tcp);
    m_tcp = m_api.Open(true);
    if (m_tcp == kLorNetNoHandle || !m_api.SetNonBlocking(m_tcp))
        return -1;
    if (!m_api.Bind(m_tcp, {0, uint16_t(port)}) || !m_api.Listen(m_tcp, kLorNetListenBacklog))
        return -1;
    Watch(m_tcp, kQuietRead | kQuietWrite, false);
    LorNetAddress bound;
    // With port 0 the system picks the port, so the real number is read back; the requested one is
    // only the fallback.
    m_tcpPort = m_api.GetName(m_tcp, false, &bound) ? bound.port : port;
    return 1;
}

bool LorNetSocket::Accept(LorNetSocket& listener)
{
    // This socket's old TCP connection is closed even when the listener then has nobody waiting.
    CloseOne(m_tcp);
    if (listener.m_tcp == kLorNetNoHandle)
        return false;
    LorNetAddress peer;
    m_tcp = m_api.Accept(listener.m_tcp, &peer);
    if (m_tcp == kLorNetNoHandle)
        return false;
    m_api.SetNonBlocking(m_tcp);
    m_api.SetOption(m_tcp, LorNetOption::NoDelay);
    Watch(m_tcp, kQuietRead | kQuietWrite, false);
    m_tcpPort = listener.m_tcpPort;
    return true;
}

int LorNetSocket::OpenDatagram(int32_t port)
{
    CloseOne(m_udp);
    m_udp = m_api.Open(false);
    if (m_udp == kLorNetNoHandle)
        return -1;
    // Has to precede Bind, which is the call the option affects.
    m_api.SetOption(m_udp, LorNetOption::ReuseAddress);
    if (!m_api.Bind(m_udp, {0, uint16_t(port)}) || !m_api.SetNonBlocking(m_udp))
        return -1;
    Watch(m_udp, kQuietDatagram, false);
    LorNetAddress bound;
    // This port is also the destination of every datagram sent from here, so both ends have to use
    // the same UDP port number.
    m_udpPort = m_api.GetName(m_udp, false, &bound) ? bound.port : port;
    return 1;
}

int LorNetSocket::Send(const uint8_t* bytes, int32_t length, int* error)
{
    int ignored;
    int* code = error ? error : &ignored;
    *code = kLorNetNotConnected;
    if (m_tcp == kLorNetNoHandle || length < 0)
        return -1;
    // Reports would-block from memory. Callers see the same result as from a real attempt, until
    // readiness clears the bit.
    if (m_quiet & kQuietWrite) {
        *code = kLorNetWouldBlock;
        return -1;
    }
    int sent = m_api.Send(m_tcp, bytes, uint32_t(length), code);
    if (sent < 0 && *code == kLorNetWouldBlock)
        Quiet(kQuietWrite);
    else if (sent > 0) {
        // Something was sent, so room to send is no longer news. The count may be less than the
        // length, and the rest is the caller's to send again.
        NoteActivity();
        WatchWrites(false);
    }
    return sent;
}

int LorNetSocket::Receive(uint8_t* buffer, int32_t capacity, LorNetReceive* what)
{
    LorNetReceive ignored;
    LorNetReceive& result = what ? *what : ignored;
    if (m_tcp != kLorNetNoHandle && (m_quiet & kQuietRead)) {
        result = LorNetReceive::Empty;
        return 0;
    }
    int error = kLorNetNotConnected;
    // A capacity of 0 must not reach the system, where a result of 0 would read as a close by the
    // peer; it ends as Failed with -1 instead.
    int got = m_tcp == kLorNetNoHandle || capacity <= 0
                  ? -1
                  : m_api.Receive(m_tcp, buffer, uint32_t(capacity), false, &error);
    // With a capacity of 4096, a read of 100 bytes marks the socket quiet, while a full 4096
    // leaves it open to another read because more may wait.
    if (got > 0) {
        // A short read took all there was: more raises the signal.
        if (got < capacity)
            Quiet(kQuietRead);
        result = LorNetReceive::Data;
        return got;
    }
    // Empty and Closed both return 0, so a caller that must notice the peer's close has to pass
    // what.
    if (got == 0) {
        result = LorNetReceive::Closed;
        return 0;
    }
    result = error == kLorNetWouldBlock ? LorNetReceive::Empty : LorNetReceive::Failed;
    if (result == LorNetReceive::Empty)
        Quiet(kQuietRead);
    return result == LorNetReceive::Empty ? 0 : -1;
}

int LorNetSocket::SendDatagram(const uint8_t* bytes, int32_t length, const char* host)
{
    return SendDatagramTo(bytes, length, ResolveHost(m_api, host));
}

int LorNetSocket::SendDatagramTo(const uint8_t* bytes, int32_t length, uint32_t ip)
{
    if (m_udp == kLorNetNoHandle || length < 0)
        return -1;
    NoteActivity();
    return m_api.SendTo(m_udp, bytes, uint32_t(length), {ip, uint16_t(m_udpPort)});
}

int LorNetSocket::ReceiveDatagram(uint8_t* buffer, int32_t capacity, uint32_t* from)
{
    if (m_udp == kLorNetNoHandle || capacity <= 0)
        return -1;
    if (m_quiet & kQuietDatagram)
        return 0;
    LorNetAddress sender;
    int error = 0;
    int got = m_api.ReceiveFrom(m_udp, buffer, uint32_t(capacity), &sender, &error);
    // Unlike a stream read, a short datagram does not show that the queue is empty; only
    // would-block sets the bit.
    if (got < 0 && error == kLorNetWouldBlock)
        Quiet(kQuietDatagram);
    if (got < 0)
        return error == kLorNetWouldBlock ? 0 : -1;
    *from = sender.ip;
    return got;
}

bool LorNetSocket::IsReadable()
{
    if (IsReadQuiet())
        return false;
    if (m_api.Poll(m_tcp, false) == 1)
        return true;
    Quiet(kQuietRead);
    return false;
}

// False covers a connect still going on, a full send buffer and a closed or failed connection
// alike. The peek leaves the bytes in the stream for Receive.
bool LorNetSocket::IsAlive()
{
    if (IsWriteQuiet())
        return false;
    if (m_api.Poll(m_tcp, true) != 1) {
        Quiet(kQuietWrite);
        return false;
    }
    WatchWrites(false);
    uint8_t peek[2];
    int error = 0;
    int got = m_api.Receive(m_tcp, peek, sizeof peek, true, &error);
    if (got > 0)
        return true;
    if (got == 0)
        return false;
    return error == kLorNetWouldBlock;
}

// Asks the system each time, whatever the quiet bits say.
bool LorNetSocket::HasData()
{
    if (m_tcp == kLorNetNoHandle)
        return false;
    uint8_t peek[2];
    int error = 0;
    return m_api.Receive(m_tcp, peek, sizeof peek, true, &error) > 0;
}

uint32_t LorNetSocket::GetLocalIp()
{
    LorNetAddress address;
    return m_tcp != kLorNetNoHandle && m_api.GetName(m_tcp, false, &address) ? address.ip : 0;
}

uint32_t LorNetSocket::GetPeerIp()
{
    LorNetAddress address;
    return m_tcp != kLorNetNoHandle && m_api.GetName(m_tcp, true, &address) ? address.ip : 0;
}

int LorNetSocket::GetLocalAddress(char* text)
{
    LorNetAddress address;
    if (m_tcp == kLorNetNoHandle || !m_api.GetName(m_tcp, false, &address))
        return 0;
    FormatAddress(address.ip, text);
    return 1;
}

int LorNetSocket::GetPeerAddress(char* text)
{
    LorNetAddress address;
    if (m_tcp == kLorNetNoHandle || !m_api.GetName(m_tcp, true, &address))
        return 0;
    FormatAddress(address.ip, text);
    return 1;
}

void LorNetSocket::Watch(LorNetHandle handle, uint8_t bits, bool writes)
{
    // Cleared even without a signal, so bits left by an earlier handle do not silence the new one.
    m_quiet &= uint8_t(~bits);
    if (m_set && m_set->GetSignal()) {
        m_api.Watch(handle, m_set->GetSignal(), writes);
        if (handle == m_tcp)
            m_watchingWrites = writes;
    }
}

void LorNetSocket::WatchWrites(bool on)
{
    // Registers again only on a change, which spares a system call on each successful send.
    if (m_watchingWrites != on && m_tcp != kLorNetNoHandle && m_set && m_set->GetSignal()) {
        m_api.Watch(m_tcp, m_set->GetSignal(), on);
        m_watchingWrites = on;
    }
}

// Entries and owners grow in step, so an index means the same socket in both. A socket adds two
// entries at most, one for TCP and one for UDP.
void LorNetSocket::AddQuietEntries(std::vector<LorNetPollEntry>& entries,
                                   std::vector<LorNetSocket*>& owners)
{
    if (m_tcp != kLorNetNoHandle && (m_quiet & (kQuietRead | kQuietWrite))) {
        LorNetPollEntry entry;
        entry.handle = m_tcp;
        entry.read = (m_quiet & kQuietRead) != 0;
        entry.write = (m_quiet & kQuietWrite) != 0;
        entries.push_back(entry);
        owners.push_back(this);
    }
    if (m_udp != kLorNetNoHandle && (m_quiet & kQuietDatagram)) {
        LorNetPollEntry entry;
        entry.handle = m_udp;
        entry.read = true;
        entries.push_back(entry);
        owners.push_back(this);
    }
}

void LorNetSocket::TakeReadiness(const LorNetPollEntry& entry, bool asked)
{
    // A failed call tells nothing: every socket it asked about is asked again.
    const bool readable = !asked || entry.readable;
    const bool writable = !asked || entry.writable;
    if (entry.handle == m_udp) {
        if (readable)
            m_quiet &= uint8_t(~kQuietDatagram);
        return;
    }
    // Only directions that were asked about are cleared: with both TCP bits set (3) and only
    // readable found, the write bit (2) remains.
    if (entry.read && readable)
        m_quiet &= uint8_t(~kQuietRead);
    if (entry.write && writable)
        m_quiet &= uint8_t(~kQuietWrite);
}

bool LorNetSocket::CloseOne(LorNetHandle& handle)
{
    if (handle == kLorNetNoHandle)
        return true;
    NoteActivity();
    bool closed = m_api.Close(handle);
    // Forgotten even when the close fails, so the same handle is never closed twice.
    handle = kLorNetNoHandle;
    return closed;
}

int LorNetSocket::Close()
{
    // Both results are taken before they are combined, so a failed TCP close does not leave the
    // UDP socket open.
    bool tcp = CloseOne(m_tcp);
    bool udp = CloseOne(m_udp);
    return tcp && udp ? 1 : -1;
}

uint32_t LorNetSocket::ResolveHost(LorNetSocketApi& api, const char* host)
{
    if (!host || !*host)
        return 0;
    uint32_t ip;
    if (api.ParseAddress(host, &ip))
        return ip;
    // Parsers in the style of inet_addr return all ones both for this address and for failure, so
    // the broadcast text is matched by hand before a name look-up is tried.
    if (std::strcmp(host, "255.255.255.255") == 0)
        return 0xFFFFFFFFu;
    return api.LookUpHost(host);
}

bool LorNetSocket::ParseDotted(const char* text, uint32_t* ip)
{
    uint8_t parts[4];
    const char* at = text;
    for (int i = 0; i < 4; ++i) {
        if (i > 0 && *at++ != '.')
            return false;
        int digits = 0;
        unsigned value = 0;
        // Stops after a fourth digit, which is enough to reject the part and keeps value at 9999
        // or less, so it cannot overflow.
        while (*at >= '0' && *at <= '9' && digits < 4) {
            value = value * 10 + unsigned(*at++ - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255)
            return false;
        parts[i] = uint8_t(value);
    }
    if (*at != '\0')
        return false;
    // Network order: the first part is the lowest byte in memory.
    std::memcpy(ip, parts, 4);
    return true;
}

void LorNetSocket::FormatAddress(uint32_t ip, char* text)
{
    uint8_t parts[4];
    std::memcpy(parts, &ip, 4);
    std::snprintf(text, kLorNetAddressText, "%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
}

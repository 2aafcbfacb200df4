// Socket calls over Windows Sockets 1.1, and the event that the sockets of one library root
// signal (event selection) with the readiness call over many sockets of Windows Sockets 2.
#include "net/LorNetSocketApi.h"

#include <winsock2.h>

#include <cstring>
#include <vector>

// Lowers an event and tells whether it was raised, in one call to the system (ntdll).
extern "C" LONG WINAPI NtResetEvent(HANDLE event, LONG* previousState);

namespace {

// Copies the address as it stands, so LorNetAddress keeps ip in network byte order and port in
// host order; htons turns port 5150 (0x141E) into the bytes 14 1E.
sockaddr_in ToSockaddr(const LorNetAddress& address)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(address.port);
    in.sin_addr.s_addr = address.ip;
    return in;
}

// Undoes ToSockaddr: the port returns to host order and the ip stays in network order, so an
// address received here can be passed straight back to SendTo.
LorNetAddress FromSockaddr(const sockaddr_in& in)
{
    return {in.sin_addr.s_addr, ntohs(in.sin_port)};
}

// Maps the socket interface onto Winsock by casting LorNetHandle to SOCKET and back. Errors leave
// in three ways: Connect returns the Winsock code itself, Send, Receive and ReceiveFrom return -1
// and store the code through error, and the rest report bare failure.
class Winsock final : public LorNetSocketApi {
public:
    int Startup() override
    {
        // The low byte is the major version and the high byte the minor one, so 0x0102 asks for
        // 2.1. Winsock counts successful startups, and each needs its own Cleanup.
        WSADATA data;
        return WSAStartup(0x0102, &data) == 0 ? 1 : -1;
    }

    int Cleanup() override { return WSACleanup() == 0 ? 1 : -1; }

    LorNetHandle Open(bool stream) override
    {
        SOCKET s = stream ? socket(AF_INET, SOCK_STREAM, IPPROTO_TCP)
                          : socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        return s == INVALID_SOCKET ? kLorNetNoHandle : LorNetHandle(s);
    }

    bool SetNonBlocking(LorNetHandle s) override
    {
        // Once this is on, a call that would wait fails at once with WSAEWOULDBLOCK, which callers
        // must tell apart from a real error.
        u_long on = 1;
        return ioctlsocket(SOCKET(s), FIONBIO, &on) == 0;
    }

    bool SetOption(LorNetHandle s, LorNetOption option) override
    {
        BOOL one = TRUE;
        if (option == LorNetOption::NoDelay)
            return setsockopt(SOCKET(s), IPPROTO_TCP, TCP_NODELAY,
                              reinterpret_cast<const char*>(&one), sizeof one) == 0;
        // An option other than NoDelay ends up here and sets address reuse, so a new LorNetOption
        // value needs its own branch above.
        return setsockopt(SOCKET(s), SOL_SOCKET, SO_REUSEADDR,
                          reinterpret_cast<const char*>(&one), sizeof one) == 0;
    }

    bool Bind(LorNetHandle s, const LorNetAddress& address) override
    {
        sockaddr_in in = ToSockaddr(address);
        return bind(SOCKET(s), reinterpret_cast<sockaddr*>(&in), sizeof in) == 0;
    }

    bool Listen(LorNetHandle s, int backlog) override { return listen(SOCKET(s), backlog) == 0; }

    LorNetHandle Accept(LorNetHandle s, LorNetAddress* peer) override
    {
        sockaddr_in in{};
        int size = sizeof in;
        // The accepted socket inherits the listener's properties, including its event selection,
        // so it signals the same event until Watch is called on it. The peer is written on success
        // alone.
        SOCKET accepted = accept(SOCKET(s), reinterpret_cast<sockaddr*>(&in), &size);
        if (accepted == INVALID_SOCKET)
            return kLorNetNoHandle;
        *peer = FromSockaddr(in);
        return LorNetHandle(accepted);
    }

    int Connect(LorNetHandle s, const LorNetAddress& address) override
    {
        sockaddr_in in = ToSockaddr(address);
        if (connect(SOCKET(s), reinterpret_cast<sockaddr*>(&in), sizeof in) == 0)
            return 0;
        // On a non-blocking socket WSAEWOULDBLOCK means that the connection is under way, which is
        // why the code is returned instead of a plain failure.
        return WSAGetLastError();
    }

    int Send(LorNetHandle s, const uint8_t* bytes, uint32_t length, int* error) override
    {
        // A non-blocking send may take fewer bytes than length; the caller has to keep the
        // remainder and offer it again.
        int sent = send(SOCKET(s), reinterpret_cast<const char*>(bytes), int(length), 0);
        if (sent == SOCKET_ERROR) {
            *error = WSAGetLastError();
            return -1;
        }
        return sent;
    }

    int Receive(LorNetHandle s, uint8_t* buffer, uint32_t capacity, bool peek, int* error) override
    {
        // On a stream, 0 means that the peer has closed its side. With peek the bytes stay queued,
        // and the next call sees them again.
        int got = recv(SOCKET(s), reinterpret_cast<char*>(buffer), int(capacity),
                       peek ? MSG_PEEK : 0);
        if (got == SOCKET_ERROR) {
            *error = WSAGetLastError();
            return -1;
        }
        return got;
    }

    int SendTo(LorNetHandle s, const uint8_t* bytes, uint32_t length,
               const LorNetAddress& to) override
    {
        sockaddr_in in = ToSockaddr(to);
        int sent = sendto(SOCKET(s), reinterpret_cast<const char*>(bytes), int(length), 0,
                          reinterpret_cast<sockaddr*>(&in), sizeof in);
        return sent == SOCKET_ERROR ? -1 : sent;
    }

    int ReceiveFrom(LorNetHandle s, uint8_t* buffer, uint32_t capacity, LorNetAddress* from,
                    int* error) override
    {
        sockaddr_in in{};
        int size = sizeof in;
        // One call takes one datagram. If it is larger than capacity, Winsock reports WSAEMSGSIZE
        // and drops the excess, so this returns -1 and leaves the sender's address unwritten.
        int got = recvfrom(SOCKET(s), reinterpret_cast<char*>(buffer), int(capacity), 0,
                           reinterpret_cast<sockaddr*>(&in), &size);
        if (got == SOCKET_ERROR) {
            *error = WSAGetLastError();
            return -1;
        }
        *from = FromSockaddr(in);
        return got;
    }

    int Poll(LorNetHandle s, bool forWriting) override
    {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(SOCKET(s), &set);
        timeval zero{0, 0};
        // The zero timeout makes select answer at once, and Windows ignores its first argument. A
        // listening socket with a waiting connection counts as readable, as does a stream whose
        // peer has closed.
        int ready = forWriting ? select(0, nullptr, &set, nullptr, &zero)
                               : select(0, &set, nullptr, nullptr, &zero);
        if (ready == SOCKET_ERROR)
            return -1;
        return ready > 0 ? 1 : 0;
    }

    bool PollMany(LorNetPollEntry* entries, size_t count) override
    {
        // Slot i of m_polls stands for entries[i] in both loops, so the two must keep the same
        // order. Resizing keeps the capacity from earlier calls.
        m_polls.resize(count);
        for (size_t i = 0; i < count; ++i) {
            m_polls[i].fd = SOCKET(entries[i].handle);
            m_polls[i].events = short((entries[i].read ? POLLRDNORM : 0) | (entries[i].write ? POLLWRNORM : 0));
            m_polls[i].revents = 0;
        }
        if (WSAPoll(m_polls.data(), ULONG(count), 0) == SOCKET_ERROR)
            return false;
        for (size_t i = 0; i < count; ++i) {
            const short found = m_polls[i].revents;
            // A broken socket counts as ready in the directions asked for, so the caller's next
            // read or write meets the error. With read set, write clear and POLLHUP found,
            // readable becomes true and writable stays false.
            const bool broken = (found & (POLLERR | POLLHUP | POLLNVAL)) != 0;
            entries[i].readable = entries[i].read && (broken || (found & POLLRDNORM));
            entries[i].writable = entries[i].write && (broken || (found & POLLWRNORM));
        }
        return true;
    }

    // A manual-reset event: it stays raised until a pass takes it, whatever wait saw it.
    void* OpenSignal() override { return WSACreateEvent(); }
    void CloseSignal(void* signal) override { WSACloseEvent(static_cast<WSAEVENT>(signal)); }

    bool Watch(LorNetHandle s, void* signal, bool writes) override
    {
        // Each call replaces the socket's earlier selection, so calling again with writes false
        // drops the write and connect events. WSAEventSelect also makes the socket non-blocking.
        const long events = FD_READ | FD_ACCEPT | FD_CLOSE | (writes ? FD_WRITE | FD_CONNECT : 0);
        return WSAEventSelect(SOCKET(s), static_cast<WSAEVENT>(signal), events) == 0;
    }

    bool TakeSignal(void* signal) override
    {
        // Reading and lowering the event in one step leaves no gap in which a signal raised
        // between a test and a reset could be lost. A negative status is failure and counts as not
        // raised.
        LONG raised = 0;
        return NtResetEvent(static_cast<HANDLE>(signal), &raised) >= 0 && raised != 0;
    }

    bool GetName(LorNetHandle s, bool peer, LorNetAddress* address) override
    {
        sockaddr_in in{};
        int size = sizeof in;
        int result = peer ? getpeername(SOCKET(s), reinterpret_cast<sockaddr*>(&in), &size)
                          : getsockname(SOCKET(s), reinterpret_cast<sockaddr*>(&in), &size);
        // The peer's name exists only on a connected socket. On failure the caller's address keeps
        // its old value.
        if (result != 0 || in.sin_family != AF_INET)
            return false;
        *address = FromSockaddr(in);
        return true;
    }

    bool Close(LorNetHandle s) override { return closesocket(SOCKET(s)) == 0; }

    bool ParseAddress(const char* text, uint32_t* ip) override
    {
        unsigned long parsed = inet_addr(text);
        if (parsed == INADDR_NONE)
            return false;
        *ip = uint32_t(parsed);
        return true;
    }

    uint32_t LookUpHost(const char* name) override
    {
        // This blocks until the resolver answers. Winsock owns the returned hostent and may
        // overwrite it on the next lookup, so the first address is copied out; 0 stands for no
        // result.
        hostent* host = gethostbyname(name);
        if (!host || host->h_addrtype != AF_INET || !host->h_addr_list || !host->h_addr_list[0])
            return 0;
        uint32_t ip;
        memcpy(&ip, host->h_addr_list[0], sizeof ip);
        return ip;
    }

private:
    // Reused by every readiness call; only the script thread calls this layer.
    std::vector<WSAPOLLFD> m_polls;
};

} // namespace

LorNetSocketApi& LorNetSystemSockets()
{
    static Winsock sockets;
    return sockets;
}

// Socket calls over POSIX sockets, for builds other than Windows. They answer as Windows Sockets
// does where the library relies on it: no SIGPIPE on a send to a closed peer, a datagram longer
// than the receive area is an error and is dropped, a connect to address 0 fails, and
// would-block is reported as 10035.
#if !defined(_WIN32)
#include "net/LorNetSocketApi.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Turns errno into the codes that callers compare against; an error without a case here passes
// through as the raw errno value. EINPROGRESS counts as would-block because Windows Sockets
// answers that way when a non-blocking connect has only begun.
int Translate(int error)
{
    switch (error) {
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    // Where both names have the same value, a second label would be a duplicate case and would not
    // compile.
    case EWOULDBLOCK:
#endif
    case EINPROGRESS:
        return kLorNetWouldBlock;
    case EMSGSIZE: return kLorNetMessageTooLong;
    case ECONNRESET: return kLorNetConnectionReset;
    case ENOTCONN: return kLorNetNotConnected;
    case EADDRNOTAVAIL: return kLorNetAddressNotAvailable;
    default: return error;
    }
}

// The address is held in network byte order already and is copied as it is; only the port is in
// host order and is swapped, here and back in FromSockaddr.
sockaddr_in ToSockaddr(const LorNetAddress& address)
{
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(address.port);
    in.sin_addr.s_addr = address.ip;
    return in;
}

LorNetAddress FromSockaddr(const sockaddr_in& in)
{
    return {in.sin_addr.s_addr, ntohs(in.sin_port)};
}

// Holds no state of its own: a handle is the file descriptor in a wider type, and each call casts
// it back to int.
class PosixSockets final : public LorNetSocketApi {
public:
    // POSIX sockets need no process-wide setup or teardown, so both calls just answer 1.
    int Startup() override { return 1; }
    int Cleanup() override { return 1; }

    LorNetHandle Open(bool stream) override
    {
        // Setting close-on-exec in the same call leaves no moment in which another thread could
        // start a program that inherits the descriptor.
        int fd = ::socket(AF_INET, (stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC,
                          stream ? IPPROTO_TCP : IPPROTO_UDP);
        return fd < 0 ? kLorNetNoHandle : LorNetHandle(fd);
    }

    bool SetNonBlocking(LorNetHandle socket) override
    {
        // F_SETFL replaces the whole set of status flags, so the present ones are read first and
        // kept.
        int flags = ::fcntl(int(socket), F_GETFL);
        return flags >= 0 && ::fcntl(int(socket), F_SETFL, flags | O_NONBLOCK) == 0;
    }

    bool SetOption(LorNetHandle socket, LorNetOption option) override
    {
        int one = 1;
        if (option == LorNetOption::NoDelay)
            return ::setsockopt(int(socket), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) == 0;
        // Whatever is not NoDelay ends up here, so a new option needs a branch of its own above.
        return ::setsockopt(int(socket), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one) == 0;
    }

    bool Bind(LorNetHandle socket, const LorNetAddress& address) override
    {
        sockaddr_in in = ToSockaddr(address);
        return ::bind(int(socket), reinterpret_cast<sockaddr*>(&in), sizeof in) == 0;
    }

    bool Listen(LorNetHandle socket, int backlog) override
    {
        return ::listen(int(socket), backlog) == 0;
    }

    LorNetHandle Accept(LorNetHandle socket, LorNetAddress* peer) override
    {
        sockaddr_in in{};
        socklen_t size = sizeof in;
        // Only close-on-exec is asked for. On Linux the new socket does not take over O_NONBLOCK
        // from the listening one, so it needs its own SetNonBlocking call.
        int fd = ::accept4(int(socket), reinterpret_cast<sockaddr*>(&in), &size, SOCK_CLOEXEC);
        if (fd < 0)
            return kLorNetNoHandle;
        *peer = FromSockaddr(in);
        return LorNetHandle(fd);
    }

    // Answers 0 once connected, otherwise an error code. On a non-blocking socket
    // kLorNetWouldBlock means that the attempt is under way. Linux would take address 0 as the
    // local host, hence the test before the call.
    int Connect(LorNetHandle socket, const LorNetAddress& address) override
    {
        // Windows Sockets refuses the any address as a destination.
        if (address.ip == 0)
            return kLorNetAddressNotAvailable;
        sockaddr_in in = ToSockaddr(address);
        if (::connect(int(socket), reinterpret_cast<sockaddr*>(&in), sizeof in) == 0)
            return 0;
        return Translate(errno);
    }

    int Send(LorNetHandle socket, const uint8_t* bytes, uint32_t length, int* error) override
    {
        // With MSG_NOSIGNAL a closed peer shows as EPIPE, which Translate passes on unchanged. The
        // system may take fewer bytes than offered, so the caller has to look at the count.
        ssize_t sent = ::send(int(socket), bytes, length, MSG_NOSIGNAL);
        if (sent < 0) {
            *error = Translate(errno);
            return -1;
        }
        return int(sent);
    }

    int Receive(LorNetHandle socket, uint8_t* buffer, uint32_t capacity, bool peek,
                int* error) override
    {
        // On a stream, 0 means that the peer has closed its side. With peek the bytes stay queued
        // and the next call reads them again.
        ssize_t got = ::recv(int(socket), buffer, capacity, peek ? MSG_PEEK : 0);
        if (got < 0) {
            *error = Translate(errno);
            return -1;
        }
        return int(got);
    }

    int SendTo(LorNetHandle socket, const uint8_t* bytes, uint32_t length,
               const LorNetAddress& to) override
    {
        sockaddr_in in = ToSockaddr(to);
        ssize_t sent = ::sendto(int(socket), bytes, length, MSG_NOSIGNAL,
                                reinterpret_cast<sockaddr*>(&in), sizeof in);
        // Failure is told by -1 alone, without a reason.
        return sent < 0 ? -1 : int(sent);
    }

    int ReceiveFrom(LorNetHandle socket, uint8_t* buffer, uint32_t capacity, LorNetAddress* from,
                    int* error) override
    {
        sockaddr_in in{};
        socklen_t size = sizeof in;
        // MSG_TRUNC answers the datagram's whole length, so that a longer one shows.
        ssize_t got = ::recvfrom(int(socket), buffer, capacity, MSG_TRUNC,
                                 reinterpret_cast<sockaddr*>(&in), &size);
        if (got < 0) {
            *error = Translate(errno);
            return -1;
        }
        // With a capacity of 1024, a datagram of 1500 bytes gives 1500 here although only 1024
        // were stored; the system has already discarded the rest. The sender is not filled in
        // then. An empty datagram gives 0, which is no sign of a close.
        if (size_t(got) > capacity) {
            *error = kLorNetMessageTooLong;
            return -1;
        }
        *from = FromSockaddr(in);
        return int(got);
    }

    int Poll(LorNetHandle socket, bool forWriting) override
    {
        pollfd fd{int(socket), short(forWriting ? POLLOUT : POLLIN), 0};
        // A timeout of 0 makes this a question that never waits.
        int ready = ::poll(&fd, 1, 0);
        if (ready < 0)
            return -1;
        // The system reports POLLHUP and POLLERR without being asked for them. They count as
        // readable so that the caller goes on to receive and learns of the close or error there.
        // For writing only POLLOUT counts.
        return (fd.revents & (forWriting ? POLLOUT : POLLIN | POLLHUP | POLLERR)) ? 1 : 0;
    }

    bool GetName(LorNetHandle socket, bool peer, LorNetAddress* address) override
    {
        sockaddr_in in{};
        socklen_t size = sizeof in;
        int result = peer ? ::getpeername(int(socket), reinterpret_cast<sockaddr*>(&in), &size)
                          : ::getsockname(int(socket), reinterpret_cast<sockaddr*>(&in), &size);
        // The structure starts zeroed, so a name that was not filled in or is not IPv4 fails the
        // family test, and the caller's address stays untouched.
        if (result != 0 || in.sin_family != AF_INET)
            return false;
        *address = FromSockaddr(in);
        return true;
    }

    bool Close(LorNetHandle socket) override { return ::close(int(socket)) == 0; }

    bool ParseAddress(const char* text, uint32_t* ip) override
    {
        in_addr_t parsed = ::inet_addr(text);
        if (parsed == INADDR_NONE)
            return false;
        *ip = parsed;
        return true;
    }

    // Blocks until the resolver answers. 0 stands for not found, and of several addresses the
    // first is taken.
    uint32_t LookUpHost(const char* name) override
    {
        addrinfo hints{};
        hints.ai_family = AF_INET;
        addrinfo* found = nullptr;
        if (::getaddrinfo(name, nullptr, &hints, &found) != 0 || !found)
            return 0;
        // The cast holds because the hints admit IPv4 results only. The address is copied out
        // before the list that owns it is freed.
        uint32_t ip = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
        ::freeaddrinfo(found);
        return ip;
    }
};

} // namespace

LorNetSocketApi& LorNetSystemSockets()
{
    // Built on the first call, which the language makes thread-safe, and shared by all callers
    // afterwards.
    static PosixSockets sockets;
    return sockets;
}
#endif

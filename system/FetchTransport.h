// What the URL fetcher needs of the network: a session per fetcher that opens URLs, and the
// open resource's status, sizes and data. WinInet in the player; tests script their own.
#pragma once

#include <cstdint>
#include <memory>

class IFetchConnection {
public:
    // Closes the resource.
    virtual ~IFetchConnection() = default;
    // The HTTP status code; false when it cannot be read.
    virtual bool QueryStatus(uint32_t& status) = 0;
    // The length the server announced (Content-Length), 0 when none.
    virtual uint32_t AnnouncedLength() = 0;
    // The size learnt by moving to the end of an http resource, or from the ftp server
    // (ftp set); 0 when unknown.
    virtual uint32_t QuerySize(bool ftp) = 0;
    // Bytes that can be read without waiting for more; false on failure.
    virtual bool QueryAvailable(uint32_t& bytes) = 0;
    virtual bool Read(void* buffer, uint32_t size, uint32_t& read) = 0;
    // Called from another thread: closes the handles at once, so that a blocked call returns
    // (failing) and every later one fails.
    virtual void Interrupt() = 0;
};

class IFetchTransport {
public:
    virtual ~IFetchTransport() = default;
    // Null when the session or the URL cannot be opened.
    virtual std::unique_ptr<IFetchConnection> Open(const char* url) = 0;
    // Called from another thread: closes the session, so that an open that waits on its
    // server returns (failing) and every later one fails.
    virtual void Interrupt() = 0;
};

// The player's transport: WinInet with that user agent (Windows only).
std::unique_ptr<IFetchTransport> MakeWinInetTransport(const char* userAgent);

// The TCP side shared by a server's connection and a client: the socket, the bytes received and
// not yet handled, the send queue, and the passes that move them. A stream receives only while
// the message at its front is incomplete, so that a fast sender is held back by TCP itself.
#pragma once

#include <cstdint>
#include <memory>

#include "net/LorNetMessage.h"
#include "net/LorNetSocket.h"
#include "net/LorNetStats.h"
#include "net/LorNetWire.h"

// The statistics records a count goes to: an endpoint's own and those of the levels above it.
struct LorNetTraffic {
    LorNetStats* levels[3] = {};

    void In(int32_t count) const;
    void Out(int32_t count) const;
};

class LorNetStream {
public:
    LorNetStream(std::unique_ptr<LorNetSocket> socket, LorNetDirection incoming)
        : m_socket(std::move(socket)), m_incoming(incoming)
    {
    }

    LorNetSocket& GetSocket() { return *m_socket; }
    const LorNetSocket& GetSocket() const { return *m_socket; }
    // The peer closed or the socket failed; what is buffered may still be handled.
    bool IsGone() const { return m_gone; }
    void SetGone() { m_gone = true; }

    // Receives once when the front message is incomplete, then cuts the front message.
    LorNetCut Receive(const LorNetTraffic& traffic, LorNetParsed& front);
    // Drops the handled front message.
    void Pop(uint32_t size) { m_input.RemoveFront(size); }

    void Queue(const LorNetPayload& payload) { m_output.Push(payload); }
    uint64_t GetQueuedBytes() const { return m_output.GetQueuedBytes(); }
    // Sends what the socket takes, several entries per call where they fit the scratch area.
    // False when the send failed with an error other than would-block.
    bool Drain(const LorNetTraffic& traffic, uint8_t* scratch, uint32_t scratchSize);
    // Nothing for a pass to do before the socket's signal: no whole message waits to be
    // handled, nothing can be read and nothing can be sent.
    bool IsIdle() const;

private:
    std::unique_ptr<LorNetSocket> m_socket;
    LorNetDirection m_incoming;
    LorNetMessage m_input;
    LorNetMessageQueue m_output;
    bool m_gone = false;
};

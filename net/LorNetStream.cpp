/*
 * Moves bytes between a TCP socket and two buffers. Receive cuts the message at the front of the
 * input; the caller handles it and then calls Pop with its size, or the same message is cut again.
 * The texts of a cut message point into the input buffer, so they have to be used before Pop.
 * Drain empties the send queue as far as the socket allows.
 */
#include "net/LorNetStream.h"

#include <algorithm>

#include "net/LorNetLimits.h"

void LorNetTraffic::In(int32_t count) const
{
    for (LorNetStats* stats : levels) {
        if (stats)
            stats->RecordIn(count);
    }
}

void LorNetTraffic::Out(int32_t count) const
{
    for (LorNetStats* stats : levels) {
        if (stats)
            stats->RecordOut(count);
    }
}

LorNetCut LorNetStream::Receive(const LorNetTraffic& traffic, LorNetParsed& front)
{
    LorNetCut cut = LorNetCutStream(m_input.GetData(), m_input.GetLength(), m_incoming, front);
    // A whole or invalid message is answered without touching the socket. Once the stream is gone,
    // this still hands out what was buffered.
    if (cut != LorNetCut::Incomplete || m_gone)
        return cut;
    uint8_t* area = m_input.Reserve(kLorNetReceiveArea);
    LorNetReceive what;
    int got = m_socket->Receive(area, int32_t(kLorNetReceiveArea), &what);
    if (got > 0) {
        m_input.Commit(uint32_t(got));
        traffic.In(got);
        return LorNetCutStream(m_input.GetData(), m_input.GetLength(), m_incoming, front);
    }
    if (what == LorNetReceive::Closed || what == LorNetReceive::Failed)
        m_gone = true;
    return cut;
}

bool LorNetStream::IsIdle() const
{
    if (m_gone || !m_socket->IsReadQuiet() || (!m_output.IsEmpty() && !m_socket->IsWriteQuiet()))
        return false;
    LorNetParsed front;
    return LorNetCutStream(m_input.GetData(), m_input.GetLength(), m_incoming, front) ==
           LorNetCut::Incomplete;
}

bool LorNetStream::Drain(const LorNetTraffic& traffic, uint8_t* scratch, uint32_t scratchSize)
{
    while (!m_output.IsEmpty()) {
        const uint8_t* data = m_output.RemainderAt(0);
        uint32_t length = m_output.RemainderLengthAt(0);
        // An entry that stands alone or fills the scratch area is sent straight from the queue,
        // without a copy.
        if (length < scratchSize && m_output.GetCount() > 1) {
            // Gathers the following entries so that one call sends them all.
            std::memcpy(scratch, data, length);
            for (size_t i = 1; i < m_output.GetCount(); ++i) {
                uint32_t next = m_output.RemainderLengthAt(i);
                // Compared by subtraction, which cannot wrap because length never exceeds
                // scratchSize.
                if (next > scratchSize - length)
                    break;
                std::memcpy(scratch + length, m_output.RemainderAt(i), next);
                length += next;
            }
            data = scratch;
        }
        int error = 0;
        int sent = m_socket->Send(data, int32_t(length), &error);
        if (sent <= 0)
            return sent == 0 || error == kLorNetWouldBlock;
        // One packet per entry, as if each had been sent alone.
        uint32_t left = uint32_t(sent);
        for (size_t i = 0; left > 0; ++i) {
            // If entries of 100 and 50 bytes are queued and 120 go out, this records 100 and 20;
            // the other 30 are recorded when they are sent.
            uint32_t part = std::min(left, m_output.RemainderLengthAt(i));
            traffic.Out(int32_t(part));
            left -= part;
        }
        // Comes after the counting, which still needs the old entry lengths.
        m_output.Consume(uint32_t(sent));
        if (uint32_t(sent) < length)
            return true;
    }
    return true;
}

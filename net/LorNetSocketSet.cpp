#include "net/LorNetSocketSet.h"

#include <algorithm>

#include "net/LorNetSocket.h"

LorNetSocketSet::LorNetSocketSet(LorNetSocketApi& api) : m_api(api), m_signal(api.OpenSignal()) {}

LorNetSocketSet::~LorNetSocketSet()
{
    if (m_signal)
        m_api.CloseSignal(m_signal);
}

void LorNetSocketSet::Remove(LorNetSocket* socket)
{
    m_sockets.erase(std::remove(m_sockets.begin(), m_sockets.end(), socket), m_sockets.end());
}

void LorNetSocketSet::NoteActivity()
{
    if (m_peers) {
        for (LorNetSocket* socket : m_sockets)
            socket->Unquiet();
    }
}

void LorNetSocketSet::Sweep(bool peers, bool seek)
{
    // Without a signal no socket is quiet, and there is nothing to wake.
    peers = peers && m_signal;
    if (peers && !m_peers) {
        m_peers = true;
        NoteActivity();
    }
    m_peers = peers;
    if (!seek || !m_signal || !m_api.TakeSignal(m_signal))
        return;
    // The signal is lowered before the sockets are asked: news that comes after the call
    // raises it again.
    m_entries.clear();
    m_owners.clear();
    for (LorNetSocket* socket : m_sockets)
        socket->AddQuietEntries(m_entries, m_owners);
    if (m_entries.empty())
        return;
    const bool asked = m_api.PollMany(m_entries.data(), m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_owners[i]->TakeReadiness(m_entries[i], asked);
}

// The sockets of one library root and the signal they raise when one of them may have news.
// Where the system gives a signal, a socket found with nothing to read or no room to send is
// quiet: it is not asked again until the signal has risen and one readiness call over the quiet
// sockets has named it, so a pass over idle endpoints makes no socket call and a wait can sleep
// until the signal or input comes. Without a signal no socket is ever quiet. While the root has
// players and servers, the two ends of a connection may both be sockets of this set, and the
// system raises the signal only some time after bytes are there to read: then whatever a socket
// of the set sends, connects or closes makes every socket of the set no longer quiet, so that
// the receiving end reads what was sent in the same pass or the next, as if every socket were
// asked on every pass.
#pragma once

#include <vector>

#include "net/LorNetSocketApi.h"

class LorNetSocket;

class LorNetSocketSet {
public:
    explicit LorNetSocketSet(LorNetSocketApi& api);
    ~LorNetSocketSet();
    LorNetSocketSet(const LorNetSocketSet&) = delete;
    LorNetSocketSet& operator=(const LorNetSocketSet&) = delete;

    LorNetSocketApi& GetApi() const { return m_api; }
    // The signal to wait on beside the thread's input; null without one.
    void* GetSignal() const { return m_signal; }

    // At the start of a pass: when the signal has risen, the quiet sockets that have news are
    // quiet no more (with seek only). Peers: the root has players and servers.
    void Sweep(bool peers, bool seek);
    // A socket of the set has sent, connected or closed.
    void NoteActivity();

    void Add(LorNetSocket* socket) { m_sockets.push_back(socket); }
    void Remove(LorNetSocket* socket);

private:
    LorNetSocketApi& m_api;
    void* m_signal;
    bool m_peers = false;
    std::vector<LorNetSocket*> m_sockets;
    // The readiness call's entries and the socket of each, kept from pass to pass.
    std::vector<LorNetPollEntry> m_entries;
    std::vector<LorNetSocket*> m_owners;
};

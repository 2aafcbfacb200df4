// What the networking library tells the script layer, one typed slot per event, all called
// synchronously inside the service pass. A slot left null is not called. Message bytes are only
// valid during the call.
#pragma once

#include <cstdint>

class LorNetChannel;
class LorNetConnection;
class LorNetPlayer;
class LorNetServer;
class LorNetSession;
class LorNetUser;

struct LorNetCallbacks {
    void* context = nullptr;
    // Asked before anything received is handled: false holds back what came in (TCP waits,
    // datagrams wait or drop) until it answers true again.
    bool (*canHandle)(void* context) = nullptr;
    // Asked before each request that follows a connection's Hello while the connection is held:
    // true keeps its requests waiting (TCP waits), so that the new-connection event is handled
    // before the events the requests bring; once false, the connection is no longer asked.
    bool (*isConnectionHeld)(void* context, LorNetConnection* connection) = nullptr;

    // Client side.
    void (*onMessage)(void* context, LorNetPlayer* player, LorNetUser* user, const uint8_t* bytes,
                      uint32_t count, int16_t tag) = nullptr;
    void (*onUserIsOn)(void* context, LorNetChannel* channel, LorNetUser* user) = nullptr;
    void (*onUserJoined)(void* context, LorNetChannel* channel, LorNetUser* user) = nullptr;
    void (*onUserLeft)(void* context, LorNetChannel* channel, LorNetUser* user) = nullptr;
    void (*onConnected)(void* context, LorNetPlayer* player) = nullptr;
    void (*onDisconnected)(void* context, LorNetPlayer* player) = nullptr;
    void (*onSignedOn)(void* context, LorNetPlayer* player, LorNetChannel* channel) = nullptr;
    void (*onSignedOff)(void* context, LorNetPlayer* player, LorNetChannel* channel) = nullptr;
    void (*onNameChanged)(void* context, LorNetChannel* channel, LorNetUser* user,
                          const char* oldName) = nullptr;
    void (*onMsgFromServer)(void* context, LorNetPlayer* player, const uint8_t* bytes,
                            uint32_t count, int16_t tag) = nullptr;

    // Server side.
    void (*onNewConnection)(void* context, LorNetServer* server,
                            LorNetConnection* connection) = nullptr;
    void (*onDeadConnection)(void* context, LorNetServer* server,
                             LorNetConnection* connection) = nullptr;
    void (*onSessionJoined)(void* context, LorNetConnection* connection,
                            LorNetSession* session) = nullptr;
    void (*onSessionLeft)(void* context, LorNetConnection* connection,
                          LorNetSession* session) = nullptr;
    void (*onMsgFromClient)(void* context, LorNetConnection* connection, const uint8_t* bytes,
                            uint32_t count, int16_t tag) = nullptr;
    void (*onSessionCreated)(void* context, LorNetServer* server, LorNetSession* session) = nullptr;
    void (*onSessionDestroyed)(void* context, LorNetServer* server,
                               LorNetSession* session) = nullptr;
};

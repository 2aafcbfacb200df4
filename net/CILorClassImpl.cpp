// The link between library objects and their script objects, the callbacks that turn library
// events into script events, and the class Lor.
#include "net/CILor.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "net/LorNetChannel.h"
#include "net/LorNetConnection.h"
#include "net/LorNetInstance.h"
#include "net/LorNetLibrary.h"
#include "net/LorNetLimits.h"
#include "net/LorNetPlayer.h"
#include "net/LorNetServer.h"
#include "net/LorNetSession.h"

#include <cstring>
#include <exception>

namespace {

// The interpreter raises error 61 past 10000 pending events; the library holds back what it
// receives while more than 9000 are pending, which leaves room for every event one message can
// bring, and a callback that still finds the queue full drops its event.
constexpr uint32_t kEventQueueLimit = 10000;
constexpr uint32_t kEventHeadroomMark = 9000;

// The library object a script Delete is destroying: the session so deleted raises no
// OnSessionDestroyed.
const LorNetObject* g_scriptDeleting = nullptr;

// Runs through the death notice set in Link when a library object goes without a script Delete.
// Destroy clears the owner before it deletes, so on that path this returns at the test below.
void OnLibraryObjectDied(LorNetObject* object)
{
    auto* script = static_cast<CILorClassImpl*>(object->GetOwner());
    if (!script)
        return;
    object->SetOwner(nullptr);
    script->ForgetLibraryObject();
}

// Event slots of the classes, in the order of their event members.
enum PlayerEvent { OnConnected, OnDisconnected, OnSignedOn, OnSignedOff, OnMsgFromServer,
                   OnNameChanged, OnMessage };
// Each enum starts at 0 and its values index m_handlers, so OnUserIsOn and OnNewConnection are
// both slot 0, on different classes. The seven events of PlayerEvent fill kMaxHandlers; an eighth
// would need that constant raised.
enum ChannelEvent { OnUserIsOn, OnUserJoined, OnUserLeft };
enum ServerEvent { OnNewConnection, OnDeadConnection, OnSessionCreated, OnSessionDestroyed };
enum ConnectionEvent { OnMsgFromClient, OnSessionLeft, OnSessionJoined };

LorNetLibrary& Root(void* context) { return *static_cast<LorNetLibrary*>(context); }

// One event being posted: the handler of the object it belongs to, and its arguments.
class EventPost {
public:
    // Nothing is posted when the object has no script object, its handler is 0, the interpreter
    // is destroying its objects or its queue is full.
    EventPost(void* context, LorNetObject* first, int firstClass, int slot)
        : m_root(Root(context))
    {
        // An object without a script object cannot have a handler, so none is made for it here;
        // LorWrapperOf makes new ones only for the objects passed as further arguments.
        auto* script = static_cast<CILorClassImpl*>(first->GetOwner());
        if (!script || !script->GetHandler(slot))
            return;
        CInterpretor* in = script->GetInterpretor();
        if (in->IsShuttingDown() || in->PendingEventCount() >= kEventQueueLimit)
            return;
        // Set only after the checks have passed: a null m_in is what Active reports as nothing to
        // post.
        m_in = in;
        m_handler = script->GetHandler(slot);
        Object(first, firstClass);
    }
    EventPost(const EventPost&) = delete;
    EventPost& operator=(const EventPost&) = delete;

    bool Active() const { return m_in != nullptr; }
    EventPost& Object(LorNetObject* object, int classId)
    {
        CValue& v = Next();
        // This may create and link a script object, so an event can be the first a script sees of
        // a user, channel or session.
        v.SetObject(object ? LorWrapperOf(m_root, object, classId) : nullptr);
        return *this;
    }
    // A zero-terminated copy of received bytes (error 15 when it cannot be made).
    EventPost& Text(const uint8_t* bytes, uint32_t count)
    {
        // One byte more than received, for the closing 0: 5 bytes take a buffer of 6.
        char* copy = Next().SetStringBuffer(int32_t(count + 1));
        std::memcpy(copy, bytes, count);
        copy[count] = 0;
        return *this;
    }
    EventPost& Text(const std::string& text)
    {
        return Text(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
    }
    EventPost& Int(int32_t value)
    {
        Next().SetInt(value);
        return *this;
    }
    // The event's handle.
    uint32_t Post()
    {
        const CValue* a[4] = {};
        for (int i = 0; i < m_count; ++i)
            a[i] = &m_values[i];
        return m_in->PostEvent(m_handler, a[0], a[1], a[2], a[3]);
    }

private:
    CValue& Next()
    {
        // A caller adds at most three values after the first object, as m_values has room for
        // four; OnMessage and OnNameChanged use them all.
        CValue& v = m_values[m_count++];
        // The array's values are made without an interpreter, so each one gets it before a text or
        // object is stored.
        v.SetInterpretor(m_in);
        return v;
    }

    LorNetLibrary& m_root;
    CInterpretor* m_in = nullptr;
    uint32_t m_handler = 0;
    CValue m_values[4];
    int m_count = 0;
};

// Runs a callback's work; a script error it raises is held on the root and raised once the
// pass has returned, so that no error unwinds through a half-handled message.
template <class Work>
void Guarded(void* context, Work work)
{
    // Building the arguments can fail too, in a text copy or a new script object, so that work
    // runs inside the try as well, not just the posting.
    try {
        work();
    } catch (...) {
        Root(context).HoldError(std::current_exception());
    }
}

// Posts one event from inside a callback whose parameter is named context. The variable part is a
// chain of calls hung on post, such as .Text(bytes, count).Int(tag), and is empty for events that
// carry only their own object. It is evaluated only when the post is active, so no script objects
// or text copies are made for an event nobody handles.
#define LOR_EVENT(first, firstClass, slot, ...)                                                 \
    Guarded(context, [&] {                                                                     \
        EventPost post(context, first, firstClass, slot);                                      \
        if (post.Active()) {                                                                   \
            static_cast<void>(post __VA_ARGS__);                                               \
            post.Post();                                                                       \
        }                                                                                      \
    })

// Builds the table through which the library reports to the script side. The lambdas capture
// nothing and find the root through context, so root must outlive the table. canHandle and
// isConnectionHeld answer questions; the others post events.
LorNetCallbacks ScriptCallbacks(LorNetLibrary& root)
{
    LorNetCallbacks c;
    c.context = &root;
    c.canHandle = [](void* context) {
        CInterpretor* in = Root(context).GetInterpretor();
        // At 9000 pending events the library may still go on, at 9001 it waits. Without an
        // interpreter nothing can be queued, so nothing is held back.
        return !in || in->PendingEventCount() <= kEventHeadroomMark;
    };
    c.onMessage = [](void* context, LorNetPlayer* player, LorNetUser* user, const uint8_t* bytes,
                     uint32_t count, int16_t tag) {
        // The tag is signed on this side: the bits 0xFFFF reach the handler as -1.
        LOR_EVENT(player, CLASS_LorPlayer, OnMessage,
                  .Object(user, CLASS_LorUser).Text(bytes, count).Int(tag));
    };
    c.onUserIsOn = [](void* context, LorNetChannel* channel, LorNetUser* user) {
        LOR_EVENT(channel, CLASS_LorChannel, OnUserIsOn, .Object(user, CLASS_LorUser));
    };
    c.onUserJoined = [](void* context, LorNetChannel* channel, LorNetUser* user) {
        LOR_EVENT(channel, CLASS_LorChannel, OnUserJoined, .Object(user, CLASS_LorUser));
    };
    c.onUserLeft = [](void* context, LorNetChannel* channel, LorNetUser* user) {
        LOR_EVENT(channel, CLASS_LorChannel, OnUserLeft, .Object(user, CLASS_LorUser));
    };
    c.onConnected = [](void* context, LorNetPlayer* player) {
        LOR_EVENT(player, CLASS_LorPlayer, OnConnected, );
    };
    c.onDisconnected = [](void* context, LorNetPlayer* player) {
        LOR_EVENT(player, CLASS_LorPlayer, OnDisconnected, );
    };
    c.onSignedOn = [](void* context, LorNetPlayer* player, LorNetChannel* channel) {
        LOR_EVENT(player, CLASS_LorPlayer, OnSignedOn, .Object(channel, CLASS_LorChannel));
    };
    c.onSignedOff = [](void* context, LorNetPlayer* player, LorNetChannel* channel) {
        LOR_EVENT(player, CLASS_LorPlayer, OnSignedOff, .Object(channel, CLASS_LorChannel));
    };
    c.onNameChanged = [](void* context, LorNetChannel* channel, LorNetUser* user,
                         const char* oldName) {
        // The change is reported on a channel, but the handler belongs to that channel's player,
        // so the player is the first argument and the channel comes last. oldName has to be a
        // terminated text.
        LorNetPlayer* player = &channel->GetPlayer();
        LOR_EVENT(player, CLASS_LorPlayer, OnNameChanged,
                  .Object(user, CLASS_LorUser)
                      .Text(reinterpret_cast<const uint8_t*>(oldName), uint32_t(std::strlen(oldName)))
                      .Object(channel, CLASS_LorChannel));
    };
    c.onMsgFromServer = [](void* context, LorNetPlayer* player, const uint8_t* bytes,
                           uint32_t count, int16_t tag) {
        LOR_EVENT(player, CLASS_LorPlayer, OnMsgFromServer, .Text(bytes, count).Int(tag));
    };
    // The handlers of a connection are set in OnNewConnection: its requests wait until that
    // event has been handled, or they would raise events without a handler, which are lost.
    c.onNewConnection = [](void* context, LorNetServer* server, LorNetConnection* connection) {
        // Written out instead of using LOR_EVENT because the handle that Post returns is needed
        // for the hold.
        Guarded(context, [&] {
            EventPost post(context, server, CLASS_LorServer, OnNewConnection);
            // With no event posted no hold is placed, as there is no handler to wait for.
            if (!post.Active())
                return;
            const uint32_t event = post.Object(connection, CLASS_LorConnection).Post();
            // Object has linked a script object to the connection by now, unless none could be
            // made; then there is nothing to hold.
            if (auto* script = static_cast<CILorClassImpl*>(connection->GetOwner()))
                script->HoldUntilHandled(event);
        });
    };
    c.isConnectionHeld = [](void* context, LorNetConnection* connection) {
        static_cast<void>(context);
        auto* script = static_cast<CILorClassImpl*>(connection->GetOwner());
        return script && script->IsHeld();
    };
    c.onDeadConnection = [](void* context, LorNetServer* server, LorNetConnection* connection) {
        LOR_EVENT(server, CLASS_LorServer, OnDeadConnection,
                  .Object(connection, CLASS_LorConnection));
    };
    c.onSessionJoined = [](void* context, LorNetConnection* connection, LorNetSession* session) {
        LOR_EVENT(connection, CLASS_LorConnection, OnSessionJoined,
                  .Object(session, CLASS_LorSession));
    };
    c.onSessionLeft = [](void* context, LorNetConnection* connection, LorNetSession* session) {
        LOR_EVENT(connection, CLASS_LorConnection, OnSessionLeft,
                  .Object(session, CLASS_LorSession));
    };
    c.onMsgFromClient = [](void* context, LorNetConnection* connection, const uint8_t* bytes,
                           uint32_t count, int16_t tag) {
        LOR_EVENT(connection, CLASS_LorConnection, OnMsgFromClient, .Text(bytes, count).Int(tag));
    };
    c.onSessionCreated = [](void* context, LorNetServer* server, LorNetSession* session) {
        LOR_EVENT(server, CLASS_LorServer, OnSessionCreated, .Object(session, CLASS_LorSession));
    };
    c.onSessionDestroyed = [](void* context, LorNetServer* server, LorNetSession* session) {
        // Compared by address only. The mark stands while the delete in Destroy runs, and a
        // different session that ends during that time still raises its event.
        if (session == g_scriptDeleting)
            return;
        LOR_EVENT(server, CLASS_LorServer, OnSessionDestroyed,
                  .Object(session, CLASS_LorSession));
    };
    return c;
}

#undef LOR_EVENT

} // namespace

CILorClassImpl::CILorClassImpl(CInterpretor* interpretor, int classId)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(classId), true),
      m_privateData(interpretor)
{
}

// Leaves the library object alive: Destroy is what deletes it. After Destroy or a death notice
// m_object is null and there is no link left to undo.
CILorClassImpl::~CILorClassImpl()
{
    // A library object that outlives this script object no longer names it.
    if (m_object)
        m_object->SetOwner(nullptr);
}

// Expects no earlier link, since the old object's owner pointer and a count held for it would not
// be undone. The death notice set here leads to ForgetLibraryObject, which gives back the count
// recorded in m_holdsCount.
void CILorClassImpl::Link(LorNetObject* object, bool holdCount)
{
    m_object = object;
    object->SetOwner(this);
    object->SetDeathNotice(OnLibraryObjectDied);
    m_holdsCount = holdCount;
    if (holdCount)
        AddReference();
}

bool CILorClassImpl::IsHeld()
{
    // The hold ends when it is asked about: the first call that finds the handle no longer pending
    // sets it to 0, which stands for no hold.
    if (m_holdingEvent && !GetInterpretor()->IsEventPending(m_holdingEvent))
        m_holdingEvent = 0;
    return m_holdingEvent != 0;
}

void CILorClassImpl::ForgetLibraryObject()
{
    m_object = nullptr;
    // Only a link made with holdCount took a count; dropping one for a Lor would take away a count
    // that this link never added.
    if (m_holdsCount)
        DropReference();
    m_holdsCount = false;
}

void CILorClassImpl::Destroy(int flag)
{
    if (LorNetObject* object = m_object) {
        // The link is cut on both sides before the delete, so that callbacks raised while the
        // object goes find no owner and the death notice does nothing.
        object->SetOwner(nullptr);
        ForgetLibraryObject();
        // Saved and put back, so that a Destroy nested in this delete does not wipe the outer
        // mark.
        const LorNetObject* outer = g_scriptDeleting;
        g_scriptDeleting = object;
        delete object;
        g_scriptDeleting = outer;
    }
    m_privateData.SetInt(0);
    CIBaseClassImpl::Destroy(flag);
}

// CILor::Execute calls this first. True means the member has been dealt with; false means that it
// is the class's own and that m_object is not null, so the code after the call may use the object
// without a test. Private data and handlers come before the link is looked at, and keep working
// after the library object has died.
bool CILorClassImpl::ExecuteShared(int memberId, int setPrivateData, int getPrivateData,
                                   const int* events, int eventCount, const int* texts,
                                   int textCount)
{
    CInterpretor* in = m_interpretor;
    if (memberId == setPrivateData) {
        m_privateData.CopyFrom(*in->GetArg(0));
        return true;
    }
    if (memberId == getPrivateData) {
        in->GetResult()->CopyFrom(m_privateData);
        return true;
    }
    for (int i = 0; i < eventCount; ++i) {
        if (memberId == events[i]) {
            // The position in events is the slot number, so a class has to list its event members
            // in the order of its enum above.
            m_handlers[i] = in->ParseHandlerAssignment();
            return true;
        }
    }
    if (m_object)
        return false;
    // A lost object answers 0 first, and a member listed in texts then has that replaced by "".
    in->GetResult()->SetInt(0);
    for (int i = 0; i < textCount; ++i) {
        if (memberId == texts[i])
            in->GetResult()->SetString("");
    }
    return true;
}

CILorClassImpl* LorWrapperOf(LorNetLibrary& root, LorNetObject* object, int classId)
{
    // An existing script object is returned again, so that a library object keeps one script
    // object, along with its handlers and private data.
    if (auto* owner = static_cast<CILorClassImpl*>(object->GetOwner()))
        return owner;
    CInterpretor* in = root.GetInterpretor();
    if (!in || in->IsShuttingDown())
        return nullptr;
    auto* script = static_cast<CILorClassImpl*>(CreateClassObject(in, classId));
    if (!script)
        return nullptr;
    script->OnConstructed();
    // A count is held because no script value may refer to the new object yet; without it the
    // object could be collected while its library object lives.
    script->Link(object, true);
    return script;
}

void InstallLorCallbacks(LorNetLibrary& root)
{
    root.SetCallbacks(ScriptCallbacks(root));
}

namespace lorscript {

// The length is written only when there is a text to send, and counts bytes without the closing 0.
// A text of exactly limit bytes passes.
const char* SendableText(CInterpretor* in, int i, uint32_t limit, uint32_t* length)
{
    if (in->IsArgDefault(i))
        return nullptr;
    const char* text = in->GetArgString(i);
    size_t n = std::strlen(text);
    if (n == 0)
        return nullptr;
    if (n > limit)
        in->RaiseError(14);
    *length = uint32_t(n);
    return text;
}

uint16_t Tag(CInterpretor* in, int i)
{
    // 65537 gives 1 and -1 gives 65535.
    return in->IsArgDefault(i) ? 0 : uint16_t(uint32_t(in->GetArgInt(i)));
}

int32_t Index(CInterpretor* in, int i)
{
    return in->IsArgDefault(i) ? 0 : in->GetArgInt(i);
}

void ReturnObject(CInterpretor* in, LorNetLibrary& root, LorNetObject* object, int classId)
{
    in->GetResult()->SetObject(object ? LorWrapperOf(root, object, classId) : nullptr);
}

void ReturnText(CInterpretor* in, const char* text)
{
    in->GetResult()->SetString(text ? text : "");
}

} // namespace lorscript

// ---- Lor ----------------------------------------------------------------------------------

namespace {

enum LorMember : uint32_t {
    L_Connect = 1, L_HostServer, L_GetPlayerCount, L_GetServerCount, L_GetPlayer, L_GetServer,
    L_SetPrivateData, L_GetPrivateData, L_GetStats,
};

// The class itself comes first, then its members by number, and the row of zeros ends the table.
const MemberRecord LorMembers[] = {
    {CLASS_Lor, "Lor", 0, 0},
    {L_Connect, "Connect", 0, 0},
    {L_HostServer, "HostServer", 0, 0},
    {L_GetPlayerCount, "GetPlayerCount", 0, 0},
    {L_GetServerCount, "GetServerCount", 0, 0},
    {L_GetPlayer, "GetPlayer", 0, 0},
    {L_GetServer, "GetServer", 0, 0},
    {L_SetPrivateData, "SetPrivateData", 0, 0},
    {L_GetPrivateData, "GetPrivateData", 0, 0},
    {L_GetStats, "GetStats", 0, 0},
    {0, nullptr, 0, 0},
};
// Nine members plus the class row and the closing row make 11. This checks the number of rows, not
// their order.
static_assert(sizeof(LorMembers) / sizeof(LorMembers[0]) == L_GetStats + 2);

// The script face of one library instance. Construct makes and links the instance, Execute carries
// the member calls over to it, and the players and servers it returns are script objects found or
// made by LorWrapperOf.
class CILor final : public CILorClassImpl {
public:
    explicit CILor(CInterpretor* interpretor) : CILorClassImpl(interpretor, CLASS_Lor) {}

    void Construct() override
    {
        // With no library root, or no instance from it, the object is still constructed but stays
        // unlinked: its private data work and its other members answer 0.
        LorNetLibrary* root = m_interpretor->GetNetLibrary();
        if (root)
            InstallLorCallbacks(*root);
        OnConstructed();
        // A Lor lives as long as script values refer to it: it holds no count on itself.
        if (LorNetInstance* instance = root ? root->CreateInstance() : nullptr)
            Link(instance, false);
    }

    void Execute(int memberId) override
    {
        // Past this point m_object is set, and it is a LorNetInstance because Construct links
        // nothing else.
        if (ExecuteShared(memberId, L_SetPrivateData, L_GetPrivateData, nullptr, 0, nullptr, 0))
            return;
        CInterpretor* in = m_interpretor;
        CValue* result = in->GetResult();
        auto* instance = static_cast<LorNetInstance*>(m_object);
        LorNetLibrary& root = instance->GetRoot();
        using namespace lorscript;
        switch (memberId) {
        case L_Connect: {
            const char* host = in->IsArgDefault(0) ? "" : in->GetArgString(0);
            // Host and port are required, and an empty host counts as missing; the name may be
            // left out and is then "".
            if (!*host || in->IsArgDefault(1)) {
                result->SetInt(0);
                return;
            }
            int32_t port = in->GetArgInt(1);
            const char* name = in->IsArgDefault(2) ? "" : in->GetArgString(2);
            ReturnObject(in, root, instance->Connect(host, port, name), CLASS_LorPlayer);
            return;
        }
        case L_HostServer:
            if (in->IsArgDefault(0)) {
                result->SetInt(0);
                return;
            }
            ReturnObject(in, root, instance->HostServer(in->GetArgInt(0)), CLASS_LorServer);
            return;
        case L_GetPlayerCount: result->SetInt(instance->GetPlayerCount()); return;
        case L_GetServerCount: result->SetInt(instance->GetServerCount()); return;
        case L_GetPlayer:
            ReturnObject(in, root, instance->GetPlayer(Index(in, 0)), CLASS_LorPlayer);
            return;
        case L_GetServer:
            ReturnObject(in, root, instance->GetServer(Index(in, 0)), CLASS_LorServer);
            return;
        // The record is copied, so the script's LorStats does not follow later changes.
        case L_GetStats: ReturnLorStats(in, &instance->GetStats()); return;
        default: CIBaseClassImpl::Execute(memberId);
        }
    }
};

} // namespace

// Registers the member table and CILor under the same class number, so that a CLASS_Lor object is
// built as the class whose Execute knows the numbers in the table.
void RegisterLorClass()
{
    RegisterClassTable(LorMembers);
    RegisterClassMakerOf<CILor>(CLASS_Lor);
}

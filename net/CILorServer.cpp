// The server-side networking classes (LorServer, LorConnection, LorSession) and the statistics
// snapshot LorStats.
#include "net/CILor.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "net/LorNetConnection.h"
#include "net/LorNetLibrary.h"
#include "net/LorNetLimits.h"
#include "net/LorNetServer.h"
#include "net/LorNetSession.h"

using namespace lorscript;

namespace {

// The longest datagram text: 4096 bytes with the header of a type 1 datagram (type, tag,
// sender, target, session).
constexpr uint32_t kDeliveryDatagramText = kLorNetReceiveArea - 15;

// ---- LorServer ----------------------------------------------------------------------------

enum ServerMember : int {
    // The numbers follow no grouping: the session events stand at 17 and 18, after GetStats, while
    // the connection events are 7 and 8. That works because events are recognized through the
    // ServerEvents list and not through a range of numbers.
    S_GetConnectionCount = 1, S_GetConnection, S_GetServerIP, S_GetPort, S_SetMOTD, S_SendText,
    S_OnNewConnection, S_OnDeadConnection, S_BlastText, S_GetSession, S_GetSessionCount,
    S_Disconnect, S_IsValid, S_SetPrivateData, S_GetPrivateData, S_GetStats, S_OnSessionCreated,
    S_OnSessionDestroyed,
};

// Each row ties a number to the name that scripts use. The class row in front and the null row at
// the end are not members and account for the 2 in the assertion below.
const MemberRecord ServerMembers[] = {
    {CLASS_LorServer, "LorServer", 0, 0},
    {S_GetConnectionCount, "GetConnectionCount", 0, 0},
    {S_GetConnection, "GetConnection", 0, 0},
    {S_GetServerIP, "GetServerIP", 0, 0},
    {S_GetPort, "GetPort", 0, 0},
    {S_SetMOTD, "SetMOTD", 0, 0},
    {S_SendText, "SendText", 0, 0},
    {S_OnNewConnection, "OnNewConnection", 0, 0},
    {S_OnDeadConnection, "OnDeadConnection", 0, 0},
    {S_BlastText, "BlastText", 0, 0},
    {S_GetSession, "GetSession", 0, 0},
    {S_GetSessionCount, "GetSessionCount", 0, 0},
    {S_Disconnect, "Disconnect", 0, 0},
    {S_IsValid, "IsValid", 0, 0},
    {S_SetPrivateData, "SetPrivateData", 0, 0},
    {S_GetPrivateData, "GetPrivateData", 0, 0},
    {S_GetStats, "GetStats", 0, 0},
    {S_OnSessionCreated, "OnSessionCreated", 0, 0},
    {S_OnSessionDestroyed, "OnSessionDestroyed", 0, 0},
    {0, nullptr, 0, 0},
};
// 18 members make 20 rows. Only the number of rows is checked, so a wrong name beside a right
// number still compiles.
static_assert(sizeof(ServerMembers) / sizeof(ServerMembers[0]) == S_OnSessionDestroyed + 2);

// A new event needs its number here and a higher count in the ExecuteShared call of Execute; with
// the old count the last entry would be passed over.
const int ServerEvents[] = {S_OnNewConnection, S_OnDeadConnection, S_OnSessionCreated,
                            S_OnSessionDestroyed};
const int ServerTexts[] = {S_GetServerIP};

// Script side of a LorNetServer. It is the entry to the server's objects: connections are fetched
// by index, sessions by the number the script gives, and both come back as wrappers of their own
// classes.
class CILorServer final : public CILorClassImpl {
public:
    explicit CILorServer(CInterpretor* interpretor) : CILorClassImpl(interpretor, CLASS_LorServer)
    {
    }

    // The switch works on a server that ExecuteShared has let through. Disconnect destroys that
    // server, so its case returns at once, and code added behind the switch could no longer use
    // server or anything reached through it.
    void Execute(int memberId) override
    {
        // It must run before the cast and GetRoot below, which use m_object without testing it.
        // The 4 and the 1 are the lengths of ServerEvents and ServerTexts.
        if (ExecuteShared(memberId, S_SetPrivateData, S_GetPrivateData, ServerEvents, 4,
                          ServerTexts, 1))
            return;
        CInterpretor* in = m_interpretor;
        CValue* result = in->GetResult();
        auto* server = static_cast<LorNetServer*>(m_object);
        LorNetLibrary& root = server->GetRoot();
        uint32_t n = 0;
        switch (memberId) {
        case S_GetConnectionCount: result->SetInt(server->GetConnectionCount()); return;
        case S_GetConnection:
            ReturnObject(in, root, server->GetConnection(Index(in, 0)), CLASS_LorConnection);
            return;
        case S_GetServerIP: ReturnText(in, server->GetLocalAddress()); return;
        case S_GetPort: result->SetInt(server->GetPort()); return;
        case S_SetMOTD:
            // A text that is left out or empty keeps the present message, so a script can't clear
            // it this way. IsArgDefault is asked first, so the argument is read only if the script
            // gave one.
            if (!in->IsArgDefault(0) && *in->GetArgString(0))
                server->SetMotd(in->GetArgString(0));
            return;
        case S_SendText:
            // One text goes to SendToAll in a single call; the loop over the receivers is not the
            // wrapper's business. With a null text nothing is sent, and the case sets no result
            // either way.
            if (const char* text = SendableText(in, 0, kLorNetMaxTextCount, &n))
                server->SendToAll(reinterpret_cast<const uint8_t*>(text), n, Tag(in, 1));
            return;
        case S_BlastText:
            // The limit is 4096 - 15 = 4081, because a delivered datagram carries target and
            // session in its header as well. The SendText case above has its own limit.
            if (const char* text = SendableText(in, 0, kDeliveryDatagramText, &n))
                server->BlastToAll(reinterpret_cast<const uint8_t*>(text), n, Tag(in, 1));
            return;
        case S_GetSession:
            // Unlike GetConnection, this passes the script's number on as it is, without Index. A
            // left-out number therefore needs its own test, and it gives a null session instead of
            // looking one up.
            ReturnObject(in, root,
                         in->IsArgDefault(0) ? nullptr : server->GetSession(in->GetArgInt(0)),
                         CLASS_LorSession);
            return;
        case S_GetSessionCount: result->SetInt(server->GetSessionCount()); return;
        // The server's own events are queued on the way; its death notice unlinks this object.
        case S_Disconnect: delete server; return;
        case S_IsValid: result->SetInt(1); return;
        // The script gets a separate LorStats object filled from the server's counters at this
        // call; to see later traffic it has to call GetStats again.
        case S_GetStats: ReturnLorStats(in, &server->GetStats()); return;
        default: CIBaseClassImpl::Execute(memberId);
        }
    }
};

// ---- LorConnection ------------------------------------------------------------------------

enum ConnectionMember : int {
    // The event numbers 9, 10 and 12 lie among the ordinary members, so a new member is best
    // appended at the end, where it moves no other number.
    N_GetSessionCount = 1, N_GetSession, N_GetName, N_GetClientIP, N_GetVersion, N_GetServer,
    N_SignOff, N_SendText, N_OnMsgFromClient, N_OnSessionLeft, N_BlastText, N_OnSessionJoined,
    N_IsValid, N_GetId, N_SetPrivateData, N_GetPrivateData, N_GetStats,
};

const MemberRecord ConnectionMembers[] = {
    {CLASS_LorConnection, "LorConnection", 0, 0},
    {N_GetSessionCount, "GetSessionCount", 0, 0},
    {N_GetSession, "GetSession", 0, 0},
    {N_GetName, "GetName", 0, 0},
    {N_GetClientIP, "GetClientIP", 0, 0},
    {N_GetVersion, "GetVersion", 0, 0},
    {N_GetServer, "GetServer", 0, 0},
    {N_SignOff, "SignOff", 0, 0},
    {N_SendText, "SendText", 0, 0},
    {N_OnMsgFromClient, "OnMsgFromClient", 0, 0},
    {N_OnSessionLeft, "OnSessionLeft", 0, 0},
    {N_BlastText, "BlastText", 0, 0},
    {N_OnSessionJoined, "OnSessionJoined", 0, 0},
    {N_IsValid, "IsValid", 0, 0},
    {N_GetId, "GetId", 0, 0},
    {N_SetPrivateData, "SetPrivateData", 0, 0},
    {N_GetPrivateData, "GetPrivateData", 0, 0},
    {N_GetStats, "GetStats", 0, 0},
    {0, nullptr, 0, 0},
};
// 17 members make 19 rows.
static_assert(sizeof(ConnectionMembers) / sizeof(ConnectionMembers[0]) == N_GetStats + 2);

// None of the three has a case in the switch; they are handed to ExecuteShared with the literal
// count 3.
const int ConnectionEvents[] = {N_OnMsgFromClient, N_OnSessionLeft, N_OnSessionJoined};
const int ConnectionTexts[] = {N_GetName, N_GetClientIP};

// Script side of a LorNetConnection, the server's end of one client. From here a script can go up
// to the server or down to the sessions of this connection.
class CILorConnection final : public CILorClassImpl {
public:
    explicit CILorConnection(CInterpretor* interpretor)
        : CILorClassImpl(interpretor, CLASS_LorConnection)
    {
    }

    void Execute(int memberId) override
    {
        // The next lines follow m_object to the connection and on to its server, so a wrapper
        // without an object must not get past this call.
        if (ExecuteShared(memberId, N_SetPrivateData, N_GetPrivateData, ConnectionEvents, 3,
                          ConnectionTexts, 2))
            return;
        CInterpretor* in = m_interpretor;
        CValue* result = in->GetResult();
        auto* connection = static_cast<LorNetConnection*>(m_object);
        // A connection keeps no shortcut to the library here; the root is reached through its
        // server.
        LorNetLibrary& root = connection->GetServer().GetRoot();
        uint32_t n = 0;
        switch (memberId) {
        case N_GetSessionCount: result->SetInt(connection->GetSessionCount()); return;
        case N_GetSession:
            // As with the server's GetSession, the number is passed on unchanged and a left-out
            // one gives a null session.
            ReturnObject(in, root,
                         in->IsArgDefault(0) ? nullptr : connection->GetSession(in->GetArgInt(0)),
                         CLASS_LorSession);
            return;
        case N_GetName: ReturnText(in, connection->GetName().c_str()); return;
        case N_GetClientIP: ReturnText(in, connection->GetPeerAddress()); return;
        case N_GetVersion: result->SetInt(connection->GetVersion()); return;
        case N_GetServer:
            ReturnObject(in, root, &connection->GetServer(), CLASS_LorServer);
            return;
        // The argument goes through Index, while GetSession above takes its number unchanged, so
        // don't assume that one number means the same session in both. No result is set.
        case N_SignOff: connection->LeaveSession(Index(in, 0)); return;
        case N_SendText:
            // The length written to n belongs to the returned text and is only used when that text
            // is not null. Since text is declared in the condition, it ends with the if statement
            // and the case needs no braces.
            if (const char* text = SendableText(in, 0, kLorNetMaxTextCount, &n))
                connection->Send(reinterpret_cast<const uint8_t*>(text), n, Tag(in, 1));
            return;
        case N_BlastText:
            if (const char* text = SendableText(in, 0, kDeliveryDatagramText, &n))
                connection->SendDatagram(reinterpret_cast<const uint8_t*>(text), n, Tag(in, 1));
            return;
        case N_IsValid: result->SetInt(1); return;
        case N_GetId: result->SetInt(int32_t(connection->GetId())); return;
        case N_GetStats: ReturnLorStats(in, &connection->GetStats()); return;
        default: CIBaseClassImpl::Execute(memberId);
        }
    }
};

// ---- LorSession ---------------------------------------------------------------------------

enum SessionMember : int {
    E_GetConnectionCount = 1, E_GetConnection, E_SignOff, E_SendText, E_BlastText, E_GetName,
    E_IsValid, E_GetId, E_SetPrivateData, E_GetPrivateData,
};

const MemberRecord SessionMembers[] = {
    {CLASS_LorSession, "LorSession", 0, 0},
    {E_GetConnectionCount, "GetConnectionCount", 0, 0},
    {E_GetConnection, "GetConnection", 0, 0},
    {E_SignOff, "SignOff", 0, 0},
    {E_SendText, "SendText", 0, 0},
    {E_BlastText, "BlastText", 0, 0},
    {E_GetName, "GetName", 0, 0},
    {E_IsValid, "IsValid", 0, 0},
    {E_GetId, "GetId", 0, 0},
    {E_SetPrivateData, "SetPrivateData", 0, 0},
    {E_GetPrivateData, "GetPrivateData", 0, 0},
    {0, nullptr, 0, 0},
};
// Ten members make 12 rows.
static_assert(sizeof(SessionMembers) / sizeof(SessionMembers[0]) == E_GetPrivateData + 2);

const int SessionTexts[] = {E_GetName};

// Script side of a LorNetSession. What scripts call connections are the session's members in the
// network object, so GetConnectionCount and GetConnection are answered by GetMemberCount and
// GetMember.
class CILorSession final : public CILorClassImpl {
public:
    explicit CILorSession(CInterpretor* interpretor)
        : CILorClassImpl(interpretor, CLASS_LorSession)
    {
    }

    void Execute(int memberId) override
    {
        // A session has no events, so the event list is null with length 0; the private data and
        // the one text member still go through the shared step.
        if (ExecuteShared(memberId, E_SetPrivateData, E_GetPrivateData, nullptr, 0,
                          SessionTexts, 1))
            return;
        CInterpretor* in = m_interpretor;
        CValue* result = in->GetResult();
        auto* session = static_cast<LorNetSession*>(m_object);
        uint32_t n = 0;
        switch (memberId) {
        case E_GetConnectionCount: result->SetInt(session->GetMemberCount()); return;
        case E_GetConnection:
            // GetConnection is the only member here that returns an object, so the root is looked
            // up in place instead of at the top of Execute.
            ReturnObject(in, session->GetServer().GetRoot(), session->GetMember(Index(in, 0)),
                         CLASS_LorConnection);
            return;
        // The counterpart of the connection's SignOff: there the index picks a session of one
        // connection, here it picks a member of one session.
        case E_SignOff: session->RemoveMember(Index(in, 0)); return;
        case E_SendText:
            // The session's own Send gets the text, so it is addressed to this session and not to
            // the whole server as with the SendToAll of LorServer.
            if (const char* text = SendableText(in, 0, kLorNetMaxTextCount, &n))
                session->Send(reinterpret_cast<const uint8_t*>(text), n, Tag(in, 1));
            return;
        case E_BlastText:
            if (const char* text = SendableText(in, 0, kDeliveryDatagramText, &n))
                session->SendDatagram(reinterpret_cast<const uint8_t*>(text), n, Tag(in, 1));
            return;
        case E_GetName: ReturnText(in, session->GetName().c_str()); return;
        case E_IsValid: result->SetInt(1); return;
        case E_GetId: result->SetInt(int32_t(session->GetId())); return;
        default: CIBaseClassImpl::Execute(memberId);
        }
    }
};

// ---- LorStats -----------------------------------------------------------------------------

const MemberRecord StatsMembers[] = {
    {CLASS_LorStats, "LorStats", 0, 0},
    {1, "GetInPacketCount", 0, 0},
    {2, "GetOutPacketCount", 0, 0},
    {3, "GetPacketCount", 0, 0},
    {4, "GetInBytes", 0, 0},
    {5, "GetOutBytes", 0, 0},
    {6, "GetTotalBytes", 0, 0},
    {7, "GetLastInPacketSize", 0, 0},
    {8, "GetLastOutPacketSize", 0, 0},
    {9, "GetLastPacketSize", 0, 0},
    {10, "GetBiggestInPacket", 0, 0},
    {11, "GetBiggestOutPacket", 0, 0},
    {12, "GetBiggestPacket", 0, 0},
    {13, "GetSmallestInPacket", 0, 0},
    {14, "GetSmallestOutPacket", 0, 0},
    {15, "GetSmallestPacket", 0, 0},
    {16, "GetInThroughput", 0, 0},
    {17, "GetOutThroughput", 0, 0},
    {18, "GetThroughput", 0, 0},
    {19, "GetHighestInThroughput", 0, 0},
    {20, "GetHighestOutThroughput", 0, 0},
    {21, "GetHighestThroughput", 0, 0},
    {22, "GetLowestInThroughput", 0, 0},
    {23, "GetLowestOutThroughput", 0, 0},
    {24, "GetLowestThroughput", 0, 0},
    {25, "GetLastInThroughputReading", 0, 0},
    {26, "GetLastOutThroughputReading", 0, 0},
    {27, "GetLastThroughputReading", 0, 0},
    {28, "GetCurrentInThroughputReading", 0, 0},
    {29, "GetCurrentOutThroughputReading", 0, 0},
    {30, "GetCurrentThroughputReading", 0, 0},
    {31, "GetRuntime", 0, 0},
    {32, "GetAverageInPacketSize", 0, 0},
    {33, "GetAverageOutPacketSize", 0, 0},
    {34, "GetAveragePacketSize", 0, 0},
    {0, nullptr, 0, 0},
};

// The readings in member order; those over time read the clock at the call.
using StatsReader = int32_t (*)(const LorNetStats&, uint32_t now);
// Entry i answers member i + 1, so the order must match StatsMembers line by line: member 16,
// GetInThroughput, is entry 15. A lambda without captures converts to StatsReader only if its
// return type is the same, so a getter used here has to return int32_t exactly; another integer
// type would not compile.
const StatsReader StatsReaders[] = {
    [](const LorNetStats& s, uint32_t) { return s.GetInPacketCount(); },
    [](const LorNetStats& s, uint32_t) { return s.GetOutPacketCount(); },
    [](const LorNetStats& s, uint32_t) { return s.GetPacketCount(); },
    [](const LorNetStats& s, uint32_t) { return s.GetInBytes(); },
    [](const LorNetStats& s, uint32_t) { return s.GetOutBytes(); },
    [](const LorNetStats& s, uint32_t) { return s.GetTotalBytes(); },
    [](const LorNetStats& s, uint32_t) { return s.GetLastInPacketSize(); },
    [](const LorNetStats& s, uint32_t) { return s.GetLastOutPacketSize(); },
    [](const LorNetStats& s, uint32_t) { return s.GetLastPacketSize(); },
    [](const LorNetStats& s, uint32_t) { return s.GetBiggestInPacket(); },
    [](const LorNetStats& s, uint32_t) { return s.GetBiggestOutPacket(); },
    [](const LorNetStats& s, uint32_t) { return s.GetBiggestPacket(); },
    [](const LorNetStats& s, uint32_t) { return s.GetSmallestInPacket(); },
    [](const LorNetStats& s, uint32_t) { return s.GetSmallestOutPacket(); },
    [](const LorNetStats& s, uint32_t) { return s.GetSmallestPacket(); },
    [](const LorNetStats& s, uint32_t now) { return s.GetInThroughput(now); },
    [](const LorNetStats& s, uint32_t now) { return s.GetOutThroughput(now); },
    [](const LorNetStats& s, uint32_t now) { return s.GetThroughput(now); },
    [](const LorNetStats& s, uint32_t) { return s.GetHighestInThroughput(); },
    [](const LorNetStats& s, uint32_t) { return s.GetHighestOutThroughput(); },
    [](const LorNetStats& s, uint32_t) { return s.GetHighestThroughput(); },
    [](const LorNetStats& s, uint32_t) { return s.GetLowestInThroughput(); },
    [](const LorNetStats& s, uint32_t) { return s.GetLowestOutThroughput(); },
    [](const LorNetStats& s, uint32_t) { return s.GetLowestThroughput(); },
    [](const LorNetStats& s, uint32_t) { return s.GetLastInThroughputReading(); },
    [](const LorNetStats& s, uint32_t) { return s.GetLastOutThroughputReading(); },
    [](const LorNetStats& s, uint32_t) { return s.GetLastThroughputReading(); },
    [](const LorNetStats& s, uint32_t now) { return s.GetCurrentInThroughputReading(now); },
    [](const LorNetStats& s, uint32_t now) { return s.GetCurrentOutThroughputReading(now); },
    [](const LorNetStats& s, uint32_t now) { return s.GetCurrentThroughputReading(now); },
    [](const LorNetStats& s, uint32_t now) { return s.GetRuntime(now); },
    [](const LorNetStats& s, uint32_t) { return s.GetAverageInPacketSize(); },
    [](const LorNetStats& s, uint32_t) { return s.GetAverageOutPacketSize(); },
    [](const LorNetStats& s, uint32_t) { return s.GetAveragePacketSize(); },
};
// 34 readers plus the class row and the closing row equal the 36 table rows. Two readers in the
// wrong order would pass this check and swap their answers.
static_assert(sizeof(StatsReaders) / sizeof(StatsReaders[0]) + 2 ==
              sizeof(StatsMembers) / sizeof(StatsMembers[0]));

// Gives the clock of the interpretor's network library, or 0 if the interpretor has none, so that
// a LorStats object can be made and read without a library.
uint32_t StatsNow(CInterpretor* in)
{
    LorNetLibrary* root = in->GetNetLibrary();
    return root ? root->Now() : 0;
}

} // namespace

// Unlike the other classes here, this one derives from CIBaseClassImpl directly and has no network
// object behind it. Its record starts from the current clock value and stands until SetRecord is
// called.
CILorStats::CILorStats(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_LorStats), true),
      m_stats(StatsNow(interpretor))
{
}

// Reads from the object's own record, so it needs no ExecuteShared step and doesn't depend on the
// server, connection or player the numbers came from.
void CILorStats::Execute(int memberId)
{
    // The range test guards the array access: valid numbers are 1 to 34, and 0, negative or higher
    // ones go to the base class. Member 31, GetRuntime, calls entry 30 with the time of this call,
    // so a timed reading may differ between two calls on the same object.
    if (memberId >= 1 && memberId <= int(sizeof(StatsReaders) / sizeof(StatsReaders[0]))) {
        m_interpretor->GetResult()->SetInt(
            StatsReaders[memberId - 1](m_stats, StatsNow(m_interpretor)));
        return;
    }
    CIBaseClassImpl::Execute(memberId);
}

// Shared by the GetStats members of LorPlayer, LorServer and LorConnection. The pointer is
// dereferenced without a test, so stats must not be null; the callers pass the address of a record
// inside a live object.
void ReturnLorStats(CInterpretor* in, const LorNetStats* stats)
{
    // The cast holds because RegisterLorStatsClass binds CLASS_LorStats to CILorStats; a different
    // maker under that id would break it.
    auto* snapshot = static_cast<CILorStats*>(CreateClassObject(in, CLASS_LorStats));
    if (snapshot) {
        // The record goes in before OnConstructed, so the object already holds the right counters
        // when its construction is completed.
        snapshot->SetRecord(*stats);
        snapshot->OnConstructed();
    }
    // This runs after a failed creation too, and the script then receives a null object instead of
    // whatever the result held before.
    in->GetResult()->SetObject(snapshot);
}

// The maker must be registered under the same id as the table's first row, since that id is what
// ReturnObject is given for a LorNetServer.
void RegisterLorServerClass()
{
    RegisterClassTable(ServerMembers);
    RegisterClassMakerOf<CILorServer>(CLASS_LorServer);
}

void RegisterLorConnectionClass()
{
    RegisterClassTable(ConnectionMembers);
    RegisterClassMakerOf<CILorConnection>(CLASS_LorConnection);
}

void RegisterLorSessionClass()
{
    RegisterClassTable(SessionMembers);
    RegisterClassMakerOf<CILorSession>(CLASS_LorSession);
}

// LorStats needs the registration although it stands for no network object, because its
// constructor asks for the class info of CLASS_LorStats and ReturnLorStats creates it by that id.
void RegisterLorStatsClass()
{
    RegisterClassTable(StatsMembers);
    RegisterClassMakerOf<CILorStats>(CLASS_LorStats);
}

// The client-side networking classes: LorPlayer, LorChannel and LorUser.
#include "net/CILor.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "net/LorNetChannel.h"
#include "net/LorNetLibrary.h"
#include "net/LorNetLimits.h"
#include "net/LorNetPlayer.h"

using namespace lorscript;

namespace {

// The longest datagram texts: 4096 bytes with the header of a type 2 datagram (type, tag,
// sender) or of a type 1 (type, tag, sender, target, session).
constexpr uint32_t kServerDatagramText = kLorNetReceiveArea - 7;
// Target and session take 8 bytes more than the type 2 header, so a channel's or user's datagram
// text may be at most 4081 long where a player's may be 4089. These two limits serve the BlastText
// members; the SendText members are held to kLorNetMaxTextCount instead.
constexpr uint32_t kSessionDatagramText = kLorNetReceiveArea - 15;

// ---- LorPlayer ----------------------------------------------------------------------------

enum PlayerMember : int {
    // These numbers are the memberId values that Execute switches on, and PlayerMembers pairs each
    // with its script name. They run from 1 without gaps, so the last one, P_GetStats, is also the
    // number of members: 24.
    P_GetName = 1, P_GetChannelCount, P_GetChannel, P_GetIP, P_GetPort, P_GetServerIP, P_SignOn,
    P_OnConnected, P_OnDisconnected, P_OnSignedOn, P_OnSignedOff, P_OnMsgFromServer,
    P_OnNameChanged, P_OnMessage, P_SetName, P_GetMOTD, P_IsValid, P_IsConnected, P_SendText,
    P_BlastText, P_GetId, P_SetPrivateData, P_GetPrivateData, P_GetStats,
};

// The first row carries the class id and class name instead of a member, and the row with the null
// name closes the list.
const MemberRecord PlayerMembers[] = {
    {CLASS_LorPlayer, "LorPlayer", 0, 0},
    {P_GetName, "GetName", 0, 0},
    {P_GetChannelCount, "GetChannelCount", 0, 0},
    {P_GetChannel, "GetChannel", 0, 0},
    {P_GetIP, "GetIP", 0, 0},
    {P_GetPort, "GetPort", 0, 0},
    {P_GetServerIP, "GetServerIP", 0, 0},
    {P_SignOn, "SignOn", 0, 0},
    {P_OnConnected, "OnConnected", 0, 0},
    {P_OnDisconnected, "OnDisconnected", 0, 0},
    {P_OnSignedOn, "OnSignedOn", 0, 0},
    {P_OnSignedOff, "OnSignedOff", 0, 0},
    {P_OnMsgFromServer, "OnMsgFromServer", 0, 0},
    {P_OnNameChanged, "OnNameChanged", 0, 0},
    {P_OnMessage, "OnMessage", 0, 0},
    {P_SetName, "SetName", 0, 0},
    {P_GetMOTD, "GetMOTD", 0, 0},
    {P_IsValid, "IsValid", 0, 0},
    {P_IsConnected, "IsConnected", 0, 0},
    {P_SendText, "SendText", 0, 0},
    {P_BlastText, "BlastText", 0, 0},
    {P_GetId, "GetId", 0, 0},
    {P_SetPrivateData, "SetPrivateData", 0, 0},
    {P_GetPrivateData, "GetPrivateData", 0, 0},
    {P_GetStats, "GetStats", 0, 0},
    {0, nullptr, 0, 0},
};
// 24 members plus the class row and the closing row make 26 rows. The check catches a row that was
// forgotten or doubled, but not two rows that carry each other's id. A member appended after
// P_GetStats has to take its place in this expression.
static_assert(sizeof(PlayerMembers) / sizeof(PlayerMembers[0]) == P_GetStats + 2);

// These members have no case in the switch of Execute; the class knows them as events only through
// this list.
const int PlayerEvents[] = {P_OnConnected, P_OnDisconnected, P_OnSignedOn, P_OnSignedOff,
                            P_OnMsgFromServer, P_OnNameChanged, P_OnMessage};
// Exactly the members whose case in Execute answers through ReturnText, so a new text member has
// to be entered in both places.
const int PlayerTexts[] = {P_GetName, P_GetIP, P_GetServerIP, P_GetMOTD};

// Script side of a LorNetPlayer. A call arrives as a member number, takes its arguments from the
// interpretor and leaves its answer in the interpretor's result, while the networking itself stays
// with the object behind m_object.
class CILorPlayer final : public CILorClassImpl {
public:
    explicit CILorPlayer(CInterpretor* interpretor) : CILorClassImpl(interpretor, CLASS_LorPlayer)
    {
    }

    void Execute(int memberId) override
    {
        // This has to come first: the lines after it use m_object without a null test, so a call
        // on a wrapper without an object must be settled here. The literals 7 and 4 are the
        // lengths of the two arrays and have to change with them.
        if (ExecuteShared(memberId, P_SetPrivateData, P_GetPrivateData, PlayerEvents, 7,
                          PlayerTexts, 4))
            return;
        CInterpretor* in = m_interpretor;
        CValue* result = in->GetResult();
        auto* player = static_cast<LorNetPlayer*>(m_object);
        LorNetLibrary& root = player->GetRoot();
        uint32_t n = 0;
        switch (memberId) {
        case P_GetName: ReturnText(in, player->GetName().c_str()); return;
        case P_GetChannelCount: result->SetInt(player->GetChannelCount()); return;
        case P_GetChannel:
            // The class id has to fit the pointer: CILorChannel casts its m_object to
            // LorNetChannel without a check, so a wrong id here would make a wrapper read the
            // object as another type.
            ReturnObject(in, root, player->GetChannel(Index(in, 0)), CLASS_LorChannel);
            return;
        case P_GetIP: ReturnText(in, player->GetLocalAddress()); return;
        case P_GetPort: result->SetInt(player->GetPort()); return;
        case P_GetServerIP: ReturnText(in, player->GetServerAddress()); return;
        // The braces are needed because name is initialized inside the case; without them the
        // jumps to the later labels would cross that initialization, which C++ rejects.
        case P_SignOn: {
            const char* name = in->IsArgDefault(0) ? "" : in->GetArgString(0);
            // A name that is left out was turned into an empty text above, and an empty text skips
            // Join, so both cases end with a null channel.
            ReturnObject(in, root, *name ? player->Join(name) : nullptr, CLASS_LorChannel);
            return;
        }
        case P_SetName: return;
        case P_GetMOTD: ReturnText(in, player->GetWelcomeText().c_str()); return;
        // A plain 1 is enough, since the call only gets here after ExecuteShared has let it
        // through; no other answer can come from this switch.
        case P_IsValid: result->SetInt(1); return;
        case P_IsConnected: result->SetInt(player->IsConnected() ? 1 : 0); return;
        case P_SendText:
            // SendableText stores the length in n and gives null when there is nothing to send;
            // the case then ends without calling Send. The tag comes from the second argument.
            if (const char* text = SendableText(in, 0, kLorNetMaxTextCount, &n))
                player->Send(reinterpret_cast<const uint8_t*>(text), n, Tag(in, 1));
            return;
        case P_BlastText:
            if (const char* text = SendableText(in, 0, kServerDatagramText, &n))
                player->SendDatagram(reinterpret_cast<const uint8_t*>(text), n, Tag(in, 1));
            return;
        // The id is handed over as a signed number, so one with its top bit set reaches the script
        // as negative: 0xFFFFFFFF becomes -1.
        case P_GetId: result->SetInt(int32_t(player->GetId())); return;
        case P_GetStats: ReturnLorStats(in, &player->GetStats()); return;
        default: CIBaseClassImpl::Execute(memberId);
        }
    }
};

// ---- LorChannel ---------------------------------------------------------------------------

enum ChannelMember : int {
    C_BlastText = 1, C_GetUserCount, C_GetUser, C_IsMaster, C_GetMaster, C_SendText, C_GetPlayer,
    C_OnUserIsOn, C_OnUserJoined, C_OnUserLeft, C_GetName, C_IsValid, C_GetId, C_SetPrivateData,
    C_GetPrivateData,
};

const MemberRecord ChannelMembers[] = {
    {CLASS_LorChannel, "LorChannel", 0, 0},
    {C_BlastText, "BlastText", 0, 0},
    {C_GetUserCount, "GetUserCount", 0, 0},
    {C_GetUser, "GetUser", 0, 0},
    {C_IsMaster, "IsMaster", 0, 0},
    {C_GetMaster, "GetMaster", 0, 0},
    {C_SendText, "SendText", 0, 0},
    {C_GetPlayer, "GetPlayer", 0, 0},
    {C_OnUserIsOn, "OnUserIsOn", 0, 0},
    {C_OnUserJoined, "OnUserJoined", 0, 0},
    {C_OnUserLeft, "OnUserLeft", 0, 0},
    {C_GetName, "GetName", 0, 0},
    {C_IsValid, "IsValid", 0, 0},
    {C_GetId, "GetId", 0, 0},
    {C_SetPrivateData, "SetPrivateData", 0, 0},
    {C_GetPrivateData, "GetPrivateData", 0, 0},
    {0, nullptr, 0, 0},
};
// GetPrivateData is number 15, so the table must have 17 rows.
static_assert(sizeof(ChannelMembers) / sizeof(ChannelMembers[0]) == C_GetPrivateData + 2);

const int ChannelEvents[] = {C_OnUserIsOn, C_OnUserJoined, C_OnUserLeft};
const int ChannelTexts[] = {C_GetName};

// Script side of a LorNetChannel, and the link between the other two classes: it hands out its
// player and, by index or as the master, its users.
class CILorChannel final : public CILorClassImpl {
public:
    explicit CILorChannel(CInterpretor* interpretor)
        : CILorClassImpl(interpretor, CLASS_LorChannel)
    {
    }

    void Execute(int memberId) override
    {
        // The literals 3 and 1 are the lengths of ChannelEvents and ChannelTexts.
        if (ExecuteShared(memberId, C_SetPrivateData, C_GetPrivateData, ChannelEvents, 3,
                          ChannelTexts, 1))
            return;
        CInterpretor* in = m_interpretor;
        CValue* result = in->GetResult();
        auto* channel = static_cast<LorNetChannel*>(m_object);
        // ReturnObject wants the library root, which a channel reaches through its player.
        LorNetLibrary& root = channel->GetPlayer().GetRoot();
        uint32_t n = 0;
        switch (memberId) {
        case C_BlastText:
            if (const char* text = SendableText(in, 0, kSessionDatagramText, &n))
                channel->SendDatagram(reinterpret_cast<const uint8_t*>(text), n, Tag(in, 1));
            return;
        case C_GetUserCount: result->SetInt(channel->GetUserCount()); return;
        case C_GetUser:
            ReturnObject(in, root, channel->GetUser(Index(in, 0)), CLASS_LorUser);
            return;
        case C_IsMaster: result->SetInt(channel->IsMaster() ? 1 : 0); return;
        case C_GetMaster: ReturnObject(in, root, channel->GetMaster(), CLASS_LorUser); return;
        case C_SendText:
            if (const char* text = SendableText(in, 0, kLorNetMaxTextCount, &n))
                channel->Send(reinterpret_cast<const uint8_t*>(text), n, Tag(in, 1));
            return;
        case C_GetPlayer: ReturnObject(in, root, &channel->GetPlayer(), CLASS_LorPlayer); return;
        case C_GetName: ReturnText(in, channel->GetName().c_str()); return;
        case C_IsValid: result->SetInt(1); return;
        case C_GetId: result->SetInt(int32_t(channel->GetId())); return;
        default: CIBaseClassImpl::Execute(memberId);
        }
    }
};

// ---- LorUser ------------------------------------------------------------------------------

enum UserMember : int {
    U_BlastText = 1, U_GetName, U_GetIP, U_SendText, U_GetChannel, U_IsValid, U_GetId,
    U_SetPrivateData, U_GetPrivateData,
};

const MemberRecord UserMembers[] = {
    {CLASS_LorUser, "LorUser", 0, 0},
    {U_BlastText, "BlastText", 0, 0},
    {U_GetName, "GetName", 0, 0},
    {U_GetIP, "GetIP", 0, 0},
    {U_SendText, "SendText", 0, 0},
    {U_GetChannel, "GetChannel", 0, 0},
    {U_IsValid, "IsValid", 0, 0},
    {U_GetId, "GetId", 0, 0},
    {U_SetPrivateData, "SetPrivateData", 0, 0},
    {U_GetPrivateData, "GetPrivateData", 0, 0},
    {0, nullptr, 0, 0},
};
// Nine members, the class row and the closing row: 11 rows.
static_assert(sizeof(UserMembers) / sizeof(UserMembers[0]) == U_GetPrivateData + 2);

const int UserTexts[] = {U_GetName, U_GetIP};

class CILorUser final : public CILorClassImpl {
public:
    explicit CILorUser(CInterpretor* interpretor) : CILorClassImpl(interpretor, CLASS_LorUser) {}

    void Execute(int memberId) override
    {
        // A user has no events, hence the null list with length 0.
        if (ExecuteShared(memberId, U_SetPrivateData, U_GetPrivateData, nullptr, 0, UserTexts, 2))
            return;
        CInterpretor* in = m_interpretor;
        CValue* result = in->GetResult();
        auto* user = static_cast<LorNetUser*>(m_object);
        uint32_t n = 0;
        switch (memberId) {
        case U_BlastText:
            if (const char* text = SendableText(in, 0, kSessionDatagramText, &n))
                user->SendDatagram(reinterpret_cast<const uint8_t*>(text), n, Tag(in, 1));
            return;
        case U_GetName: ReturnText(in, user->GetName().c_str()); return;
        case U_GetIP: ReturnText(in, user->GetAddress().c_str()); return;
        case U_SendText:
            if (const char* text = SendableText(in, 0, kLorNetMaxTextCount, &n))
                user->Send(reinterpret_cast<const uint8_t*>(text), n, Tag(in, 1));
            return;
        case U_GetChannel:
            // The root is two steps away here, from the user's channel to that channel's player.
            // It is fetched inside this case because no other member of the class returns an
            // object.
            ReturnObject(in, user->GetChannel().GetPlayer().GetRoot(), &user->GetChannel(),
                         CLASS_LorChannel);
            return;
        case U_IsValid: result->SetInt(1); return;
        case U_GetId: result->SetInt(int32_t(user->GetId())); return;
        default: CIBaseClassImpl::Execute(memberId);
        }
    }
};

} // namespace

// The table supplies names and numbers, the maker creates the wrapper; both go by CLASS_LorPlayer,
// which is also the id in the table's first row and in the constructor. The three have to agree.
void RegisterLorPlayerClass()
{
    RegisterClassTable(PlayerMembers);
    RegisterClassMakerOf<CILorPlayer>(CLASS_LorPlayer);
}

void RegisterLorChannelClass()
{
    RegisterClassTable(ChannelMembers);
    RegisterClassMakerOf<CILorChannel>(CLASS_LorChannel);
}

void RegisterLorUserClass()
{
    RegisterClassTable(UserMembers);
    RegisterClassMakerOf<CILorUser>(CLASS_LorUser);
}

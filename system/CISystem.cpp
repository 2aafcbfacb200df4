// The script class System: its member table, constants and the rules that need no system.
#include "system/CISystem.h"

#include "core/ByteOrder.h"
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "core/Value.h"
#include "system/SystemMembers.h"

#include <array>
#include <utility>

namespace {

// Fills in the flag that sets constants apart from methods; it is undefined again after the table.
#define SYSTEM_CONSTANT(id, name) {id, name, 0, MemberIsConstant}
// The constants stand in the order of their ids, which is also the order of the getters in
// SystemConstants, so a row must not be moved on its own. OS_WINDOWS_XP comes after the colours,
// away from the other OS names, and gets its value in a branch of its own in StoreConstant.
const MemberRecord SystemMembers[] = {
    {CLASS_System, "System", 0, 0},
    {S_GetByteOrdering, "GetByteOrdering", 0, 0},
    {S_GetOS, "GetOS", 0, 0},
    {S_GetOSRelease, "GetOSRelease", 0, 0},
    {S_GetOSSubRelease, "GetOSSubRelease", 0, 0},
    {S_GetScreenWidth, "GetScreenWidth", 0, 0},
    {S_GetScreenHeight, "GetScreenHeight", 0, 0},
    {S_GetScreenDepth, "GetScreenDepth", 0, 0},
    {S_GetComputerName, "GetComputerName", 0, 0},
    {S_GetComputerIP, "GetComputerIP", 0, 0},
    {S_ShutDown, "ShutDown", 0, 0},
    {S_PowerOff, "PowerOff", 0, 0},
    {S_Restart, "Restart", 0, 0},
    {S_Logout, "Logout", 0, 0},
    {S_GetDLLDirectory, "GetDLLDirectory", 0, 0},
    {S_GetUserName, "GetUserName", 0, 0},
    {S_GetOSDirectory, "GetOSDirectory", 0, 0},
    {S_GetElapsedTime, "GetElapsedTime", 0, 0},
    {S_GetCurrentMonth, "GetCurrentMonth", 0, 0},
    {S_GetCurrentDay, "GetCurrentDay", 0, 0},
    {S_GetCurrentYear, "GetCurrentYear", 0, 0},
    {S_GetCurrentHour, "GetCurrentHour", 0, 0},
    {S_GetCurrentMinute, "GetCurrentMinute", 0, 0},
    {S_GetCurrentSecond, "GetCurrentSecond", 0, 0},
    {S_GetDayOfWeek, "GetDayOfWeek", 0, 0},
    {S_GetCurrentMilliseconds, "GetCurrentMilliseconds", 0, 0},
    {S_BrowseURL, "BrowseURL", 0, 0},
    {S_InstallDLLFromBank, "InstallDLLFromBank", 0, 0},
    {S_GetTempDirectory, "GetTempDirectory", 0, 0},
    {S_GetSysColor, "GetSysColor", 0, 0},
    {S_IsGradientCaptionEnabled, "IsGradientCaptionEnabled", 0, 0},
    {S_ParseEnvironmentString, "ParseEnvironmentString", 0, 0},
    {S_GetEnvironmentVariable, "GetEnvironmentVariable", 0, 0},
    {S_DownloadFile, "DownloadFile", 0, 0},
    SYSTEM_CONSTANT(S_BIG_ENDIAN, "BIG_ENDIAN"),
    SYSTEM_CONSTANT(S_BIG_ENDIAN + 1, "LITTLE_ENDIAN"),
    SYSTEM_CONSTANT(S_BIG_ENDIAN + 2, "PDP_ENDIAN"),
    SYSTEM_CONSTANT(S_OS_WINDOWS_CE, "OS_WINDOWS_CE"),
    SYSTEM_CONSTANT(S_OS_WINDOWS_CE + 1, "OS_WINDOWS_95"),
    SYSTEM_CONSTANT(S_OS_WINDOWS_CE + 2, "OS_WINDOWS_98"),
    SYSTEM_CONSTANT(S_OS_WINDOWS_CE + 3, "OS_WINDOWS_NT"),
    SYSTEM_CONSTANT(S_OS_WINDOWS_CE + 4, "OS_MACOS"),
    SYSTEM_CONSTANT(S_OS_WINDOWS_CE + 5, "OS_LINUX"),
    SYSTEM_CONSTANT(S_OS_WINDOWS_CE + 6, "OS_UNKNOWN"),
    SYSTEM_CONSTANT(S_OS_WINDOWS_CE + 7, "OS_WINDOWS_ME"),
    SYSTEM_CONSTANT(S_OS_WINDOWS_CE + 8, "OS_WINDOWS_2000"),
    SYSTEM_CONSTANT(S_OS_WINDOWS_CE + 9, "OS_WINDOWS_9X"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST, "SYSCOLOR_3DDARKSHADOW"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 1, "SYSCOLOR_BUTTONFACE"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 2, "SYSCOLOR_BUTTONHILIGHT"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 3, "SYSCOLOR_3DLIGHT"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 4, "SYSCOLOR_BUTTONSHADOW"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 5, "SYSCOLOR_ACTIVEBORDER"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 6, "SYSCOLOR_ACTIVECAPTION"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 7, "SYSCOLOR_APPWORKSPACE"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 8, "SYSCOLOR_DESKTOP"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 9, "SYSCOLOR_BUTTONTEXT"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 10, "SYSCOLOR_CAPTIONTEXT"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 11, "SYSCOLOR_GRADIENTACTIVECAPTION"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 12, "SYSCOLOR_GRADIENTINACTIVECAPTION"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 13, "SYSCOLOR_GRAYTEXT"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 14, "SYSCOLOR_HIGHLIGHT"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 15, "SYSCOLOR_HIGHLIGHTTEXT"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 16, "SYSCOLOR_HOTLIGHT"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 17, "SYSCOLOR_INACTIVEBORDER"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 18, "SYSCOLOR_INACTIVECAPTION"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 19, "SYSCOLOR_INACTIVECAPTIONTEXT"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 20, "SYSCOLOR_INFOBACKGROUND"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 21, "SYSCOLOR_INFOTEXT"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 22, "SYSCOLOR_MENU"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 23, "SYSCOLOR_MENUTEXT"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 24, "SYSCOLOR_SCROLLBAR"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 25, "SYSCOLOR_WINDOW"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 26, "SYSCOLOR_WINDOWFRAME"),
    SYSTEM_CONSTANT(S_SYSCOLOR_FIRST + 27, "SYSCOLOR_WINDOWTEXT"),
    SYSTEM_CONSTANT(S_OS_WINDOWS_XP, "OS_WINDOWS_XP"),
    {0, nullptr, 0, 0},
};
#undef SYSTEM_CONSTANT
// The 33 methods, 42 constants, the class row and the closing null row make 77 rows, which holds
// when S_OS_WINDOWS_XP is 76.
static_assert(sizeof(SystemMembers) / sizeof(SystemMembers[0]) == S_OS_WINDOWS_XP - 1 + 2);

// The upper 16 bits mark a number as a colour constant and the lower 16 hold its position, so
// SystemColourIndex can tell one from an ordinary number.
constexpr uint32_t SysColourTag = 0xBABC0000u;
constexpr int SysColourCount = 28;

// The value of constant id: byte orders, OS codes, colour references, OS_WINDOWS_XP.
template <int Id>
void StoreConstant(CInterpretor* in)
{
    // The branches are chosen at compile time and test the ranges in rising order, each relying on
    // the ones before it to have taken the lower ids. LITTLE_ENDIAN, one past S_BIG_ENDIAN,
    // becomes 2; OS_MACOS becomes 4; SYSCOLOR_3DLIGHT becomes 0xBABC0003. The colour values do not
    // fit a positive int32_t, so scripts hold them as negative numbers with the same bits.
    int32_t value;
    if constexpr (Id < S_OS_WINDOWS_CE)
        value = Id - S_BIG_ENDIAN + 1;
    else if constexpr (Id < S_SYSCOLOR_FIRST)
        value = Id - S_OS_WINDOWS_CE;
    else if constexpr (Id < S_OS_WINDOWS_XP)
        value = static_cast<int32_t>(SysColourTag + uint32_t(Id - S_SYSCOLOR_FIRST));
    else
        value = OsWindowsXp;
    in->GetResult()->SetInt(value);
}

template <int... Offsets>
constexpr auto MakeGetters(std::integer_sequence<int, Offsets...>)
{
    // Makes one function per id, so that the getter at position n stores the constant S_BIG_ENDIAN
    // + n.
    return std::array<ConstantGetter, sizeof...(Offsets)>{&StoreConstant<S_BIG_ENDIAN + Offsets>...};
}

// Both ends are included, hence the + 1. The ids in between must have no holes, or the getters
// would fall out of step with the table rows.
constexpr auto SystemConstants =
    MakeGetters(std::make_integer_sequence<int, S_OS_WINDOWS_XP - S_BIG_ENDIAN + 1>());

} // namespace

// Turns the platform id and version numbers of Windows into the values of the OS constants. The
// result must agree with StoreConstant, where the code is the distance from S_OS_WINDOWS_CE: 3 is
// OS_WINDOWS_NT and 6 is OS_UNKNOWN.
int32_t OsFromVersion(uint32_t platformId, uint32_t major, uint32_t minor)
{
    switch (platformId) {
    case 1:
        // Minor 0, 10 and 90 give Windows 95, 98 and ME, and any other gives the general
        // OS_WINDOWS_9X; major is not looked at.
        return minor == 0 ? 1 : minor == 10 ? 2 : minor == 90 ? 7 : 9;
    case 2:
        // Version 5.0 is Windows 2000 and every other 5.x counts as XP. All other major versions,
        // older or newer, answer OS_WINDOWS_NT, so 10.0 gives 3.
        if (major == 5)
            return minor == 0 ? 8 : OsWindowsXp;
        return 3;
    case 3: return 0;
    default: return 6;
    }
}

// Answers the Windows colour index for a SYSCOLOR constant, or -1 for a number that is not one.
int SystemColourIndex(uint32_t constant)
{
    // Ordered like the SYSCOLOR rows of the member table: 0xBABC0003 has position 3 and gives 22.
    // A colour added there needs an entry here and a higher SysColourCount.
    static const int windowsIndex[SysColourCount] = {21, 15, 20, 22, 16, 10, 2,  12, 1, 18,
                                                     9,  27, 28, 17, 13, 14, 26, 11, 3, 19,
                                                     24, 23, 4,  7,  0,  5,  6,  8};
    // Both halves are checked before the lower one is used as an index, so a number without the
    // tag or with a position of 28 or more does not reach the table.
    if ((constant & 0xFFFF0000u) != SysColourTag || (constant & 0xFFFFu) >= SysColourCount)
        return -1;
    return windowsIndex[constant & 0xFFFFu];
}

CISystem::CISystem(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_System), true)
{
}

void CISystem::Execute(int memberId)
{
    switch (memberId) {
    // Handled here because it needs nothing from Windows, so it answers on every platform.
    case S_GetByteOrdering: m_interpretor->GetResult()->SetInt(GetHostByteOrder()); return;
    default:
        // Takes everything from S_GetOS to S_DownloadFile as one range. A system method given an
        // id outside it would go to the base class instead.
        if (memberId >= S_GetOS && memberId <= S_DownloadFile)
            ExecuteWindows(memberId);
        else
            CIBaseClassImpl::Execute(memberId);
    }
}

#if !defined(_WIN32)
// Off Windows the system's members have nothing to ask; they leave the result as it is.
void CISystem::ExecuteWindows(int) {}
#endif

void RegisterSystemClass()
{
    RegisterClassTable(SystemMembers);
    // The getters are handed over without a count; their number and order follow from the ids, as
    // set up in MakeGetters.
    RegisterConstantGetters(CLASS_System, SystemConstants.data());
    RegisterClassMakerOf<CISystem>(CLASS_System);
}

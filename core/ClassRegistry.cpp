// The registry's fixed class list, the class-0 table and the member indexes.
#include "core/ClassRegistry.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/NameFolding.h"
#include "core/TokenStream.h"

// Class 0, in table order. Its ids are the token kinds of TokenStream.h.
const MemberRecord InterpretorMemberTable[] = {
    {0, "Interpretor", 0, 0},
    // keywords
    {TK_CurWindow, "CurWindow", 0, 0},
    {TK_Var, "Var", 0, 0},
    {TK_New, "New", 0, 0},
    {TK_For, "For", 0, 0},
    {TK_Return, "Return", 0, 0},
    {TK_Break, "Break", 0, 0},
    {TK_Continue, "Continue", 0, 0},
    {TK_Delete, "Delete", 0, 0},
    {TK_Function, "Function", 0, 0},
    {TK_This, "This", 0, 0},
    {TK_If, "If", 0, 0},
    {TK_Else, "Else", 0, 0},
    {TK_While, "While", 0, 0},
    {TK_In, "in", 0, 0},
    {TK_Switch, "Switch", 0, 0},
    {TK_Case, "Case", 0, 0},
    {TK_Default, "Default", 0, 0},
    // punctuation (":" twice, as the table has always had it)
    {TK_Colon, ":", 0, 0},
    {TK_LParen, "(", 0, 0},
    {TK_RParen, ")", 0, 0},
    {TK_LBrace, "{", 0, 0},
    {TK_RBrace, "}", 0, 0},
    {TK_LBracket, "[", 0, 0},
    {TK_RBracket, "]", 0, 0},
    {TK_Semicolon, ";", 0, 0},
    {TK_Colon, ":", 0, 0},
    {TK_Comma, ",", 0, 0},
    {TK_Dot, ".", 0, 0},
    // operators
    {TK_Assign, "=", 0, 0},
    {TK_LogicalAnd, "&&", 0, 0},
    {TK_LogicalOr, "||", 0, 0},
    {TK_Greater, ">", 0, 0},
    {TK_Less, "<", 0, 0},
    {TK_Equal, "==", 0, 0},
    {TK_LessEqual, "<=", 0, 0},
    {TK_GreaterEqual, ">=", 0, 0},
    {TK_NotEqual, "!=", 0, 0},
    {TK_Not, "!", 0, 0},
    {TK_BitNot, "~", 0, 0},
    {TK_Question, "?", 0, 0},
    {TK_Increment, "++", 0, 0},
    {TK_Decrement, "--", 0, 0},
    {TK_Plus, "+", 0, 0},
    {TK_Minus, "-", 0, 0},
    {TK_Multiply, "*", 0, 0},
    {TK_Divide, "/", 0, 0},
    {TK_BitAnd, "&", 0, 0},
    {TK_BitOr, "|", 0, 0},
    {TK_BitXor, "^", 0, 0},
    {TK_Modulo, "%", 0, 0},
    {TK_ShiftLeft, "<<", 0, 0},
    {TK_ShiftRight, ">>", 0, 0},
    {TK_AddAssign, "+=", 0, 0},
    {TK_SubAssign, "-=", 0, 0},
    {TK_MulAssign, "*=", 0, 0},
    {TK_DivAssign, "/=", 0, 0},
    {TK_AndAssign, "&=", 0, 0},
    {TK_OrAssign, "|=", 0, 0},
    {TK_XorAssign, "^=", 0, 0},
    {TK_ModAssign, "%=", 0, 0},
    {TK_ShlAssign, "<<=", 0, 0},
    {TK_ShrAssign, ">>=", 0, 0},
    // comments
    {TK_LineComment, "//", 0, 0},
    {TK_CommentStart, "/*", 0, 0},
    {TK_CommentEnd, "*/", 0, 0},
    // constants
    {TK_True, "TRUE", 0, 0},
    {TK_False, "FALSE", 0, 0},
    {TK_On, "ON", 0, 0},
    {TK_Off, "OFF", 0, 0},
    {0, nullptr, 0, 0},
};

namespace {

// The first record of every built-in class, in class-id order from 1; each class's own table
// replaces its entry when the class registers it.
constexpr MemberRecord FirstRecords[ClassCount - 1][2] = {
    {{1, "Sprite", 0, 0}, {0, nullptr, 0, 0}},
    {{2, "Math", 2, 0}, {0, nullptr, 0, 0}},
    {{3, "Disk", 0, 0}, {0, nullptr, 0, 0}},
    {{4, "Keyboard", 0, 0}, {0, nullptr, 0, 0}},
    {{5, "Printer", 0, 0}, {0, nullptr, 0, 0}},
    {{6, "File", 0, 0}, {0, nullptr, 0, 0}},
    {{7, "Font", 0, 0}, {0, nullptr, 0, 0}},
    {{8, "String", 0, 0}, {0, nullptr, 0, 0}},
    {{9, "Surface", 0, 0}, {0, nullptr, 0, 0}},
    {{10, "PointArray", 0, 0}, {0, nullptr, 0, 0}},
    {{11, "Video", 0, 0x1}, {0, nullptr, 0, 0}},
    {{12, "Animation", 0, 0}, {0, nullptr, 0, 0}},
    {{13, "Sound", 0, 0}, {0, nullptr, 0, 0}},
    {{14, "Music", 0, 0x1}, {0, nullptr, 0, 0}},
    {{15, "Button", 0, 0}, {0, nullptr, 0, 0}},
    {{16, "Edit", 0, 0}, {0, nullptr, 0, 0}},
    {{17, "ComboBox", 0, 0}, {0, nullptr, 0, 0}},
    {{18, "Selector", 0, 0}, {0, nullptr, 0, 0}},
    {{19, "ListBox", 0, 0}, {0, nullptr, 0, 0}},
    {{20, "RadioButton", 0, 0}, {0, nullptr, 0, 0}},
    {{21, "CheckBox", 0, 0}, {0, nullptr, 0, 0}},
    {{22, "CDAudio", 0, 0x11}, {0, nullptr, 0, 0}},
    {{23, "Ini", 0, 0}, {0, nullptr, 0, 0}},
    {{24, "Lor", 0, 0}, {0, nullptr, 0, 0}},
    {{25, "LorPlayer", 0, 0}, {0, nullptr, 0, 0}},
    {{26, "LorChannel", 0, 0}, {0, nullptr, 0, 0}},
    {{27, "LorUser", 0, 0}, {0, nullptr, 0, 0}},
    {{28, "LorServer", 0, 0}, {0, nullptr, 0, 0}},
    {{29, "LorConnection", 0, 0}, {0, nullptr, 0, 0}},
    {{30, "LorSession", 0, 0}, {0, nullptr, 0, 0}},
    {{31, "LorStats", 0, 0}, {0, nullptr, 0, 0}},
    {{32, "ScrollBar", 0, 0}, {0, nullptr, 0, 0}},
    {{33, "MessageBox", 0, 0}, {0, nullptr, 0, 0}},
    {{34, "Menu", 0, 0}, {0, nullptr, 0, 0}},
    {{35, "Timer", 0, 0}, {0, nullptr, 0, 0}},
    {{36, "GameInput", 0, 0}, {0, nullptr, 0, 0}},
    {{37, "System", 0, 0}, {0, nullptr, 0, 0}},
    {{38, "Binary", 0, 0}, {0, nullptr, 0, 0}},
    {{39, "Slider", 0, 0}, {0, nullptr, 0, 0}},
    {{40, "GroupBox", 0, 0}, {0, nullptr, 0, 0}},
    {{41, "StaticText", 0, 0}, {0, nullptr, 0, 0}},
    {{42, "FFDevice", 0, 0}, {0, nullptr, 0, 0}},
    {{43, "Clipboard", 0, 0}, {0, nullptr, 0, 0}},
    {{44, "MODPlayer", 0, 0}, {0, nullptr, 0, 0}},
    {{45, "Process", 0, 0}, {0, nullptr, 0, 0}},
    {{46, "Serial", 0, 0}, {0, nullptr, 0, 0}},
    {{47, "Program", 0, 0}, {0, nullptr, 0, 0}},
    {{48, "Display", 0, 0}, {0, nullptr, 0, 0}},
    {{49, "Window", 0, 0}, {0, nullptr, 0, 0}},
    {{50, "Camera", 0, 0}, {0, nullptr, 0, 0}},
    {{51, "Object", 0, 0}, {0, nullptr, 0, 0}},
    {{52, "Light", 0, 0}, {0, nullptr, 0, 0}},
    {{53, "Position", 0, 0}, {0, nullptr, 0, 0}},
    {{54, "Texture", 0, 0}, {0, nullptr, 0, 0}},
    {{55, "Zone", 0, 0}, {0, nullptr, 0, 0}},
    {{56, "Speaker", 0, 0}, {0, nullptr, 0, 0}},
    {{57, "Blob", 0, 0}, {0, nullptr, 0, 0}},
    {{58, "World", 0, 0}, {0, nullptr, 0, 0}},
    {{59, "Material", 0, 0}, {0, nullptr, 0, 0}},
    {{60, "Vector", 0, 0}, {0, nullptr, 0, 0}},
    {{61, "Polygon", 0, 0}, {0, nullptr, 0, 0}},
    {{62, "Point3D", 0, 0}, {0, nullptr, 0, 0}},
};

// Runs at compile time and checks that the row for class id n stands at index n - 1, as the rest
// of the code indexes it. Window, for instance, has id 49 and must be at index 48. A row left out
// shifts those behind it and is found at the first id that differs.
constexpr bool FirstRecordsFollowTheClassIds()
{
    for (int id = 1; id < ClassCount; ++id)
        if (FirstRecords[id - 1][0].id != static_cast<uint32_t>(id))
            return false;
    // The loop compares numbers only; this also ties the constant CLASS_Point3D to a row whose
    // name starts with P.
    return FirstRecords[CLASS_Point3D - 1][0].name[0] == 'P';
}
// A row out of order stops the build here, instead of giving a class another one's name at run
// time.
static_assert(FirstRecordsFollowTheClassIds());

} // namespace

// The first record, 69 names and the end record.
static_assert(sizeof(InterpretorMemberTable) / sizeof(MemberRecord) == 71);

// Counts the records between the class's own first record and the end record. The class-0 table
// has 71 records and gives 69; a row of FirstRecords gives 0. The table must not be null and must
// have its end record, as nothing else stops the loop.
size_t CountMembers(const MemberRecord* table)
{
    size_t count = 0;
    // The end needs both an id of 0 and a null name, so a named record with id 0 is still counted.
    for (const MemberRecord* r = table + 1; r->id != 0 || r->name != nullptr; ++r)
        ++count;
    return count;
}

// Gives each class id a table from the start, so a class that has not registered is still known by
// its name and simply has no members.
ClassRegistry::ClassRegistry()
{
    m_tables[0] = InterpretorMemberTable;
    for (int id = 1; id < ClassCount; ++id)
        m_tables[id] = FirstRecords[id - 1];
}

ClassRegistry& ClassRegistry::Builtin()
{
    // Made at the first call, so a registration that runs during static initialisation finds the
    // registry already built, whatever the order of the source files.
    static ClassRegistry registry;
    return registry;
}

// Replaces the table of one built-in class, or returns false and leaves the registry as it was.
// The id and the name in the table's first record must both match the fixed list. Class 0 cannot
// be replaced.
bool ClassRegistry::SetTable(const MemberRecord* table)
{
    // The order matters: the pointer is tested before it is read, and the id before it is used as
    // an index below, where id 0 would fall outside FirstRecords.
    if (table == nullptr || table->name == nullptr || table->id < 1 || table->id >= ClassCount)
        return false;
    // The comparison is exact, case included: id 49 with "Window" is accepted, with "window"
    // refused. It is made against the fixed list and not the current table, so a class may
    // register again and the last table holds.
    if (std::strcmp(table->name, FirstRecords[table->id - 1][0].name) != 0)
        return false;
    // Only the pointer is stored, so the table must outlive its use through the registry.
    m_tables[table->id] = table;
    return true;
}

bool RegisterClassTable(const MemberRecord* table) { return ClassRegistry::Builtin().SetTable(table); }

// Keeps the low byte of the sum as a bucket from 0 to 255; a sum of 300 gives 44. Names that
// NamesEqual takes as equal must have equal sums, or Find would search the wrong chain.
uint32_t HashMemberName(const char* name) { return NameByteSum(name) & 0xFF; }

// Marks every bucket as empty. m_last needs no start value, because Add reads it only for a bucket
// that already has a first entry.
MemberIndex::MemberIndex() { std::fill(std::begin(m_first), std::end(m_first), kEnd); }

// Appends the record to the end of its bucket's chain. The record is kept by pointer and its name
// is read at once, so a table's end record must not be passed.
void MemberIndex::Add(const MemberRecord* record)
{
    const uint32_t bucket = HashMemberName(record->name);
    // Taken before the push, this is the index the new entry will have. Chains link by index
    // because m_entries may move its elements as it grows.
    const auto entry = static_cast<uint32_t>(m_entries.size());
    m_entries.push_back(Entry{record, kEnd});
    // If entries 0, 3 and 7 fall in one bucket, m_first stays 0, entry 0 leads to 3, 3 leads to 7,
    // and m_last ends at 7.
    if (m_first[bucket] == kEnd)
        m_first[bucket] = entry;
    else
        m_entries[m_last[bucket]].next = entry;
    m_last[bucket] = entry;
}

// The bucket must come from the same name's hash. The mask keeps any value in range, so 300
// searches bucket 44 just as 44 does.
const MemberRecord* MemberIndex::Find(const char* name, uint32_t bucket) const
{
    // Different names can share a bucket, so each is compared in full. The chain runs in the order
    // of adding, so of two equal names the one added first is found.
    for (uint32_t i = m_first[bucket & 0xFF]; i != kEnd; i = m_entries[i].next)
        if (NamesEqual(m_entries[i].record->name, name))
            return m_entries[i].record;
    return nullptr;
}

// The compiled token stream: record kinds, the record header, the payload of each kind, the
// position word and the block table entry.
//
// A compiled program is one byte stream of variable-length records. Every record starts at a
// multiple of 4 bytes from the stream start and begins with a TokenHeader:
//   bytes 0-1  u16 kind     a TokenKind, or a class id 1..62 for a class name
//   byte  2    u8  length   whole record in bytes, header included (at most 255; a multiple of 4)
//   byte  3    u8  flags    TokenHasPosition: the last 4 bytes of the record are its position word
// followed by the payload of its kind. All words are 32-bit little-endian (the host's order);
// the payload begins 4 bytes into the record, so records are 4-aligned and no more: the double
// of a TK_Double record sits at offset 4 and must be read with memcpy (ReadDouble).
//
// Offsets stored inside payloads are byte offsets from the start of the stream. "Going after the
// record at offset X" means X + the length of the record found there.
//
// Records of the compiled stream (length without the position word; P = carries a position word):
//   kind                      len  payload                                            P
//   0  TK_End                   4  -                                                  no
//   1..62 class name            4  -  (an implicit scope written by the lexer: no P)  yes
//   64 TK_CallName             16  NameRecord: word A, word B (0), symbol id            yes
//   65 TK_Name                 16  NameRecord                                           yes
//   66 TK_IndexName            16  NameRecord                                           yes
//   67 TK_CallMember           16  NameRecord: member id cache, class cache, symbol id  yes
//   68 TK_Member               16  NameRecord                                           yes
//   69 TK_IndexMember          16  NameRecord                                           yes
//   70,71,73..76,78,83 keyword  4  -  (83 as an implicit scope: no P)                  yes
//   72 TK_For, 81 TK_While     12  LoopRecord: offset behind the statement, block index yes
//   77 TK_Function             12  LoopRecord: 0, block index                           yes
//   79 TK_If, 80 TK_Else        8  JumpRecord: offset behind the branch                 yes
//   84 TK_Switch               12  LoopRecord: offset of the first label (0: none), block  no
//   85 TK_Case, 86 TK_Default   8  JumpRecord: offset of the next label of the switch   yes
//   87 TK_Section               8  WordRecord: section handle                           no
//   88 TK_EndOfMain             4  -                                                  no
//   89 TK_Int, 90 TK_Hex        8  WordRecord: the 32-bit value, read as int32          no
//   92 TK_String            4+n+1  zero-terminated text, zero-padded to a multiple of 4 yes
//   93 TK_Double               12  8-byte double at offset 4 (ReadDouble)                no
//   95..98 TRUE FALSE ON OFF    4  -                                                  yes
//   100 ( 101 ) 102 , 105 ; 155 : 157 ]   4  -                                          yes
//   103 {                      12  BraceRecord: offset of the matching '}', block index  see below
//   104 }                      12  BraceRecord: offset of the matching '{', block index  see below
//   108..141 operators          4  -                                                  yes
// Records without P that the compiler adds (the ';' after a Case label, the braces around a
// single-statement loop body, the '{' of a loop or function body) carry no position word; the
// '}' of a braced body keeps the position of the source's '}'.
//
// The name records' words A and B (cache words) are 0 in the compiled stream; the interpreter
// may write them at run time. They are 32 bits each and 4-aligned: a pointer-sized cache must
// be kept as an index, or across both words with memcpy.
//
// A record's position word is (source index << 24) | (byte offset of the token in its source
// & 0xFFFFFF); see MakePosition.
#pragma once

#include <cstdint>
#include <cstring>

// Record kinds. Keyword, punctuation and operator kinds are the ids of the class-0 member table
// (ClassRegistry.h); the others are not names and have no member record.
enum TokenKind : uint16_t {
    TK_End = 0,
    // 1..62: the class ids of ClassRegistry.h.
    TK_CallName = 64,
    TK_Name = 65,
    TK_IndexName = 66,
    TK_CallMember = 67,
    TK_Member = 68,
    TK_IndexMember = 69,
    TK_Var = 70,
    TK_New = 71,
    TK_For = 72,
    TK_Return = 73,
    TK_Break = 74,
    TK_Continue = 75,
    TK_Delete = 76,
    TK_Function = 77,
    TK_This = 78,
    TK_If = 79,
    TK_Else = 80,
    TK_While = 81,
    TK_In = 82,
    TK_CurWindow = 83,
    TK_Switch = 84,
    TK_Case = 85,
    TK_Default = 86,
    TK_Section = 87,
    TK_EndOfMain = 88,
    TK_Int = 89,
    TK_Hex = 90,
    TK_String = 92,
    TK_Double = 93,
    TK_True = 95,
    TK_False = 96,
    TK_On = 97,
    TK_Off = 98,
    TK_LParen = 100,
    TK_RParen = 101,
    TK_Comma = 102,
    TK_LBrace = 103,
    TK_RBrace = 104,
    TK_Semicolon = 105,
    TK_Assign = 108,
    TK_AddAssign = 109,
    TK_SubAssign = 110,
    TK_MulAssign = 111,
    TK_DivAssign = 112,
    TK_AndAssign = 113,
    TK_OrAssign = 114,
    TK_XorAssign = 115,
    TK_ModAssign = 116,
    TK_ShlAssign = 117,
    TK_ShrAssign = 118,
    TK_Question = 119,
    TK_LogicalAnd = 120,
    TK_LogicalOr = 121,
    TK_GreaterEqual = 122,
    TK_LessEqual = 123,
    TK_Equal = 124,
    TK_Less = 125,
    TK_Greater = 126,
    TK_NotEqual = 127,
    TK_Not = 128,
    TK_BitNot = 129,
    TK_Increment = 130,
    TK_Decrement = 131,
    TK_Plus = 132,
    TK_Minus = 133,
    TK_Divide = 134,
    TK_Multiply = 135,
    TK_BitAnd = 136,
    TK_BitOr = 137,
    TK_BitXor = 138,
    TK_Modulo = 139,
    TK_ShiftLeft = 140,
    TK_ShiftRight = 141,
    TK_Dot = 153,
    TK_Colon = 155,
    TK_LBracket = 156,
    TK_RBracket = 157,
    TK_LineComment = 158,
    TK_CommentStart = 159,
    TK_CommentEnd = 160,
};

// Highest class id of a class-name record.
constexpr uint16_t TK_LastClass = 62;

inline bool IsClassKind(uint32_t kind) { return kind >= 1 && kind <= TK_LastClass; }

// Header flag: the record ends with its position word.
constexpr uint8_t TokenHasPosition = 0x01;

struct TokenHeader {
    uint16_t kind;
    uint8_t length;
    uint8_t flags;
};

// Kinds 64 to 69.
struct NameRecord {
    TokenHeader header;
    uint32_t wordA;  // names: resolution cache; members: member id cache
    uint32_t wordB;  // names: resolution cache; members: class cache
    uint32_t symbol; // symbol id of the name (IdentifierTable.h)
};

// For, While, Switch and Function.
struct LoopRecord {
    TokenHeader header;
    uint32_t target; // For, While: offset behind the statement; Switch: first label; Function: 0
    uint32_t block;  // index in the block table
};

// If, Else, Case and Default.
struct JumpRecord {
    TokenHeader header;
    uint32_t target; // If, Else: offset behind the branch; Case, Default: next label (0: last)
};

// '{' and '}'.
struct BraceRecord {
    TokenHeader header;
    uint32_t match; // offset of the matching brace record
    uint32_t block; // index in the block table
};

// Section marker, integer and hexadecimal literals.
struct WordRecord {
    TokenHeader header;
    uint32_t value;
};

static_assert(sizeof(TokenHeader) == 4 && sizeof(NameRecord) == 16 && sizeof(LoopRecord) == 12 &&
              sizeof(JumpRecord) == 8 && sizeof(BraceRecord) == 12 && sizeof(WordRecord) == 8);

// Longest string literal text that fits a record (4 + 243 + 1, padded, + position word = 252).
constexpr int MaxStringLiteral = 243;

constexpr uint32_t MakePosition(uint32_t sourceIndex, uint32_t offset)
{
    return (sourceIndex << 24) | (offset & 0xFFFFFF);
}
constexpr uint32_t PositionSource(uint32_t position) { return position >> 24; }
constexpr uint32_t PositionOffset(uint32_t position) { return position & 0xFFFFFF; }

inline const TokenHeader* RecordAt(const uint8_t* stream, uint32_t offset)
{
    return reinterpret_cast<const TokenHeader*>(stream + offset);
}

// Position word of a record, or 0xFFFFFFFF when it has none.
inline uint32_t RecordPosition(const TokenHeader* record)
{
    if (!(record->flags & TokenHasPosition))
        return 0xFFFFFFFF;
    uint32_t position;
    std::memcpy(&position, reinterpret_cast<const uint8_t*>(record) + record->length - 4, 4);
    return position;
}

inline double ReadDouble(const TokenHeader* record)
{
    double value;
    std::memcpy(&value, reinterpret_cast<const uint8_t*>(record) + 4, sizeof value);
    return value;
}

inline const char* StringText(const TokenHeader* record)
{
    return reinterpret_cast<const char*>(record) + 4;
}

// Block table entry: one per For, While, Switch, Function and stand-alone braced block, addressed
// by the block index of the records above. Offsets are into the compiled stream.
enum BlockType : int32_t {
    BLOCK_For = 1,
    BLOCK_Braced = 3,
    BLOCK_While = 4,
    BLOCK_Switch = 5,
    BLOCK_Function = 6,
};

struct BlockInfo {
    int32_t type;     // BlockType
    uint32_t body;    // offset of the body's '{' record
    uint32_t end;     // offset of the body's '}' record
    uint32_t third;   // For, While: offset of the condition (0: none); Function: symbol id
    uint32_t fourth;  // For: step expression (0: none); Switch: statements behind Default
                      // (0: none); Function: offset of the Function record
    uint32_t section; // Function: section handle of its source
    // For, While: what the interpreter found the step and condition to look like (0: not yet
    // judged), and for a condition that begins with a variable compared with a lone operand the
    // orders of the operands the comparison holds for (bit 0: less, 1: equal, 2: greater) and
    // the right operand's distance from the condition's start; a cache of the tokens, which do
    // not change once linked.
    mutable uint8_t passShape;
    mutable uint8_t testHolds = 0;
    mutable uint16_t testRight = 0;
};

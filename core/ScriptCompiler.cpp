// The class registry's indexes, linking, and the compile pass over the tokenized records.
#include "core/ScriptCompiler.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/NameFolding.h"
#include "core/RecordBuffer.h"

namespace {

// Statements, expressions and operands (a member chain behind calls is an operand in an
// operand) nested deeper than this are refused (error 15), so that no source can exhaust the
// stack of the compiler or of the interpreter that walks it.
constexpr int MaxNesting = 1000;

// The ranges lean on the order of the TK_ constants, so a kind added inside one of them becomes a
// binary operator here without any change to this function.
bool IsBinaryOperator(uint16_t kind)
{
    return (kind >= TK_Assign && kind <= TK_ShrAssign) ||
           (kind >= TK_LogicalAnd && kind <= TK_BitNot) ||
           (kind >= TK_Plus && kind <= TK_ShiftRight);
}

// Plus and Minus are binary operators too. The place decides: CompileOperand asks this at the
// start of an operand, CompileExpression asks IsBinaryOperator behind one.
bool IsPrefixOperator(uint16_t kind)
{
    return kind == TK_Not || kind == TK_BitNot || kind == TK_Plus || kind == TK_Minus;
}

// The ending record is left unread for the caller, which decides whether it fits. A ')' is missing
// here because its meaning depends on whether the expression stands inside parentheses.
bool EndsExpression(uint16_t kind)
{
    return kind == TK_End || kind == TK_Comma || kind == TK_Semicolon || kind == TK_Colon ||
           kind == TK_RBracket;
}

} // namespace

ScriptCompiler::ScriptCompiler(CInterpretor* interpreter, const ClassRegistry& registry)
    : m_interpreter(interpreter), m_registry(registry), m_input(new RecordBuffer),
      m_output(new RecordBuffer)
{
}

ScriptCompiler::~ScriptCompiler() = default;

// Builds index 0 from table 0 and the names of the listed classes, one member index for each
// listed class, and the hash table behind FindImplicitScope. It can be called again: the old
// indexes are dropped first. A class that is not listed keeps a null index. classNames may be null
// when count is 0, and null entries in it are passed over.
void ScriptCompiler::BuildClassRegistry(const char* const* classNames, size_t count)
{
    for (auto& index : m_indexes)
        index.reset();
    m_implicit.clear();

    auto index0 = std::make_unique<MemberIndex>();
    const MemberRecord* table0 = m_registry.GetTable(0);
    m_longestPunctuation = 1;
    // The first record of a table is its own header, hence the + 1. This table ends at the first
    // null name; the class tables below end only where the id is 0 as well, so a nameless record
    // with an id does not cut them short.
    for (const MemberRecord* r = table0 + 1; r->name; ++r) {
        index0->Add(r);
        if (ClassifyChar(static_cast<uint8_t>(r->name[0])) == CHAR_Other)
            m_longestPunctuation = std::max(m_longestPunctuation, std::strlen(r->name));
    }

    // Names that a member of some class reaches without an object: the first record of the
    // name in the lowest class whose record of that name has a scope.
    std::vector<const MemberRecord*> scoped;
    // The listed names' hashes, so that a class is compared by name with those of its hash only.
    std::vector<uint32_t> listedHashes(count);
    for (size_t i = 0; i < count; ++i)
        listedHashes[i] = classNames[i] ? FoldedNameHash(classNames[i]) : 0;
    for (int id = 1; id < ClassCount; ++id) {
        const MemberRecord* table = m_registry.GetTable(id);
        const uint32_t hash = FoldedNameHash(table->name);
        bool listed = false;
        // The hash only filters; strcmp decides, so a listed name must have exactly the table's
        // spelling.
        for (size_t i = 0; i < count && !listed; ++i)
            listed = listedHashes[i] == hash && classNames[i] && std::strcmp(classNames[i], table->name) == 0;
        if (!listed)
            continue;
        index0->Add(table);
        auto index = std::make_unique<MemberIndex>();
        size_t records = 0;
        for (const MemberRecord* r = table + 1; r->id != 0 || r->name; ++r)
            records += r->name != nullptr;
        index->Reserve(records);
        for (const MemberRecord* r = table + 1; r->id != 0 || r->name; ++r)
            if (r->name)
                index->Add(r);
        // When a class has several records of one name, only the one Find answers with counts, so
        // this pass waits until all records are in the index. Classes are visited by rising id,
        // which leaves scoped in that order too.
        for (const MemberRecord* r = table + 1; r->id != 0 || r->name; ++r)
            if (r->name && r->scope != 0 && index->Find(r->name) == r)
                scoped.push_back(r);
        m_indexes[id] = std::move(index);
    }
    m_indexes[0] = std::move(index0);

    // The slot count is a power of two, so that a mask can replace the modulo, and at least twice
    // the number of names: 8 names take 16 slots, 9 take 32. The table is therefore at most half
    // full, and a probe always meets an empty slot to stop at.
    size_t slots = 16;
    while (slots < scoped.size() * 2)
        slots *= 2;
    m_implicit.assign(slots, ImplicitScope{0, nullptr, 0});
    for (const MemberRecord* r : scoped) {
        if (FindImplicitScope(r->name))
            continue; // a lower class has it
        uint32_t hash = FoldedNameHash(r->name);
        size_t i = hash & (slots - 1);
        while (m_implicit[i].name)
            i = (i + 1) & (slots - 1);
        // The slot keeps a pointer to the record's name, not a copy, so the registry's tables have
        // to outlive this table.
        m_implicit[i] = ImplicitScope{hash, r->name, static_cast<uint16_t>(r->scope)};
    }
    m_classCount = ClassCount;
}

// Linear probing from the hash's slot up to the first empty one. The empty check comes first
// because a table without slots has no valid mask. BuildClassRegistry also calls this while it
// fills the table, to let the lowest class win.
const ScriptCompiler::ImplicitScope* ScriptCompiler::FindImplicitScope(const char* name) const
{
    if (m_implicit.empty())
        return nullptr;
    uint32_t hash = FoldedNameHash(name);
    size_t mask = m_implicit.size() - 1;
    for (size_t i = hash & mask; m_implicit[i].name; i = (i + 1) & mask)
        if (m_implicit[i].hash == hash && NamesEqual(m_implicit[i].name, name))
            return &m_implicit[i];
    return nullptr;
}

// Takes the program's contents over, turns its sources into one run of records, compiles them into
// m_stream and hands everything back. Failures leave through RaiseError, not through the return
// value.
bool ScriptCompiler::Link(CTokenInfos& program)
{
    // Index 0 tells whether a registry was built. Without one, linking goes on with the names of
    // table 0 and no classes.
    if (!m_indexes[0])
        BuildClassRegistry(nullptr, 0);
    TakeFrom(program);
    // Everything goes back into the program, also when an error unwinds.
    struct GiveBack {
        ScriptCompiler& compiler;
        CTokenInfos& program;
        ~GiveBack()
        {
            // These pointers lead into m_input and would dangle once it is cleared, so they go
            // first.
            compiler.m_readPtr = nullptr;
            compiler.m_inputRecords = nullptr;
            compiler.m_inputEnd = nullptr;
            compiler.m_input->Clear();
            compiler.m_output->Clear();
            program.TakeFrom(compiler);
        }
    } giveBack{*this, program};

    // Block numbers and stream offsets start again from 0 on each link, so results of an earlier
    // one must not remain.
    m_stream.clear();
    m_blocks.clear();
    m_input->Clear();
    m_output->Clear();
    try {
        m_phase = PHASE_Tokenizing;
        for (uint32_t i = 0; i < m_sources.size(); ++i)
            Tokenize(i);
        // One end record closes the records of all sources together. Skip and NextKind do not go
        // past it, which is why the parsing code needs no bounds checks.
        TokenHeader end{TK_End, 4, 0};
        std::memcpy(m_input->Append(4), &end, 4);

        m_phase = PHASE_Compiling;
        // The pointers are taken only after the last append to m_input, since an append may move
        // its data. Compiling writes to m_output alone.
        m_inputRecords = m_input->Data();
        m_inputEnd = m_inputRecords + m_input->Size();
        m_readPtr = m_inputRecords;
        CompileProgram();
        m_stream = m_output->Release();
    } catch (const std::bad_alloc&) {
        // Running out of memory becomes error 15 like other compile errors. The program still gets
        // its contents back, because giveBack lives outside the try block.
        m_stream.clear();
        RaiseError(15);
    }
    return true;
}

// ---- Reading the tokenized records and writing the compiled ones ----

uint16_t ScriptCompiler::Kind() const { return reinterpret_cast<const TokenHeader*>(m_readPtr)->kind; }

uint16_t ScriptCompiler::NextKind() const
{
    auto h = reinterpret_cast<const TokenHeader*>(m_readPtr);
    if (h->kind == TK_End)
        return TK_End;
    return reinterpret_cast<const TokenHeader*>(m_readPtr + h->length)->kind;
}

// Moves on without writing, so the record is missing from the compiled stream. At the end record
// it stays put.
void ScriptCompiler::Skip()
{
    auto h = reinterpret_cast<const TokenHeader*>(m_readPtr);
    if (h->kind != TK_End)
        m_readPtr += h->length;
}

// Answers the record's offset in the output rather than a pointer, so that PutWord can fill in its
// words later even if the buffer has moved by then.
uint32_t ScriptCompiler::Copy()
{
    auto h = reinterpret_cast<const TokenHeader*>(m_readPtr);
    uint32_t offset = OutputSize();
    std::memcpy(m_output->Append(h->length), m_readPtr, h->length);
    Skip();
    return offset;
}

// A record is a 4-byte header, the words, and the position as a last word when there is one. Two
// words with a position give 4 + 8 + 4 = 16 bytes, without it 12. The position 0xFFFFFFFF means
// none and leaves the flag clear. The length is stored in one byte, so a record must stay below
// 256 bytes.
uint32_t ScriptCompiler::Emit(uint16_t kind, const uint32_t* words, int count, uint32_t position)
{
    bool placed = position != 0xFFFFFFFF;
    size_t length = 4 + 4 * static_cast<size_t>(count) + (placed ? 4 : 0);
    uint32_t offset = OutputSize();
    uint8_t* p = m_output->Append(length);
    TokenHeader h{kind, static_cast<uint8_t>(length), static_cast<uint8_t>(placed ? TokenHasPosition : 0)};
    std::memcpy(p, &h, 4);
    if (count)
        std::memcpy(p + 4, words, 4 * static_cast<size_t>(count));
    if (placed)
        std::memcpy(p + length - 4, &position, 4);
    return offset;
}

// Word 0 lies right behind the header: word 1 of a record at offset 100 is written at 108.
void ScriptCompiler::PutWord(uint32_t recordOffset, int word, uint32_t value)
{
    m_output->PutWord(recordOffset + 4 + 4 * static_cast<uint32_t>(word), value);
}

uint32_t ScriptCompiler::OutputSize() const { return static_cast<uint32_t>(m_output->Size()); }

// Each block has its own allocation, so a reference to a BlockInfo stays valid while nested blocks
// make m_blocks grow. Records name a block by the index returned here.
uint32_t ScriptCompiler::NewBlock(int32_t type)
{
    m_blocks.push_back(std::make_unique<BlockInfo>(BlockInfo{type, 0, 0, 0, 0, 0, 0}));
    return static_cast<uint32_t>(m_blocks.size() - 1);
}

// Unlike the punctuation given to ExpectAndDrop, the ';' is kept in the output.
void ScriptCompiler::ExpectSemicolon()
{
    if (Kind() != TK_Semicolon)
        RaiseError(6);
    Copy();
}

void ScriptCompiler::ExpectAndDrop(uint16_t kind, int32_t code)
{
    if (Kind() != kind)
        RaiseError(code);
    Skip();
}

// ---- Statements ----

void ScriptCompiler::CompileProgram()
{
    // A Nesting whose constructor raises an error never runs its destructor, so the count can be
    // left too high by an earlier failed run.
    m_nesting = 0;
    while (Kind() != TK_End)
        CompileStatement();
    Emit(TK_End, nullptr, 0, 0xFFFFFFFF);
}

ScriptCompiler::Nesting::Nesting(ScriptCompiler& compiler) : m_compiler(compiler)
{
    // Each pair of parentheses costs two levels, an operand and an expression. In a top-level "x =
    // 1;" the 1 is at level 3, so 498 pairs around it reach level 999 and pass, while 499 reach
    // 1001 and are refused.
    if (++compiler.m_nesting > MaxNesting)
        compiler.RaiseError(15);
}

// The first record selects the form, and each form reads its statement to the end, including its
// ';'. Jump targets are not known when a record is copied, so they are filled in with PutWord once
// the code they skip has been written.
void ScriptCompiler::CompileStatement()
{
    Nesting nesting(*this);
    uint16_t kind = Kind();
    switch (kind) {
    case TK_CallName:
    case TK_Name:
    case TK_IndexName:
    case TK_This:
    case TK_CurWindow:
    case TK_String:
        CompileExpression(false);
        ExpectSemicolon();
        break;
    case TK_Var:
    case TK_Delete:
        Copy();
        CompileExpression(false);
        ExpectSemicolon();
        break;
    case TK_Return:
        Copy();
        if (Kind() != TK_Semicolon)
            CompileExpression(false);
        ExpectSemicolon();
        break;
    case TK_Break:
    case TK_Continue:
    case TK_Section:
    case TK_EndOfMain:
        Copy();
        ExpectSemicolon();
        break;
    // An empty statement leaves nothing in the output.
    case TK_Semicolon:
        Skip();
        break;
    case TK_If: {
        uint32_t record = Copy();
        ExpectAndDrop(TK_LParen, 16);
        CompileCondition();
        CompileStatement();
        // Word 0 becomes the offset just behind the branch, which is where an Else record begins
        // if one follows. It has to be set before that Else is copied. In "else if" the second If
        // is the Else's own statement and takes the next Else itself.
        PutWord(record, 0, OutputSize());
        while (Kind() == TK_Else) {
            uint32_t branch = Copy();
            CompileStatement();
            PutWord(branch, 0, OutputSize());
        }
        break;
    }
    case TK_While: {
        uint32_t record = Copy();
        uint32_t block = NewBlock(BLOCK_While);
        PutWord(record, 1, block);
        ExpectAndDrop(TK_LParen, 16);
        // For a loop, third is the offset of the condition, so that it can be evaluated again;
        // word 0 of the record leads behind the whole loop.
        m_blocks[block]->third = OutputSize();
        CompileCondition();
        CompileBody(block, false);
        PutWord(record, 0, OutputSize());
        break;
    }
    case TK_For: {
        uint32_t record = Copy();
        uint32_t block = NewBlock(BLOCK_For);
        PutWord(record, 1, block);
        ExpectAndDrop(TK_LParen, 16);
        // The initial expression and the condition end at their ';': a ')' ends the statement's
        // parentheses too early.
        if (Kind() != TK_Semicolon && CompileExpression(true))
            RaiseError(6);
        ExpectSemicolon();
        if (Kind() != TK_Semicolon) {
            // In a For block third is the condition and fourth the step. Both stay 0 when omitted,
            // as in "for (;;)", and 0 cannot be a real offset here because the For record itself
            // lies before them. The step is written ahead of the body, in source order.
            m_blocks[block]->third = OutputSize();
            if (CompileExpression(true))
                RaiseError(6);
        }
        ExpectSemicolon();
        if (Kind() == TK_RParen) {
            Skip();
        } else {
            m_blocks[block]->fourth = OutputSize();
            CompileCondition();
        }
        CompileBody(block, false);
        PutWord(record, 0, OutputSize());
        break;
    }
    case TK_LBrace:
        CompileBody(NewBlock(BLOCK_Braced), true);
        break;
    case TK_Switch:
        CompileSwitch();
        break;
    case TK_Function:
        CompileFunction();
        break;
    default:
        if (IsClassKind(kind)) {
            uint16_t next = NextKind();
            if (next != TK_CallMember && next != TK_Member)
                RaiseError(16);
            CompileExpression(false);
            ExpectSemicolon();
            break;
        }
        RaiseError(16);
    }
}

// Condition of If, While and Switch, and the step of For: an expression closed by the ')' of
// the statement (kept).
void ScriptCompiler::CompileCondition()
{
    // False means the expression stopped at something other than the ')', such as a ',' or ';'.
    if (!CompileExpression(true))
        RaiseError(16);
}

// Block records around a body: the statements up to the matching '}', or else one statement.
// The '}' of a braced body keeps the source's position; the '{' keeps it for a braced block
// (positionOnOpen), not for the body of a loop or function; synthetic braces have none.
void ScriptCompiler::CompileBody(uint32_t block, bool positionOnOpen)
{
    // The two brace records point at each other: word 0 of the opening one is the offset of the
    // closing one and the reverse, word 1 is the block number. The opening one is written with 0
    // and patched once the end is known. A body of a single statement gets the same pair, so all
    // bodies have one shape.
    uint32_t words[2] = {0, block};
    uint32_t open;
    uint32_t close;
    if (Kind() == TK_LBrace) {
        uint32_t position = positionOnOpen ? RecordPosition(reinterpret_cast<const TokenHeader*>(m_readPtr))
                                           : 0xFFFFFFFF;
        Skip();
        open = Emit(TK_LBrace, words, 2, position);
        while (Kind() != TK_RBrace) {
            // Checked before CompileStatement, which would report the missing '}' as error 16
            // instead of 3.
            if (Kind() == TK_End)
                RaiseError(3);
            CompileStatement();
        }
        words[0] = open;
        close = Emit(TK_RBrace, words, 2, RecordPosition(reinterpret_cast<const TokenHeader*>(m_readPtr)));
        Skip();
    } else {
        open = Emit(TK_LBrace, words, 2, 0xFFFFFFFF);
        CompileStatement();
        words[0] = open;
        close = Emit(TK_RBrace, words, 2, 0xFFFFFFFF);
    }
    PutWord(open, 0, close);
    m_blocks[block]->body = open;
    m_blocks[block]->end = close;
}

// Word 0 links the labels into a chain: the Switch record leads to the first Case or Default, and
// each label to the next. A switch without labels keeps 0 there.
void ScriptCompiler::CompileSwitch()
{
    uint32_t block = NewBlock(BLOCK_Switch);
    uint32_t words[2] = {0, block};
    uint32_t previousLabel = Emit(TK_Switch, words, 2, 0xFFFFFFFF);
    Skip();
    ExpectAndDrop(TK_LParen, 16);
    CompileCondition();
    if (Kind() != TK_LBrace)
        RaiseError(16);
    uint32_t open = Copy();
    PutWord(open, 1, block);
    m_blocks[block]->body = open;

    uint16_t kind = Kind();
    if (kind != TK_Case && kind != TK_Default && kind != TK_RBrace)
        RaiseError(16);
    while ((kind = Kind()) != TK_RBrace) {
        if (kind == TK_End)
            RaiseError(16);
        if (kind == TK_Case || kind == TK_Default) {
            uint32_t label = Copy();
            PutWord(previousLabel, 0, label);
            previousLabel = label;
            // The expression stops before the label's ':', also in "case a ? b : c:", where the
            // first ':' is used up by the conditional. The label's ':' is then replaced by a ';'
            // record that closes the expression.
            if (kind == TK_Case)
                CompileExpression(false);
            ExpectAndDrop(TK_Colon, 16);
            if (kind == TK_Case)
                Emit(TK_Semicolon, nullptr, 0, 0xFFFFFFFF);
            else
                m_blocks[block]->fourth = OutputSize();
        } else if (kind == TK_Break) {
            // A break directly in the switch loses its ';' and must be followed by a label or the
            // '}'. One nested deeper, say under an if, goes through CompileStatement and keeps its
            // ';'.
            Copy();
            ExpectAndDrop(TK_Semicolon, 16);
            kind = Kind();
            if (kind != TK_Case && kind != TK_Default && kind != TK_RBrace)
                RaiseError(16);
        } else {
            CompileStatement();
        }
    }
    words[0] = open;
    uint32_t close = Emit(TK_RBrace, words, 2, RecordPosition(reinterpret_cast<const TokenHeader*>(m_readPtr)));
    Skip();
    PutWord(open, 0, close);
    m_blocks[block]->end = close;
}

void ScriptCompiler::CompileFunction()
{
    // Source record: {0, 0, section handle, symbol id} and its position.
    auto source = reinterpret_cast<const TokenHeader*>(m_readPtr);
    // The section and symbol go into the block, and the written record keeps just two words and
    // the position. A function block thus uses third for the symbol and fourth for the offset of
    // its record, unlike the loops.
    uint32_t section;
    uint32_t symbol;
    std::memcpy(&section, m_readPtr + 12, 4);
    std::memcpy(&symbol, m_readPtr + 16, 4);
    uint32_t block = NewBlock(BLOCK_Function);
    uint32_t words[2] = {0, block};
    uint32_t record = Emit(TK_Function, words, 2, RecordPosition(source));
    Skip();
    BlockInfo& info = *m_blocks[block];
    info.third = symbol;
    info.section = section;
    info.fourth = record;

    if (Kind() == TK_LParen) {
        // An empty "()" is dropped entirely, while a list with parameters keeps both parentheses.
        // The parentheses may also be absent.
        if (NextKind() == TK_RParen) {
            Skip();
            Skip();
        } else {
            Copy();
            CompileArguments(false);
        }
    }
    if (Kind() != TK_LBrace)
        RaiseError(4);
    CompileBody(block, false);
}

// ---- Expressions ----

// An expression. Inside parentheses it ends with its ')' (copied; returns true) or before a
// ','; otherwise before the end, ',', ';', ':' or ']', where a ')' is a syntax error.
bool ScriptCompiler::CompileExpression(bool inParens)
{
    // Operands and operators are checked for alternating and copied in source order; precedence is
    // not worked out here. The outer loop demands an operand, the inner one handles what may
    // follow it.
    Nesting nesting(*this);
    for (;;) {
        CompileOperand();
        for (;;) {
            uint16_t kind = Kind();
            if (EndsExpression(kind))
                return false;
            if (kind == TK_RParen) {
                if (!inParens)
                    RaiseError(16);
                Copy();
                return true;
            }
            // A postfix operator needs no operand behind it, so the inner loop goes on: "i++ + 1"
            // then meets the '+'.
            if (kind == TK_Increment || kind == TK_Decrement) {
                Copy();
                continue;
            }
            if (kind == TK_Question) {
                Copy();
                // The middle part is a full expression that stops before the ':', the last part a
                // single operand. In "a ? b : c + 1" the inner loop picks up the '+' afterwards.
                CompileExpression(false);
                if (Kind() != TK_Colon)
                    RaiseError(16);
                Copy();
                CompileOperand();
                continue;
            }
            if (!IsBinaryOperator(kind))
                RaiseError(16);
            Copy();
            break;
        }
    }
}

void ScriptCompiler::CompileOperand()
{
    Nesting nesting(*this);
    uint16_t kind = Kind();
    // Nothing is read: CompileExpression sees the same ',' and returns false. In "f(,1)" this
    // makes the first argument empty and 1 the second.
    if (kind == TK_Comma)
        return; // an omitted argument
    // One prefix operator is accepted; a second one behind it ends in error 16.
    if (IsPrefixOperator(kind)) {
        Copy();
        kind = Kind();
    }
    if (IsClassKind(kind)) {
        Copy();
        if (Kind() == TK_Member) {
            Copy();
        } else if (Kind() == TK_CallMember) {
            Copy();
            CompileArguments(true);
        } else {
            RaiseError(16);
        }
        return;
    }
    switch (kind) {
    case TK_Name:
    case TK_Member:
    case TK_This:
        Copy();
        CompileChain();
        return;
    case TK_CallName:
    case TK_CallMember:
        // A call record already stands for its '(', so the arguments begin right behind it. A
        // class name after New has no such record, hence the '(' dropped there.
        Copy();
        CompileArguments(true);
        return;
    case TK_IndexName:
    case TK_IndexMember:
        Copy();
        CompileIndexes();
        CompileChain();
        return;
    case TK_New:
        Copy();
        if (IsClassKind(Kind())) {
            Copy();
            ExpectAndDrop(TK_LParen, 16);
            CompileArguments(true);
        } else if (Kind() == TK_CallName) {
            Copy();
            CompileArguments(true);
        } else {
            RaiseError(30);
        }
        return;
    case TK_CurWindow:
    case TK_String:
        Copy();
        if (Kind() == TK_CallMember) {
            Copy();
            CompileArguments(true);
        } else if (Kind() == TK_Member) {
            Copy();
        }
        return;
    case TK_Int:
    case TK_Hex:
    case TK_Double:
    case TK_True:
    case TK_False:
    case TK_On:
    case TK_Off:
    case TK_Section:
    case TK_EndOfMain:
    case TK_Increment:
    case TK_Decrement:
        Copy();
        return;
    case TK_LParen:
        Copy();
        if (!CompileExpression(true))
            RaiseError(16);
        if (Kind() == TK_CallMember || Kind() == TK_Member)
            CompileOperand();
        return;
    default:
        RaiseError(16);
    }
}

// Members behind an object: any run of members and indexed members, and a final call.
void ScriptCompiler::CompileChain()
{
    // Members are taken in a loop, so a long "a.b.c" adds no nesting. A call ends it because
    // CompileArguments handles what follows the ')'.
    for (;;) {
        switch (Kind()) {
        case TK_Member:
            Copy();
            break;
        case TK_IndexMember:
            Copy();
            CompileIndexes();
            break;
        case TK_CallMember:
            Copy();
            CompileArguments(true);
            return;
        default:
            return;
        }
    }
}

// Arguments (or parameters) up to the closing ')', which is copied: at most 15, empty ones
// allowed. A member behind the ')' of a call goes on as an operand.
void ScriptCompiler::CompileArguments(bool continueWithMember)
{
    if (Kind() == TK_RParen) {
        Copy();
    } else {
        int count = 1;
        while (!CompileExpression(true)) {
            if (Kind() != TK_Comma)
                RaiseError(16);
            // Counted at the comma: 15 arguments have 14 commas and bring count to 15, and one
            // more comma raises error 13.
            if (++count > 15)
                RaiseError(13);
            Copy();
        }
    }
    // This recurses, so every further call in "a().b().c()" adds a level towards MaxNesting.
    if (continueWithMember && (Kind() == TK_CallMember || Kind() == TK_Member))
        CompileOperand();
}

// 1 to 10 indices separated by ',' and closed by ']' (copied).
void ScriptCompiler::CompileIndexes()
{
    for (int count = 1;; ++count) {
        CompileExpression(false);
        if (Kind() == TK_RBracket) {
            Copy();
            return;
        }
        if (Kind() != TK_Comma)
            RaiseError(16);
        // A comma behind the tenth index would start an eleventh, more than
        // ScriptArray::MaxDimensions allows.
        if (count == 10)
            RaiseError(13);
        Copy();
    }
}

// The interpreter's parts that its files take inline from one another: the helpers of tokens
// and of the number operators, the codes of a compiled form's steps and the shapes of a loop's
// pass, and the members on the hot paths (name look-ups, lone operands, array elements, the
// statement loop's work after a statement, the slots of call scopes) that the statement loop,
// the form runner, the calls and the evaluator each take inline. Only the interpreter's own
// files include it.
#pragma once

#include "core/Interpretor.h"
#include "core/ScriptArray.h"

namespace {

inline bool IsMemberKind(uint16_t kind)
{
    return kind == TK_CallMember || kind == TK_Member || kind == TK_IndexMember;
}

inline bool IsOperatorKind(uint16_t kind) { return kind >= TK_Assign && kind <= TK_ShiftRight; }

// An operator on two integers as the value operators do it (32-bit wrap, shift counts taken
// modulo 32, the one quotient that does not fit wrapping to itself). False for other operators
// and for a division by zero, which the handler raises.
[[gnu::always_inline]] inline bool IntegerAnswer(uint16_t op, int32_t a, int32_t b, int32_t* answer)
{
    auto ua = static_cast<uint32_t>(a);
    auto ub = static_cast<uint32_t>(b);
    switch (op) {
    case TK_Plus: *answer = static_cast<int32_t>(ua + ub); return true;
    case TK_Minus: *answer = static_cast<int32_t>(ua - ub); return true;
    case TK_Multiply: *answer = static_cast<int32_t>(ua * ub); return true;
    case TK_Divide:
        if (b == 0)
            return false;
        *answer = b == -1 ? static_cast<int32_t>(0u - ua) : a / b;
        return true;
    case TK_Modulo:
        if (b == 0)
            return false;
        *answer = b == -1 ? 0 : a % b;
        return true;
    case TK_GreaterEqual: *answer = a >= b; return true;
    case TK_LessEqual: *answer = a <= b; return true;
    case TK_Equal: *answer = a == b; return true;
    case TK_Less: *answer = a < b; return true;
    case TK_Greater: *answer = a > b; return true;
    case TK_NotEqual: *answer = a != b; return true;
    case TK_LogicalAnd: *answer = a != 0 && b != 0; return true;
    case TK_LogicalOr: *answer = a != 0 || b != 0; return true;
    case TK_BitAnd: *answer = a & b; return true;
    case TK_BitOr: *answer = a | b; return true;
    case TK_BitXor: *answer = a ^ b; return true;
    case TK_ShiftLeft: *answer = static_cast<int32_t>(ua << (b & 31)); return true;
    case TK_ShiftRight: *answer = a >> (b & 31); return true;
    default: return false;
    }
}

// The operators on two integers that need no handler, done into the left operand. False for
// other operators and types.
inline bool IntegerOperation(uint16_t op, CValue* left, const CValue& right)
{
    if (left->GetType() != CValue::Int || right.GetType() != CValue::Int)
        return false;
    int32_t answer;
    if (!IntegerAnswer(op, left->GetInt(), right.GetInt(), &answer))
        return false;
    left->SetInt(answer);
    left->SetLink(nullptr);
    return true;
}

// The same on two doubles: arithmetic but the remainder, and comparisons. False for other
// operators and types, and for a division by zero.
inline bool DoubleOperation(uint16_t op, CValue* left, const CValue& right)
{
    if (left->GetType() != CValue::Double || right.GetType() != CValue::Double)
        return false;
    double a = left->GetDouble();
    double b = right.GetDouble();
    switch (op) {
    case TK_Plus: left->SetDouble(ScriptDouble::Sum(a, b)); break;
    case TK_Minus: left->SetDouble(ScriptDouble::Difference(a, b)); break;
    case TK_Multiply: left->SetDouble(ScriptDouble::Product(a, b)); break;
    case TK_Divide:
        if (b == 0.0)
            return false;
        left->SetDouble(ScriptDouble::Quotient(a, b));
        break;
    case TK_GreaterEqual: left->SetInt(a >= b); break;
    case TK_LessEqual: left->SetInt(a <= b); break;
    case TK_Equal: left->SetInt(a == b); break;
    case TK_Less: left->SetInt(a < b); break;
    case TK_Greater: left->SetInt(a > b); break;
    case TK_NotEqual: left->SetInt(a != b); break;
    default: return false;
    }
    left->SetLink(nullptr);
    return true;
}

// Before `+=` of a text or a number into a variable that holds a text: the left operand's copy
// of that text is given up (it takes the answer after the operation, which raises nothing but
// for want of memory), so that a text the variable alone holds is appended to in its own room
// rather than copied whole: a text built by `+=` costs its length, not its length squared.
inline void DropCopyOfText(uint16_t op, CValue* left, const CValue& variable, const CValue& right)
{
    if (left->SharesTextWith(variable) && op == TK_AddAssign && right.GetType() <= CValue::Text)
        left->SetInt(0);
}

// A comparison's answer on two texts, byte by byte as strcmp orders them (op one of the six
// comparisons).
inline int32_t TextOrder(uint16_t op, const char* a, const char* b)
{
    const int order = std::strcmp(a, b);
    switch (op) {
    case TK_Equal: return order == 0;
    case TK_NotEqual: return order != 0;
    case TK_Less: return order < 0;
    case TK_Greater: return order > 0;
    case TK_LessEqual: return order <= 0;
    default: return order >= 0;
    }
}

// The comparisons of two texts, done into the left operand. False for other operators and
// types.
inline bool TextComparison(uint16_t op, CValue* left, const CValue& right)
{
    if (left->GetType() != CValue::Text || right.GetType() != CValue::Text ||
        (op != TK_Equal && op != TK_NotEqual && op != TK_Less && op != TK_Greater && op != TK_LessEqual &&
         op != TK_GreaterEqual))
        return false;
    left->SetInt(TextOrder(op, left->GetString(), right.GetString()));
    left->SetLink(nullptr);
    return true;
}

// ---- loop passes and forms (see InterpretorStatements.cpp and InterpretorForms.cpp) ---------

// The shape of a loop's step and condition, judged from the tokens on the first pass and kept
// in the block: a step `v++` or `v--` alone; a condition that begins with a variable compared
// with a variable or a literal (that variable the stepped one, that operand a variable); one
// that is only that; and whether the pass has a short way: a For's step of that shape before
// such a condition, a While's condition that is only a comparison. A loop's step and condition
// never follow a Var token, so that neither is ever a declaring expression.
enum : uint8_t {
    PassJudged = 1,
    PassQuickStep = 2,
    PassStepDown = 4,
    PassTestLeads = 8,
    PassTestWhole = 16,
    PassTestsStepped = 32,
    PassAgainstName = 64,
    PassShort = 128,
};

enum FormCode : uint8_t {
    FormName,     // a variable, or a reference to the one an assignment makes
    FormNameIndex, // a name that is the last index step's index: an integer goes on to that step's work
    FormNameSumIndex, // a name before a literal step's + or - (`a[j + 1]`), the last index: the same
    FormLookup,   // an element's array variable, found before its indices are read
    FormMemberLookup, // an element's array member of a variable's object or of the this-object (count
                  // MemberOfThis), at word, found as FormMember finds one, else the token walk takes
                  // the operand and the steps go on at the one skip steps on
    FormIndex,    // an index read from the temporary above the element's
    FormLastIndex, // the last of one or two, and the element when it is set: else as FormIndex
    FormElement,  // the element, linked to it, or a reference to it
    FormInt,      // integer literals, TRUE, FALSE, ON, OFF
    FormDouble,
    FormString,
    FormDefault,  // an empty operand, or the omitted-argument keyword
    FormParen,    // a bracketed expression's value brought down to its operand's temporary
    FormNot,
    FormBitNot,
    FormNegate,
    FormPreStep,  // prefix ++ and --
    FormAssign,   // =
    FormAddAssign,
    FormSubAssign,
    FormStore,    // the other compound assignments
    FormPostStep, // ++ and -- after their operand
    FormPlus,     // the operators with integer and double answers inline
    FormMinus,
    FormMultiply,
    FormLess,
    FormLessEqual,
    FormGreater,
    FormGreaterEqual,
    FormEqual,
    FormNotEqual,
    FormPlusLiteral, // the operators above with an integer literal for their right operand, which
    FormMinusLiteral, // the step writes to its temporary itself (word)
    FormMultiplyLiteral,
    FormLessLiteral,
    FormLessEqualLiteral,
    FormGreaterLiteral,
    FormGreaterEqualLiteral,
    FormEqualLiteral,
    FormNotEqualLiteral,
    FormPlusName, // a name that is the right operand of the next step's operator (of those above):
    FormMinusName, // numbers go on to that operator's work
    FormMultiplyName,
    FormLessName,
    FormLessEqualName,
    FormGreaterName,
    FormGreaterEqualName,
    FormEqualName,
    FormNotEqualName,
    FormNameText, // a name compared with the text literal of the next step by the step after it:
                  // a text is compared here, anything else goes by the three steps
    FormDivide,   // the operators with an integer answer inline (IntegerAnswer)
    FormModulo,
    FormBitAnd,
    FormBitOr,
    FormBitXor,
    FormShiftLeft,
    FormShiftRight,
    FormLogicalAnd,
    FormLogicalOr,
    FormBinary,   // every other operator
    FormAssignLiteral, // those above and the assignments with an integer literal for their right
    FormAddAssignLiteral, // operand, written to its temporary (word) before the operator's work
    FormSubAssignLiteral,
    FormStoreLiteral,
    FormDivideLiteral,
    FormModuloLiteral,
    FormBitAndLiteral,
    FormBitOrLiteral,
    FormBitXorLiteral,
    FormShiftLeftLiteral,
    FormShiftRightLiteral,
    FormLogicalAndLiteral,
    FormLogicalOrLiteral,
    FormBinaryLiteral,
    FormCall,     // a call of a script function, its arguments' steps behind it (see CallFunction)
    FormMethod,   // a method call of a variable's object or of the this-object (op 1), as FormCall, at
                  // the operand's first token: an object's is called here, else the walk takes the
                  // operand and the steps go on behind the arguments' steps
    FormSingleton, // a member call (as FormCall) or read (count 0, no arguments) of a singleton named
                  // by its class, at the class's token
    FormOperand,  // an operand the token walk takes: a member of a variable or of the this-object, New
    FormMember,   // a member read of a variable or of the this-object (count MemberOfThis), the last
                  // of a chain of op + 1 members (word the first's token): a script object's is read
                  // here, else as FormOperand
    FormMemberTarget, // a member, as FormMember, that the `=` of the expression it opens assigns: a
                  // script object's is read, or referred to as one to make, here, else the token
                  // walk takes the expression, and the steps go on at the one skip steps on
    FormDeclare,  // a Var statement's name (word) declared, before its expression's steps
    FormStatement, // between two expression statements of a run: the statement loop's work
    FormLoop,     // after a run that is a loop's whole body: the loop's pass, then the run again;
                  // with count 1 the pass's own steps follow (its step, its condition, FormPass);
                  // op is the brace's distance from the last statement's end
    FormPass,     // the condition's truth decides the pass: the run again (from word), else the loop ends
    FormShortPass, // the whole pass of a loop whose step and condition have the short way (see
                   // LoopPass), the brace at at: the run again (from word), else the loop ends
    FormShortStep, // a For's step `v++`, or `v--` with count 1, its name at at, before its own steps
                   // and a condition that begins with a comparison: done here, on to the step at word
    FormIf,       // an If's condition's truth: on to its branch, else to the step at word
    FormElse,     // an Else reached behind its If's branch: on to the step at word
    FormOpenBrace, // the branch's block entered (its '{' at at) and left (its '}' at at)
    FormCloseBrace,
    FormSwitch,   // a Switch's block entered (its record at at), before its selector's steps
    FormCase,     // the selector's label, the walk standing at at: to a step of m_runJumps from word
                  // (see CaseOfRun), else the walk of the labels
    FormBreak,    // out of the Switch's block, to the step at word
    FormReturn,   // the Return at at, which ends the run: with count 1 its expression's steps and
                  // FormReturned follow, with count 2 its lone name's step and FormReturned, else
                  // the statement loop's way takes it
    FormReturned, // the function's result from the expression's steps, the walk standing at at
    FormLeave,    // the run ends, the walk standing at at: the statement loop takes what follows
    FormLoneFalse, // while a run is judged, the place of a lone branch's false way (see LoneBranch)
    FormEnd,
};

// The count of a member step whose chain starts at the this-object.
constexpr uint8_t MemberOfThis = 1;

inline const TokenHeader* HeaderAt(const uint8_t* code, uint32_t offset)
{
    return reinterpret_cast<const TokenHeader*>(code + offset);
}

// ---- names (see InterpretorNames.cpp) ------------------------------------------------------

// The marks of a name token's word B: a local of the call, or a parameter's slot (SlotHint + the
// slot).
constexpr uint32_t LocalHint = 1;
constexpr uint32_t SlotHint = 2;

}  // namespace

// The entry of the name cache that proves the token's variable, else null (see
// InterpretorNames.cpp for what an entry holds and what proves it).
[[gnu::always_inline]] inline CInterpretor::NameCacheEntry* CInterpretor::ProvedEntry(const NameRecord* record,
                                                                                     CIBaseObjectVar* scope)
{
    // Word A is the byte offset of the token's entry, which saves the look-up a shift; a token
    // without an entry has word A 0, whose entry never proves.
    NameCacheEntry& entry =
        *reinterpret_cast<NameCacheEntry*>(reinterpret_cast<char*>(m_nameCache.data()) + record->wordA);
    if (entry.stamp == m_lookupStamp)
        return &entry;
    if (record->wordA && entry.scope == scope && entry.thisObject == m_this &&
        entry.changes == *entry.changesOfSlot) {
        entry.stamp = m_lookupStamp;
        return &entry;
    }
    if (record->wordA && entry.changes == *entry.changesOfSlot && ProvedForOthers(entry, record, scope)) {
        entry.stamp = m_lookupStamp;
        return &entry;
    }
    return nullptr;
}

[[gnu::always_inline]] inline VariableRecord* CInterpretor::CachedName(const NameRecord* record, CIBaseObjectVar* scope)
{
    NameCacheEntry* entry = ProvedEntry(record, scope);
    return entry ? entry->record : nullptr;
}

// The variable the token's entry holds when it was proved in this look-up period, else null.
[[gnu::always_inline]] inline VariableRecord* CInterpretor::StampedName(const NameRecord* record) const
{
    const NameCacheEntry& entry =
        *reinterpret_cast<const NameCacheEntry*>(reinterpret_cast<const char*>(m_nameCache.data()) + record->wordA);
    return entry.stamp == m_lookupStamp ? entry.record : nullptr;
}

[[gnu::always_inline]] inline VariableRecord* CInterpretor::FindName(NameRecord* record)
{
    if (m_scope != this && record->wordB) {
        // The local mark wraps to no slot; a local found in this call has the call's stamp.
        if (VariableRecord* parameter = m_scope->SlotVariable(record->wordB - SlotHint, record->symbol))
            return parameter;
        if (VariableRecord* local = StampedName(record))
            return local;
        return ResolveName(record);
    }
    if (NameCacheEntry* entry = ProvedEntry(record, m_scope))
        return entry->record;
    return ResolveName(record);
}

// FindName's answer when it takes no call: the parameter of a slot mark, else the entry proved
// in this look-up period; null leaves the look-up to FindName.
[[gnu::always_inline]] inline VariableRecord* CInterpretor::ProvedName(const NameRecord* record)
{
    if (m_scope != this && record->wordB) {
        if (VariableRecord* parameter = m_scope->SlotVariable(record->wordB - SlotHint, record->symbol))
            return parameter;
    }
    return StampedName(record);
}

inline VariableRecord* CInterpretor::LookupName(NameRecord* record)
{
    if (m_ip == m_declaring)
        return LookupVariable(record->symbol, true);
    VariableRecord* found = FindName(record);
    return found && found->IsParked() ? nullptr : found;
}

// ---- operands -------------------------------------------------------------------------------

// The operands most expressions are made of, without the general handler: a variable that the
// name cache proves, holding a number and not followed by a member; an integer literal; an
// empty operand. False leaves the operand to Operand.
inline bool CInterpretor::QuickOperand(int k)
{
    if (!m_shortWays)
        return false;
    const TokenHeader* token = Token();
    CValue* out = m_temps[k];
    uint16_t kind = token->kind;
    if (kind == TK_Name) {
        if (m_ip == m_declaring)
            return false;
        VariableRecord* found = FindName(reinterpret_cast<NameRecord*>(m_ip));
        if (!found) {
            UnsetNameOperand(k);
            return true;
        }
        if (found->value.GetType() > CValue::Double)
            return false;
        uint8_t* next = m_ip + token->length;
        if (IsMemberKind(reinterpret_cast<const TokenHeader*>(next)->kind))
            return false;
        out->CopyFrom(found->value);
        out->SetLink(&found->value);
        m_ip = next;
        return true;
    }
    if (kind == TK_Int || kind == TK_Hex) {
        out->SetInt(static_cast<int32_t>(reinterpret_cast<const WordRecord*>(m_ip)->value));
        out->SetLink(nullptr);
        m_ip += token->length;
        return true;
    }
    if (kind == TK_RParen || kind == TK_Comma || kind == TK_Semicolon) {
        out->SetDefault();
        out->SetLink(nullptr);
        return true;
    }
    return false;
}

// A lone operand before one of two tokens (a variable holding a number, an integer literal),
// evaluated as EvaluateExpression would, into the temporary above the current one, but without
// the operator machinery. Null leaves the tokens to EvaluateExpression.
inline CValue* CInterpretor::LoneOperand(uint16_t end, uint16_t otherEnd)
{
    const TokenHeader* token = Token();
    if (token->kind != TK_Name && token->kind != TK_Int && token->kind != TK_Hex)
        return nullptr;
    uint16_t after = reinterpret_cast<const TokenHeader*>(m_ip + token->length)->kind;
    int k = m_current + 1;
    if ((after != end && after != otherEnd) || k >= m_tempCapacity || !QuickOperand(k))
        return nullptr;
    return m_temps[k];
}

// ---- loop passes (see InterpretorStatements.cpp) ---------------------------------------------

// A loop condition of the short shape (a variable compared with a variable or a literal) on the
// integers of tested and of against (null: the literal at right), leaving the temporaries above
// temps[0] as EvaluateExpression leaves them: the answer, then the right operand.
[[gnu::always_inline]] inline bool CInterpretor::TestAnswer(const BlockInfo* block, CValue** temps, VariableRecord* tested,
                                                            VariableRecord* against, const uint8_t* right)
{
    const int32_t a = tested->value.GetInt();
    const int32_t b = against ? against->value.GetInt() : static_cast<int32_t>(reinterpret_cast<const WordRecord*>(right)->value);
    const uint8_t order = a < b ? 1 : a == b ? 2 : 4;  // as the orders held are counted
    const bool answer = (block->testHolds & order) != 0;
    CValue* left = temps[1];
    left->SetInt(answer);
    left->SetLink(nullptr);
    CValue* other = temps[2];
    if (against) {
        other->CopyFrom(against->value);
        other->SetLink(&against->value);
    } else {
        other->SetInt(b);
        other->SetLink(nullptr);
    }
    return answer;
}

// ---- array elements -------------------------------------------------------------------------

// The array of a value known to hold one: straight from the pool when the value belongs to this
// interpreter, else as the value finds it (with its error for a stale handle).
inline ScriptArray* CInterpretor::ArrayOfValue(const CValue& value)
{
    if (value.GetInterpretor() == this) {
        if (auto* array = static_cast<ScriptArray*>(m_arrays.GetData(value.GetArrayHandle())))
            return array;
    }
    return value.GetArray();
}

// ElementOperand and ReadIndices are inlined into their callers, the hot path of every array
// access, whose calls would otherwise cost about as much as the work.
[[gnu::always_inline]] inline void CInterpretor::ElementOperand(int k, CValue* arrayValue, const RefIndices& ref)
{
    // The position is found once (shaping or growing the array); an element never set is
    // referred to by it.
    if (arrayValue->GetType() != CValue::Array)
        arrayValue->MakeArray();
    ScriptArray* array = ArrayOfValue(*arrayValue);
    uint32_t position = array->ElementPosition(ref.indices, ref.count);
    CValue* out = m_temps[k];
    if (CValue* element = array->GetAt(position)) {
        // A copy linked to the element unless a member follows (a call on an object element,
        // a text member, or error 35), which OperandAfterValue takes.
        if (IsMemberKind(Kind())) {
            OperandAfterValue(k, element);
            return;
        }
        out->CopyFrom(*element);
        out->SetLink(element);
        return;
    }
    out->SetReference(CValue::ElementRef, position);
    out->SetLink(arrayValue);
    if (Kind() != TK_Assign)
        RaiseError(41);
}

[[gnu::always_inline]] inline int CInterpretor::ReadIndices(int32_t* indices)
{
    // One index that is a lone operand (`a[i]`, `a[3]`), read into the temporary above the
    // current one as the general way leaves it.
    const TokenHeader* token = Token();
    if (reinterpret_cast<const TokenHeader*>(m_ip + token->length)->kind == TK_RBracket &&
        (token->kind == TK_Name || token->kind == TK_Int || token->kind == TK_Hex)) {
        int k = m_current + 1;
        if (k < m_tempCapacity && QuickOperand(k)) {
            indices[0] = m_temps[k]->GetInt();
            Step();
            return 1;
        }
    }
    int n = 0;
    for (;;) {
        CValue* value = LoneOperand(TK_Comma, TK_RBracket);
        if (!value)
            value = EvaluateExpression();
        if (n >= 10)
            RaiseError(66);
        indices[n++] = value->GetInt();
        if (Kind() != TK_Comma)
            break;
        Step();
    }
    if (Kind() != TK_RBracket)
        RaiseError(16);
    Step();
    return n;
}

// ---- variables (see InterpretorVariables.cpp) -----------------------------------------------

inline VariableRecord* CInterpretor::MakeVariable(CIBaseObjectVar* owner, uint32_t key, int depth)
{
    return owner->AddVariable(key, depth);
}

// As AddVariable for the key of the parked record, made again in it; null for any other key.
[[gnu::always_inline]] inline VariableRecord* CIBaseObjectVar::MakeInParked(uint32_t key, int depth)
{
    VariableRecord* record = m_parked;
    if (!record || record->key != key)
        return nullptr;
    // The look-ups that answered it as no variable while it was parked (the globals are searched
    // last) find it again, as the cache entries of its tokens say. No other global has its name:
    // none had when it was parked, and one made since would have been made in it.
    m_newestMadeInParked = true;
    m_parked = nullptr;
    record->depth = depth;
    m_variables.Restore(m_parkedEntry);
    return MadeNewest(record, depth);
}

// The depths a variable just made is counted in.
[[gnu::always_inline]] inline VariableRecord* CIBaseObjectVar::MadeNewest(VariableRecord* record, int depth)
{
    m_deepestBeforeNewest = m_deepest;
    m_newest = record;
    if (depth > m_deepest)
        m_deepest = depth;
    if (m_tracksBlockMade && depth >= 1) {
        if (m_variables.Count() > SmallTable)
            ListBlockVariable(record);
        else if (depth > m_unlistedDeepest)
            m_unlistedDeepest = depth;
    }
    return record;
}

// A variable made or destroyed can only change what names of its slot find: the cache entries
// of that slot are voided, every other entry keeps its stamp.
inline void CInterpretor::CountNameChange(uint32_t key)
{
    NameSlot& slot = m_nameSlots[NameChangeSlot(key)];
    ++slot.changes;
    if (slot.firstEntry)
        VoidSlotEntries(slot.firstEntry);
}

inline VariableRecord* CIBaseObjectVar::BindSlot(uint32_t key, int depth)
{
    if (m_slotCount >= ParameterSlots::Capacity || (m_slotCount && depth != m_slotDepth))
        return nullptr;
    if (!m_slots)
        MakeSlots();
    VariableRecord* record = &m_slots->records[m_slotCount];
    record->key = key;
    record->depth = depth;
    m_interpretor->CountNameChange(key);
    m_slots->keys[m_slotCount++] = key;
    m_slotDepth = depth;
    m_slotChains |= static_cast<uint8_t>(1u << (key & 7));
    if (depth > m_deepest)
        m_deepest = depth;
    return record;
}

// The names' changes need no count: a cache entry of this scope that names a parameter of the
// list is a token's of a function without that parameter (no look-up finds a parameter through
// the cache), and a function's tokens run in its own scope alone. The records of slots not bound
// hold nothing to release, a number at most (see RemoveSlots).
inline bool CIBaseObjectVar::BindSlots(const uint32_t* keys, uint32_t count, uint8_t chains, int depth,
                                       const CValue* args, uint32_t argCount)
{
    if (m_slotCount)
        return false;
    if (count == 0)
        return true;
    if (!m_slots)
        MakeSlots();
    m_slotDepth = depth;
    if (depth > m_deepest)
        m_deepest = depth;
    m_slotChains = chains;
    ParameterSlots& slots = *m_slots;
    for (uint32_t i = 0; i < count; ++i) {
        VariableRecord& record = slots.records[i];
        const uint32_t key = keys[i];
        record.key = key;
        record.depth = depth;
        slots.keys[i] = key;
        if (i >= argCount) {
            record.value.SetDefault();
        } else if (args[i].GetType() <= CValue::Double) {
            record.value.CopyIntoEmpty(args[i]);
        } else {
            // The copy may raise (see CValue::Assign): the slots bound before it are counted.
            m_slotCount = i + 1;
            record.value.Assign(args[i]);
        }
    }
    m_slotCount = count;
    return true;
}

// Parameters alone (most calls): a value's release is seen in no order, so they go as they lie.
// A number is left in its record, which nothing reads past the slots bound and whose next
// binding overwrites it; a variable's value is never linked.
inline void CIBaseObjectVar::RemoveSlots()
{
    for (VariableRecord *record = m_slots->records, *end = record + m_slotCount; record != end; ++record) {
        if (record->value.GetType() > CValue::Double)
            record->value.Clear();
    }
    m_slotCount = 0;
    m_slotChains = 0;
}

// As RemoveVariablesFrom, for the end of a call's block: a scope that holds its parameters alone
// has them emptied here.
[[gnu::always_inline]] inline void CIBaseObjectVar::RemoveCallVariables(int depth)
{
    if (m_slotCount && depth <= m_slotDepth && m_variables.Count() == 0) {
        m_newest = nullptr;
        RemoveSlots();
        m_deepest = depth - 1;
        return;
    }
    RemoveVariablesFrom(depth);
}

// ---- the statement loop (see InterpretorStatements.cpp) -------------------------------------

// The loop whose body's closing brace the statement loop stands at, else null.
[[gnu::always_inline]] inline const BlockInfo* CInterpretor::LoopOfBrace() const
{
    if (m_depth > 0) {
        const BlockInfo* block = m_blockStack[m_depth];
        if (block->type == BLOCK_For || block->type == BLOCK_While)
            return block;
    }
    return nullptr;
}

// The statement loop's work after a statement: true at the loop's exit, with the state the loop
// saved (savedExit, savedTarget) given back; the run's end is raised.
[[gnu::always_inline]] inline bool CInterpretor::LoopEnds(uint32_t savedExit, CValue* savedTarget)
{
    if (m_attention) {
        if (m_attention & AttendLoopExit) {
            m_attention = (m_attention & ~AttendLoopExit) | savedExit;
            m_resultTarget = savedTarget;
            return true;
        }
        if (m_eventHead && m_eventsEnabled && !m_runningHandlers)
            RunNextEvent();
        if (--m_countdown < 0)
            Housekeeping();
        if (m_endCode >= 0)
            RaiseError(m_endCode);
        return false;
    }
    if (--m_countdown < 0) {
        Housekeeping();
        if (m_endCode >= 0)
            RaiseError(m_endCode);
    }
    return false;
}

// The run of statements that starts at the statement, else an expression statement's own form,
// when there is one: false leaves the statement to its own way.
[[gnu::always_inline]] inline bool CInterpretor::StatementRun()
{
    auto slot = static_cast<size_t>(reinterpret_cast<uintptr_t>(m_ip) - reinterpret_cast<uintptr_t>(m_code)) / 4;
    if (slot < m_formSlotCount && m_ip != m_declaring) {
        uint32_t form = m_runOfSlot[slot];
        if (form > FormNone || (form == FormUnjudged && JudgeRun(static_cast<uint32_t>(slot)) != FormNone)) {
            RunForm(m_forms[m_runOfSlot[slot] - 2], m_current);
            return true;
        }
    }
    return false;
}

// An expression statement: its run or form, else the token walk (EvaluateExpression's ways).
[[gnu::always_inline]] inline void CInterpretor::ExpressionStatement()
{
    if (!StatementRun())
        EvaluateTokens();
}

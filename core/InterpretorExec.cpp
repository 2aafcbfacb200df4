// Statement execution, scopes, function calls and the expression evaluator.
#include "core/Interpretor.h"

#include "core/ClassFactory.h"
#include "core/Program.h"
#include "core/ClassRegistry.h"
#include "core/ScriptArray.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <utility>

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

// The operator a compound assignment applies.
inline uint16_t OperatorOfAssignment(uint16_t op)
{
    switch (op) {
    case TK_AddAssign: return TK_Plus;
    case TK_SubAssign: return TK_Minus;
    case TK_MulAssign: return TK_Multiply;
    case TK_DivAssign: return TK_Divide;
    case TK_AndAssign: return TK_BitAnd;
    case TK_OrAssign: return TK_BitOr;
    case TK_XorAssign: return TK_BitXor;
    case TK_ModAssign: return TK_Modulo;
    case TK_ShlAssign: return TK_ShiftLeft;
    case TK_ShrAssign: return TK_ShiftRight;
    default: return 0;
    }
}

}  // namespace

// ---- blocks -------------------------------------------------------------------------------

const BlockInfo* CInterpretor::FunctionBlock(uint32_t function)
{
    const BlockInfo* block = function ? GetBlock(function - 1) : nullptr;
    if (!block || block->type != BLOCK_Function)
        RaiseError(128);
    return block;
}

[[gnu::noinline]] void CInterpretor::GrowBlockStack() { m_blockStack.resize(m_depth + 16); }

// ---- live lists ---------------------------------------------------------------------------

void CInterpretor::EnterObject(CIBaseClassImpl* object)
{
    int id = object->GetClassId();
    object->m_livePrevious = nullptr;
    object->m_liveNext = m_live[id];
    if (m_live[id])
        m_live[id]->m_livePrevious = object;
    m_live[id] = object;
    object->m_inLiveList = true;
}

void CInterpretor::LeaveObject(CIBaseClassImpl* object)
{
    int id = object->GetClassId();
    if (object->m_livePrevious)
        object->m_livePrevious->m_liveNext = object->m_liveNext;
    else
        m_live[id] = object->m_liveNext;
    if (object->m_liveNext)
        object->m_liveNext->m_livePrevious = object->m_livePrevious;
    object->m_liveNext = object->m_livePrevious = nullptr;
    object->m_inLiveList = false;
}

// ---- scopes and variables -----------------------------------------------------------------

VariableRecord* CIBaseObjectVar::AddVariable(uint32_t key, int depth)
{
    if (VariableRecord* record = MakeInParked(key, depth))
        return record;
    m_newestMadeInParked = false;
    VariableRecord* record = m_interpretor->NewVariableRecord(key, depth);
    m_interpretor->CountNameChange(key);
    if (!m_variables.Insert(key, record)) {
        m_interpretor->FreeVariableRecord(record);
        m_interpretor->RaiseError(15);
    }
    return MadeNewest(record, depth);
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

// The globals' list of block variables goes with the short ways; block variables alive when it
// starts are left to walks of the table.
void CInterpretor::SetShortWays(bool on)
{
    m_shortWays = on;
    m_formSlotCount = on ? m_formOfSlot.size() : 0;
    m_tracksBlockMade = on;
    m_blockMade.clear();
    m_blockMadeInOrder = true;
    m_unlistedDeepest = 0x7fffffff;
}

[[gnu::noinline]] void CIBaseObjectVar::ListBlockVariable(VariableRecord* record)
{
    if (!m_blockMade.empty() && record->depth < m_blockMade.back()->depth)
        m_blockMadeInOrder = false;
    m_blockMade.push_back(record);
}

// The slots' records are made on a scope's first calls and kept while it is pooled.
CIBaseObjectVar::ParameterSlots::ParameterSlots(CInterpretor* interpretor)
    : records{{interpretor, 0, 0}, {interpretor, 0, 0}, {interpretor, 0, 0}, {interpretor, 0, 0},
              {interpretor, 0, 0}, {interpretor, 0, 0}, {interpretor, 0, 0}, {interpretor, 0, 0}}
{
    static_assert(Capacity == 8, "one record per slot");
}

[[gnu::noinline]] void CIBaseObjectVar::MakeSlots() { m_slots = std::make_unique<ParameterSlots>(m_interpretor); }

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

int CIBaseObjectVar::SlotOf(uint32_t key) const
{
    for (uint32_t i = m_slotCount; i-- > 0;) {
        if (m_slots->keys[i] == key)
            return static_cast<int>(i);
    }
    return -1;
}

// The table's records are newer than the parameters (those beyond the slots, and the call's
// locals), so they shadow the slots as a newer entry of a chain does.
VariableRecord* CIBaseObjectVar::FindWithSlots(uint32_t key) const
{
    if (VariableRecord* record = m_variables.Find(key))
        return record;
    int slot = SlotOf(key);
    return slot >= 0 ? &m_slots->records[slot] : nullptr;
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

void CIBaseObjectVar::RemoveWithSlots(int depth)
{
    CInterpretor* interpretor = m_interpretor;
    auto take = [interpretor, depth](VariableRecord* record) {
        if (record->depth < depth)
            return false;
        interpretor->FreeVariableRecord(record);
        return true;
    };
    // A parameter's record is never in the name cache (only the globals' and this-objects' are),
    // so its end changes no look-up but of its own name in this scope, which the next binding
    // counts: it is emptied without a count.
    uint8_t table = m_variables.FilledChains();
    if (!table) {
        RemoveSlots();
        return;
    }
    uint32_t chains = static_cast<uint32_t>(m_slotChains | table);
    while (chains) {
        auto chain = static_cast<uint32_t>(std::countr_zero(chains));
        chains &= chains - 1;
        if (table & (1u << chain))
            m_variables.RemoveWhereInChain(chain, take);
        for (uint32_t i = m_slotCount; i-- > 0;) {
            if ((m_slots->keys[i] & 7) == chain) {
                CValue& value = m_slots->records[i].value;
                value.Clear();
                value.SetLink(nullptr);
            }
        }
    }
    m_slotCount = 0;
    m_slotChains = 0;
}

void CIBaseObjectVar::RemoveVariablesBelow(int depth)
{
    // The globals, which list their block variables, never bind parameters to slots.
    if (m_slotCount && depth <= m_slotDepth) {
        m_newest = nullptr;
        RemoveWithSlots(depth);
    } else if (!TakeNewest(depth)) {
        RemoveBlockVariables(depth);
    }
    m_deepest = depth - 1;
}

// The variables of this depth or deeper from the list of block variables, else by a walk of the
// table.
[[gnu::noinline]] void CIBaseObjectVar::RemoveBlockVariables(int depth)
{
    if (m_tracksBlockMade && TakeListedVariables(depth))
        return;
    CInterpretor* interpretor = m_interpretor;
    m_variables.RemoveWhere([interpretor, depth](VariableRecord* record) {
        if (record->depth < depth)
            return false;
        interpretor->FreeVariableRecord(record);
        return true;
    });
}

// When the newest variable alone is this deep (a block's one variable, mostly), it goes without
// a walk (with the short ways only); false, with the newest forgotten when it goes too, leaves
// the variables to the list or the walk.
[[gnu::always_inline]] inline bool CIBaseObjectVar::TakeNewest(int depth)
{
    VariableRecord* newest = m_newest;
    if (!newest || newest->depth < depth)
        return false;
    m_newest = nullptr;
    if (m_deepestBeforeNewest >= depth || !m_blockMade.empty() || !m_interpretor->ShortWaysOn())
        return false;
    if (m_tracksBlockMade && depth <= m_unlistedDeepest)
        m_unlistedDeepest = depth - 1;
    if (static_cast<CIBaseObjectVar*>(m_interpretor) == this) {
        Park(newest);
        return true;
    }
    uint32_t key = newest->key;
    m_interpretor->FreeVariableRecord(newest);
    m_variables.Remove(key, newest);
    return true;
}

// A global's end that only the look-ups of its own name can see: when no other global has the
// name, its record is kept, held in the table (the one kept before goes) and marked parked. The
// cache entries that hold it stay as they are: such an entry, proved as ProvedEntry proves any
// entry, answers the parked record, which every look-up takes as no variable (its unset value
// fails the number tests, and the other ways test the mark): nothing else could have been found,
// since the globals are searched last. Their counts stay, so that they hold again once the
// variable is made in the record.
[[gnu::always_inline]] inline void CIBaseObjectVar::Park(VariableRecord* record)
{
    record->value.Clear();
    record->value.SetLink(nullptr);
    // Made after every other variable, it has no namesake when it was made in the parked record,
    // whose entry it has.
    if (!m_newestMadeInParked || m_parked) {
        ParkReplacing(record);
        return;
    }
    m_parkedEntry = m_variables.HoldFrom(m_parkedEntry, record->key, record);
    record->depth = VariableRecord::ParkedDepth;
    m_parked = record;
}

// The record of a global that may have a namesake, or when another record is parked.
[[gnu::noinline]] void CIBaseObjectVar::ParkReplacing(VariableRecord* record)
{
    uint32_t key = record->key;
    uint32_t entry = m_variables.Hold(key, record);
    if (!m_newestMadeInParked && m_variables.Find(key)) {
        m_variables.Drop(entry);
        m_interpretor->FreeVariableRecord(record);
        return;
    }
    if (m_parked) {
        m_variables.Drop(m_parkedEntry);
        m_interpretor->FreeVariableRecord(m_parked);
    }
    record->depth = VariableRecord::ParkedDepth;
    m_parked = record;
    m_parkedEntry = entry;
}

// With nothing listed and variables of this depth or deeper made while the table was small,
// the walk takes them (as TakeBlockVariables answers for that case, without its call).
inline bool CIBaseObjectVar::TakeListedVariables(int depth)
{
    if (m_blockMade.empty() && depth <= m_unlistedDeepest) {
        m_unlistedDeepest = depth - 1;
        return false;
    }
    return TakeBlockVariables(depth);
}

// Destroys the variables made at this depth or deeper from the list of block variables when
// the table is large enough for that to pay; false, with the list brought up to date, leaves
// them to a walk of the table.
[[gnu::noinline]] bool CIBaseObjectVar::TakeBlockVariables(int depth)
{
    if (depth < 1 || !m_blockMadeInOrder || depth <= m_unlistedDeepest) {
        if (!m_blockMade.empty()) {
            std::erase_if(m_blockMade, [depth](const VariableRecord* record) { return record->depth >= depth; });
            m_blockMadeInOrder = std::is_sorted(m_blockMade.begin(), m_blockMade.end(),
                                                [](const VariableRecord* a, const VariableRecord* b) {
                                                    return a->depth < b->depth;
                                                });
        }
        if (depth <= m_unlistedDeepest)
            m_unlistedDeepest = depth - 1;
        return false;
    }
    // They end the list, and go in the order a walk of the table takes them (chain by chain, the
    // newest first within a chain), since a value released may end an object whose end the
    // script sees.
    size_t first = m_blockMade.size();
    while (first > 0 && m_blockMade[first - 1]->depth >= depth)
        --first;
    size_t count = m_blockMade.size() - first;
    if (m_variables.Count() <= 8 * count + SmallTable) {
        m_blockMade.resize(first);
        return false;
    }
    CInterpretor* interpretor = m_interpretor;
    for (uint32_t chain = 0; chain < 8; ++chain) {
        for (size_t i = m_blockMade.size(); i-- > first;) {
            VariableRecord* record = m_blockMade[i];
            uint32_t key = record->key;
            if ((key & 7) != chain)
                continue;
            interpretor->FreeVariableRecord(record);
            m_variables.Remove(key, record);
        }
    }
    m_blockMade.resize(first);
    return true;
}

VariableRecord* CInterpretor::NewVariableRecord(uint32_t key, int depth)
{
    if (m_recordPool.empty())
        return new VariableRecord(this, key, depth);
    VariableRecord* record = m_recordPool.back();
    m_recordPool.pop_back();
    record->key = key;
    record->depth = depth;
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

[[gnu::noinline]] void CInterpretor::VoidSlotEntries(uint32_t first)
{
    for (uint32_t at = first; at; at = m_nameCache[at].nextOfSlot)
        m_nameCache[at].stamp = 0;
}

void CInterpretor::FreeVariableRecord(VariableRecord* record)
{
    CountNameChange(record->key);
    record->value.Clear();
    record->value.SetLink(nullptr);
    if (m_shuttingDown || m_recordPool.size() >= RecordPoolSize) {
        delete record;
        return;
    }
    m_recordPool.push_back(record);
}

// A call scope or script object, from those kept for reuse when there is one, in no live list.
[[gnu::always_inline]] inline CIBaseObjectVar* CInterpretor::ReuseObjectVar()
{
    if (m_objectPool.empty())
        return new CIBaseObjectVar(this, nullptr, false);
    CIBaseObjectVar* object = m_objectPool.back();
    m_objectPool.pop_back();
    // A script may still have reached it after its end (the this-object of a method that deleted
    // it): what it was given since goes.
    if (object->m_referringCount || object->HasVariables())
        ClearReused(object);
    return object;
}

// A script object, entered in the live list as a new one is.
CIBaseObjectVar* CInterpretor::MakeObjectVar()
{
    CIBaseObjectVar* object = ReuseObjectVar();
    EnterObject(object);
    return object;
}

// Call scopes are kept for reuse, so that a call allocates neither a scope nor its table. A
// scope is constructed as any script object is (it takes an instance number of its class), but
// is in no live list: the scopes of the calls under way, which end in the reverse order, are
// chained by their live-list links instead (see m_activeScopes).
[[gnu::always_inline]] inline CIBaseObjectVar* CInterpretor::TakeScope()
{
    CIBaseObjectVar* scope = ReuseObjectVar();
    scope->m_liveNext = m_activeScopes;
    m_activeScopes = scope;
    scope->AddReference();
    scope->m_instance = NextInstanceNumber(0);
    scope->m_constructed = true;
    return scope;
}

CIBaseObjectVar* CInterpretor::MakeScope() { return TakeScope(); }

[[gnu::always_inline]] inline void CInterpretor::EndScope(CIBaseObjectVar* scope)
{
    if (m_shuttingDown)
        return;
    m_activeScopes = static_cast<CIBaseObjectVar*>(scope->m_liveNext);
    scope->m_liveNext = nullptr;
    scope->DropReference();
    if (scope->m_referringCount == 0 && scope->m_referenceCount == 0 && scope->m_dying == 0 &&
        m_objectPool.size() < ObjectPoolSize) {
        if (scope->HasVariables())
            scope->RemoveAllVariables();
        scope->m_constructed = false;
        m_objectPool.push_back(scope);
        return;
    }
    scope->Destroy(0);
}

void CInterpretor::DestroyScope(CIBaseObjectVar* scope) { EndScope(scope); }

// A call of a script function in a new scope, which goes whatever way the call ends; with a
// call step, its arguments are read from the forms behind it (see CallFunction).
[[gnu::always_inline]] inline uint32_t CInterpretor::CallInNewScope(CIBaseClassImpl* thisObject, uint32_t function,
                                                                    uint32_t callStep)
{
    CIBaseObjectVar* scope = TakeScope();
    uint32_t next;
    try {
        next = CallFunction(scope, thisObject, function, callStep);
    } catch (...) {
        DestroyScope(scope);
        throw;
    }
    EndScope(scope);
    return next;
}

// ---- statements ---------------------------------------------------------------------------

CIBaseClassImpl* CInterpretor::Singleton(uint16_t kind) const
{
    switch (kind) {
    case CLASS_Math: return m_math;
    case CLASS_Disk: return m_disk;
    case CLASS_Keyboard: return m_keyboard;
    case CLASS_System: return m_system;
    case CLASS_Program: return m_programObject;
    case CLASS_Display: return m_display;
    default: return nullptr;
    }
}

// A member call on one of the singletons, named by its class (`Math.Sin(1)`).
void CInterpretor::CallSingletonMember(uint16_t classId)
{
    CIBaseClassImpl* object = Singleton(classId);
    if (!object)
        RaiseError(16);
    Step();
    CallMember(object);
}

[[gnu::always_inline]] inline void CInterpretor::ExecuteStatement()
{
    uint16_t kind = Kind();
    switch (kind) {
    case TK_End:
    case TK_EndOfMain:
        RaiseError(0);
    case CLASS_Math:
    case CLASS_Disk:
    case CLASS_Keyboard:
    case CLASS_System:
    case CLASS_Program:
    case CLASS_Display:
        CallSingletonMember(kind);
        return;
    case TK_CallName:
        CallStatement();
        return;
    case TK_Name:
    case TK_IndexName:
        ExpressionStatement();
        return;
    case TK_This:
        EvaluateExpression();
        return;
    case TK_CallMember:
        RaiseError(41);
    case TK_Var:
        Step();
        m_declaring = m_ip;
        EvaluateExpression();
        return;
    case TK_For: StatementFor(); return;
    case TK_While: StatementWhile(); return;
    case TK_If:
        if (!StatementRun())
            StatementIf();
        return;
    case TK_Else: StatementElse(); return;
    case TK_Switch:
        if (!StatementRun())
            StatementSwitch();
        return;
    case TK_Case: StatementCase(); return;
    case TK_LBrace: StatementOpenBrace(); return;
    case TK_RBrace:
        // A loop's pass, the brace met most often, and a plain block's or a Switch's end without the call.
        if (m_depth > 0) {
            const BlockInfo* block = m_blockStack[m_depth];
            if (block->type == BLOCK_For || block->type == BLOCK_While) {
                PassLoop(block);
                return;
            }
            if (block->type == BLOCK_Braced || block->type == BLOCK_Switch) {
                PopBlock();
                Step();
                return;
            }
        }
        StatementCloseBrace();
        return;
    case TK_Break:
        // Out of the innermost block when Break leaves it (a Switch's case mostly) without the call.
        if (m_depth > 0 && BreakLeaves(m_blockStack[m_depth])) {
            LeaveBlock(m_blockStack[m_depth]);
            return;
        }
        StatementBreak();
        return;
    case TK_Continue: StatementContinue(); return;
    case TK_Return: StatementReturn(); return;
    case TK_Delete: StatementDelete(); return;
    case TK_Function: {
        const BlockInfo* block = BlockOf(reinterpret_cast<const LoopRecord*>(m_ip)->block);
        m_ip = After(block->end);
        return;
    }
    case TK_In:
    case TK_Default:
    case TK_Semicolon:
        Step();
        return;
    case TK_CurWindow:
        if (!m_currentWindow)
            RaiseError(31);
        Step();
        if (Kind() == TK_CallMember || Kind() == TK_Member)
            CallMember(m_currentWindow);
        else
            GetResult()->SetObject(m_currentWindow);
        return;
    case TK_Section:
        EnterSection();
        return;
    case TK_String:
        EvaluateExpression();
        return;
    default:
        RaiseError(16);
    }
}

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

// A loop's pass at its body's closing brace: to the body again (true), else behind the loop,
// which ends.
[[gnu::always_inline]] inline bool CInterpretor::PassLoop(const BlockInfo* block)
{
    if (LoopPass(block)) {
        m_ip = After(block->body);
        return true;
    }
    LeaveBlock(block);
    return false;
}

// The same from a run of statements, whose runner would take too much of it inline.
[[gnu::noinline]] bool CInterpretor::PassLoopOfRun(const BlockInfo* block)
{
    return PassLoop(block);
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

// Beside ExecuteStatement, which it takes inline: a statement's call costs a good part of a
// simple statement.
void CInterpretor::RunLoop(uint8_t* start, CValue* resultTarget)
{
    const uint32_t savedExit = m_attention & AttendLoopExit;
    CValue* savedTarget = m_resultTarget;
    m_attention &= ~AttendLoopExit;
    m_resultTarget = resultTarget;
    m_ip = start;
    do {
        if (Kind() == TK_Semicolon)
            Step();
        ExecuteStatement();
    } while (!LoopEnds(savedExit, savedTarget));
}

// RunLoop after a statement run without it and the loop's work after that statement, its state
// saved as RunLoop saves it.
[[gnu::noinline]] void CInterpretor::ResumeLoop(uint32_t savedExit, CValue* savedTarget)
{
    do {
        if (Kind() == TK_Semicolon)
            Step();
        ExecuteStatement();
    } while (!LoopEnds(savedExit, savedTarget));
}

void CInterpretor::StatementIf()
{
    uint32_t target = reinterpret_cast<const JumpRecord*>(m_ip)->target;
    Step();
    if (Truth(EvaluateAndSkip()))
        return;
    m_ip = At(target);
    if (Kind() == TK_Else)
        Step();
}

void CInterpretor::StatementElse()
{
    do
        m_ip = At(reinterpret_cast<const JumpRecord*>(m_ip)->target);
    while (Kind() == TK_Else);
}

void CInterpretor::StatementWhile()
{
    const BlockInfo* block = BlockOf(reinterpret_cast<const LoopRecord*>(m_ip)->block);
    Step();
    if (Truth(EvaluateAndSkip())) {
        PushBlock(block);
        m_ip = After(block->body);
    } else {
        m_ip = After(block->end);
    }
}

void CInterpretor::StatementFor()
{
    const BlockInfo* block = BlockOf(reinterpret_cast<const LoopRecord*>(m_ip)->block);
    Step();
    if (Kind() != TK_Semicolon)
        EvaluateExpression();
    PushBlock(block);
    if (block->third) {
        m_ip = At(block->third);
        if (!Truth(EvaluateExpression())) {
            LeaveBlock(block);
            return;
        }
    }
    m_ip = After(block->body);
}

[[gnu::always_inline]] inline void CInterpretor::StatementOpenBrace()
{
    PushBlock(BlockOf(reinterpret_cast<const BraceRecord*>(m_ip)->block));
    Step();
}

// The closing brace of a function's block, or one that closes none; ExecuteStatement takes
// the others.
void CInterpretor::StatementCloseBrace()
{
    if (m_depth <= 0)
        RaiseError(27);
    const BlockInfo* block = m_blockStack[m_depth];
    switch (block->type) {
    case BLOCK_Function:
        m_attention |= AttendLoopExit;
        if (m_resultTarget)
            m_resultTarget->SetInt(0);
        return;
    default:
        RaiseError(20);
    }
}

void CInterpretor::StatementBreak()
{
    while (m_depth > 0) {
        const BlockInfo* block = m_blockStack[m_depth];
        if (block->type == BLOCK_Braced) {
            PopBlock();
            continue;
        }
        if (BreakLeaves(block)) {
            LeaveBlock(block);
            return;
        }
        break;
    }
    RaiseError(25);
}

void CInterpretor::StatementContinue()
{
    while (m_depth > 0) {
        const BlockInfo* block = m_blockStack[m_depth];
        if (block->type == BLOCK_Braced) {
            PopBlock();
            continue;
        }
        if (block->type == BLOCK_For || block->type == BLOCK_While) {
            m_ip = At(block->end);
            return;
        }
        break;
    }
    RaiseError(26);
}

// The result of a Return of a lone name that holds a number: read into out, linked to its
// variable as the walk leaves it, and copied to the caller's result; false for any other name.
// Out of line: taken inline by the runner, it made the runner's other steps slower.
[[gnu::noinline]] bool CInterpretor::ReturnNumberName(NameRecord* record, CValue* out)
{
    VariableRecord* found = FindName(record);
    if (!found || found->value.GetType() > CValue::Double)
        return false;
    out->CopyFrom(found->value);
    out->SetLink(&found->value);
    m_resultTarget->CopyFrom(*out);
    return true;
}

void CInterpretor::StatementReturn()
{
    if (m_depth <= 0)
        RaiseError(43);
    Step();
    m_attention |= AttendLoopExit;
    if (!m_resultTarget)
        return;
    if (Kind() == TK_Semicolon) {
        m_resultTarget->SetInt(0);
        return;
    }
    // A lone variable holding a number (`Return n;`) read inline into the temporary the walk
    // would read it into, a lone literal without the operator machinery.
    uint8_t* next = m_ip + Token()->length;
    const int k = m_current + 1;
    if (Kind() == TK_Name && reinterpret_cast<const TokenHeader*>(next)->kind == TK_Semicolon && m_shortWays &&
        m_ip != m_declaring && k < m_tempCapacity && ReturnNumberName(reinterpret_cast<NameRecord*>(m_ip), m_temps[k])) {
        m_ip = next;
        return;
    }
    CValue* value = LoneOperand(TK_Semicolon, TK_Semicolon);
    m_resultTarget->CopyFrom(value ? *value : *EvaluateExpression());
}

void CInterpretor::StatementDelete()
{
    Step();
    CIBaseClassImpl* object = EvaluateExpression()->GetObject();
    if (object == this)
        RaiseError(133);
    DestroyObject(object);
}

void CInterpretor::EnterSection()
{
    m_section = reinterpret_cast<const WordRecord*>(m_ip)->value;
    Step();
}

// ---- calls --------------------------------------------------------------------------------

[[gnu::always_inline]] inline void CInterpretor::ReadArgumentList(int level)
{
    if (Kind() == TK_RParen) {
        Step();
        m_argCounts[level] = 0;
        return;
    }
    if (level + 1 >= ArgumentLevels)
        RaiseError(13);
    m_argLevel = level + 1;
    int count = 0;
    CValue* slots = &m_args[level * ArgumentsPerLevel];
    for (;;) {
        CValue* value = LoneOperand(TK_Comma, TK_RParen);
        if (!value)
            value = EvaluateExpression();
        if (count >= ArgumentsPerLevel - 1) {
            m_argLevel = level;
            RaiseError(13);
        }
        slots[count].SetInterpretor(this);
        slots[count++].CopyFrom(*value);
        if (Kind() != TK_Comma)
            break;
        Step();
    }
    Step();  // ')'
    m_argLevel = level;
    m_argCounts[level] = count;
    if (m_argHigh < level * ArgumentsPerLevel + count)
        m_argHigh = level * ArgumentsPerLevel + count;
}

// The parameters as the token walk binds them, out of CallFunction: the calls that take the
// function's decoded list (see BindListedParameters) keep its registers.
void CInterpretor::BindParameters(CIBaseObjectVar* scope, int level)
{
    if (Kind() != TK_LParen)
        return;
    Step();
    int count = m_argCounts[level];
    CValue* slots = &m_args[level * ArgumentsPerLevel];
    for (int i = 0; Kind() != TK_RParen; ++i) {
        if (Kind() != TK_Name)
            RaiseError(16);
        uint32_t symbol = reinterpret_cast<const NameRecord*>(m_ip)->symbol;
        VariableRecord* parameter = scope != this && m_shortWays ? scope->BindSlot(symbol, m_depth) : nullptr;
        if (!parameter)
            parameter = MakeVariable(scope, symbol, m_depth);
        if (i < count)
            parameter->value.CopyFrom(slots[i]);
        else
            parameter->value.SetDefault();
        Step();
        if (Kind() == TK_Comma)
            Step();
        else if (Kind() != TK_RParen)
            RaiseError(16);
    }
    Step();
}

// The plan of a function on its first call (error 128 for a number that is no function's):
// its parameter list read as BindParameters walks it. A list that the walk would refuse, or
// that the slots cannot hold, is left to the walk.
[[gnu::noinline]] void CInterpretor::JudgeFunction(FunctionPlan& plan, uint32_t function)
{
    const BlockInfo* block = FunctionBlock(function);
    plan.body = static_cast<uint32_t>(After(block->body) - m_code);
    // A Return, or a statement of the kinds that ExecuteStatement takes a run of statements for.
    const uint16_t opening = reinterpret_cast<const TokenHeader*>(m_code + plan.body)->kind;
    plan.opening = opening == TK_Return ? OpensReturn
                   : opening == TK_If || opening == TK_Switch || opening == TK_Name || opening == TK_IndexName
                       ? OpensRun
                       : OpensPlain;
    // The Return's run, which no statement judges (see RunBody).
    if (plan.opening == OpensReturn && plan.body / 4 < m_formSlotCount)
        JudgeRun(plan.body / 4);
    plan.state = FormNone;
    plan.count = 0;
    plan.chains = 0;
    plan.block = block;
    const uint8_t* at = After(block->fourth);
    auto kind = [&at] { return reinterpret_cast<const TokenHeader*>(at)->kind; };
    auto step = [&at] { at += reinterpret_cast<const TokenHeader*>(at)->length; };
    if (kind() == TK_LParen) {
        step();
        while (kind() != TK_RParen) {
            if (kind() != TK_Name || plan.count >= CIBaseObjectVar::SlotCapacity)
                return;
            const uint32_t key = reinterpret_cast<const NameRecord*>(at)->symbol;
            plan.keys[plan.count++] = key;
            plan.chains |= static_cast<uint8_t>(1u << (key & 7));
            step();
            if (kind() == TK_Comma)
                step();
            else if (kind() != TK_RParen)
                return;
        }
        step();
    }
    plan.after = static_cast<uint32_t>(at - m_code);
    plan.state = ParametersJudged;
}

// The plan of a function; error 128 for a number that is no function's.
[[gnu::always_inline]] inline CInterpretor::FunctionPlan& CInterpretor::PlanOf(uint32_t function)
{
    if (function - 1 >= m_functionPlans.size())
        RaiseError(128);
    FunctionPlan& plan = m_functionPlans[function - 1];
    if (!plan.block)
        JudgeFunction(plan, function);
    return plan;
}

// The parameters of a call bound to its scope's slots from the function's decoded list, the
// position left behind the list; false leaves them to BindParameters.
[[gnu::always_inline]] inline bool CInterpretor::BindListedParameters(CIBaseObjectVar* scope, const FunctionPlan& plan,
                                                                      int level)
{
    if (plan.state != ParametersJudged || scope == this || !m_shortWays ||
        !scope->BindSlots(plan.keys, plan.count, plan.chains, m_depth, &m_args[level * ArgumentsPerLevel],
                          static_cast<uint32_t>(m_argCounts[level])))
        return false;
    m_ip = m_code + plan.after;
    return true;
}

void CInterpretor::ReadArguments(int level) { ReadArgumentList(level); }

// The function a called name holds, searched in the this-object, then the globals (error 42
// when neither has the name, 128 when it holds no function).
inline uint32_t CInterpretor::CalledFunction()
{
    auto* record = reinterpret_cast<NameRecord*>(m_ip);
    VariableRecord* found = CachedName(record, nullptr);
    if (!found || found->value.GetType() != CValue::Function) {
        // A parked record is no variable (see Park).
        if (found && !found->IsParked())
            RaiseError(128);
        uint32_t symbol = record->symbol;
        found = nullptr;
        if (m_this != this)
            found = static_cast<CIBaseObjectVar*>(m_this)->FindVariable(symbol);
        if (!found)
            found = FindVariable(symbol);
        if (!found)
            RaiseError(42);
        RememberName(record, found, nullptr);
        if (found->value.GetType() != CValue::Function)
            RaiseError(128);
    }
    return found->value.GetFunction();
}

void CInterpretor::CallStatement() { CallInNewScope(m_this, CalledFunction()); }

// A call that a form makes (see FormCompiler): as CallStatement, its arguments read from the
// forms behind the call's step. Answers the step behind them.
[[gnu::noinline]] uint32_t CInterpretor::CallFromForm(uint32_t callStep)
{
    return CallInNewScope(m_this, CalledFunction(), callStep);
}

// With a call step, the arguments are the forms behind it: each one's steps up to a FormEnd step
// that holds where the argument ends and (word) the FormEnd step of the next one, the first one's
// being the call step's word. Their temporaries are within the calling form's. Answers the step
// behind the last argument. The position is left where it was: the calling form's steps set it
// before anything can see it, and the call restores it.
[[gnu::always_inline]] inline uint32_t CInterpretor::ReadFormArguments(uint32_t callStep, int level)
{
    int count = m_formSteps[callStep].count;
    uint32_t first = callStep + 1;
    if (count == 0) {
        m_argCounts[level] = 0;
        return first;
    }
    if (level + 1 >= ArgumentLevels)
        RaiseError(13);
    m_argLevel = level + 1;
    CValue* slots = &m_args[level * ArgumentsPerLevel];
    uint32_t end = m_formSteps[callStep].word;
    // The temporaries a lone argument writes, which only an argument's run can move.
    CValue** temps = m_current + 2 < m_tempCapacity ? m_temps + m_current + 1 : nullptr;
    for (int i = 0; i < count; ++i) {
        slots[i].SetInterpretor(this);
        if (!temps || !LoneFormArgument(&m_formSteps[first], temps, &slots[i])) {
            slots[i].CopyFrom(*RunForm(ExpressionForm{first, 0}, m_current));
            temps = m_current + 2 < m_tempCapacity ? m_temps + m_current + 1 : nullptr;
        }
        first = end + 1;
        end = m_formSteps[end].word;
    }
    m_argLevel = level;
    m_argCounts[level] = count;
    if (m_argHigh < level * ArgumentsPerLevel + count)
        m_argHigh = level * ArgumentsPerLevel + count;
    return first;
}

// The statement loop over a function's body, as RunLoop runs it. A body that opens with a Return
// or with a run of statements (a Return whose value has steps is one) has that statement taken
// without the loop's entry, and without the loop at all when it returns.
[[gnu::always_inline]] inline void CInterpretor::RunBody(const FunctionPlan& plan, CValue* resultTarget)
{
    uint8_t* start = m_code + plan.body;
    const size_t slot = plan.body / 4;
    const uint32_t form =
        plan.opening != OpensPlain && slot < m_formSlotCount && start != m_declaring ? m_runOfSlot[slot] : FormNone;
    const bool run = form > FormNone;
    if (!run && (plan.opening != OpensReturn || !m_shortWays)) {
        RunLoop(start, resultTarget);
        return;
    }
    const uint32_t savedExit = m_attention & AttendLoopExit;
    CValue* savedTarget = m_resultTarget;
    m_attention &= ~AttendLoopExit;
    m_resultTarget = resultTarget;
    m_ip = start;
    if (run)
        RunForm(m_forms[form - 2], m_current);
    else
        StatementReturn();
    if (!LoopEnds(savedExit, savedTarget))
        ResumeLoop(savedExit, savedTarget);
}

uint32_t CInterpretor::CallFunction(CIBaseObjectVar* scope, CIBaseClassImpl* thisObject,
                                    uint32_t function, uint32_t callStep)
{
    const FunctionPlan& plan = PlanOf(function);
    const BlockInfo* block = plan.block;
    Step();
    int level = m_argLevel;
    uint32_t next = 0;
    if (callStep != NoCallStep)
        next = ReadFormArguments(callStep, level);
    else
        ReadArgumentList(level);
    int savedDepth = m_depth;
    PushBlock(block);
    CIBaseObjectVar* savedScope = m_scope;
    CIBaseClassImpl* savedThis = m_this;
    uint8_t* savedIp = m_ip;
    uint32_t savedSection = m_section;
    int savedCurrent = m_current;
    const uint64_t savedStamp = m_lookupStamp;
    m_scope = scope;
    m_this = thisObject;
    m_lookupStamp = ++m_stampsIssued;
    if (!BindListedParameters(scope, plan, level)) {
        m_ip = After(block->fourth);
        BindParameters(scope, level);
    }
    m_section = block->section;
    // Without a container there is no section to select (the call costs a good part of a
    // script call's).
    if (m_container)
        SelectProgramSection();
    struct DepthGuard {
        int& depth;
        ~DepthGuard() { --depth; }
    } guard{++m_callDepth};
    if (m_callDepth > MaxCallDepth)
        RaiseError(15);
    // The Return sets the caller's result itself: the function's statements leave that
    // temporary to their own temporaries above it, and nothing runs after the Return that could
    // see it before the call would have copied the result there.
    RunBody(plan, m_temps[savedCurrent]);
    m_section = savedSection;
    m_depth = savedDepth;
    scope->RemoveCallVariables(savedDepth + 1);
    // The caller's entries proved in its period before the call hold again: the call's own
    // entries took its stamp, and what it changed for the caller's look-ups voided theirs.
    m_scope = savedScope;
    m_this = savedThis;
    m_lookupStamp = savedStamp;
    m_ip = savedIp;
    m_current = savedCurrent;
    if (m_container)
        SelectProgramSection();
    return next;
}

// ---- member access ------------------------------------------------------------------------

int CInterpretor::ResolveMember(NameRecord* record, ClassInfo* info)
{
    uint32_t classTag = static_cast<uint32_t>(info->classId) + 1;
    if (record->wordB == classTag && record->wordA)
        return static_cast<int>(record->wordA);
    const MemberRecord* member = FindMember(info->index, SymbolName(record->symbol));
    if (!member)
        RaiseError(11);
    if (m_shortWays) {
        record->wordA = member->id;
        record->wordB = classTag;
    }
    return static_cast<int>(member->id);
}

void CInterpretor::CallMember(CIBaseClassImpl* object)
{
    for (;;) {
        if (object->GetClassId() == 0) {
            AccessUserMember(static_cast<CIBaseObjectVar*>(object));
            return;
        }
        auto* record = reinterpret_cast<NameRecord*>(m_ip);
        uint16_t kind = record->header.kind;
        ClassInfo* info = object->GetClassInfo();
        if (kind == TK_IndexMember || !info)
            RaiseError(11);
        int id = ResolveMember(record, info);
        Step();
        int level = m_argLevel;
        if (kind == TK_CallMember) {
            ReadArguments(level);
            m_memberId = id;
            ExecuteGuarded(object, id);
        } else {
            m_argCounts[level] = 0;
            m_memberId = id;
            if (id <= info->constantBoundary || !info->getters)
                ExecuteGuarded(object, id);
            else
                info->getters[id - info->constantBoundary - 1](this);
        }
        CValue* result = GetResult();
        if (!IsMemberKind(Kind()) || result->GetType() != CValue::Object)
            return;
        object = result->GetObject();
    }
}

void CInterpretor::AccessUserMember(CIBaseObjectVar* object)
{
    CValue* out = GetResult();
    uint16_t kind = Kind();
    if (!IsMemberKind(kind)) {
        out->SetObject(object);
        return;
    }
    uint32_t symbol = reinterpret_cast<const NameRecord*>(m_ip)->symbol;
    VariableRecord* member = object->FindVariable(symbol);
    if (kind == TK_CallMember) {
        if (!member || member->value.GetType() != CValue::Function)
            RaiseError(42);
        CallInNewScope(object, member->value.GetFunction());
        return;
    }
    Step();
    int k = m_current;
    if (kind == TK_Member) {
        if (!member) {
            out->SetReference(CValue::MemberRef, symbol);
            m_refOwners[k] = object;
            if (Kind() != TK_Assign)
                RaiseError(41);
            return;
        }
        OperandAfterValue(k, &member->value);
        return;
    }
    // An indexed member.
    RefIndices& ref = m_refIndices[k];
    ref.count = ReadIndices(ref.indices);
    if (!member) {
        out->SetReference(CValue::ArrayMemberRef, symbol);
        m_refOwners[k] = object;
        if (Kind() != TK_Assign)
            RaiseError(41);
        return;
    }
    ElementOperand(k, &member->value, ref);
}

// Operand from a variable or member value already found: member calls on objects, a copy
// linked to the variable otherwise.
void CInterpretor::OperandAfterValue(int k, CValue* value)
{
    CValue* out = m_temps[k];
    if (value->GetType() == CValue::Object && IsMemberKind(Kind())) {
        CallMember(value->GetObject());
        return;
    }
    out->CopyFrom(*value);
    out->SetLink(value);
    if (!IsMemberKind(Kind()))
        return;
    if (value->GetType() == CValue::Text) {
        StringMember(out->GetString());
        return;
    }
    RaiseError(35);
}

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

VariableRecord* CInterpretor::LookupVariable(uint32_t symbol, bool declaring)
{
    VariableRecord* found = m_scope->FindVariable(symbol);
    if (found || declaring)
        return found;
    return LookupOutsideScope(symbol);
}

// The this-object, then the globals, as far as they are not the current scope.
VariableRecord* CInterpretor::LookupOutsideScope(uint32_t symbol)
{
    if (m_this != m_scope && m_this != this) {
        if (VariableRecord* found = static_cast<CIBaseObjectVar*>(m_this)->FindVariable(symbol))
            return found;
    }
    return m_scope != this ? FindVariable(symbol) : nullptr;
}

VariableRecord* CInterpretor::MakeVariable(CIBaseObjectVar* owner, uint32_t key, int depth)
{
    return owner->AddVariable(key, depth);
}

// ---- names --------------------------------------------------------------------------------

// A name token remembers, through a slot of the name cache kept in its word A, the variable it
// found (a called name with no scope, since it is searched in the this-object and the globals
// only). The entry holds while the scope and this-object are the same and no variable of that
// name has been made or destroyed since, in any table: only such a change can make the look-up
// find another record, and it is the only way the record found can go. Its stamp, the look-up
// stamp of the last time it was proved, proves it in one compare within that look-up period
// (one stay in a scope and this-object, which a call's return resumes) while no variable of a
// name of its slot was made or destroyed (which sets the stamps of that slot's entries to 0,
// see CountNameChange).
// An entry may hold the globals' parked record (see Park), which answers that the name is unset.
// An entry holds as well in another call scope without a variable of the name (its look-up went
// past its own scope: a name found in a call scope takes no entry), and, when its look-up went
// past the this-object, for another this-object that the look-up would go past too: a function
// runs in one pooled scope or another, a method in one this-object after another.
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

// Whether a look-up in the scope goes past the this-object: one that is the interpreter or the
// scope itself is not searched (see LookupOutsideScope and CalledFunction), any other has no
// variable of the name.
bool CInterpretor::PastThisObject(uint32_t symbol, const CIBaseObjectVar* scope) const
{
    return m_this == this || m_this == scope || !static_cast<CIBaseObjectVar*>(m_this)->FindVariable(symbol);
}

[[gnu::noinline]] bool CInterpretor::ProvedForOthers(NameCacheEntry& entry, const NameRecord* record,
                                                     CIBaseObjectVar* scope)
{
    const bool otherScope = entry.scope != scope;
    if (otherScope && (!scope || !entry.scope || scope == this || entry.scope == this ||
                       scope->FindVariable(record->symbol)))
        return false;
    const bool otherThis = entry.thisObject != m_this;
    if (otherThis && (!entry.pastThis || !PastThisObject(record->symbol, scope)))
        return false;
    entry.scope = scope;
    entry.thisObject = m_this;
    return true;
}

[[gnu::always_inline]] inline VariableRecord* CInterpretor::CachedName(const NameRecord* record, CIBaseObjectVar* scope)
{
    NameCacheEntry* entry = ProvedEntry(record, scope);
    return entry ? entry->record : nullptr;
}

void CInterpretor::RememberName(NameRecord* record, VariableRecord* found, CIBaseObjectVar* scope)
{
    if (!m_shortWays)
        return;
    NameSlot& slot = m_nameSlots[NameChangeSlot(record->symbol)];
    if (!record->wordA) {
        // Word A holds the entry's byte offset (see ProvedEntry).
        const uint32_t index = static_cast<uint32_t>(m_nameCache.size());
        if (index >= UINT32_MAX / sizeof(NameCacheEntry))
            return;
        record->wordA = index * static_cast<uint32_t>(sizeof(NameCacheEntry));
        m_nameCache.push_back(NameCacheEntry{});
        m_nameCache.back().nextOfSlot = slot.firstEntry;
        slot.firstEntry = index;
    }
    NameCacheEntry& entry = m_nameCache[record->wordA / sizeof(NameCacheEntry)];
    entry.record = found;
    entry.scope = scope;
    entry.thisObject = m_this;
    entry.changes = slot.changes;
    entry.changesOfSlot = &slot.changes;
    entry.stamp = m_lookupStamp;
    entry.pastThis = PastThisObject(record->symbol, scope);
}

// A name found among the locals of a call marks its token (word B) and is looked for there
// first the next time: a call's scope changes with every call, so the cache could not prove it.
// A local is the answer whenever it exists, since the scope is searched first. A parameter's
// token keeps its slot (SlotHint + the slot), which holds the same parameter in every call of
// the function.
constexpr uint32_t LocalHint = 1;
constexpr uint32_t SlotHint = 2;

[[gnu::always_inline]] inline VariableRecord* CInterpretor::FindName(NameRecord* record)
{
    if (m_scope != this && record->wordB) {
        // The local mark wraps to no slot.
        if (VariableRecord* parameter = m_scope->SlotVariable(record->wordB - SlotHint, record->symbol))
            return parameter;
        return ResolveName(record);
    }
    if (NameCacheEntry* entry = ProvedEntry(record, m_scope))
        return entry->record;
    return ResolveName(record);
}

// The look-up of a name that no slot or cache entry answers: in a call, for a marked token,
// the local it marks, else (the mark dropped) the cache's answer; then the search, which marks
// or caches what it finds.
[[gnu::noinline]] VariableRecord* CInterpretor::ResolveName(NameRecord* record)
{
    if (m_scope != this && record->wordB) {
        if (record->wordB == LocalHint) {
            if (VariableRecord* local = m_scope->FindVariable(record->symbol))
                return local;
        }
        record->wordB = 0;
        if (NameCacheEntry* entry = ProvedEntry(record, m_scope))
            return entry->record;
    }
    VariableRecord* found = m_scope->FindVariable(record->symbol);
    if (found && m_scope != this && m_shortWays) {
        // A parameter that a newer record of the table shadows keeps the table's mark.
        int slot = m_scope->SlotOf(record->symbol);
        bool inSlot = slot >= 0 && m_scope->SlotVariable(static_cast<uint32_t>(slot), record->symbol) == found;
        record->wordB = inSlot ? SlotHint + static_cast<uint32_t>(slot) : LocalHint;
        return found;
    }
    if (!found)
        found = LookupOutsideScope(record->symbol);
    if (found)
        RememberName(record, found, m_scope);
    else if (m_parked && m_parked->key == record->symbol)
        RememberName(record, m_parked, m_scope);
    return found;
}

VariableRecord* CInterpretor::LookupName(NameRecord* record)
{
    if (m_ip == m_declaring)
        return LookupVariable(record->symbol, true);
    VariableRecord* found = FindName(record);
    return found && found->IsParked() ? nullptr : found;
}

// ---- expressions --------------------------------------------------------------------------

void CInterpretor::GrowTemporaries(int k)
{
    int capacity = ((k + 1) / 100 + 1) * 100;
    auto** temps = static_cast<CValue**>(std::realloc(m_temps, capacity * sizeof(CValue*)));
    if (!temps)
        RaiseError(15);
    m_temps = temps;
    m_pendingOps.resize(capacity);
    m_refOwners.resize(capacity);
    m_refIndices.resize(capacity);
    for (int i = m_tempCapacity; i < capacity; ++i)
        m_temps[i] = new CValue(this);
    m_tempCapacity = capacity;
}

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


namespace {

inline bool IsComparisonKind(uint16_t kind)
{
    return kind == TK_Less || kind == TK_LessEqual || kind == TK_Greater ||
           kind == TK_GreaterEqual || kind == TK_Equal || kind == TK_NotEqual;
}

inline const TokenHeader* TokenAt(const uint8_t* at) { return reinterpret_cast<const TokenHeader*>(at); }

inline const TokenHeader* NextToken(const uint8_t* at) { return TokenAt(at + TokenAt(at)->length); }

}  // namespace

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

// The orders of two integers a comparison holds for: bit 0 less, bit 1 equal, bit 2 greater.
inline uint8_t OrdersHeld(uint16_t comparison)
{
    switch (comparison) {
    case TK_Less: return 1;
    case TK_LessEqual: return 3;
    case TK_Greater: return 4;
    case TK_GreaterEqual: return 6;
    case TK_Equal: return 2;
    default: return 5;  // TK_NotEqual
    }
}

[[gnu::noinline]] uint8_t CInterpretor::PassShape(const BlockInfo* block) const
{
    uint8_t shape = PassJudged;
    if (block->fourth) {
        const uint8_t* step = At(block->fourth);
        const TokenHeader* stepOp = NextToken(step);
        uint16_t stepEnd = NextToken(reinterpret_cast<const uint8_t*>(stepOp))->kind;
        if (TokenAt(step)->kind == TK_Name &&
            (stepOp->kind == TK_Increment || stepOp->kind == TK_Decrement) &&
            (stepEnd == TK_RParen || stepEnd == TK_Semicolon || stepEnd == TK_Comma))
            shape |= stepOp->kind == TK_Increment ? PassQuickStep : PassQuickStep | PassStepDown;
    }
    if (block->third) {
        const uint8_t* test = At(block->third);
        const TokenHeader* testOp = NextToken(test);
        const auto* right = reinterpret_cast<const uint8_t*>(NextToken(reinterpret_cast<const uint8_t*>(testOp)));
        uint16_t rightKind = TokenAt(right)->kind;
        uint16_t after = NextToken(right)->kind;
        if (TokenAt(test)->kind == TK_Name && IsComparisonKind(testOp->kind) &&
            (rightKind == TK_Name || rightKind == TK_Int || rightKind == TK_Hex) && !IsMemberKind(after)) {
            shape |= IsOperatorKind(after) ? PassTestLeads : PassTestLeads | PassTestWhole;
            if (rightKind == TK_Name)
                shape |= PassAgainstName;
            if ((shape & PassQuickStep) && reinterpret_cast<const NameRecord*>(test)->symbol ==
                                               reinterpret_cast<const NameRecord*>(At(block->fourth))->symbol)
                shape |= PassTestsStepped;
            block->testHolds = OrdersHeld(testOp->kind);
            block->testRight = static_cast<uint16_t>(right - test);
        }
    }
    if (block->type == BLOCK_For ? (shape & (PassQuickStep | PassTestLeads)) == (PassQuickStep | PassTestLeads)
                                 : (shape & PassTestWhole) != 0)
        shape |= PassShort;
    block->passShape = shape;
    return shape;
}

// A loop condition that is only a comparison of an integer variable with another one or with a
// literal, done as EvaluateExpression does it, leaving the temporaries as it leaves them (the
// answer, then the right operand), with the answer in more. The variable stepped just before,
// when the condition names it, is the one found. False, before anything has changed, leaves
// the condition to EvaluateExpression (operands that are not both integers, or not found).
[[gnu::always_inline]] inline bool CInterpretor::QuickTest(const BlockInfo* block, uint8_t shape, VariableRecord* stepped, bool* more)
{
    const int base = m_current;
    uint8_t* test = At(block->third);
    uint8_t* right = test + block->testRight;
    VariableRecord* tested = stepped && (shape & PassTestsStepped) ? stepped : FindName(reinterpret_cast<NameRecord*>(test));
    if (!tested || tested->value.GetType() != CValue::Int)
        return false;
    VariableRecord* against = nullptr;
    if (shape & PassAgainstName) {
        against = FindName(reinterpret_cast<NameRecord*>(right));
        if (!against || against->value.GetType() != CValue::Int)
            return false;
    }
    int32_t a = tested->value.GetInt();
    int32_t b = against ? against->value.GetInt()
                        : static_cast<int32_t>(reinterpret_cast<const WordRecord*>(right)->value);
    const bool answer = (block->testHolds >> ((a > b) - (a < b) + 1)) & 1;
    CValue* left = m_temps[base + 1];
    left->SetInt(answer);
    left->SetLink(nullptr);
    CValue* other = m_temps[base + 2];
    if (against) {
        other->CopyFrom(against->value);
        other->SetLink(&against->value);
    } else {
        other->SetInt(b);
        other->SetLink(nullptr);
    }
    *more = answer;
    return true;
}

// The step and the condition of a loop pass as EvaluateExpression does them: true when the
// body runs again.
[[gnu::noinline]] bool CInterpretor::GeneralPass(const BlockInfo* block)
{
    if (block->fourth) {
        m_ip = At(block->fourth);
        EvaluateExpression();
    }
    return !block->third || GeneralTest(block);
}

[[gnu::noinline]] bool CInterpretor::GeneralTest(const BlockInfo* block)
{
    m_ip = At(block->third);
    return Truth(EvaluateExpression());
}

// A For or While pass at the body's closing brace: true when the body runs again. A For's step
// in its most common form, `v++` or `v--` on an integer variable, and a condition that is only a
// comparison of an integer variable with another one or with a literal, are done as
// EvaluateExpression does them one after the other, leaving the temporaries as it leaves them,
// but with one look-up when the condition reads the stepped variable. A condition that only
// begins that way (`v < n - 1`, or operands that are not both integers) writes the two
// temporaries the step would leave before it reads anything else, so the step alone is done,
// without them, and the condition is left to EvaluateExpression.
[[gnu::always_inline]] inline bool CInterpretor::LoopPass(const BlockInfo* block)
{
    uint8_t shape = block->passShape;
    if (!shape)
        shape = PassShape(block);
    if (!(shape & PassShort) || !m_shortWays || m_current + 2 >= m_tempCapacity)
        return GeneralPass(block);
    bool more;
    VariableRecord* stepped = nullptr;
    if (block->type == BLOCK_For) {
        // The step's own results in the temporaries (the old value, an empty right operand) are
        // overwritten by the condition's, so only those are made.
        stepped = FindName(reinterpret_cast<NameRecord*>(At(block->fourth)));
        if (!stepped || stepped->value.GetType() != CValue::Int)
            return GeneralPass(block);
        if (shape & PassStepDown)
            stepped->value.Decrement();
        else
            stepped->value.Increment();
        if (!(shape & PassTestWhole))
            return GeneralTest(block);
    }
    if (QuickTest(block, shape, stepped, &more))
        return more;
    return GeneralTest(block);
}

// ---- compiled forms -------------------------------------------------------------------------

namespace {

enum FormCode : uint8_t {
    FormName,     // a variable, or a reference to the one an assignment makes
    FormNameIndex, // a name that is the last index step's index: an integer goes on to that step's work
    FormNameSumIndex, // a name before a literal step's + or - (`a[j + 1]`), the last index: the same
    FormLookup,   // an element's array variable, found before its indices are read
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
    FormBinary,   // every other operator
    FormAssignLiteral, // those above and the assignments with an integer literal for their right
    FormAddAssignLiteral, // operand, written to its temporary (word) before the operator's work
    FormSubAssignLiteral,
    FormStoreLiteral,
    FormBinaryLiteral,
    FormCall,     // a call of a script function, its arguments' steps behind it (see CallFunction)
    FormOperand,  // an operand the token walk takes: a member of a variable or of the this-object, New
    FormMember,   // a member read of a variable or of the this-object (count 1): a script object's is read here, else as FormOperand
    FormStatement, // between two expression statements of a run: the statement loop's work
    FormLoop,     // after a run that is a loop's whole body: the loop's pass, then the run again;
                  // with count 1 the pass's own steps follow (its step, its condition, FormPass);
                  // op is the brace's distance from the last statement's end
    FormPass,     // the condition's truth decides the pass: the run again (from word), else the loop ends
    FormIf,       // an If's condition's truth: on to its branch, else to the step at word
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
    FormEnd,
};

inline FormCode CodeOfOperator(uint16_t op)
{
    switch (op) {
    case TK_Assign: return FormAssign;
    case TK_AddAssign: return FormAddAssign;
    case TK_SubAssign: return FormSubAssign;
    case TK_Increment:
    case TK_Decrement: return FormPostStep;
    case TK_Plus: return FormPlus;
    case TK_Minus: return FormMinus;
    case TK_Multiply: return FormMultiply;
    case TK_Less: return FormLess;
    case TK_LessEqual: return FormLessEqual;
    case TK_Greater: return FormGreater;
    case TK_GreaterEqual: return FormGreaterEqual;
    case TK_Equal: return FormEqual;
    case TK_NotEqual: return FormNotEqual;
    default: return op <= TK_ShrAssign ? FormStore : FormBinary;
    }
}

// The step of the operator's code with an integer literal for its right operand.
inline FormCode LiteralTwin(FormCode code)
{
    switch (code) {
    case FormAssign: return FormAssignLiteral;
    case FormAddAssign: return FormAddAssignLiteral;
    case FormSubAssign: return FormSubAssignLiteral;
    case FormStore: return FormStoreLiteral;
    case FormBinary: return FormBinaryLiteral;
    default: return static_cast<FormCode>(code - FormPlus + FormPlusLiteral);
    }
}

inline const TokenHeader* HeaderAt(const uint8_t* code, uint32_t offset)
{
    return reinterpret_cast<const TokenHeader*>(code + offset);
}

// Turns the tokens of one expression into form steps by walking them as the precedence loop
// does, without evaluating anything. False for any token the steps do not cover, which keeps the
// whole expression to the token walk (and its errors where it raises them).
class FormCompiler {
public:
    FormCompiler(const uint8_t* code, uint32_t length, std::vector<FormStep>& steps)
        : m_code(code), m_length(length), m_steps(steps)
    {
    }

    bool Expression(uint32_t* at, int base)
    {
        m_at = *at;
        if (!ExpressionAt(base))
            return false;
        *at = m_at;
        return true;
    }
    int Depth() const { return m_depth; }

private:
    uint16_t Kind() const { return HeaderAt(m_code, m_at)->kind; }
    uint32_t Next(uint32_t offset) const { return offset + HeaderAt(m_code, offset)->length; }
    // Tokens are read only inside the stream: a length of 0 or a walk past the end ends the form.
    bool Advance()
    {
        uint32_t next = Next(m_at);
        if (next == m_at || next + sizeof(TokenHeader) > m_length)
            return false;
        m_at = next;
        return true;
    }
    bool Use(int k)
    {
        if (k + 1 >= MaxFormDepth)
            return false;
        m_depth = std::max(m_depth, k);
        return true;
    }
    void Emit(FormCode code, int k, uint32_t word = 0, uint16_t op = 0, uint8_t count = 0)
    {
        m_steps.push_back(FormStep{code, count, op, static_cast<uint16_t>(k - m_base), 0, m_at, word});
    }

    bool ExpressionAt(int base)
    {
        int k = base + 1;
        if (!Use(k))
            return false;
        m_pending[base] = 0;
        if (!Operand(k))
            return false;
        for (;;) {
            uint16_t kind = Kind();
            if (IsOperatorKind(kind) && kind > m_pending[k - 1]) {
                if (kind == TK_Question)
                    return false;
                m_pending[k] = kind;
                if (!Advance() || !Use(++k) || !Operand(k))
                    return false;
                continue;
            }
            if (--k == base)
                return true;
            uint16_t op = m_pending[k];
            const FormCode code = CodeOfOperator(op);
            if (code != FormPostStep && LoneOperandIs(FormInt, k)) {
                FormStep& literal = m_steps.back();
                literal = FormStep{static_cast<uint8_t>(LiteralTwin(code)), static_cast<uint8_t>(OperatorOfAssignment(op)),
                                   op, static_cast<uint16_t>(k - m_base), 0, m_at, literal.word};
                continue;
            }
            if (code >= FormPlus && code <= FormNotEqual && LoneOperandIs(FormName, k))
                m_steps.back().code = static_cast<uint8_t>(code - FormPlus + FormPlusName);
            // A compound assignment keeps the operator it applies in the count.
            Emit(code, k, 0, op, static_cast<uint8_t>(OperatorOfAssignment(op)));
        }
    }

    // The operand above temporary k (an operator's right one, an index) is one step of the code:
    // its step is the last one, at the temporary above (an operand of more steps ends with
    // another step there).
    bool LoneOperandIs(FormCode code, int k) const
    {
        return !m_steps.empty() && m_steps.back().code == code && m_steps.back().k == k + 1 - m_base;
    }

    // The index above temporary k is a name plus or minus an integer literal, its two steps the
    // last ones.
    bool IndexSumAt(int k) const
    {
        const size_t count = m_steps.size();
        if (count < 2)
            return false;
        const FormStep& sum = m_steps[count - 1];
        const FormStep& name = m_steps[count - 2];
        return (sum.code == FormPlusLiteral || sum.code == FormMinusLiteral) && sum.k == k + 1 - m_base &&
               name.code == FormName && name.k == sum.k;
    }

    bool Operand(int k)
    {
        // Unary operators nest without a new temporary: their depth is bounded apart.
        if (++m_nesting > MaxFormNesting)
            return false;
        struct Unnest {
            int& nesting;
            ~Unnest() { --nesting; }
        } unnest{m_nesting};
        uint32_t token = m_at;
        uint16_t kind = Kind();
        switch (kind) {
        case TK_Name:
            if (!Advance())
                return false;
            if (IsMemberKind(Kind()))
                return WalkedOperand(k, token);
            Emit(FormName, k, token);
            return true;
        case TK_This:
            return Advance() && WalkedOperand(k, token);
        case TK_New:
            if (!Advance() || (Kind() != TK_CallName && !IsClassKind(Kind())) || !Advance() || !SkipArguments(k))
                return false;
            return WalkedOperand(k, token);
        case TK_IndexName: {
            Emit(FormLookup, k, token);
            if (!Advance())
                return false;
            int n = 0;
            for (;;) {
                if (n >= 10 || !ExpressionAt(k))
                    return false;
                const bool last = Kind() != TK_Comma;
                if (last && n < 2 && LoneOperandIs(FormName, k))
                    m_steps.back().code = FormNameIndex;
                else if (last && n < 2 && IndexSumAt(k))
                    m_steps.end()[-2].code = FormNameSumIndex;
                Emit(last && n < 2 ? FormLastIndex : FormIndex, k, 0, 0, static_cast<uint8_t>(n));
                ++n;
                if (last)
                    break;
                if (!Advance())
                    return false;
            }
            if (Kind() != TK_RBracket || !Advance() || IsMemberKind(Kind()))
                return false;
            Emit(FormElement, k, token, Kind() == TK_Assign, static_cast<uint8_t>(n));
            return true;
        }
        case TK_Int:
        case TK_Hex:
            if (!Advance())
                return false;
            Emit(FormInt, k, reinterpret_cast<const WordRecord*>(m_code + token)->value);
            return true;
        case TK_Double:
            if (!Advance())
                return false;
            Emit(FormDouble, k, token);
            return true;
        case TK_String:
            if (!Advance() || IsMemberKind(Kind()))
                return false;
            Emit(FormString, k, token);
            return true;
        case 94:
        case TK_False:
        case TK_Off:
        case TK_True:
        case TK_On:
            if (!Advance())
                return false;
            Emit(FormInt, k, kind == TK_True || kind == TK_On ? 1 : 0);
            return true;
        case 99:
            if (!Advance())
                return false;
            Emit(FormDefault, k);
            return true;
        case TK_RParen:
        case TK_Comma:
        case TK_Semicolon:
            Emit(FormDefault, k);
            return true;
        case TK_LParen:
            if (!Advance() || !ExpressionAt(k) || Kind() != TK_RParen || !Advance() || IsMemberKind(Kind()))
                return false;
            Emit(FormParen, k);
            return true;
        case TK_CallName:
            return Call(k);
        case TK_Not:
        case TK_BitNot:
        case TK_Minus:
        case TK_Plus:
        case TK_Increment:
        case TK_Decrement:
            if (!Advance() || !Operand(k))
                return false;
            if (kind == TK_Not)
                Emit(FormNot, k);
            else if (kind == TK_BitNot)
                Emit(FormBitNot, k);
            else if (kind == TK_Minus)
                Emit(FormNegate, k);
            else if (kind != TK_Plus)
                Emit(FormPreStep, k, 0, kind);
            return true;
        default:
            return false;
        }
    }

    // The arguments of a call up to and past their ')', each an expression at temporary k behind
    // which argument() is told (false refuses the list).
    template <class Argument>
    bool Arguments(int k, Argument argument)
    {
        if (Kind() != TK_RParen) {
            for (;;) {
                if (!ExpressionAt(k) || !argument())
                    return false;
                if (Kind() != TK_Comma)
                    break;
                if (!Advance())
                    return false;
            }
        }
        return Kind() == TK_RParen && Advance();
    }

    // The call's step, then each argument as its own form with the call's temporary for its
    // base, ended by a FormEnd step whose word (the call step's for the first) is where the next
    // argument's FormEnd stands. As many arguments as an argument list holds; more are the token
    // walk's error.
    bool Call(int k)
    {
        const auto call = static_cast<uint32_t>(m_steps.size());
        Emit(FormCall, k);
        if (!Advance())
            return false;
        const int outer = m_base;
        m_base = k;
        struct Rebase {
            int& base;
            int outer;
            ~Rebase() { base = outer; }
        } rebase{m_base, outer};
        uint32_t link = call;
        int count = 0;
        auto argument = [this, k, &link, &count] {
            const auto end = static_cast<uint32_t>(m_steps.size());
            m_steps[link].word = end;
            link = end;
            Emit(FormEnd, k);
            return ++count < ArgumentsPerLevel;
        };
        if (!Arguments(k, argument) || IsMemberKind(Kind()))
            return false;
        m_steps[call].count = static_cast<uint8_t>(count);
        return true;
    }

    // An operand that the token walk takes whole, from its first token: with at most one member
    // (read or called) and none behind it, it ends where the tokens say whatever it finds, but
    // for a member of a built-in object, which may read the assignment behind it (an event
    // handler's): a variable's member before one is left to the walk.
    bool WalkedOperand(int k, uint32_t token)
    {
        const uint16_t first = HeaderAt(m_code, token)->kind;
        uint32_t member = 0;
        if (Kind() == TK_Member) {
            if (first == TK_Name || first == TK_This)
                member = m_at;
            if (!Advance())
                return false;
        } else if (Kind() == TK_CallMember) {
            if (!Advance() || !SkipArguments(k))
                return false;
        }
        if (IsMemberKind(Kind()) || (first == TK_Name && Kind() == TK_Assign))
            return false;
        m_steps.push_back(FormStep{static_cast<uint8_t>(member ? FormMember : FormOperand), first == TK_This, 0,
                                   static_cast<uint16_t>(k - m_base), 0, token, member});
        return true;
    }

    // The arguments of a call that the walk reads: only their extent is judged, their steps
    // dropped.
    bool SkipArguments(int k)
    {
        const size_t steps = m_steps.size();
        const bool shaped = Arguments(k, [] { return true; });
        m_steps.resize(steps);
        return shaped;
    }

    const uint8_t* m_code;
    uint32_t m_length;
    std::vector<FormStep>& m_steps;
    static constexpr int MaxFormNesting = 256;
    uint32_t m_at = 0;
    int m_depth = 0;
    int m_nesting = 0;
    // The temporaries are counted from the form's base; steps count theirs from that of the
    // form they belong to, a call's for its arguments.
    int m_base = 0;
    uint16_t m_pending[MaxFormDepth] = {};
};

// Turns the statements of a run into steps: expression statements, If statements without an
// Else whose branch is a braced block of such statements or a lone Return, Switch statements
// whose labels have a table and whose cases hold such statements and Break, and a Return that
// ends the run (see JudgeRun). Each statement's steps end where
// the statement loop would have it just done, at the position it leaves (an expression's ';',
// an If's target, behind a Switch), and a statement step stands between two statements.
// caseNexts(at, nexts) gives the statements behind the labels of the Switch at at in the order
// of its table, false for a Switch without one.
template <class CaseNexts>
class RunCompiler {
public:
    RunCompiler(const uint8_t* code, uint32_t length, std::vector<FormStep>& steps, FormCompiler& expressions,
                const CTokenInfos& program, std::vector<uint32_t>& jumps, CaseNexts caseNexts)
        : m_code(code), m_length(length), m_steps(steps), m_expressions(expressions), m_program(program),
          m_jumps(jumps), m_caseNexts(caseNexts)
    {
    }

    // The statement at at, counted in count; false when it is none of those (the caller drops the
    // steps it left).
    bool Statement(uint32_t at, uint32_t* leave, int* count)
    {
        if (!Fits(at, sizeof(WordRecord)))
            return false;
        const uint16_t kind = HeaderAt(m_code, at)->kind;
        if (kind == TK_Name || kind == TK_IndexName) {
            const size_t before = m_steps.size();
            uint32_t stop = at;
            // A lone operand keeps its statement to the token walk, as JudgeForm does.
            if (!m_expressions.Expression(&stop, 0) || m_steps.size() - before < 2 || !Fits(stop, sizeof(WordRecord)) ||
                HeaderAt(m_code, stop)->kind != TK_Semicolon)
                return false;
            *leave = stop;
            ++*count;
            return true;
        }
        if (kind == TK_Switch)
            return Switch(at, leave, count);
        return kind == TK_If && If(at, leave, count);
    }

    // The Return at at, which ends the run, when it is one; an expression that is more than a
    // lone operand, or a lone name, is taken as steps (which leave the position at its ';').
    bool Return(uint32_t at, int* count)
    {
        if (!Fits(at, sizeof(WordRecord)) || HeaderAt(m_code, at)->kind != TK_Return || !HeaderAt(m_code, at)->length)
            return false;
        Emit(FormReturn, at);
        const size_t first = m_steps.size();
        uint32_t stop = at + HeaderAt(m_code, at)->length;
        if (m_expressions.Expression(&stop, 0) && m_steps.size() > first &&
            (m_steps.size() - first >= 2 || m_steps[first].code == FormName) && Fits(stop, sizeof(WordRecord)) &&
            HeaderAt(m_code, stop)->kind == TK_Semicolon) {
            m_steps[first - 1].count = m_steps.size() - first >= 2 ? 1 : 2;
            Emit(FormReturned, stop);
        } else {
            m_steps.resize(first);
        }
        ++*count;
        return true;
    }

    // Where the statement after one that left the position at leave starts (the statement loop
    // passes one ';'), 0 when the stream ends.
    uint32_t Next(uint32_t leave) const
    {
        if (!Fits(leave, sizeof(WordRecord)))
            return 0;
        const uint32_t next = HeaderAt(m_code, leave)->kind == TK_Semicolon ? leave + HeaderAt(m_code, leave)->length : leave;
        return next > leave || HeaderAt(m_code, leave)->kind != TK_Semicolon ? next : 0;
    }

private:
    bool Fits(uint32_t at, size_t size) const { return at + size <= m_length; }
    void Emit(FormCode code, uint32_t at) { m_steps.push_back(FormStep{static_cast<uint8_t>(code), 0, 0, 0, 0, at, 0}); }

    // The condition, the If's own step, the statement loop's work behind the If, the block
    // entered, its statements, the work behind the last one and the block left; the If's step
    // goes behind them when the condition is false. A branch that is a lone Return ends the run
    // there. Any other branch of an If without Else is left to the statement loop: the run ends
    // at the branch when the condition holds, and goes on behind it when it does not.
    bool If(uint32_t at, uint32_t* leave, int* count)
    {
        if (!Fits(at, sizeof(JumpRecord)) || !HeaderAt(m_code, at)->length)
            return false;
        const uint32_t target = reinterpret_cast<const JumpRecord*>(m_code + at)->target;
        uint32_t stop = at + HeaderAt(m_code, at)->length;
        if (!m_expressions.Expression(&stop, 0) || !Fits(stop, sizeof(WordRecord)) || !HeaderAt(m_code, stop)->length)
            return false;
        // Behind the token that the condition's evaluation steps over.
        const uint32_t open = stop + HeaderAt(m_code, stop)->length;
        if (target <= open || !Fits(target, sizeof(WordRecord)) || HeaderAt(m_code, target)->kind == TK_Else)
            return false;
        const size_t test = m_steps.size();
        const int counted = *count;
        if (!Branch(open, target, count)) {
            m_steps.resize(test);
            *count = counted;
            Emit(FormIf, open);
            Emit(FormLeave, open);
            m_steps[test].word = static_cast<uint32_t>(m_steps.size());
        }
        *leave = target;
        ++*count;
        return true;
    }

    // The branch at open of an If without Else whose statements end at target, when the run
    // takes it as steps: a lone Return, or a braced block of statements.
    bool Branch(uint32_t open, uint32_t target, int* count)
    {
        const size_t test = m_steps.size();
        Emit(FormIf, open);
        Emit(FormStatement, open);
        if (Return(open, count)) {
            m_steps[test].word = static_cast<uint32_t>(m_steps.size());
            return true;
        }
        m_steps.resize(test);
        if (!Fits(open, sizeof(BraceRecord)) || HeaderAt(m_code, open)->kind != TK_LBrace || !HeaderAt(m_code, open)->length)
            return false;
        const BlockInfo* block = m_program.GetBlock(reinterpret_cast<const BraceRecord*>(m_code + open)->block);
        if (!block || block->type != BLOCK_Braced || block->body != open || block->end <= open ||
            !Fits(block->end, sizeof(BraceRecord)) || HeaderAt(m_code, block->end)->kind != TK_RBrace ||
            target != block->end + HeaderAt(m_code, block->end)->length)
            return false;
        Emit(FormIf, open);
        Emit(FormStatement, open);
        Emit(FormOpenBrace, open);
        uint32_t inner = open + HeaderAt(m_code, open)->length;
        uint32_t innerLeave = inner;
        while (inner != block->end) {
            Emit(FormStatement, innerLeave);
            if (!Statement(inner, &innerLeave, count))
                return false;
            inner = Next(innerLeave);
            if (!inner || inner > block->end)
                return false;
        }
        Emit(FormStatement, innerLeave);
        Emit(FormCloseBrace, block->end);
        m_steps[test].word = static_cast<uint32_t>(m_steps.size());
        return true;
    }

    // The block entered, the selector, the case step, then the cases: a label's statement step
    // (where the case step goes in) behind it, their statements, the Break steps (to behind the
    // Switch) and the block left at its '}' when the last case reaches it.
    bool Switch(uint32_t at, uint32_t* leave, int* count)
    {
        if (!Fits(at, sizeof(LoopRecord)) || !HeaderAt(m_code, at)->length)
            return false;
        const BlockInfo* block = m_program.GetBlock(reinterpret_cast<const LoopRecord*>(m_code + at)->block);
        std::vector<uint32_t> nexts;
        if (!block || block->type != BLOCK_Switch || !Fits(block->end, sizeof(BraceRecord)) ||
            !m_caseNexts(at, nexts))
            return false;
        Emit(FormSwitch, at);
        uint32_t stop = at + HeaderAt(m_code, at)->length;
        if (!m_expressions.Expression(&stop, 0) || !Fits(stop, sizeof(WordRecord)) || !HeaderAt(m_code, stop)->length)
            return false;
        const uint32_t open = stop + HeaderAt(m_code, stop)->length;
        if (open != block->body || !Fits(open, sizeof(BraceRecord)) || !HeaderAt(m_code, open)->length)
            return false;
        const size_t caseStep = m_steps.size();
        Emit(FormCase, open);
        // Per label behind which a statement step stands, that step; the Break steps.
        std::vector<std::pair<uint32_t, uint32_t>> entries;
        std::vector<size_t> breaks;
        uint32_t element = open + HeaderAt(m_code, open)->length;
        uint32_t elementLeave = element;
        bool reached = false;  // whether the statement before reaches this one
        bool label = false;
        while (element != block->end) {
            if (element > block->end || !Fits(element, sizeof(JumpRecord)) || !HeaderAt(m_code, element)->length)
                return false;
            if (reached) {
                if (label)
                    entries.emplace_back(elementLeave, static_cast<uint32_t>(m_steps.size()));
                Emit(FormStatement, elementLeave);
            }
            const uint16_t kind = HeaderAt(m_code, element)->kind;
            reached = true;
            label = kind == TK_Case || kind == TK_Default;
            if (kind == TK_Case) {
                // An integer literal and the ';' behind it, as the table has it.
                const uint32_t value = element + HeaderAt(m_code, element)->length;
                if (!Fits(value, sizeof(WordRecord)) || !HeaderAt(m_code, value)->length)
                    return false;
                const uint32_t end = value + HeaderAt(m_code, value)->length;
                if (!Fits(end, sizeof(WordRecord)) || HeaderAt(m_code, end)->kind != TK_Semicolon || !HeaderAt(m_code, end)->length)
                    return false;
                elementLeave = end + HeaderAt(m_code, end)->length;
                ++*count;
            } else if (kind == TK_Default) {
                elementLeave = element + HeaderAt(m_code, element)->length;
                ++*count;
            } else if (kind == TK_Break) {
                breaks.push_back(m_steps.size());
                Emit(FormBreak, element);
                elementLeave = element + HeaderAt(m_code, element)->length;
                reached = false;
                ++*count;
            } else if (!Statement(element, &elementLeave, count)) {
                return false;
            }
            element = label || kind == TK_Break ? elementLeave : Next(elementLeave);
            if (!element)
                return false;
        }
        if (reached) {
            if (label)
                entries.emplace_back(elementLeave, static_cast<uint32_t>(m_steps.size()));
            Emit(FormStatement, elementLeave);
            Emit(FormCloseBrace, block->end);
        }
        const auto behind = static_cast<uint32_t>(m_steps.size());
        for (size_t i : breaks)
            m_steps[i].word = behind;
        // The case step's jumps: the Switch's record, per case of the table its step, then the
        // Default's, then behind.
        m_steps[caseStep].word = static_cast<uint32_t>(m_jumps.size());
        m_jumps.push_back(at);
        auto entryOf = [&entries](uint32_t next) {
            for (const auto& entry : entries) {
                if (entry.first == next)
                    return entry.second;
            }
            return 0u;
        };
        nexts.push_back(block->fourth);
        for (uint32_t next : nexts) {
            const uint32_t entry = next ? entryOf(next) : 0;
            if (next && !entry)
                return false;
            m_jumps.push_back(entry);
        }
        m_jumps.push_back(behind);
        *leave = block->end + HeaderAt(m_code, block->end)->length;
        ++*count;
        return true;
    }

    const uint8_t* m_code;
    uint32_t m_length;
    std::vector<FormStep>& m_steps;
    FormCompiler& m_expressions;
    const CTokenInfos& m_program;
    std::vector<uint32_t>& m_jumps;
    CaseNexts m_caseNexts;
};

}  // namespace

void CInterpretor::ResetForms()
{
    m_formSteps.clear();
    m_forms.clear();
    m_formOfSlot.assign(m_code ? GetStreamLength() / 4 + 1 : 0, FormUnjudged);
    m_runOfSlot.assign(m_formOfSlot.size(), FormUnjudged);
    m_literalOfSlot.assign(m_shortWays ? m_formOfSlot.size() : 0, 0);
    m_literals.clear();
    m_runJumps.clear();
    m_switchCases.clear();
    m_switchTables.clear();
    m_switchDense.clear();
    m_switchOfBlock.assign(m_code ? GetBlockCount() : 0, FormUnjudged);
    m_functionPlans.assign(m_code ? GetBlockCount() : 0, FunctionPlan{});
    m_formSlots = m_formOfSlot.data();
    m_formSlotCount = m_shortWays ? m_formOfSlot.size() : 0;
}

// The value of the string literal token: an owned text that every value read from it shares,
// made when first read, so that a copy into a variable or an argument only counts it; null
// while the short ways are off (the value is then to borrow the token's text).
const CValue* CInterpretor::LiteralText(const uint8_t* token)
{
    const auto slot = static_cast<size_t>(token - m_code) / 4;
    if (slot >= m_literalOfSlot.size())
        return nullptr;
    uint32_t& literal = m_literalOfSlot[slot];
    if (literal == 0) {
        m_literals.emplace_back(nullptr, StringText(reinterpret_cast<const TokenHeader*>(token)), false);
        literal = static_cast<uint32_t>(m_literals.size());
    }
    return &m_literals[literal - 1];
}

uint32_t CInterpretor::JudgeForm(uint32_t slot)
{
    uint32_t at = slot * 4;
    size_t first = m_formSteps.size();
    FormCompiler compiler(m_code, GetStreamLength(), m_formSteps);
    // A lone operand is as quick through the token walk's own short ways.
    if (!compiler.Expression(&at, 0) || m_formSteps.size() - first < 2 || m_forms.size() >= 0xFFFFFFF0u) {
        m_formSteps.resize(first);
        return m_formOfSlot[slot] = FormNone;
    }
    m_formSteps.push_back(FormStep{FormEnd, 0, 0, 0, 0, at, 0});
    m_forms.push_back(ExpressionForm{static_cast<uint32_t>(first), static_cast<uint32_t>(compiler.Depth() + 1)});
    return m_formOfSlot[slot] = static_cast<uint32_t>(m_forms.size() + 1);
}

// The statements that follow the one at start, as far as the statement loop would take them one
// after the other (see RunCompiler), compiled into one form.
[[gnu::noinline]] uint32_t CInterpretor::JudgeRun(uint32_t slot)
{
    const uint32_t start = slot * 4;
    // An expression statement's own form, which it keeps when no run starts with it; one that is
    // a lone operand keeps the token walk, as does an If that starts no run.
    uint32_t own = FormNone;
    const uint16_t kind = HeaderAt(m_code, start)->kind;
    if (kind != TK_If && kind != TK_Switch && kind != TK_Return) {
        own = m_formSlots[slot] == FormUnjudged ? JudgeForm(slot) : m_formSlots[slot];
        if (own == FormNone)
            return m_runOfSlot[slot] = FormNone;
    }
    constexpr int MaxRunStatements = 16;
    const uint32_t length = GetStreamLength();
    const size_t first = m_formSteps.size();
    FormCompiler compiler(m_code, length, m_formSteps);
    auto caseNexts = [this](uint32_t at, std::vector<uint32_t>& nexts) {
        const auto* record = reinterpret_cast<const LoopRecord*>(At(at));
        const SwitchTable* table = SwitchTableOf(record->block, record->target);
        if (!table)
            return false;
        for (uint32_t i = 0; i < table->count; ++i)
            nexts.push_back(m_switchCases[table->first + i].next);
        return true;
    };
    RunCompiler run(m_code, length, m_formSteps, compiler, *this, m_runJumps, caseNexts);
    if (kind == TK_Return) {
        // The Return a function's body opens with (see RunBody), alone: a run when its value has
        // steps.
        int count = 0;
        if (m_forms.size() >= 0xFFFFFFF0u || !run.Return(start, &count) || !m_formSteps[first].count) {
            m_formSteps.resize(first);
            return m_runOfSlot[slot] = FormNone;
        }
        m_formSteps.push_back(FormStep{FormEnd, 0, 0, 0, 0, m_formSteps.back().at, 0});
        m_forms.push_back(ExpressionForm{static_cast<uint32_t>(first), static_cast<uint32_t>(compiler.Depth() + 1)});
        return m_runOfSlot[slot] = static_cast<uint32_t>(m_forms.size() + 1);
    }
    uint32_t leave = start;
    int count = 0;
    bool returns = false;  // whether the run ends with a Return
    if (m_forms.size() < 0xFFFFFFF0u && run.Statement(start, &leave, &count)) {
        for (int statements = 1; statements < MaxRunStatements; ++statements) {
            const uint32_t next = run.Next(leave);
            if (!next)
                break;
            const size_t before = m_formSteps.size();
            m_formSteps.push_back(FormStep{FormStatement, 0, 0, 0, 0, leave, next});
            uint32_t left = leave;
            if (!run.Statement(next, &left, &count)) {
                m_formSteps.resize(before + 1);
                returns = run.Return(next, &count);
                if (!returns)
                    m_formSteps.resize(before);
                break;
            }
            leave = left;
        }
    } else {
        count = 0;
    }
    // A run that is the whole body of a loop (even of one statement) goes on to the loop's pass
    // at the body's closing brace and, the body to run again, to its own start.
    bool loops = false;
    const uint32_t brace = count > 0 && !returns ? run.Next(leave) : 0;
    const BlockInfo* block = nullptr;
    if (brace && brace + sizeof(BraceRecord) <= length && HeaderAt(m_code, brace)->kind == TK_RBrace) {
        block = GetBlock(reinterpret_cast<const BraceRecord*>(At(brace))->block);
        loops = block && (block->type == BLOCK_For || block->type == BLOCK_While) && block->end == brace &&
                block->body + sizeof(BraceRecord) <= length && After(block->body) == At(start);
    }
    if (count < 2 && !loops) {
        m_formSteps.resize(first);
        return m_runOfSlot[slot] = own;
    }
    if (loops) {
        m_formSteps.push_back(FormStep{FormLoop, 0, static_cast<uint16_t>(brace - leave), 0, 0, leave,
                                       static_cast<uint32_t>(first)});
        // The loop's step and condition as steps of the run, when they have them, so that the
        // pass is taken without leaving it; the form's steps would be the same. A For whose whole
        // pass has a short way (see LoopPass) keeps it: it is quicker still.
        const size_t loop = m_formSteps.size() - 1;
        const uint8_t shape = block->passShape ? block->passShape : PassShape(block);
        const bool shortPass = (shape & (PassShort | PassTestWhole)) == (PassShort | PassTestWhole);
        uint32_t step = block->fourth;
        uint32_t test = block->third;
        if (test && (block->type == BLOCK_While || !shortPass) && (!step || compiler.Expression(&step, 0)) &&
            compiler.Expression(&test, 0)) {
            m_formSteps[loop].count = 1;
            m_formSteps.push_back(FormStep{FormPass, 0, 0, 0, 0, test, static_cast<uint32_t>(first)});
        } else {
            m_formSteps.resize(loop + 1);
        }
    }
    m_formSteps.push_back(FormStep{FormEnd, 0, 0, 0, 0, leave, 0});
    m_forms.push_back(ExpressionForm{static_cast<uint32_t>(first), static_cast<uint32_t>(compiler.Depth() + 1)});
    return m_runOfSlot[slot] = static_cast<uint32_t>(m_forms.size() + 1);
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

// The steps of a form, each handler going straight to the next one's.
CValue* CInterpretor::RunForm(const ExpressionForm& form, int base)
{
    static const void* const handlers[] = {
        // In the order of FormCode.
        &&name, &&nameIndex, &&nameSumIndex, &&lookup, &&index, &&lastIndex, &&element, &&integer, &&real, &&text,
        &&omitted, &&paren, &&unary, &&unary, &&unary, &&preStep, &&assign, &&addAssign,
        &&subAssign, &&store, &&postStep, &&plus, &&minus, &&multiply, &&less, &&lessEqual,
        &&greater, &&greaterEqual, &&equal, &&notEqual, &&plusLiteral, &&minusLiteral,
        &&multiplyLiteral, &&lessLiteral, &&lessEqualLiteral, &&greaterLiteral,
        &&greaterEqualLiteral, &&equalLiteral, &&notEqualLiteral, &&plusName, &&minusName,
        &&multiplyName, &&lessName, &&lessEqualName, &&greaterName, &&greaterEqualName, &&equalName,
        &&notEqualName, &&binary, &&assignLiteral, &&addAssignLiteral, &&subAssignLiteral,
        &&storeLiteral, &&binaryLiteral, &&call, &&operand, &&member, &&statement, &&loop, &&pass, &&ifTest, &&openBrace, &&closeBrace, &&switchEnter, &&caseJump, &&breakOut, &&returnOut, &&returned, &&done, &&done,
    };
    static_assert(sizeof handlers / sizeof handlers[0] == FormEnd + 1, "one handler per form code");
    if (base + static_cast<int>(form.depth) >= m_tempCapacity)
        GrowTemporaries(base + static_cast<int>(form.depth));
    CValue** temps = m_temps + base;
    VariableRecord* arrays[MaxFormDepth];
    int32_t indexValue = 0;  // the integer of an element's last index, read before its step's work
    const FormStep* step = m_formSteps.data() + form.first;
#define FORM_NEXT() goto* handlers[(++step)->code]
#define FORM_SLOW()                  \
    do {                             \
        m_ip = m_code + step->at;    \
        m_current = base + step->k;  \
    } while (0)
    goto* handlers[step->code];

name: {
    CValue* out = temps[step->k];
    auto* record = reinterpret_cast<NameRecord*>(m_code + step->word);
    if (VariableRecord* found = FindName(record)) {
        if (found->value.GetType() > CValue::Double) {
            if (found->IsParked()) [[unlikely]]
                goto unsetName;
            FORM_SLOW();
        }
        out->CopyFrom(found->value);
        out->SetLink(&found->value);
        FORM_NEXT();
    }
unsetName:
    out->SetLink(nullptr);
    out->SetReference(CValue::Unset, record->symbol);
    m_refOwners[base + step->k] = m_scope;
    FORM_NEXT();
}
lookup:
    arrays[step->k] = FindName(reinterpret_cast<NameRecord*>(m_code + step->word));
    FORM_NEXT();
index: {
    const CValue* value = temps[step->k + 1];
    if (value->GetType() != CValue::Int)
        FORM_SLOW();
    m_refIndices[base + step->k].indices[step->count] = value->GetInt();
    FORM_NEXT();
}
nameIndex: {
    // As the name step, and with an integer the last index step's work done behind it.
    VariableRecord* found = FindName(reinterpret_cast<NameRecord*>(m_code + step->word));
    if (!found || found->value.GetType() != CValue::Int)
        goto name;
    CValue* out = temps[step->k];
    out->CopyFrom(found->value);
    out->SetLink(&found->value);
    indexValue = found->value.GetInt();
    ++step;
    goto lastIndexRead;
}
lastIndex:
    if (temps[step->k + 1]->GetType() != CValue::Int)
        goto index;
    indexValue = temps[step->k + 1]->GetInt();
lastIndexRead: {
    // An element of a one- or two-dimensional array that the step finds set inside the sizes is
    // read here, and an element that an assignment appends to a one-dimensional array (in the
    // room its storage has) is referred to here, as the element step would do them, and that
    // step is passed over; anything else goes by the index and element steps.
    VariableRecord* found = arrays[step->k];
    if (found && found->value.GetType() == CValue::Array && found->value.GetInterpretor() == this) {
        if (auto* array = static_cast<ScriptArray*>(m_arrays.GetData(found->value.GetArrayHandle()))) {
            CValue* element = step->count == 0 ? array->SetElementInside(indexValue)
                                               : array->SetElementInside(m_refIndices[base + step->k].indices[0], indexValue);
            if (element) {
                CValue* out = temps[step->k];
                out->CopyFrom(*element);
                out->SetLink(element);
                ++step;
                FORM_NEXT();
            }
            if (step[1].op && step->count == 0 && array->ExtendInPlace(indexValue)) {
                // An element appended by its assignment: a reference to it.
                CValue* out = temps[step->k];
                out->SetReference(CValue::ElementRef, static_cast<uint32_t>(indexValue));
                out->SetLink(&found->value);
                ++step;
                FORM_NEXT();
            }
        }
    }
    goto index;
}
element: {
    const int k = step->k;
    FORM_SLOW();
    RefIndices& ref = m_refIndices[base + k];
    ref.count = step->count;
    temps[k]->SetLink(nullptr);
    if (VariableRecord* found = arrays[k]; found && !found->IsParked()) {
        ElementOperand(base + k, &found->value, ref);
        FORM_NEXT();
    }
    temps[k]->SetReference(CValue::ArrayRef, reinterpret_cast<const NameRecord*>(m_code + step->word)->symbol);
    m_refOwners[base + k] = m_scope;
    if (!step->op)
        RaiseError(41);
    FORM_NEXT();
}
integer: {
    CValue* out = temps[step->k];
    out->SetInt(static_cast<int32_t>(step->word));
    out->SetLink(nullptr);
    FORM_NEXT();
}
real: {
    CValue* out = temps[step->k];
    out->SetDouble(ReadDouble(HeaderAt(m_code, step->word)));
    out->SetLink(nullptr);
    FORM_NEXT();
}
text: {
    CValue* out = temps[step->k];
    FORM_SLOW();
    out->SetString(StringText(HeaderAt(m_code, step->word)), true);
    out->SetLink(nullptr);
    FORM_NEXT();
}
omitted: {
    CValue* out = temps[step->k];
    out->SetDefault();
    out->SetLink(nullptr);
    FORM_NEXT();
}
paren:
    std::swap(temps[step->k], temps[step->k + 1]);
    temps[step->k]->SetLink(nullptr);
    FORM_NEXT();
unary: {
    FORM_SLOW();
    CValue* out = temps[step->k];
    if (step->code == FormNot)
        out->LogicalNot();
    else if (step->code == FormBitNot)
        out->Complement();
    else
        out->Negate();
    out->SetLink(nullptr);
    FORM_NEXT();
}
preStep: {
    CValue* out = temps[step->k];
    CValue* variable = out->GetLink();
    if (!variable) {
        FORM_SLOW();
        RaiseError(41);
    }
    if (step->op == TK_Increment)
        variable->Increment();
    else
        variable->Decrement();
    out->CopyFrom(*variable);
    out->SetLink(variable);
    FORM_NEXT();
}
assign: {
    CValue* left = temps[step->k];
    const CValue* right = temps[step->k + 1];
    CValue* variable = left->GetLink();
    if (variable && right->GetType() <= CValue::Double) {
        // A number into a variable, or into an element never set of an array.
        if (left->GetType() != CValue::ElementRef)
            variable->CopyFrom(*right);
        else if (variable->GetType() == CValue::Array)
            ArrayOfValue(*variable)->SetNumberAt(left->GetElementReference(), *right);
        else
            goto storeSlow;
        left->CopyFrom(*right);
        left->SetLink(nullptr);
        FORM_NEXT();
    }
    if (!variable && left->GetType() == CValue::Unset) {
        // Into the variable the assignment makes: a number into a block's variable made again in
        // the record its end kept, which raises nothing, here.
        if (right->GetType() <= CValue::Double) {
            if (VariableRecord* made = m_refOwners[base + step->k]->MakeInParked(left->GetNameReference(), m_depth)) {
                made->value.CopyFrom(*right);
                left->CopyFrom(*right);
                left->SetLink(nullptr);
                FORM_NEXT();
            }
        }
        FORM_SLOW();
        m_pendingOps[base + step->k] = step->op;
        Assign(base + step->k);
        FORM_NEXT();
    }
    goto storeSlow;
}
addAssign:
subAssign: {
    CValue* left = temps[step->k];
    CValue* right = temps[step->k + 1];
    CValue* variable = left->GetLink();
    if (!variable || left->GetType() == CValue::ElementRef)
        goto storeSlow;
    if (variable->GetType() != CValue::Int || right->GetType() != CValue::Int)
        FORM_SLOW();
    if (step->op == TK_AddAssign)
        variable->AddAssign(*right);
    else
        variable->SubAssign(*right);
    left->CopyFrom(*variable);
    FORM_NEXT();
}
store: {
    CValue* left = temps[step->k];
    const CValue* right = temps[step->k + 1];
    CValue* variable = left->GetLink();
    int32_t answer;
    if (variable && left->GetType() != CValue::ElementRef && variable->GetType() == CValue::Int &&
        right->GetType() == CValue::Int && IntegerAnswer(step->count, variable->GetInt(), right->GetInt(), &answer)) {
        variable->SetInt(answer);
        left->CopyFrom(*variable);
        FORM_NEXT();
    }
    goto storeSlow;
}
postStep: {
    CValue* left = temps[step->k];
    CValue* variable = left->GetLink();
    if (!variable || left->GetType() == CValue::ElementRef)
        goto storeSlow;
    if (variable->GetType() != CValue::Int)
        FORM_SLOW();
    if (step->op == TK_Increment)
        variable->Increment();
    else
        variable->Decrement();
    left->SetLink(nullptr);
    FORM_NEXT();
}
storeSlow:
    FORM_SLOW();
    m_pendingOps[base + step->k] = step->op;
    ApplyOperator(base + step->k);
    FORM_NEXT();
// An operator on two integers or two doubles, the double answer set by doubled (of x and y).
#define FORM_NUMBER_ANSWER(expression, doubled)                      \
    if ((left->GetType() | right->GetType()) == CValue::Int) {        \
        const int32_t a = left->GetInt();                             \
        const int32_t b = right->GetInt();                            \
        left->SetInt(expression);                                     \
        left->SetLink(nullptr);                                       \
        FORM_NEXT();                                                  \
    }                                                                 \
    if (left->GetType() == CValue::Double && right->GetType() == CValue::Double) { \
        const double x = left->GetDouble();                           \
        const double y = right->GetDouble();                          \
        doubled;                                                      \
        left->SetLink(nullptr);                                       \
        FORM_NEXT();                                                  \
    }                                                                 \
    goto binary;
#define FORM_NUMBER_OPERATOR(label, literal, named, expression, doubled) \
label: {                                                              \
    CValue* left = temps[step->k];                                    \
    const CValue* right = temps[step->k + 1];                         \
    FORM_NUMBER_ANSWER(expression, doubled)                           \
}                                                                     \
literal: {                                                            \
    CValue* left = temps[step->k];                                    \
    CValue* right = temps[step->k + 1];                               \
    const auto b = static_cast<int32_t>(step->word);                  \
    right->SetInt(b);                                                 \
    right->SetLink(nullptr);                                          \
    if (left->GetType() == CValue::Int) {                             \
        const int32_t a = left->GetInt();                             \
        left->SetInt(expression);                                     \
        left->SetLink(nullptr);                                       \
        FORM_NEXT();                                                  \
    }                                                                 \
    goto binary;                                                      \
}                                                                     \
named: {                                                              \
    /* As the name step, then the operator's step. */                 \
    VariableRecord* found = FindName(reinterpret_cast<NameRecord*>(m_code + step->word)); \
    if (!found || found->value.GetType() > CValue::Double)            \
        goto name;                                                    \
    CValue* right = temps[step->k];                                   \
    right->CopyFrom(found->value);                                    \
    right->SetLink(&found->value);                                    \
    ++step;                                                           \
    CValue* left = temps[step->k];                                    \
    FORM_NUMBER_ANSWER(expression, doubled)                           \
}
    FORM_NUMBER_OPERATOR(plus, plusLiteral, plusName, static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b)),
                         left->SetDouble(ScriptDouble::Sum(x, y)))
    FORM_NUMBER_OPERATOR(minus, minusLiteral, minusName, static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)),
                         left->SetDouble(ScriptDouble::Difference(x, y)))
    FORM_NUMBER_OPERATOR(multiply, multiplyLiteral, multiplyName, static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b)),
                         left->SetDouble(ScriptDouble::Product(x, y)))
    FORM_NUMBER_OPERATOR(less, lessLiteral, lessName, a < b, left->SetInt(x < y))
    FORM_NUMBER_OPERATOR(lessEqual, lessEqualLiteral, lessEqualName, a <= b, left->SetInt(x <= y))
    FORM_NUMBER_OPERATOR(greater, greaterLiteral, greaterName, a > b, left->SetInt(x > y))
    FORM_NUMBER_OPERATOR(greaterEqual, greaterEqualLiteral, greaterEqualName, a >= b, left->SetInt(x >= y))
    FORM_NUMBER_OPERATOR(equal, equalLiteral, equalName, a == b, left->SetInt(x == y))
    FORM_NUMBER_OPERATOR(notEqual, notEqualLiteral, notEqualName, a != b, left->SetInt(x != y))
#undef FORM_NUMBER_ANSWER
#undef FORM_NUMBER_OPERATOR
binary:
    if (IntegerOperation(step->op, temps[step->k], *temps[step->k + 1]) ||
        DoubleOperation(step->op, temps[step->k], *temps[step->k + 1]))
        FORM_NEXT();
    FORM_SLOW();
    m_pendingOps[base + step->k] = step->op;
    ApplyOperator(base + step->k);
    FORM_NEXT();
#define FORM_LITERAL_RIGHT(label, then)                                  \
label:                                                                \
    temps[step->k + 1]->SetInt(static_cast<int32_t>(step->word));     \
    temps[step->k + 1]->SetLink(nullptr);                             \
    goto then;
    FORM_LITERAL_RIGHT(assignLiteral, assign)
    FORM_LITERAL_RIGHT(addAssignLiteral, addAssign)
    FORM_LITERAL_RIGHT(subAssignLiteral, subAssign)
    FORM_LITERAL_RIGHT(storeLiteral, store)
    FORM_LITERAL_RIGHT(binaryLiteral, binary)
#undef FORM_LITERAL_RIGHT
call: {
    // As Operand takes a call. The callee may judge new forms, which moves the steps, and grow
    // the temporaries.
    FORM_SLOW();
    temps[step->k]->SetLink(nullptr);
    const uint32_t next = CallFromForm(static_cast<uint32_t>(step - m_formSteps.data()));
    temps = m_temps + base;
    step = m_formSteps.data() + next;
    goto* handlers[step->code];
}
operand: {
    // The operand may call, as a call step does.
    FORM_SLOW();
    const auto at = static_cast<uint32_t>(step - m_formSteps.data());
    WalkedOperand(base + step->k);
    temps = m_temps + base;
    step = m_formSteps.data() + at;
    FORM_NEXT();
}
member: {
    // As the walk reads a member of a script object that has it: a copy linked to the member.
    FORM_SLOW();
    CIBaseClassImpl* object = nullptr;
    if (step->count) {
        object = m_this;
    } else if (m_ip != m_declaring) {
        VariableRecord* found = FindName(reinterpret_cast<NameRecord*>(m_ip));
        if (found && found->value.GetType() == CValue::Object && found->value.GetObject()->GetClassId() == 0)
            object = found->value.GetObject();
    }
    if (object) {
        const uint32_t symbol = reinterpret_cast<const NameRecord*>(m_code + step->word)->symbol;
        if (VariableRecord* member = static_cast<CIBaseObjectVar*>(object)->FindVariable(symbol)) {
            CValue* out = temps[step->k];
            out->CopyFrom(member->value);
            out->SetLink(&member->value);
            FORM_NEXT();
        }
    }
    goto operand;
}
// The statement loop's count of the statement just ended, the position standing at at, and its
// housekeeping when that is due, which may judge forms and grow the temporaries.
#define FORM_COUNT_STATEMENT(at)                                         \
    do {                                                                 \
        if (--m_countdown < 0) [[unlikely]] {                            \
            const auto counted = static_cast<uint32_t>(step - m_formSteps.data()); \
            HousekeepingOfRun(at, base);                                 \
            temps = m_temps + base;                                      \
            step = m_formSteps.data() + counted;                         \
        }                                                                \
    } while (0)
statement:
    // The statement loop would only count the statement just ended, keep house when that is
    // due, and go on to the next one, unless an event waits or the run is to end: then it is
    // left to the loop, the run ending as the statement did. (The next statement, after a
    // semicolon, is never the name a Var statement declares, which comes after the Var.)
    // The position and the current temporary are left as they are: every step that may raise
    // an error or call out sets them first (FORM_SLOW).
    if (m_attention) {
        m_ip = m_code + step->at;
        m_current = base;
        return m_temps[base + 1];
    }
    FORM_COUNT_STATEMENT(m_code + step->at);
    FORM_NEXT();
loop:
    // The statement loop's work after the run's last statement and after the loop's closing
    // brace, unless, as at a statement step, it is left to the loop: before the pass, at the
    // last statement's end, and after it where the pass left the position. Also left to the loop
    // is a brace that closes no loop (a block the run's calls left open).
    // The step stands where the last statement leaves the position, its ';' or the brace, which
    // is op further.
    if (m_attention || !LoopOfBrace()) {
    leaveAtEnd:
        m_ip = m_code + step->at;
        m_current = base;
        return m_temps[base + 1];
    }
    {
        const uint32_t brace = step->at + step->op;
        if (step->count) {
            // The pass's steps behind are those of the loop judged, which the brace must close.
            if (LoopOfBrace()->end != brace)
                goto leaveAtEnd;
            FORM_COUNT_STATEMENT(m_code + step->at);
            FORM_NEXT();
        }
        FORM_COUNT_STATEMENT(m_code + step->at);
        m_ip = m_code + brace;
    }
    m_current = base;
    {
        // The pass may judge forms and grow the temporaries.
        const uint32_t again = step->word;
        if (!PassLoopOfRun(LoopOfBrace()) || m_attention) {
            m_current = base;
            return m_temps[base + 1];
        }
        step = m_formSteps.data() + again;
        FORM_COUNT_STATEMENT(m_ip);
        temps = m_temps + base;
    }
    goto* handlers[step->code];
pass: {
    // As PassLoop after the condition (which stands at its end), and the statement loop after
    // the pass: the body again unless it is left to the loop, which starts it at the body.
    // A true integer with nothing to attend to goes on without the position, which the steps
    // that need it set.
    if (temps[1]->GetType() == CValue::Int && temps[1]->GetInt() && !m_attention) {
        step = m_formSteps.data() + step->word;
        FORM_COUNT_STATEMENT(After(m_blockStack[m_depth]->body));
        goto* handlers[step->code];
    }
    const BlockInfo* block = m_blockStack[m_depth];
    FORM_SLOW();
    if (!Truth(temps[1])) {
        LeaveBlock(block);
        return m_temps[base + 1];
    }
    if (m_attention) {
        m_ip = After(block->body);
        return m_temps[base + 1];
    }
    step = m_formSteps.data() + step->word;
    FORM_COUNT_STATEMENT(After(block->body));
    goto* handlers[step->code];
}
ifTest:
    // As StatementIf after its condition, which leaves the position behind its ')'; an integer's
    // truth needs no position.
    if (temps[1]->GetType() != CValue::Int) {
        FORM_SLOW();
        if (temps[1]->IsTrue())
            FORM_NEXT();
    } else if (temps[1]->GetInt()) {
        FORM_NEXT();
    }
    step = m_formSteps.data() + step->word;
    goto* handlers[step->code];
openBrace:
    // The position only for the errors of a missing block and of a stack to grow.
    if (const BlockInfo* block = GetBlock(reinterpret_cast<const BraceRecord*>(m_code + step->at)->block);
        block && static_cast<size_t>(m_depth) + 1 < m_blockStack.size()) {
        m_blockStack[++m_depth] = block;
        FORM_NEXT();
    }
    FORM_SLOW();
    PushBlock(BlockOf(reinterpret_cast<const BraceRecord*>(m_code + step->at)->block));
    FORM_NEXT();
closeBrace:
    // The branch's block, which its statements leave on top as they found it.
    FORM_SLOW();
    PopBlock();
    FORM_NEXT();
switchEnter:
    FORM_SLOW();
    PushBlock(BlockOf(reinterpret_cast<const LoopRecord*>(m_code + step->at)->block));
    FORM_NEXT();
caseJump: {
    FORM_SLOW();
    const uint32_t next = CaseOfRun(*step, *temps[1]);
    if (!next)
        return m_temps[base + 1];
    step = m_formSteps.data() + next;
    goto* handlers[step->code];
}
breakOut: {
    // The Switch's block, on top as its statements found it.
    const BlockInfo* block = m_blockStack[m_depth];
    FORM_SLOW();
    LeaveBlock(block);
    step = m_formSteps.data() + step->word;
    goto* handlers[step->code];
}
returnOut:
    // The function's statement loop ends behind it, so the run does too. As StatementReturn
    // the loop's exit is set before the expression runs.
    FORM_SLOW();
    if (!step->count || m_depth <= 0 || !m_resultTarget) {
        StatementReturn();
        return m_temps[base + 1];
    }
    m_attention |= AttendLoopExit;
    if (step->count == 2) {
        // A lone name, as StatementReturn takes it.
        if (!ReturnNumberName(reinterpret_cast<NameRecord*>(m_code + step[1].word), temps[1])) {
            StatementReturn();
            return m_temps[base + 1];
        }
        step += 2;
        goto leaveAtReturn;
    }
    FORM_NEXT();
returned:
    m_resultTarget->CopyFrom(*temps[1]);
leaveAtReturn:
    m_ip = m_code + step->at;
    m_current = base;
    return m_temps[base + 1];
nameSumIndex: {
    // As the name step and the literal's step behind it, and with integers the last index
    // step's work behind them.
    VariableRecord* found = FindName(reinterpret_cast<NameRecord*>(m_code + step->word));
    if (!found || found->value.GetType() != CValue::Int)
        goto name;
    const auto a = static_cast<uint32_t>(found->value.GetInt());
    const auto b = step[1].word;
    indexValue = static_cast<int32_t>(step[1].code == FormPlusLiteral ? a + b : a - b);
    temps[step->k]->SetInt(indexValue);
    temps[step->k]->SetLink(nullptr);
    temps[step->k + 1]->SetInt(static_cast<int32_t>(b));
    temps[step->k + 1]->SetLink(nullptr);
    step += 2;
    goto lastIndexRead;
}
done:
#undef FORM_NEXT
#undef FORM_SLOW
#undef FORM_COUNT_STATEMENT
    m_ip = m_code + step->at;
    m_current = base;
    return m_temps[base + 1];
}

// The statement loop's housekeeping between two statements of a run, where the loop would keep
// house, the position standing at at: the run goes on behind it unless the run is to end.
[[gnu::noinline]] void CInterpretor::HousekeepingOfRun(uint8_t* at, int base)
{
    m_ip = at;
    m_current = base;
    Housekeeping();
    if (m_endCode >= 0)
        RaiseError(m_endCode);
}

// The integer that a name (code FormName, word its token) or literal step of a form reads, when
// it reads one, and the variable the name's operand is linked to (null for a literal).
[[gnu::always_inline]] inline bool CInterpretor::FormInteger(uint8_t code, uint32_t word, int32_t* value, CValue** variable)
{
    if (code == FormInt) {
        *value = static_cast<int32_t>(word);
        *variable = nullptr;
        return true;
    }
    if (code != FormName)
        return false;
    VariableRecord* found = FindName(reinterpret_cast<NameRecord*>(m_code + word));
    if (!found || found->value.GetType() != CValue::Int)
        return false;
    *value = found->value.GetInt();
    *variable = &found->value;
    return true;
}

// An argument form of one variable holding a number or one integer literal, or the sum or
// difference of two integers so read (`n - 1`, `a + b`), run without the runner's entry and exit:
// its temporaries (temps[0] and temps[1], those above the current one) and its argument slot are
// left as RunForm leaves them. False leaves the argument to RunForm.
[[gnu::always_inline]] inline bool CInterpretor::LoneFormArgument(const FormStep* step, CValue* const* temps, CValue* slot)
{
    CValue* out = temps[0];
    if (step[1].code == FormEnd) {
        if (step->code == FormInt) {
            out->SetInt(static_cast<int32_t>(step->word));
            out->SetLink(nullptr);
        } else if (step->code == FormName) {
            VariableRecord* found = FindName(reinterpret_cast<NameRecord*>(m_code + step->word));
            if (!found || found->value.GetType() > CValue::Double)
                return false;
            out->CopyFrom(found->value);
            out->SetLink(&found->value);
        } else {
            return false;
        }
        slot->CopyFrom(*out);
        return true;
    }
    // The right operand is the operator step's literal, or a name step before the operator's.
    const uint8_t right = step[1].code;
    const FormStep* end;
    if (right == FormPlusLiteral || right == FormMinusLiteral)
        end = &step[2];
    else if ((right == FormPlusName || right == FormMinusName) && step[2].code == right - FormPlusName + FormPlus)
        end = &step[3];
    else
        return false;
    int32_t a;
    int32_t b;
    CValue* leftVariable;
    CValue* rightVariable;
    if (end->code != FormEnd || !FormInteger(step[0].code, step[0].word, &a, &leftVariable) ||
        !FormInteger(end == &step[2] ? FormInt : FormName, step[1].word, &b, &rightVariable))
        return false;
    const auto left = static_cast<uint32_t>(a);
    const auto bits = static_cast<uint32_t>(b);
    const bool plus = right == FormPlusLiteral || right == FormPlusName;
    const auto answer = static_cast<int32_t>(plus ? left + bits : left - bits);
    CValue* second = temps[1];
    second->SetInt(b);
    second->SetLink(rightVariable);
    out->SetInt(answer);
    out->SetLink(nullptr);
    slot->SetInt(answer);
    return true;
}

// The precedence loop over the tokens.
CValue* CInterpretor::EvaluateTokens()
{
    const int base = m_current;
    if (base + 2 >= m_tempCapacity)
        GrowTemporaries(base + 2);
    // Read again after anything that may grow the temporaries (a call, mostly).
    uint16_t* pending = m_pendingOps.data();
    pending[base] = 0;
    int k = base + 1;
    m_current = k;
    Operand(k);
    pending = m_pendingOps.data();
    for (;;) {
        uint16_t kind = Kind();
        if (IsOperatorKind(kind) && kind > pending[k - 1]) {
            pending[k] = kind;
            Step();
            if (++k >= m_tempCapacity) {
                GrowTemporaries(k);
                pending = m_pendingOps.data();
            }
            m_current = k;
            Operand(k);
            pending = m_pendingOps.data();
            continue;
        }
        --k;
        m_current = k;
        if (k == base)
            return m_temps[base + 1];
        ApplyOperator(k);
        pending = m_pendingOps.data();
    }
}

// An operand of a form that the walk takes (see FormCompiler::WalkedOperand), out of the form's
// runner so that it does not weigh on the runner's inlining.
[[gnu::noinline]] void CInterpretor::WalkedOperand(int k) { Operand(k); }

void CInterpretor::Operand(int k)
{
    CValue* out = m_temps[k];
    out->SetLink(nullptr);
    uint16_t kind = Kind();
    switch (kind) {
    case CLASS_Math:
    case CLASS_Disk:
    case CLASS_Keyboard:
    case CLASS_System:
    case CLASS_Program:
    case CLASS_Display:
        CallSingletonMember(kind);
        return;
    case TK_CallName:
        CallStatement();
        return;
    case TK_Name:
        OperandName(k);
        return;
    case TK_IndexName:
        OperandIndexName(k);
        return;
    case TK_Var:
        Step();
        m_declaring = m_ip;
        Operand(k);
        return;
    case TK_New:
        New();
        return;
    case TK_This:
        Step();
        AccessUserMember(static_cast<CIBaseObjectVar*>(m_this));
        return;
    case TK_CurWindow:
        if (!m_currentWindow)
            RaiseError(31);
        Step();
        if (IsMemberKind(Kind()))
            CallMember(m_currentWindow);
        else
            out->SetObject(m_currentWindow);
        return;
    case TK_Int:
    case TK_Hex:
        out->SetInt(static_cast<int32_t>(reinterpret_cast<const WordRecord*>(m_ip)->value));
        Step();
        return;
    case TK_String: {
        const uint8_t* token = m_ip;
        const char* text = StringText(Token());
        Step();
        if (IsMemberKind(Kind())) {
            StringMember(text);
            return;
        }
        // A whole argument or statement is copied next: it shares its literal's block.
        const uint16_t next = Kind();
        const CValue* literal = next == TK_Comma || next == TK_RParen || next == TK_Semicolon ? LiteralText(token) : nullptr;
        if (literal)
            out->Assign(*literal);
        else
            out->SetString(text, true);
        return;
    }
    case TK_Double:
        out->SetDouble(ReadDouble(Token()));
        Step();
        return;
    case 94:
    case TK_False:
    case TK_Off:
        out->SetInt(0);
        Step();
        return;
    case TK_True:
    case TK_On:
        out->SetInt(1);
        Step();
        return;
    case 99:
        out->SetDefault();
        Step();
        return;
    case TK_RParen:
    case TK_Comma:
    case TK_Semicolon:
        out->SetDefault();
        return;
    case TK_LParen: {
        Step();
        EvaluateExpression();
        Step();
        std::swap(m_temps[k], m_temps[k + 1]);
        m_temps[k]->SetLink(nullptr);
        CValue* value = m_temps[k];
        if (value->GetType() == CValue::Object && IsMemberKind(Kind()))
            CallMember(value->GetObject());
        return;
    }
    case TK_Not:
        Step();
        Operand(k);
        m_temps[k]->LogicalNot();
        m_temps[k]->SetLink(nullptr);
        return;
    case TK_BitNot:
        Step();
        Operand(k);
        m_temps[k]->Complement();
        m_temps[k]->SetLink(nullptr);
        return;
    case TK_Increment:
    case TK_Decrement: {
        Step();
        Operand(k);
        CValue* value = m_temps[k];
        CValue* variable = value->GetLink();
        if (!variable)
            RaiseError(41);
        if (kind == TK_Increment)
            variable->Increment();
        else
            variable->Decrement();
        value->CopyFrom(*variable);
        value->SetLink(variable);
        return;
    }
    case TK_Plus:
        Step();
        Operand(k);
        return;
    case TK_Minus:
        Step();
        Operand(k);
        m_temps[k]->Negate();
        m_temps[k]->SetLink(nullptr);
        return;
    default:
        if (IsClassKind(kind)) {
            ReadClassConstant();
            return;
        }
        RaiseError(16);
    }
}

void CInterpretor::OperandName(int k)
{
    auto* record = reinterpret_cast<NameRecord*>(m_ip);
    uint32_t symbol = record->symbol;
    VariableRecord* found = LookupName(record);
    Step();
    if (found) {
        OperandAfterValue(k, &found->value);
        return;
    }
    m_temps[k]->SetReference(CValue::Unset, symbol);
    m_refOwners[k] = m_scope;
    if (IsMemberKind(Kind()))
        RaiseError(35);
}

// The operand of a name that QuickOperand found no variable for, made as Operand and
// OperandName make it without a second look-up: a reference to the variable an assignment makes.
[[gnu::noinline]] void CInterpretor::UnsetNameOperand(int k)
{
    uint32_t symbol = reinterpret_cast<const NameRecord*>(m_ip)->symbol;
    m_temps[k]->SetLink(nullptr);
    Step();
    m_temps[k]->SetReference(CValue::Unset, symbol);
    m_refOwners[k] = m_scope;
    if (IsMemberKind(Kind()))
        RaiseError(35);
}

void CInterpretor::OperandIndexName(int k)
{
    auto* record = reinterpret_cast<NameRecord*>(m_ip);
    uint32_t symbol = record->symbol;
    VariableRecord* found = LookupName(record);
    Step();
    RefIndices& ref = m_refIndices[k];
    ref.count = ReadIndices(ref.indices);
    if (found) {
        ElementOperand(k, &found->value, ref);
        return;
    }
    m_temps[k]->SetReference(CValue::ArrayRef, symbol);
    m_refOwners[k] = m_scope;
    if (Kind() != TK_Assign)
        RaiseError(41);
}

void CInterpretor::StringMember(const char* text)
{
    CIBaseClassImpl* string = TemporaryString(text);
    try {
        CallMember(string);
    } catch (...) {
        DestroyObject(string);
        throw;
    }
    EndTemporaryString(string);
}

void CInterpretor::Assign(int k)
{
    CValue* left = m_temps[k];
    CValue* right = m_temps[k + 1];
    if (CValue* variable = left->GetLink()) {
        if (left->GetType() == CValue::ElementRef)
            variable->SetArrayElementAt(left->GetElementReference(), *right);
        else
            variable->CopyFrom(*right);
    } else {
        switch (left->GetType()) {
        case CValue::Unset: {
            uint32_t symbol = left->GetNameReference();
            CIBaseObjectVar* owner = m_refOwners[k];
            // A block's variable made again in the record its end kept, without the call.
            VariableRecord* made = owner->MakeInParked(symbol, m_depth);
            (made ? made : MakeVariable(owner, symbol, m_depth))->value.CopyFrom(*right);
            break;
        }
        case CValue::MemberRef:
            MakeVariable(m_refOwners[k], left->GetNameReference(), 0)->value.CopyFrom(*right);
            break;
        case CValue::ArrayRef:
        case CValue::ArrayMemberRef: {
            int depth = left->GetType() == CValue::ArrayRef ? m_depth : 0;
            VariableRecord* array = MakeVariable(m_refOwners[k], left->GetNameReference(), depth);
            array->value.MakeArray();
            const RefIndices& ref = m_refIndices[k];
            array->value.SetArrayElement(ref.indices, ref.count, *right);
            break;
        }
        default:
            RaiseError(16);
        }
    }
    left->CopyFrom(*right);
    left->SetLink(nullptr);
}

void CInterpretor::ApplyOperator(int k)
{
    CValue* left = m_temps[k];
    CValue* right = m_temps[k + 1];
    uint16_t op = m_pendingOps[k];
    switch (op) {
    case TK_Assign:
        Assign(k);
        return;
    case TK_AddAssign:
    case TK_SubAssign:
    case TK_MulAssign:
    case TK_DivAssign:
    case TK_AndAssign:
    case TK_OrAssign:
    case TK_XorAssign:
    case TK_ModAssign:
    case TK_ShlAssign:
    case TK_ShrAssign: {
        CValue* variable = left->GetLink();
        if (!variable || left->GetType() == CValue::ElementRef)
            RaiseError(41);
        switch (op) {
        case TK_AddAssign: variable->AddAssign(*right); break;
        case TK_SubAssign: variable->SubAssign(*right); break;
        case TK_MulAssign: variable->MulAssign(*right); break;
        case TK_DivAssign: variable->DivAssign(*right); break;
        case TK_AndAssign: variable->AndAssign(*right); break;
        case TK_OrAssign: variable->OrAssign(*right); break;
        case TK_XorAssign: variable->XorAssign(*right); break;
        case TK_ModAssign: variable->ModAssign(*right); break;
        case TK_ShlAssign: variable->ShlAssign(*right); break;
        default: variable->ShrAssign(*right); break;
        }
        left->CopyFrom(*variable);
        left->SetLink(variable);
        return;
    }
    case TK_Question: {
        if (Kind() != TK_Colon)
            RaiseError(16);
        Step();
        CValue middle(this);
        middle.Assign(*right);
        CValue* otherwise = EvaluateExpression();
        if (Truth(left))
            left->Assign(middle);
        else
            left->Assign(*otherwise);
        left->SetLink(nullptr);
        return;
    }
    case TK_Increment:
    case TK_Decrement: {
        CValue* variable = left->GetLink();
        if (!variable || left->GetType() == CValue::ElementRef)
            RaiseError(41);
        if (op == TK_Increment)
            variable->Increment();
        else
            variable->Decrement();
        left->SetLink(nullptr);
        return;
    }
    default:
        break;
    }
    switch (op) {
    case TK_LogicalAnd: left->LogicalAnd(*right); break;
    case TK_LogicalOr: left->LogicalOr(*right); break;
    case TK_GreaterEqual: left->GreaterEqual(*right); break;
    case TK_LessEqual: left->LessEqual(*right); break;
    case TK_Equal: left->Equal(*right); break;
    case TK_Less: left->Less(*right); break;
    case TK_Greater: left->Greater(*right); break;
    case TK_NotEqual: left->NotEqual(*right); break;
    case TK_Not: left->LogicalNotKeepType(); break;
    case TK_BitNot: left->Complement(); break;
    case TK_Plus: left->AddAssign(*right); break;
    case TK_Minus: left->SubAssign(*right); break;
    case TK_Divide: left->DivAssign(*right); break;
    case TK_Multiply: left->MulAssign(*right); break;
    case TK_BitAnd: left->AndAssign(*right); break;
    case TK_BitOr: left->OrAssign(*right); break;
    case TK_BitXor: left->XorAssign(*right); break;
    case TK_Modulo: left->ModAssign(*right); break;
    case TK_ShiftLeft: left->ShlAssign(*right); break;
    case TK_ShiftRight: left->ShrAssign(*right); break;
    default: RaiseError(16);
    }
    left->SetLink(nullptr);
}

void CInterpretor::ReadClassConstant()
{
    int classId = Kind();
    Step();
    if (Kind() != TK_Member)
        RaiseError(16);
    ClassInfo* info = &m_classInfos[classId];
    if (!info->index)
        RaiseError(11);
    int id = ResolveMember(reinterpret_cast<NameRecord*>(m_ip), info);
    Step();
    if (id <= info->constantBoundary || !info->getters)
        RaiseError(16);
    info->getters[id - info->constantBoundary - 1](this);
}

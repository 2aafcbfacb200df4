// Calls and members: the scopes of calls and script objects, kept for reuse; the call of a
// script function (its arguments read by the token walk or from the steps of the form that
// calls, its parameters bound to the scope's slots, its body run by the statement loop or as the
// run of statements it opens with); and member calls and reads, on built-in objects through
// their class's member table, on script objects through their variables. The statement loop,
// the evaluator and the form runner come here for every call.
#include "core/InterpretorInline.h"

#include "core/ClassRegistry.h"

// ---- call scopes --------------------------------------------------------------------------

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
                   : opening == TK_If || opening == TK_Switch || opening == TK_Name || opening == TK_IndexName ||
                           opening == TK_This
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

// A method call that a form makes (see FormMethod), the position at the call's token.
[[gnu::noinline]] uint32_t CInterpretor::CallMethodFromForm(CIBaseObjectVar* object, uint32_t function, uint32_t callStep)
{
    return CallInNewScope(object, function, callStep);
}

// The ')' of the arguments of the call step, which the last argument's FormEnd step stands at;
// a call without arguments has it behind the call's token, where the position stands.
uint8_t* CInterpretor::ArgumentsClose(uint32_t callStep) const
{
    const FormStep& call = m_formSteps[callStep];
    if (call.count == 0)
        return m_ip;
    uint32_t end = call.word;
    for (int i = 1; i < call.count; ++i)
        end = m_formSteps[end].word;
    return m_code + m_formSteps[end].at;
}

// The step behind the arguments of the call step, which the walk read instead.
uint32_t CInterpretor::StepBehindArguments(uint32_t callStep) const
{
    uint32_t first = callStep + 1;
    uint32_t end = m_formSteps[callStep].word;
    for (int i = 0; i < m_formSteps[callStep].count; ++i) {
        first = end + 1;
        end = m_formSteps[end].word;
    }
    return first;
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
    // Most calls stay in their caller's section, which is current already.
    KeepProgramSection();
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
    KeepProgramSection();
    return next;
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

// A member call, or read, on an object and those behind it: a member behind an answer that is a
// text runs on a temporary String, behind any other answer that is no object is error 35.
void CInterpretor::CallMember(CIBaseClassImpl* object)
{
    if (MemberChain(object))
        StringMember(MemberText(GetResult()));
}

// A member call or read on a built-in object, through its class's member table. With a call
// step, a call's arguments are read from the forms behind it and the position is left behind
// them, as the walk leaves it: answers the step behind them (behind the call step for a read).
[[gnu::always_inline]] inline uint32_t CInterpretor::BuiltInMember(CIBaseClassImpl* object, uint32_t callStep)
{
    auto* record = reinterpret_cast<NameRecord*>(m_ip);
    uint16_t kind = record->header.kind;
    ClassInfo* info = object->GetClassInfo();
    if (kind == TK_IndexMember || !info)
        RaiseError(11);
    int id = ResolveMember(record, info);
    Step();
    int level = m_argLevel;
    uint32_t next = callStep + 1;
    if (kind == TK_CallMember) {
        if (callStep == NoCallStep) {
            ReadArguments(level);
        } else {
            next = ReadFormArguments(callStep, level);
            m_ip = ArgumentsClose(callStep);
            Step();  // ')'
        }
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
    return next;
}

// A built-in object's member that a form calls or reads (see FormMethod and FormSingleton), the
// position at the member's token.
[[gnu::noinline]] uint32_t CInterpretor::BuiltInFromForm(CIBaseClassImpl* object, uint32_t callStep)
{
    return BuiltInMember(object, callStep);
}

// A text's member that a form calls (see FormMethod), as OperandAfterValue and StringMember run
// it: the value copied into the result's temporary and linked to it, the member run on a
// temporary String that holds the text, the position at the member's token.
[[gnu::noinline]] uint32_t CInterpretor::TextMethodFromForm(CValue* value, uint32_t callStep)
{
    CValue* out = GetResult();
    out->CopyFrom(*value);
    out->SetLink(value);
    CIBaseClassImpl* string = TemporaryString(MemberText(out));
    uint32_t next;
    try {
        next = BuiltInMember(string, callStep);
    } catch (...) {
        DestroyObject(string);
        throw;
    }
    EndTemporaryString(string);
    return next;
}

// A singleton's member that a form calls or reads, the position at the class's token: as
// CallSingletonMember.
[[gnu::noinline]] uint32_t CInterpretor::SingletonFromForm(uint32_t callStep)
{
    CIBaseClassImpl* object = Singleton(Kind());
    if (!object)
        RaiseError(16);
    Step();
    return BuiltInMember(object, callStep);
}

// The members behind an object, one after the other while each answers an object: true when a
// member follows an answer that is no object, false at the chain's end.
bool CInterpretor::MemberChain(CIBaseClassImpl* object)
{
    for (;;) {
        if (object->GetClassId() == 0)
            AccessUserMember(static_cast<CIBaseObjectVar*>(object));
        else
            BuiltInMember(object, NoCallStep);
        if (!IsMemberKind(Kind()))
            return false;
        CValue* result = GetResult();
        if (result->GetType() != CValue::Object)
            return true;
        object = result->GetObject();
    }
}

// The members behind a value that the walk made without them (a call's answer, a bracket's
// value): an object receives them, a text runs them on a temporary String, any other value is
// error 35.
[[gnu::noinline]] void CInterpretor::ValueMember(CValue* value)
{
    if (value->GetType() == CValue::Object)
        CallMember(value->GetObject());
    else
        StringMember(MemberText(value));
}

// The text of a value that a member follows; error 35 for any other value.
const char* CInterpretor::MemberText(const CValue* value)
{
    if (value->GetType() != CValue::Text)
        RaiseError(35);
    return value->GetString();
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

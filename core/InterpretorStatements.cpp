// Statements: the statement loop (RunLoop) and the dispatch of one statement
// (ExecuteStatement), blocks entered and left, If, Else, While and For with their passes at the
// body's closing brace (a short way for the common shapes of a step and a condition), Break,
// Continue, Return and Delete. An expression goes to EvaluateExpression (its compiled form, else
// the token walk of InterpretorEvaluator.cpp), a run of statements to its form
// (InterpretorForms.cpp), a Switch to InterpretorSwitch.cpp, a call to InterpretorCalls.cpp.
#include "core/InterpretorInline.h"

#include "core/ClassRegistry.h"
#include "core/Program.h"

// ---- blocks -------------------------------------------------------------------------------

const BlockInfo* CInterpretor::FunctionBlock(uint32_t function)
{
    const BlockInfo* block = function ? GetBlock(function - 1) : nullptr;
    if (!block || block->type != BLOCK_Function)
        RaiseError(128);
    return block;
}

[[gnu::noinline]] void CInterpretor::GrowBlockStack() { m_blockStack.resize(m_depth + 16); }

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
        if (IsMemberKind(Kind()))
            ValueMember(GetResult());
        return;
    case TK_Name:
    case TK_IndexName:
        ExpressionStatement();
        return;
    case TK_This:
        if (!StatementRun())
            EvaluateExpression();
        return;
    case TK_CallMember:
        RaiseError(41);
    case TK_Var:
        if (StatementRun())
            return;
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

// ---- loop passes --------------------------------------------------------------------------

namespace {

inline bool IsComparisonKind(uint16_t kind)
{
    return kind == TK_Less || kind == TK_LessEqual || kind == TK_Greater ||
           kind == TK_GreaterEqual || kind == TK_Equal || kind == TK_NotEqual;
}

inline const TokenHeader* TokenAt(const uint8_t* at) { return reinterpret_cast<const TokenHeader*>(at); }

inline const TokenHeader* NextToken(const uint8_t* at) { return TokenAt(at + TokenAt(at)->length); }

}  // namespace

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
    *more = TestAnswer(block, m_temps + base, tested, against, right);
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

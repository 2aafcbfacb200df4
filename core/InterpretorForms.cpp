// Compiled forms of expressions and of runs of statements, and how they are judged.
//
// A form is a flat array of steps (FormStep; their codes, FormCode, are in InterpretorInline.h)
// that does what the token walk would do for one expression, or for a run of statements that the
// statement loop would take one after the other (expression statements, an If with or without
// Else, a Switch whose labels have a table, a Return that ends the run, a loop's whole body with its
// pass): the same temporaries, the same positions for errors, the same results, without decoding
// tokens. InterpretorFormRunner.cpp runs the steps.
//
// A form is judged the first time the token that starts it is reached: JudgeForm for an
// expression (from EvaluateExpression), JudgeRun for a statement (from StatementRun, and on a
// function's first call for the Return its body opens with). The compilers below walk the tokens
// as the precedence loop and the statement loop would, without evaluating anything; a token they
// do not cover keeps the whole expression to the token walk, or ends the run before it. The
// verdict is kept per 4-byte slot of the token stream (m_formOfSlot, m_runOfSlot: FormUnjudged,
// FormNone, or the form's index + 2), so that every later run costs one load.
//
// What a form holds depends on the tokens alone: a name step keeps its token, whose name cache
// entry proves the variable at every run, and every value is tested as the step runs, a step
// going to the token walk's handlers where the types are not those it takes inline. Nothing a
// script does makes a form wrong, so none is judged again while the program runs; the forms are
// dropped (ResetForms) when a run starts and when it ends, and judged again from their first
// run after that. With the short ways off (SetShortWays) no form is judged or run.
#include "core/InterpretorInline.h"

#include "core/ClassRegistry.h"

#include <algorithm>
#include <utility>

namespace {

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
    case TK_Divide: return FormDivide;
    case TK_Modulo: return FormModulo;
    case TK_BitAnd: return FormBitAnd;
    case TK_BitOr: return FormBitOr;
    case TK_BitXor: return FormBitXor;
    case TK_ShiftLeft: return FormShiftLeft;
    case TK_ShiftRight: return FormShiftRight;
    case TK_LogicalAnd: return FormLogicalAnd;
    case TK_LogicalOr: return FormLogicalOr;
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
    default:
        if (code >= FormDivide && code <= FormLogicalOr)
            return static_cast<FormCode>(code - FormDivide + FormDivideLiteral);
        return static_cast<FormCode>(code - FormPlus + FormPlusLiteral);
    }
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

    // An expression may open with a variable's member that its `=` assigns (see
    // FormMemberTarget): that step is told where the expression's steps end.
    bool Expression(uint32_t* at, int base)
    {
        m_at = *at;
        m_start = *at;
        m_target = NoTarget;
        const bool shaped = ExpressionAt(base);
        m_start = NoTarget;
        if (!shaped)
            return false;
        if (m_target != NoTarget && !SkipBehind(m_target))
            return false;
        *at = m_at;
        return true;
    }
    int Depth() const { return m_depth; }
    // Steps of the caller's own touch the temporaries up to k above the base.
    void Touch(int k) { m_depth = std::max(m_depth, k); }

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
                // A name that is the whole left operand of `=` is marked as its target, as an
                // element's step is (a name inside a unary operator or an operation is not).
                if (kind == TK_Assign && LoneOperandIs(FormName, k - 1))
                    m_steps.back().op = TK_Assign;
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
            // A lone name compared with a text literal.
            if (code >= FormLess && code <= FormNotEqual && LoneOperandIs(FormString, k) &&
                m_steps.end()[-2].code == FormName && m_steps.end()[-2].k == k - m_base)
                m_steps.end()[-2].code = FormNameText;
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
        case TK_IndexName:
            Emit(FormLookup, k, token);
            return Element(k, token);
        case CLASS_Math:
        case CLASS_Disk:
        case CLASS_Keyboard:
        case CLASS_System:
        case CLASS_Program:
        case CLASS_Display: {
            // One member behind the class, read or called.
            m_steps.push_back(FormStep{FormSingleton, 0, 0, static_cast<uint16_t>(k - m_base), 0, token, 0});
            if (!Advance())
                return false;
            if (Kind() == TK_CallMember)
                return CallArguments(k);
            // A handler's member reads the assignment behind it itself.
            return Kind() == TK_Member && Advance() && !IsMemberKind(Kind()) && Kind() != TK_Assign;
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
        Emit(FormCall, k);
        return CallArguments(k);
    }

    // A method call of a variable's object or of the this-object (onThis), as Call: the step
    // stands at the operand's first token, the call's token behind it.
    bool Method(int k, uint32_t token, bool onThis)
    {
        m_steps.push_back(FormStep{FormMethod, 0, onThis, static_cast<uint16_t>(k - m_base), 0, token, 0});
        return CallArguments(k);
    }

    // The arguments of the call whose step is the last one, the position at the call's token.
    bool CallArguments(int k)
    {
        const auto call = static_cast<uint32_t>(m_steps.size() - 1);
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

    // The indices of an element whose array's look-up step is the last one, the position at
    // the token that opens them (token), and the element's step.
    bool Element(int k, uint32_t token)
    {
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

    // A variable's or the this-object's indexed member (onThis), the position at its token: the
    // member's look-up, as a variable's array is looked up, then its indices and element. The
    // walk takes the operand whole, its steps passed over, when no script object has the member.
    bool IndexedMember(int k, uint32_t token, bool onThis)
    {
        const auto lookup = static_cast<uint32_t>(m_steps.size());
        m_steps.push_back(FormStep{FormMemberLookup, onThis ? MemberOfThis : uint8_t{0}, 0, static_cast<uint16_t>(k - m_base),
                                   0, token, m_at});
        return Element(k, m_at) && SkipBehind(lookup);
    }

    // The step at index is told its distance to the steps' end, where the walk that takes its
    // operand or expression goes on; false when that does not fit.
    bool SkipBehind(size_t index)
    {
        const size_t skip = m_steps.size() - index;
        if (skip > UINT16_MAX)
            return false;
        m_steps[index].skip = static_cast<uint16_t>(skip);
        return true;
    }

    // An operand that the token walk takes whole, from its first token: with at most one member
    // (read or called) and none behind it, it ends where the tokens say whatever it finds, but
    // for a member of a built-in object, which may read the assignment behind it (an event
    // handler's): a variable's member before one is left to the walk.
    bool WalkedOperand(int k, uint32_t token)
    {
        const uint16_t first = HeaderAt(m_code, token)->kind;
        // The walk's New takes no member behind its arguments: the walk stops there.
        if (first == TK_New && IsMemberKind(Kind()))
            return false;
        if (Kind() == TK_IndexMember && (first == TK_Name || first == TK_This))
            return IndexedMember(k, token, first == TK_This);
        uint32_t member = 0;
        uint16_t chain = 0;  // the members behind the first
        if (Kind() == TK_Member) {
            if (first == TK_Name || first == TK_This)
                member = m_at;
            if (!Advance())
                return false;
            while (member && Kind() == TK_Member && chain < MaxMemberChain) {
                ++chain;
                if (!Advance())
                    return false;
            }
        } else if (Kind() == TK_CallMember) {
            if (first == TK_Name || first == TK_This)
                return Method(k, token, first == TK_This);
            if (!Advance() || !SkipArguments(k))
                return false;
        }
        const bool assigned = Kind() == TK_Assign;
        if (IsMemberKind(Kind()) || (first == TK_Name && assigned && (!member || token != m_start)))
            return false;
        const bool target = member && assigned && token == m_start;
        if (target)
            m_target = static_cast<uint32_t>(m_steps.size());
        const FormCode code = target ? FormMemberTarget : member ? FormMember : FormOperand;
        m_steps.push_back(FormStep{static_cast<uint8_t>(code), first == TK_This ? MemberOfThis : uint8_t{0}, chain,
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
    static constexpr uint16_t MaxMemberChain = 15;
    uint32_t m_at = 0;
    int m_depth = 0;
    int m_nesting = 0;
    // The temporaries are counted from the form's base; steps count theirs from that of the
    // form they belong to, a call's for its arguments.
    int m_base = 0;
    uint16_t m_pending[MaxFormDepth] = {};
    // Where the expression being compiled starts, and its member target's step.
    static constexpr uint32_t NoTarget = UINT32_MAX;
    uint32_t m_start = NoTarget;
    uint32_t m_target = NoTarget;
};

// Turns the statements of a run into steps: expression statements, If statements without an
// Else whose branch is a braced block of such statements or a lone Return, If statements with
// one Else whose two branches are each such a block, a Return or one such statement, Switch statements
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
    // With followed set, the caller's statement loop work comes right behind the statement's
    // steps (see LoneBranch).
    bool Statement(uint32_t at, uint32_t* leave, int* count, bool followed = false)
    {
        if (!Fits(at, sizeof(WordRecord)))
            return false;
        const uint16_t kind = HeaderAt(m_code, at)->kind;
        if (kind == TK_Name || kind == TK_IndexName || kind == TK_This) {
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
        if (kind == TK_Var)
            return Declaration(at, leave, count);
        if (kind == TK_Switch)
            return Switch(at, leave, count);
        return kind == TK_If && If(at, leave, count, followed);
    }

    // A Var statement that assigns the name it declares: the declaring step, then the
    // expression's steps, its name read by the walk's own operand, which finds a declared name
    // in the current scope alone.
    bool Declaration(uint32_t at, uint32_t* leave, int* count)
    {
        if (!HeaderAt(m_code, at)->length)
            return false;
        const uint32_t name = at + HeaderAt(m_code, at)->length;
        if (!Fits(name, sizeof(NameRecord)) || HeaderAt(m_code, name)->kind != TK_Name)
            return false;
        const size_t declare = m_steps.size();
        Emit(FormDeclare, at);
        m_steps[declare].word = name;
        uint32_t stop = name;
        if (!m_expressions.Expression(&stop, 0) || m_steps.size() - declare < 3 || !Fits(stop, sizeof(WordRecord)) ||
            HeaderAt(m_code, stop)->kind != TK_Semicolon)
            return false;
        FormStep& operand = m_steps[declare + 1];
        if (operand.code != FormName || operand.word != name)
            return false;
        operand = FormStep{FormOperand, 0, 0, operand.k, 0, name, 0};
        *leave = stop;
        ++*count;
        return true;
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
    // at the branch when the condition holds, and goes on behind it when it does not. An If with
    // an Else goes to IfElse.
    bool If(uint32_t at, uint32_t* leave, int* count, bool followed)
    {
        if (!Fits(at, sizeof(JumpRecord)) || !HeaderAt(m_code, at)->length)
            return false;
        const uint32_t target = reinterpret_cast<const JumpRecord*>(m_code + at)->target;
        uint32_t stop = at + HeaderAt(m_code, at)->length;
        if (!m_expressions.Expression(&stop, 0) || !Fits(stop, sizeof(WordRecord)) || !HeaderAt(m_code, stop)->length)
            return false;
        // Behind the token that the condition's evaluation steps over.
        const uint32_t open = stop + HeaderAt(m_code, stop)->length;
        if (target <= open || !Fits(target, sizeof(WordRecord)))
            return false;
        if (HeaderAt(m_code, target)->kind == TK_Else)
            return IfElse(open, target, leave, count, followed);
        const size_t test = m_steps.size();
        const int counted = *count;
        *leave = target;
        if (!Branch(open, target, count)) {
            m_steps.resize(test);
            *count = counted;
            if (!followed || !LoneBranch(open, target, leave, count)) {
                m_steps.resize(test);
                *count = counted;
                Emit(FormIf, open);
                Emit(FormLeave, open);
                m_steps[test].word = static_cast<uint32_t>(m_steps.size());
                *leave = target;
            }
        }
        ++*count;
        return true;
    }

    // The branch at open of an If without Else that is one expression or Var statement ending
    // at target. The statement loop counts the If and the branch, standing at the branch's end
    // (*leave), or the If alone, standing at target: the condition's false way goes to two
    // steps that the run's judge makes the caller's work behind the If, but standing at target
    // (see PlaceLoneBranches), and the true way passes over them to the caller's own.
    bool LoneBranch(uint32_t open, uint32_t target, uint32_t* leave, int* count)
    {
        const uint16_t kind = HeaderAt(m_code, open)->kind;
        if (kind != TK_Name && kind != TK_IndexName && kind != TK_This && kind != TK_Var)
            return false;
        const size_t test = m_steps.size();
        Emit(FormIf, open);
        Emit(FormStatement, open);
        uint32_t left = open;
        if (!Statement(open, &left, count) || Next(left) != target)
            return false;
        OtherWay(left, test, target);
        *leave = left;
        return true;
    }

    // The way that ends at left passes over two steps, which the step from (a condition's or an
    // Else's) goes to: the caller's work behind the statement, standing at at (see
    // PlaceLoneBranches).
    void OtherWay(uint32_t left, size_t from, uint32_t at)
    {
        const size_t over = m_steps.size();
        Emit(FormElse, left);
        m_steps[from].word = static_cast<uint32_t>(m_steps.size());
        Emit(FormLoneFalse, at);
        Emit(FormLoneFalse, at);
        m_steps[over].word = static_cast<uint32_t>(m_steps.size());
    }

public:
    // The false ways of the run's lone branches (see LoneBranch) and the Else jumps that stand
    // elsewhere than their Else's statement (see IfElse), from its first step, once the
    // caller's work behind each is the step after them: a statement step, the run's end or the
    // loop's pass.
    void PlaceLoneBranches(size_t first)
    {
        for (size_t at = first; at + 2 < m_steps.size(); ++at) {
            if (m_steps[at].code != FormLoneFalse)
                continue;
            FormStep* ways = &m_steps[at];
            const FormStep& behind = ways[2];
            const uint32_t target = ways[0].at;
            ways[1] = FormStep{FormElse, 0, 0, 0, 0, target, static_cast<uint32_t>(at + 3)};
            if (behind.code == FormStatement) {
                ways[0] = FormStep{FormStatement, 0, 0, 0, 0, target, behind.word};
            } else if (behind.code == FormLoop) {
                ways[0] = behind;
                ways[0].at = target;
                ways[0].op = static_cast<uint16_t>(behind.at + behind.op - target);
            } else {
                ways[0] = FormStep{FormEnd, 0, 0, 0, 0, target, 0};
            }
        }
    }

private:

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
        Emit(FormIf, open);
        Emit(FormStatement, open);
        if (!Block(open, target, count))
            return false;
        m_steps[test].word = static_cast<uint32_t>(m_steps.size());
        return true;
    }

    // An If whose branch at open ends at the Else at target, and the statement of that Else:
    // each a lone Return, a braced block, or a statement that the run takes (an If with or
    // without Else among them), the Else's own jump between them. The statement loop counts the
    // If, the branch's statements and then the Else, or the If and the Else's statements, and
    // stands behind the Else's statement either way.
    bool IfElse(uint32_t open, uint32_t target, uint32_t* leave, int* count, bool followed)
    {
        if (!Fits(target, sizeof(JumpRecord)) || !HeaderAt(m_code, target)->length)
            return false;
        const uint32_t start = target + HeaderAt(m_code, target)->length;
        const uint32_t end = reinterpret_cast<const JumpRecord*>(m_code + target)->target;
        // A second Else of the same If is left to the statement loop.
        if (end <= start || !Fits(end, sizeof(WordRecord)) || HeaderAt(m_code, end)->kind == TK_Else)
            return false;
        const size_t test = m_steps.size();
        Emit(FormIf, open);
        Emit(FormStatement, open);
        uint32_t left = target;
        if (!Arm(open, target, &left, count))
            return false;
        Emit(FormStatement, left);
        const size_t jump = m_steps.size();
        Emit(FormElse, target);
        m_steps[test].word = static_cast<uint32_t>(m_steps.size());
        Emit(FormStatement, start);
        // The statement loop counts the Else's statement standing where it leaves it, or the Else
        // itself standing at end: where those differ (a lone expression statement, left at its
        // ';'), the Else's jump goes to the caller's work standing at end (see LoneBranch).
        left = end;
        if (!Arm(start, end, &left, count) || (left != end && !followed))
            return false;
        if (left != end)
            OtherWay(left, jump, end);
        else
            m_steps[jump].word = static_cast<uint32_t>(m_steps.size());
        *leave = left;
        return true;
    }

    // A branch at start whose statements end at end, and where the statement loop stands behind
    // it (left): as IfElse takes it.
    bool Arm(uint32_t start, uint32_t end, uint32_t* left, int* count)
    {
        if (Return(start, count))
            return true;
        if (Fits(start, sizeof(WordRecord)) && HeaderAt(m_code, start)->kind == TK_LBrace)
            return Block(start, end, count);
        return Statement(start, left, count) && (*left == end || Next(*left) == end);
    }

    // The braced block at open whose '}' the statement loop leaves at target: the block
    // entered, its statements, the work behind the last one and the block left.
    bool Block(uint32_t open, uint32_t target, int* count)
    {
        if (!Fits(open, sizeof(BraceRecord)) || HeaderAt(m_code, open)->kind != TK_LBrace || !HeaderAt(m_code, open)->length)
            return false;
        const BlockInfo* block = m_program.GetBlock(reinterpret_cast<const BraceRecord*>(m_code + open)->block);
        if (!block || block->type != BLOCK_Braced || block->body != open || block->end <= open ||
            !Fits(block->end, sizeof(BraceRecord)) || HeaderAt(m_code, block->end)->kind != TK_RBrace ||
            target != block->end + HeaderAt(m_code, block->end)->length)
            return false;
        Emit(FormOpenBrace, open);
        uint32_t inner = open + HeaderAt(m_code, open)->length;
        uint32_t innerLeave = inner;
        while (inner != block->end) {
            Emit(FormStatement, innerLeave);
            if (!Statement(inner, &innerLeave, count, true))
                return false;
            inner = Next(innerLeave);
            if (!inner || inner > block->end)
                return false;
        }
        Emit(FormStatement, innerLeave);
        Emit(FormCloseBrace, block->end);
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
    if (kind != TK_If && kind != TK_Switch && kind != TK_Return && kind != TK_Var) {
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
    if (m_forms.size() < 0xFFFFFFF0u && run.Statement(start, &leave, &count, true)) {
        for (int statements = 1; statements < MaxRunStatements; ++statements) {
            const uint32_t next = run.Next(leave);
            if (!next)
                break;
            const size_t before = m_formSteps.size();
            m_formSteps.push_back(FormStep{FormStatement, 0, 0, 0, 0, leave, next});
            uint32_t left = leave;
            if (!run.Statement(next, &left, &count, true)) {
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
        // pass is taken without leaving it; the form's steps would be the same. A pass that has
        // a short way whole (see LoopPass) is one step of its own: it is quicker still.
        const size_t loop = m_formSteps.size() - 1;
        const uint8_t shape = block->passShape ? block->passShape : PassShape(block);
        uint32_t step = block->fourth;
        uint32_t test = block->third;
        if ((shape & (PassShort | PassTestWhole)) == (PassShort | PassTestWhole)) {
            m_formSteps[loop].count = 1;
            m_formSteps.push_back(FormStep{FormShortPass, 0, 0, 0, 0, brace, static_cast<uint32_t>(first)});
            // The pass's temporaries: the answer and the right operand.
            compiler.Touch(2);
        } else if (test) {
            // A For's step of the short shape before a condition that begins with a comparison
            // has a step of its own before its steps, which passes over them.
            const size_t quick = m_formSteps.size();
            const bool quickStep = block->type == BLOCK_For && (shape & PassQuickStep) && (shape & PassTestLeads);
            if (quickStep)
                m_formSteps.push_back(FormStep{FormShortStep, static_cast<uint8_t>((shape & PassStepDown) != 0), 0, 0,
                                               0, block->fourth, 0});
            const bool stepped = !step || compiler.Expression(&step, 0);
            if (quickStep)
                m_formSteps[quick].word = static_cast<uint32_t>(m_formSteps.size());
            if (stepped && compiler.Expression(&test, 0)) {
                m_formSteps[loop].count = 1;
                m_formSteps.push_back(FormStep{FormPass, 0, 0, 0, 0, test, static_cast<uint32_t>(first)});
            } else {
                m_formSteps.resize(loop + 1);
            }
        } else {
            m_formSteps.resize(loop + 1);
        }
    }
    m_formSteps.push_back(FormStep{FormEnd, 0, 0, 0, 0, leave, 0});
    run.PlaceLoneBranches(first);
    m_forms.push_back(ExpressionForm{static_cast<uint32_t>(first), static_cast<uint32_t>(compiler.Depth() + 1)});
    return m_runOfSlot[slot] = static_cast<uint32_t>(m_forms.size() + 1);
}

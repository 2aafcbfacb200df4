// The runner of compiled forms (see InterpretorForms.cpp for what a form is): one handler per
// step code, each going straight to the next step's, with the integer and double cases of the
// operators, names, elements and the statement loop's work between statements done inline.
// A step whose values are not of those cases sets the position and the current temporary as the
// token walk would have them (FORM_SLOW) and calls the walk's own handler (ApplyOperator, Assign,
// an operand of InterpretorEvaluator.cpp), so that errors and results stay the same.
#include "core/InterpretorInline.h"

#include <utility>

// The member that a member step reads when script objects hold it and every member of its chain
// before it (one that holds no script object ends the chain), else null: the walk's case, but
// for a last member that its object does not have, that object then in *holder and the
// member's symbol in *symbol. The walk's position stands at the step's first token.
[[gnu::always_inline]] inline VariableRecord* CInterpretor::MemberOfStep(const FormStep& step, CIBaseObjectVar** holder,
                                                                        uint32_t* symbol)
{
    CIBaseClassImpl* object = m_this;
    if (!(step.count & MemberOfThis)) {
        VariableRecord* found = m_ip != m_declaring ? FindName(reinterpret_cast<NameRecord*>(m_ip)) : nullptr;
        object = found ? found->value.ObjectOrNull() : nullptr;
        if (!object || object->GetClassId() != 0)
            return nullptr;
    }
    uint32_t word = step.word;
    for (uint32_t more = step.op;; --more) {
        const auto* token = reinterpret_cast<const NameRecord*>(m_code + word);
        VariableRecord* member = static_cast<CIBaseObjectVar*>(object)->FindVariable(token->symbol);
        if (!more) {
            if (!member) {
                *holder = static_cast<CIBaseObjectVar*>(object);
                *symbol = token->symbol;
            }
            return member;
        }
        if (!member)
            return nullptr;
        object = member->value.ObjectOrNull();
        if (!object || object->GetClassId() != 0)
            return nullptr;
        word += token->header.length;
    }
}

// The steps of a form, each handler going straight to the next one's.
CValue* CInterpretor::RunForm(const ExpressionForm& form, int base)
{
    static const void* const handlers[] = {
        // In the order of FormCode.
        &&name, &&nameIndex, &&nameSumIndex, &&lookup, &&memberLookup, &&index, &&lastIndex, &&element, &&integer, &&real, &&text,
        &&omitted, &&paren, &&unary, &&unary, &&unary, &&preStep, &&assign, &&addAssign,
        &&subAssign, &&store, &&postStep, &&plus, &&minus, &&multiply, &&less, &&lessEqual,
        &&greater, &&greaterEqual, &&equal, &&notEqual, &&plusLiteral, &&minusLiteral,
        &&multiplyLiteral, &&lessLiteral, &&lessEqualLiteral, &&greaterLiteral,
        &&greaterEqualLiteral, &&equalLiteral, &&notEqualLiteral, &&plusName, &&minusName,
        &&multiplyName, &&lessName, &&lessEqualName, &&greaterName, &&greaterEqualName, &&equalName,
        &&notEqualName, &&nameText, &&divide, &&modulo, &&bitAnd, &&bitOr, &&bitXor, &&shiftLeft, &&shiftRight,
        &&logicalAnd, &&logicalOr, &&binary, &&assignLiteral, &&addAssignLiteral, &&subAssignLiteral,
        &&storeLiteral, &&divideLiteral, &&moduloLiteral, &&bitAndLiteral, &&bitOrLiteral, &&bitXorLiteral,
        &&shiftLeftLiteral, &&shiftRightLiteral, &&logicalAndLiteral, &&logicalOrLiteral, &&binaryLiteral, &&call, &&method, &&singleton, &&operand, &&member, &&memberTarget, &&declare, &&statement, &&loop, &&pass, &&shortPass, &&shortStep, &&ifTest, &&elseJump, &&openBrace, &&closeBrace, &&switchEnter, &&caseJump, &&breakOut, &&returnOut, &&returned, &&done, &&done, &&done,
    };
    static_assert(sizeof handlers / sizeof handlers[0] == FormEnd + 1, "one handler per form code");
    if (base + static_cast<int>(form.depth) >= m_tempCapacity)
        GrowTemporaries(base + static_cast<int>(form.depth));
    CValue** temps = m_temps + base;
    VariableRecord* arrays[MaxFormDepth];
    int32_t indexValue = 0;  // the integer of an element's last index, read before its step's work
    const FormStep* step = m_formSteps.data() + form.first;
#define FORM_NEXT() goto* handlers[(++step)->code]
// On at the step of that index, after a call or walk that may have judged new forms (which
// moves the steps) and grown the temporaries.
#define FORM_GO_TO(index)                         \
    do {                                          \
        const uint32_t to = (index);              \
        temps = m_temps + base;                   \
        step = m_formSteps.data() + to;           \
        goto* handlers[step->code];               \
    } while (0)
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
            if (step->code == FormName && step->op == TK_Assign) {
                // The target of `=` takes no copy of the text or object it is about to lose:
                // the assignment reads only its link.
                out->SetInt(0);
                out->SetLink(&found->value);
                FORM_NEXT();
            }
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
nameText: {
    // The name's text compared without its copy; the literal is left above as its step leaves it.
    VariableRecord* found = FindName(reinterpret_cast<NameRecord*>(m_code + step->word));
    if (!found || found->value.GetType() != CValue::Text)
        goto name;
    CValue* literal = temps[step->k + 1];
    literal->SetString(StringText(HeaderAt(m_code, step[1].word)), true);
    literal->SetLink(nullptr);
    CValue* out = temps[step->k];
    out->SetInt(TextOrder(step[2].op, found->value.GetString(), literal->GetString()));
    out->SetLink(nullptr);
    step += 2;
    FORM_NEXT();
}
lookup:
    arrays[step->k] = FindName(reinterpret_cast<NameRecord*>(m_code + step->word));
    FORM_NEXT();
memberLookup: {
    FORM_SLOW();
    CIBaseObjectVar* holder = nullptr;
    uint32_t symbol = 0;
    if (VariableRecord* member = MemberOfStep(*step, &holder, &symbol)) {
        arrays[step->k] = member;
        FORM_NEXT();
    }
    const auto behind = static_cast<uint32_t>(step - m_formSteps.data()) + step->skip;
    WalkedOperand(base + step->k);
    FORM_GO_TO(behind);
}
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
    if (variable->GetType() == CValue::Text)
        goto storeSlow;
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
// The operands of an operator step with an integer literal for its right operand, which the step
// writes to its temporary as b.
#define FORM_LITERAL_OPERAND                           \
    CValue* left = temps[step->k];                     \
    CValue* right = temps[step->k + 1];                \
    const auto b = static_cast<int32_t>(step->word);   \
    right->SetInt(b);                                  \
    right->SetLink(nullptr);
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
    FORM_LITERAL_OPERAND                                              \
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
// An operator whose answer on two integers IntegerAnswer gives: anything else (other types, a
// division by zero) goes by the general step.
#define FORM_INTEGER_OPERATOR(label, literal, op)                                                    \
label: {                                                                                          \
    CValue* left = temps[step->k];                                                                \
    const CValue* right = temps[step->k + 1];                                                     \
    int32_t answer;                                                                               \
    if ((left->GetType() | right->GetType()) == CValue::Int && IntegerAnswer(op, left->GetInt(), right->GetInt(), &answer)) { \
        left->SetInt(answer);                                                                     \
        left->SetLink(nullptr);                                                                   \
        FORM_NEXT();                                                                              \
    }                                                                                             \
    goto binary;                                                                                  \
}                                                                                                 \
literal: {                                                                                        \
    FORM_LITERAL_OPERAND                                                                          \
    int32_t answer;                                                                               \
    if (left->GetType() == CValue::Int && IntegerAnswer(op, left->GetInt(), b, &answer)) {       \
        left->SetInt(answer);                                                                     \
        left->SetLink(nullptr);                                                                   \
        FORM_NEXT();                                                                              \
    }                                                                                             \
    goto binary;                                                                                  \
}
    FORM_INTEGER_OPERATOR(divide, divideLiteral, TK_Divide)
    FORM_INTEGER_OPERATOR(modulo, moduloLiteral, TK_Modulo)
    FORM_INTEGER_OPERATOR(bitAnd, bitAndLiteral, TK_BitAnd)
    FORM_INTEGER_OPERATOR(bitOr, bitOrLiteral, TK_BitOr)
    FORM_INTEGER_OPERATOR(bitXor, bitXorLiteral, TK_BitXor)
    FORM_INTEGER_OPERATOR(shiftLeft, shiftLeftLiteral, TK_ShiftLeft)
    FORM_INTEGER_OPERATOR(shiftRight, shiftRightLiteral, TK_ShiftRight)
    FORM_INTEGER_OPERATOR(logicalAnd, logicalAndLiteral, TK_LogicalAnd)
    FORM_INTEGER_OPERATOR(logicalOr, logicalOrLiteral, TK_LogicalOr)
#undef FORM_INTEGER_OPERATOR
#undef FORM_LITERAL_OPERAND
binary:
    if (IntegerOperation(step->op, temps[step->k], *temps[step->k + 1]) ||
        DoubleOperation(step->op, temps[step->k], *temps[step->k + 1]) ||
        TextComparison(step->op, temps[step->k], *temps[step->k + 1]))
        FORM_NEXT();
    FORM_SLOW();
    if (step->op == TK_Plus && step[1].code == FormAssign && step[1].k + 1 == step->k && temps[step->k]->GetLink() &&
        AppendInPlace(base + step->k))
        FORM_NEXT();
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
    FORM_GO_TO(CallFromForm(static_cast<uint32_t>(step - m_formSteps.data())));
}
method: {
    // As AccessUserMember calls a script object's method, with the position at the call's token;
    // any other case is the walk's, which reads the arguments itself.
    FORM_SLOW();
    const auto at = static_cast<uint32_t>(step - m_formSteps.data());
    CIBaseClassImpl* object = m_this;
    uint8_t* call = m_ip + reinterpret_cast<const TokenHeader*>(m_ip)->length;
    if (!step->op) {
        VariableRecord* found = m_ip != m_declaring ? FindName(reinterpret_cast<NameRecord*>(m_ip)) : nullptr;
        object = found ? found->value.ObjectOrNull() : nullptr;
        if (found && found->value.GetType() == CValue::Text && !found->IsParked()) {
            m_ip = call;
            FORM_GO_TO(TextMethodFromForm(&found->value, at));
        }
    }
    if (object && object->GetClassId() == 0) {
        const uint32_t symbol = reinterpret_cast<const NameRecord*>(call)->symbol;
        VariableRecord* member = static_cast<CIBaseObjectVar*>(object)->FindVariable(symbol);
        if (member && member->value.GetType() == CValue::Function) {
            temps[step->k]->SetLink(nullptr);
            m_ip = call;
            FORM_GO_TO(CallMethodFromForm(static_cast<CIBaseObjectVar*>(object), member->value.GetFunction(), at));
        }
    } else if (object) {
        // A built-in object's member, as MemberChain calls it.
        temps[step->k]->SetLink(nullptr);
        m_ip = call;
        FORM_GO_TO(BuiltInFromForm(object, at));
    }
    WalkedOperand(base + step->k);
    FORM_GO_TO(StepBehindArguments(at));
}
singleton: {
    FORM_SLOW();
    temps[step->k]->SetLink(nullptr);
    FORM_GO_TO(SingletonFromForm(static_cast<uint32_t>(step - m_formSteps.data())));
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
member:
memberTarget: {
    // As the walk reads a member of a script object that has it: a copy linked to the member.
    FORM_SLOW();
    CIBaseObjectVar* holder = nullptr;
    uint32_t symbol = 0;
    if (VariableRecord* member = MemberOfStep(*step, &holder, &symbol)) {
        CValue* out = temps[step->k];
        out->CopyFrom(member->value);
        out->SetLink(&member->value);
        FORM_NEXT();
    }
    if (step->code == FormMember)
        goto operand;
    if (holder) {
        // The member the assignment makes, referred to as AccessUserMember refers to it.
        CValue* out = temps[step->k];
        out->SetLink(nullptr);
        out->SetReference(CValue::MemberRef, symbol);
        m_refOwners[base + step->k] = holder;
        FORM_NEXT();
    }
    // A built-in object's member may take the assignment itself (an event handler's), and a
    // member to make is the walk's: the walk takes the whole expression, from this its first
    // step, into the temporary its steps would leave.
    const auto behind = static_cast<uint32_t>(step - m_formSteps.data()) + step->skip;
    m_current = base;
    EvaluateTokens();
    FORM_GO_TO(behind);
}
declare:
    // As ExecuteStatement takes a Var: the name behind it is the one the walk's operand declares.
    m_declaring = m_code + step->word;
    FORM_NEXT();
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
passOfLoop:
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
shortPass: {
    // As the loop step without the pass's steps does the pass (see PassLoop), on the block its
    // brace closes. Integers whose names the cache proves in this look-up period (ProvedName)
    // are stepped and tested here; anything else goes by the statement loop's pass, before
    // anything has changed.
    const BlockInfo* block = m_blockStack[m_depth];
    const uint8_t shape = block->passShape;
    VariableRecord* stepped = nullptr;
    VariableRecord* tested = nullptr;
    VariableRecord* against = nullptr;
    const uint8_t* test = m_code + block->third;
    if (block->type == BLOCK_For) {
        stepped = ProvedName(reinterpret_cast<const NameRecord*>(m_code + block->fourth));
        if (!stepped || stepped->value.GetType() != CValue::Int)
            goto fullPass;
    }
    tested = stepped && (shape & PassTestsStepped) ? stepped : ProvedName(reinterpret_cast<const NameRecord*>(test));
    if (!tested || tested->value.GetType() != CValue::Int)
        goto fullPass;
    if (shape & PassAgainstName) {
        against = ProvedName(reinterpret_cast<const NameRecord*>(test + block->testRight));
        if (!against || against->value.GetType() != CValue::Int)
            goto fullPass;
    }
    if (stepped) {
        if (shape & PassStepDown)
            stepped->value.Decrement();
        else
            stepped->value.Increment();
    }
    if (!TestAnswer(block, temps, tested, against, test + block->testRight)) {
        m_current = base;
        LeaveBlock(block);
        return m_temps[base + 1];
    }
    if (m_attention) {
        m_ip = After(block->body);
        m_current = base;
        return m_temps[base + 1];
    }
    step = m_formSteps.data() + step->word;
    FORM_COUNT_STATEMENT(After(block->body));
    goto* handlers[step->code];
fullPass:
    m_ip = m_code + step->at;
    goto passOfLoop;
}
shortStep: {
    // An integer whose name the cache proves is stepped here and the step's own steps passed
    // over: the condition's steps behind them write the two temporaries those would leave before
    // anything reads them (see LoopPass). Anything else goes by the step's steps.
    VariableRecord* stepped = ProvedName(reinterpret_cast<const NameRecord*>(m_code + step->at));
    if (!stepped || stepped->value.GetType() != CValue::Int)
        FORM_NEXT();
    if (step->count)
        stepped->value.Decrement();
    else
        stepped->value.Increment();
    step = m_formSteps.data() + step->word;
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
elseJump:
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
#undef FORM_GO_TO
#undef FORM_SLOW
#undef FORM_COUNT_STATEMENT
    m_ip = m_code + step->at;
    m_current = base;
    return m_temps[base + 1];
}

// The evaluator's token walk: the precedence loop over an expression's tokens (EvaluateTokens),
// its operands (names, elements, literals, brackets, unary operators, singletons and class
// constants, a text's member call through a temporary String) and its operators, assignments
// and the conditional. It is the general way that every expression takes when it has no compiled
// form (see InterpretorForms.cpp), and the one the form runner falls back on for any value its
// steps do not take inline. Calls and member calls go to InterpretorCalls.cpp.
#include "core/InterpretorInline.h"

#include "core/ClassRegistry.h"

#include <cstdlib>
#include <utility>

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
    if (IsMemberKind(Kind()))
        StringMember(MemberText(out));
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
        if (IsMemberKind(Kind()))
            ValueMember(m_temps[k]);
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
        // Behind the answer of a member call.
        if (IsMemberKind(Kind()))
            ValueMember(m_temps[k]);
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
        if (IsMemberKind(Kind()))
            ValueMember(m_temps[k]);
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

// Members behind a text, each run on a temporary String that holds the text, the chain going on
// from their answers (see CallMember).
void CInterpretor::StringMember(const char* text)
{
    for (;;) {
        CIBaseClassImpl* string = TemporaryString(text);
        bool more;
        try {
            more = MemberChain(string);
        } catch (...) {
            DestroyObject(string);
            throw;
        }
        EndTemporaryString(string);
        if (!more)
            return;
        text = MemberText(GetResult());
    }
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

// The sum of `v = v + e` whose left operand is the text of v, from the form runner, the sum's
// operands at k and k + 1 and the assignment's target at k - 1: e appended to v as `v += e`
// appends it, in the text's own room when v alone holds it, the temporaries left as the sum
// and the assignment leave them. False, with nothing done, for any other case.
bool CInterpretor::AppendInPlace(int k)
{
    CValue* target = m_temps[k - 1];
    CValue* left = m_temps[k];
    const CValue* right = m_temps[k + 1];
    CValue* variable = left->GetLink();
    if (!variable || target->GetLink() != variable || left->GetType() == CValue::ElementRef ||
        target->GetType() == CValue::ElementRef || right->GetType() > CValue::Text || !left->SharesTextWith(*variable))
        return false;
    target->SetInt(0);
    left->SetInt(0);
    variable->AddAssign(*m_temps[k + 1]);
    left->CopyFrom(*variable);
    left->SetLink(nullptr);
    return true;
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
        DropCopyOfText(op, left, *variable, *right);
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

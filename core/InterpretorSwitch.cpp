// The Switch statement: the walk of its labels, and for labels that are all integer literals or
// all text literals their table, made on the first run, through which a selector of their type
// finds its label.
#include "core/Interpretor.h"

#include <algorithm>
#include <cstring>

const CInterpretor::SwitchTable* CInterpretor::SwitchTableOf(uint32_t blockIndex, uint32_t label)
{
    if (blockIndex >= m_switchOfBlock.size())
        return nullptr;
    uint32_t table = m_switchOfBlock[blockIndex];
    if (table == FormUnjudged)
        table = JudgeSwitch(blockIndex, label);
    return table == FormNone ? nullptr : &m_switchTables[table - 2];
}

// Walks the labels as StatementSwitch does: a table when every Case label is one integer
// literal, negated or not, before its ';', or every one a text literal.
[[gnu::noinline]] uint32_t CInterpretor::JudgeSwitch(uint32_t blockIndex, uint32_t label)
{
    const uint32_t length = GetStreamLength();
    auto header = [this, length](uint32_t at) -> const TokenHeader* {
        return at + sizeof(WordRecord) <= length ? reinterpret_cast<const TokenHeader*>(At(at)) : nullptr;
    };
    size_t first = m_switchCases.size();
    int32_t last = 0;
    bool valid = true;
    bool integers = false, texts = false;
    for (size_t labels = 0; label && valid; ++labels) {
        const TokenHeader* token = header(label);
        if (!token || labels > length) {
            valid = false;
            break;
        }
        uint32_t next = reinterpret_cast<const JumpRecord*>(token)->target;
        if (token->kind == TK_Case) {
            uint32_t literal = label + token->length;
            const TokenHeader* value = header(literal);
            // A negated integer literal is as the walk's unary minus makes it.
            const bool negated = value && value->length && value->kind == TK_Minus;
            if (negated) {
                literal += value->length;
                value = header(literal);
            }
            const TokenHeader* end = value && value->length ? header(literal + value->length) : nullptr;
            valid = token->length && value && value->length && end && end->length && end->kind == TK_Semicolon;
            if (valid && (value->kind == TK_Int || value->kind == TK_Hex)) {
                integers = true;
                const uint32_t word = reinterpret_cast<const WordRecord*>(value)->value;
                last = static_cast<int32_t>(negated ? 0u - word : word);
            } else if (valid && !negated && value->kind == TK_String) {
                texts = true;
                last = static_cast<int32_t>(literal);
            } else {
                valid = false;
            }
            if (valid)
                m_switchCases.push_back(SwitchCase{last, literal + value->length + end->length});
        }
        label = next;
    }
    if (!valid || (integers && texts) || m_switchTables.size() >= 0xFFFFFFF0u) {
        m_switchCases.resize(first);
        return m_switchOfBlock[blockIndex] = FormNone;
    }
    SwitchTable table{static_cast<uint32_t>(first), static_cast<uint32_t>(m_switchCases.size() - first), last};
    table.text = texts;
    if (texts) {
        std::stable_sort(m_switchCases.begin() + static_cast<long>(first), m_switchCases.end(),
                         [this](const SwitchCase& a, const SwitchCase& b) {
                             return std::strcmp(LabelText(a), LabelText(b)) < 0;
                         });
    } else {
        std::stable_sort(m_switchCases.begin() + static_cast<long>(first), m_switchCases.end(),
                         [](const SwitchCase& a, const SwitchCase& b) { return a.value < b.value; });
    }
    // Integer labels close together are also indexed by value, each value to its first case.
    if (table.count && !texts) {
        const int64_t low = m_switchCases[first].value;
        const int64_t span = int64_t{m_switchCases.back().value} - low + 1;
        if (span <= 4 * int64_t{table.count} + 16) {
            table.low = static_cast<int32_t>(low);
            table.span = static_cast<uint32_t>(span);
            table.dense = static_cast<uint32_t>(m_switchDense.size());
            m_switchDense.resize(m_switchDense.size() + table.span);
            for (size_t i = m_switchCases.size(); i-- > first;)
                m_switchDense[table.dense + static_cast<uint32_t>(m_switchCases[i].value - low)] = static_cast<uint32_t>(i + 1);
        }
    }
    m_switchTables.push_back(table);
    return m_switchOfBlock[blockIndex] = static_cast<uint32_t>(m_switchTables.size() + 1);
}

// No label matched: to the Default label, else out of the Switch.
inline void CInterpretor::LeaveUnmatchedSwitch(const BlockInfo* block)
{
    if (block->fourth) {
        m_ip = At(block->fourth);
    } else {
        LeaveBlock(block);
    }
}

// The text of a text label's literal.
inline const char* CInterpretor::LabelText(const SwitchCase& label) const
{
    return StringText(reinterpret_cast<const TokenHeader*>(m_code + label.value));
}

// The case of an integer selector's label among integer labels, null when none matches.
inline const CInterpretor::SwitchCase* CInterpretor::FindCase(const SwitchTable& table, int32_t selector) const
{
    if (table.span) {
        const uint32_t at = static_cast<uint32_t>(selector) - static_cast<uint32_t>(table.low);
        if (at < table.span && m_switchDense[table.dense + at])
            return &m_switchCases[m_switchDense[table.dense + at] - 1];
        return nullptr;
    }
    const SwitchCase* begin = m_switchCases.data() + table.first;
    const SwitchCase* end = begin + table.count;
    const SwitchCase* found =
        std::lower_bound(begin, end, selector, [](const SwitchCase& c, int32_t value) { return c.value < value; });
    return found == end || found->value != selector ? nullptr : found;
}

// The case of a selector's label when the table serves its type (an integer among integer
// labels, a text among text labels), with the temporary as the walk of the labels leaves it:
// the label that matched, else the last one (untouched when there is no Case label). Null when
// no label matches; sets served false, and leaves all as it was, when the table does not serve
// (served may be null for an integer among integer labels, which the table always serves).
inline const CInterpretor::SwitchCase* CInterpretor::MatchLabel(const SwitchTable& table, const CValue& chosen, bool* served)
{
    if (chosen.GetType() == CValue::Int && !table.text) {
        const int32_t selector = chosen.GetInt();
        const SwitchCase* found = FindCase(table, selector);
        if (table.count) {
            CValue* label = m_temps[m_current + 1];
            label->SetInt(found ? selector : table.last);
            label->SetLink(nullptr);
        }
        return found;
    }
    if (chosen.GetType() == CValue::Text && table.text)
        return MatchTextLabel(table, chosen.GetString());
    *served = false;
    return nullptr;
}

// As MatchLabel for a text selector among text labels.
[[gnu::noinline]] const CInterpretor::SwitchCase* CInterpretor::MatchTextLabel(const SwitchTable& table, const char* selector)
{
    const SwitchCase* begin = m_switchCases.data() + table.first;
    const SwitchCase* end = begin + table.count;
    const SwitchCase* found = std::lower_bound(begin, end, selector, [this](const SwitchCase& c, const char* text) {
        return std::strcmp(LabelText(c), text) < 0;
    });
    if (found != end && std::strcmp(LabelText(*found), selector) != 0)
        found = end;
    if (table.count)
        LeaveLiteralLabel(m_code + (found != end ? found->value : table.last));
    return found != end ? found : nullptr;
}

// As StatementSwitch after its selector, for a Switch of a run (its case step): a selector of
// the labels' type goes by the table to the step of its case; 0 when the walk of the labels
// found the case, from which the statement loop goes on.
uint32_t CInterpretor::CaseOfRun(const FormStep& step, const CValue& chosen)
{
    const uint32_t* jumps = m_runJumps.data() + step.word;
    const auto* record = reinterpret_cast<const LoopRecord*>(At(*jumps++));
    const SwitchTable& table = m_switchTables[m_switchOfBlock[record->block] - 2];
    if (chosen.GetType() != CValue::Int || table.text)
        return CaseOfRunByText(table, jumps, record->target, chosen);
    return CaseJump(table, jumps, MatchLabel(table, chosen, nullptr));
}

// As CaseOfRun for a selector that is not an integer or labels that are texts.
[[gnu::noinline]] uint32_t CInterpretor::CaseOfRunByText(const SwitchTable& table, const uint32_t* jumps,
                                                          uint32_t label, const CValue& chosen)
{
    bool served = true;
    const SwitchCase* found = MatchLabel(table, chosen, &served);
    if (served)
        return CaseJump(table, jumps, found);
    WalkLabels(m_blockStack[m_depth], label, chosen);
    return 0;
}

// The step that a Switch of a run goes to for the case found (null for none).
inline uint32_t CInterpretor::CaseJump(const SwitchTable& table, const uint32_t* jumps, const SwitchCase* found)
{
    if (found)
        return jumps[found - (m_switchCases.data() + table.first)];
    const BlockInfo* block = m_blockStack[m_depth];
    if (block->fourth)
        return jumps[table.count];
    LeaveBlock(block);
    return jumps[table.count + 1];
}

void CInterpretor::StatementSwitch()
{
    const auto* record = reinterpret_cast<const LoopRecord*>(m_ip);
    const BlockInfo* block = BlockOf(record->block);
    PushBlock(block);
    Step();
    CValue* chosen = EvaluateAndSkip();
    if ((chosen->GetType() == CValue::Int || chosen->GetType() == CValue::Text) && m_shortWays) {
        if (const SwitchTable* table = SwitchTableOf(record->block, record->target)) {
            bool served = true;
            const SwitchCase* found = MatchLabel(*table, *chosen, &served);
            if (served) {
                if (found)
                    m_ip = At(found->next);
                else
                    LeaveUnmatchedSwitch(block);
                return;
            }
        }
    }
    WalkLabels(block, record->target, *chosen);
}

// Matches the selector against each label in turn, evaluating them.
[[gnu::noinline]] void CInterpretor::WalkLabels(const BlockInfo* block, uint32_t label, const CValue& chosen)
{
    CValue selector(this);
    selector.CopyFrom(chosen);
    CValue probe(this);
    // A text selector is compared with a text literal label in place; the temporary is left
    // holding the last label evaluated, as evaluating each one would leave it.
    const bool textSelector = m_shortWays && selector.GetType() == CValue::Text;
    const uint8_t* lastLiteral = nullptr;
    while (label) {
        m_ip = At(label);
        uint16_t kind = Kind();
        uint32_t next = reinterpret_cast<const JumpRecord*>(m_ip)->target;
        if (kind == TK_Case) {
            Step();
            if (textSelector && Kind() == TK_String) {
                uint8_t* literal = m_ip;
                Step();
                if (Kind() == TK_Semicolon) {
                    lastLiteral = literal;
                    if (std::strcmp(selector.GetString(), StringText(reinterpret_cast<const TokenHeader*>(literal))) == 0) {
                        LeaveLiteralLabel(literal);
                        Step();
                        return;
                    }
                    label = next;
                    continue;
                }
                m_ip = literal;
            }
            lastLiteral = nullptr;
            CValue* value = EvaluateExpression();
            // Two integers compare as they are; other pairs are matched on a copy of the
            // selector, which the matching may convert.
            bool equal;
            if (selector.GetType() == CValue::Int && value->GetType() == CValue::Int) {
                equal = selector.GetInt() == value->GetInt();
            } else {
                probe.Assign(selector);
                equal = probe.CaseEquals(*value);
            }
            if (equal) {
                Step();  // the ';' behind the label
                return;
            }
        }
        label = next;
    }
    if (lastLiteral)
        LeaveLiteralLabel(lastLiteral);
    LeaveUnmatchedSwitch(block);
}

// The temporary as evaluating the text literal label would leave it.
void CInterpretor::LeaveLiteralLabel(const uint8_t* literal)
{
    CValue* out = m_temps[m_current + 1];
    out->SetLink(nullptr);
    if (const CValue* text = LiteralText(literal))
        out->Assign(*text);
    else
        out->SetString(StringText(reinterpret_cast<const TokenHeader*>(literal)), true);
}

void CInterpretor::StatementCase()
{
    for (;;) {
        uint16_t kind = Kind();
        if (kind == TK_End || kind == TK_EndOfMain)
            RaiseError(5);
        Step();
        if (kind == TK_Semicolon)
            return;
    }
}

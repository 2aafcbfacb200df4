// Variables: the records of a scope's table and of a call's parameter slots, made and ended by
// block depth (a block's variables go at its closing brace, from the list of block variables
// when the table is large), the globals' parked record, the pool of records, and the counts of
// name changes that void the name cache's entries (see InterpretorNames.cpp). The statements end
// blocks through RemoveVariablesFrom, the calls bind parameters to the slots and the evaluator
// makes the variables that assignments create; the parts of this that those take inline are in
// InterpretorInline.h.
#include "core/InterpretorInline.h"

#include <algorithm>
#include <bit>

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

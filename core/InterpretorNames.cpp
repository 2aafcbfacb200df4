// Name look-up: a name is searched in the current scope, then in the this-object, then in the
// globals (LookupVariable), and what a token found is kept for its next run.
//
// A name token remembers, through a slot of the name cache kept in its word A, the variable it
// found (a called name with no scope, since it is searched in the this-object and the globals
// only). The entry holds while the scope and this-object are the same and no variable of that
// name has been made or destroyed since, in any table: only such a change can make the look-up
// find another record, and it is the only way the record found can go. Its stamp, the look-up
// stamp of the last time it was proved, proves it in one compare within that look-up period
// (one stay in a scope and this-object, which a call's return resumes) while no variable of a
// name of its slot was made or destroyed (which sets the stamps of that slot's entries to 0,
// see CountNameChange).
//
// An entry may hold the globals' parked record (see Park), which answers that the name is unset.
// An entry holds as well in another call scope without a variable of the name (its look-up went
// past its own scope: a name found in a call scope takes an entry that only the stamp proves), and, when its look-up went
// past the this-object, for another this-object that the look-up would go past too: a function
// runs in one pooled scope or another, a method in one this-object after another.
//
// A name found among the locals of a call marks its token (word B) and is looked for there
// first the next time: a call's scope changes with every call, so only the stamp, within the
// call's own look-up period, proves its entry (see RememberLocal). A local is the answer
// whenever it exists, since the scope is searched first. A parameter's
// token keeps its slot (SlotHint + the slot), which holds the same parameter in every call of
// the function.
//
// FindName, the look-up the evaluator, the form runner and the loop passes take, and the
// cache's proof (ProvedEntry) are inline in InterpretorInline.h; this file holds their slow
// paths and the searches.
#include "core/InterpretorInline.h"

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

// The entry of the token, made on its first use; null with the short ways off or the cache
// full.
CInterpretor::NameCacheEntry* CInterpretor::EntryToRemember(NameRecord* record)
{
    if (!m_shortWays)
        return nullptr;
    NameSlot& slot = m_nameSlots[NameChangeSlot(record->symbol)];
    if (!record->wordA) {
        // Word A holds the entry's byte offset (see ProvedEntry).
        const uint32_t index = static_cast<uint32_t>(m_nameCache.size());
        if (index >= UINT32_MAX / sizeof(NameCacheEntry))
            return nullptr;
        record->wordA = index * static_cast<uint32_t>(sizeof(NameCacheEntry));
        m_nameCache.push_back(NameCacheEntry{});
        m_nameCache.back().nextOfSlot = slot.firstEntry;
        slot.firstEntry = index;
    }
    NameCacheEntry& entry = m_nameCache[record->wordA / sizeof(NameCacheEntry)];
    entry.changes = slot.changes;
    entry.changesOfSlot = &slot.changes;
    entry.stamp = m_lookupStamp;
    return &entry;
}

void CInterpretor::RememberName(NameRecord* record, VariableRecord* found, CIBaseObjectVar* scope)
{
    if (NameCacheEntry* entry = EntryToRemember(record)) {
        entry->record = found;
        entry->scope = scope;
        entry->thisObject = m_this;
        entry->pastThis = PastThisObject(record->symbol, scope);
    }
}

// A local of the call, proved by the stamp alone: the next call has another scope, and every
// variable of the name made or destroyed in this one voids the stamp. No scope and no
// this-object keep the other proofs from taking it.
void CInterpretor::RememberLocal(NameRecord* record, VariableRecord* local)
{
    if (NameCacheEntry* entry = EntryToRemember(record)) {
        entry->record = local;
        entry->scope = nullptr;
        entry->thisObject = nullptr;
        entry->pastThis = false;
    }
}

// The look-up of a name that no slot or cache entry answers: in a call, for a marked token,
// the local it marks, else (the mark dropped) the cache's answer; then the search, which marks
// or caches what it finds.
[[gnu::noinline]] VariableRecord* CInterpretor::ResolveName(NameRecord* record)
{
    if (m_scope != this && record->wordB) {
        if (record->wordB == LocalHint) {
            if (VariableRecord* local = m_scope->FindVariable(record->symbol)) {
                RememberLocal(record, local);
                return local;
            }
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
        if (!inSlot)
            RememberLocal(record, found);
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

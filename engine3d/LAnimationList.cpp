// The named-sequence list.
#include "engine3d/LAnimationList.h"

#include <algorithm>
#include <cstring>

#include "engine3d/AsciiNames.h"
#include "engine3d/QsbChunkWriter.h"

namespace {

// Keeps a mesh's or object's animation sequences as heap records and tracks which one plays and at
// which frame. Adding, modifying and setting all look a record up by name, then write it through
// Fill, so names and ranges follow one set of rules. Selection goes through SelectRecord, which
// moves the current frame to the start of the chosen range; SetFrame then steps within that range.
// The current sequence is a raw pointer, so removal has to move it off a record before that record
// is destroyed.
bool Empty(const char* name) { return !name || !*name; }

}  // namespace

LAnimationList::LAnimationList()
{
    // The selection is set directly, not through SelectRecord, so currentFrame stays at -1 until a
    // sequence is selected or SetFrame runs.
    Fill(Append(), "Main", 0, 0, 0, 0, 0, 0, 0, 0, 0);
    currentSequence = m_sequences.front().get();
}

void LAnimationList::Fill(LAnimationSequence& r, const char* name, uint8_t flags, int32_t first, int32_t last,
                          int32_t a, int32_t current, int32_t b, int32_t c, int32_t d, int32_t e)
{
    r.flags = flags;
    // At most 15 bytes are copied, leaving room for the terminator: a 20-character name keeps its
    // first 15.
    const size_t n = strnlen(name, LAnimationSequence::kNameSize - 1);
    std::memcpy(r.name, name, n);
    r.name[n] = 0;
    r.first = first;
    r.last = last;
    // The current frame is held inside the range: with 10 to 20, a request for 25 gives 20 and one
    // for 5 gives 10. If last lies below first, first wins.
    r.current = std::max(first, std::min(last, current));
    r.valueA = a;
    r.valueB = b;
    r.valueC = c;
    r.valueD = d;
    r.valueE = e;
}

LAnimationSequence& LAnimationList::Append()
{
    // Each record has its own allocation, so pointers such as currentSequence stay valid when the
    // vector grows. A new record starts zeroed.
    m_sequences.push_back(std::make_unique<LAnimationSequence>());
    return *m_sequences.back();
}

int LAnimationList::AddSequence(const char* name, uint8_t flags, int32_t first, int32_t last, int32_t a,
                                int32_t current, int32_t b, int32_t c, int32_t d, int32_t e)
{
    if (Empty(name) || FindSequence(name))
        return 0;
    Fill(Append(), name, flags, first, last, a, current, b, c, d, e);
    return 1;
}

int LAnimationList::ModifySequence(const char* name, uint8_t flags, int32_t first, int32_t last, int32_t a,
                                   int32_t current, int32_t b, int32_t c, int32_t d, int32_t e)
{
    LAnimationSequence* r = Empty(name) ? nullptr : FindSequence(name);
    if (!r)
        return 0;
    // The lookup ignores case but Fill writes the name again, so the record takes on the caller's
    // spelling.
    Fill(*r, name, flags, first, last, a, current, b, c, d, e);
    return 1;
}

int LAnimationList::SetSequence(const char* name, uint8_t flags, int32_t first, int32_t last, int32_t a,
                                int32_t current, int32_t b, int32_t c, int32_t d, int32_t e)
{
    if (Empty(name))
        return 0;
    LAnimationSequence* r = FindSequence(name);
    // The conditional appends only when the lookup failed, so an existing record keeps its
    // position and its address.
    Fill(r ? *r : Append(), name, flags, first, last, a, current, b, c, d, e);
    return 1;
}

LAnimationSequence* LAnimationList::FindSequence(const char* name) const
{
    if (!name)
        return nullptr;
    // The first match in list order wins.
    for (const auto& r : m_sequences)
        if (AsciiNamesEqual(r->name, name))
            return r.get();
    return nullptr;
}

int32_t LAnimationList::IndexOf(const LAnimationSequence* record) const
{
    for (size_t i = 0; i < m_sequences.size(); ++i)
        if (m_sequences[i].get() == record)
            return int32_t(i);
    return -1;
}

int LAnimationList::SelectRecord(LAnimationSequence* record)
{
    // A null record clears the selection and returns 0, so selecting an unknown name drops the
    // current sequence; currentFrame keeps its old value.
    currentSequence = record;
    if (!record)
        return 0;
    currentFrame = record->first;
    return 1;
}

int LAnimationList::SelectSequence(const char* name) { return SelectRecord(FindSequence(name)); }

int LAnimationList::SelectPreviousSequence()
{
    // A current sequence that is not in this list gives -1, and the selection is then left as it
    // was.
    const int32_t i = IndexOf(currentSequence);
    if (i < 0 || m_sequences.empty())
        return 0;
    // Steps back one, wrapping from the front: with three sequences, index 0 goes to 2. With a
    // single sequence it selects itself again, which still rewinds currentFrame.
    return SelectRecord(m_sequences[size_t(i == 0 ? int32_t(m_sequences.size()) - 1 : i - 1)].get());
}

int LAnimationList::SelectNextSequence()
{
    const int32_t i = IndexOf(currentSequence);
    if (i < 0 || m_sequences.empty())
        return 0;
    // The mirror of the previous step: with three sequences, index 2 goes to 0.
    return SelectRecord(m_sequences[size_t(i + 1 == int32_t(m_sequences.size()) ? 0 : i + 1)].get());
}

int LAnimationList::RemoveSequence(const char* name)
{
    LAnimationSequence* r = Empty(name) ? nullptr : FindSequence(name);
    // A list that names another list's records removes none of them.
    if (!r || IndexOf(r) < 0)
        return 0;
    // The selection moves while the record still exists, so the comparison below works on a live
    // pointer and nothing is left pointing at freed memory. Falling back to "Main" also sets
    // currentFrame to its first frame.
    if (r == currentSequence) {
        currentSequence = nullptr;
        SelectSequence("Main");
        // Removing "Main" itself leaves no current sequence.
        if (currentSequence == r)
            currentSequence = nullptr;
    }
    m_sequences.erase(m_sequences.begin() + IndexOf(r));
    return 1;
}

// A frame past an end lands on an end and the overshoot is dropped: with range 10 to 20 and
// looping, 25 gives 10 and 7 gives 20; without looping they give 20 and 10. Only the list's frame
// changes, not the record's own current value.
void LAnimationList::SetFrame(int32_t frame)
{
    const LAnimationSequence* s = currentSequence;
    if (!s)
        return;
    if (frame >= s->first && frame <= s->last)
        currentFrame = frame;
    else if (frame < s->first)
        currentFrame = (listFlags & kSequenceLoop) ? s->last : s->first;
    else
        currentFrame = (listFlags & kSequenceLoop) ? s->first : s->last;
}

void LAnimationList::SaveSequences(QsbChunkWriter& writer) const
{
    if (const LAnimationSequence* main = FindSequence("Main")) {
        writer.WriteU16(uint16_t(main->first));
        writer.WriteU16(uint16_t(main->last));
        // This is the list's frame, whichever sequence is selected. Values are cut to 16 bits, so
        // a frame still at -1 is written as 65535.
        writer.WriteU16(uint16_t(currentFrame));
    } else {
        writer.WriteU16(0);
        writer.WriteU16(30);
        writer.WriteU16(0);
    }
    writer.WriteU16(uint16_t(m_sequences.size()));
    for (const auto& r : m_sequences) {
        // The order is part of the format. valueD and valueE are not written.
        const int32_t values[6] = {r->first, r->last, r->current, r->valueA, r->valueB, r->valueC};
        writer.WriteAnimDef(r->name, r->flags, values);
    }
    writer.WriteU32(listFlags);
}

// The Object's animation channels: channel 0 plays the keyframe sequences of a keyframe-animated
// object, channel 1 the mesh-frame sequences every mesh object has. A playing channel has one
// entry in the interpreter's batched animations; its flag and its entry change together. A tick
// steps every channel in one call, most steps inline over the channel's record in the batch.
#include "script3d/CIObject.h"

#include "core/Interpretor.h"
#include "engine3d/L3DObjectClone.h"
#include "script3d/CIWorld.h"
#include "script3d/Clock3D.h"

namespace {

// Starts, steps and ends the runs of an object's two channels, and carries out the script members
// that define, select and query sequences. PlayAnimation picks the sequence, sets the channel's
// clocks and rate, enters it in the batch and copies its state into the record. From then on the
// record holds the live clocks: TickChannels tries StepInline on it and otherwise goes through
// AdvanceChannel, where the sequencer reaches the frame list by way of ChannelFrames. Code that
// changes the rate of an entered channel must call Restate, or the record goes on with the old
// one.
enum : uint32_t {
    kFlagMark = 0xABCD0000u,
    kFlagRestart = 0xABCD0002u,
    kDefaultFastRate = 0xFFFF,
};

enum AnimationMember : int {
    A_AddAnimDefinition = 0x54, A_SetAnimDefinition, A_DelAnimDefinition, A_SetAnim, A_GetAnim,
    A_GetNFrames, A_SetFrame, A_GetFrame, A_NextFrame, A_PreviousFrame, A_PlayAnim, A_StopAnim,
    A_SetAnimSpeed, A_SetAnimMode = 0x7a, A_GetAnimMode,
};

bool IsNumber(const CValue* v)
{
    return !v->IsDefault() && (v->GetType() == CValue::Int || v->GetType() == CValue::Double);
}

}  // namespace

// The one instance is shared by all idle channels, so nothing may select a sequence in it. Its
// address also serves as a mark: StepOf compares against it.
LAnimationList* CIObject::NoFrames()
{
    struct Empty final : LAnimationList {
        Empty()
        {
            currentSequence = nullptr;
            currentFrame = 0;
        }
    };
    static Empty none;
    return &none;
}

// The mesh-frame cast is unchecked and rests on the type bit tested just before it; the two
// keyframe kinds are told apart by dynamic_cast.
LAnimationList* CIObject::ChannelList(int channel) const
{
    if (!m_object)
        return nullptr;
    if (channel == 0) {
        if (m_object->type != kTypeAnimated && m_object->type != kTypeAnimatedClone)
            return nullptr;
        if (auto* animated = dynamic_cast<L3DObject_Animation*>(m_object))
            return &animated->keyframes;
        auto* clone = dynamic_cast<LAnimationClone*>(m_object);
        return clone ? &clone->keyframes : nullptr;
    }
    return (m_object->type & 0x2) ? static_cast<LMultiBasePoly*>(m_object) : nullptr;
}

// Callers use the result without a null test, so they count on RaiseError not returning.
LAnimationList* CIObject::CheckedList()
{
    LAnimationList* list = ChannelList(Current());
    if (!list)
        m_interpretor->RaiseError(Current() == 0 ? 72 : 92);
    return list;
}

// Works on an idle channel too, as handle 0 skips the removal. The engine's list keeps its
// selected sequence and its frame, so the picture stays where the run stopped.
void CIObject::StopChannel(int channel)
{
    Channel& c = m_channels[channel];
    if (c.handle)
        m_interpretor->RemoveBatchedAnimation(c.handle);
    c.handle = 0;
    c.list = NoFrames();
    c.playing = false;
}

void CIObject::TickChannels(CBatchedAnimation* records, size_t count, uint32_t now)
{
    // A removed entry's record has a zeroed state: no inline step, and Advance is not called.
    const auto step = [now](CBatchedAnimation& record) {
        if (!StepInline(record, now) && record.entry)
            AdvanceChannel(record, now);
    };
    // The frame lists a few records ahead are fetched while this one steps (a removed entry's
    // is null, which a prefetch ignores).
    constexpr size_t kAhead = 8;
    CBatchedAnimation* record = records;
    CBatchedAnimation* const end = records + count;
    // With 20 records the first loop steps records 0 to 11 while fetching for 8 to 19, and the
    // second steps the last eight. The count test keeps end - kAhead from pointing before the
    // array.
    if (count > kAhead) {
        for (CBatchedAnimation* const ahead = end - kAhead; record < ahead; ++record) {
            __builtin_prefetch(record[kAhead].StateAs<ChannelStep>().list);
            step(*record);
        }
    }
    for (; record < end; ++record)
        step(*record);
}

inline bool CIObject::StepInline(CBatchedAnimation& record, uint32_t now)
{
    // The subtraction of 1 turns away a second call at the same time as well: an elapsed time of 0
    // wraps to the largest unsigned value. With a period of 20, elapsed times 1 to 20 pass and 21
    // goes to Advance.
    ChannelStep& h = record.StateAs<ChannelStep>();
    // One rate step due: Advance's loop would run once.
    if (uint32_t(now - h.stepTime) - 1 >= h.period)
        return false;
    // Counted in hundredths of a frame. At rate 30 with 60 carried, 90 only waits; with 80
    // carried, 110 moves one frame and carries 10.
    const uint32_t accumulator = h.accumulator + h.rate;
    if (accumulator < 100) {
        h.accumulator = accumulator;
        h.stepTime = now;
        return true;
    }
    // The next frame within the sequence, else the loop start of an endless loop (counted
    // loops count down to an end in Advance); a list without sequence is left to Advance.
    LAnimationList* list = h.list;
    const LAnimationSequence* s = list->currentSequence;
    if (!s)
        return false;
    // The list's currentFrame is the frame shown, while the sequence's field named current is the
    // loop start. For a sequence 5 to 9 with loop start 6, frame 8 goes to 9 and frame 9 goes to
    // 6.
    const int32_t current = list->currentFrame;
    int32_t frame = current + 1;
    if (current >= s->last) {
        if (!h.endless)
            return false;
        frame = s->current;
    }
    // The clocks are written only once no path can return false any more, because AdvanceChannel
    // starts from the same record and would otherwise count this step twice.
    h.accumulator = accumulator - 100;
    h.stepTime = now;
    // When the loop start is the last frame itself, the time is used up but no frame is set and no
    // repaint asked for.
    if (frame != current) {
        // A mesh frame within the sequence needs none of the list's rules for frames outside.
        if (h.mesh && frame >= s->first && frame <= s->last)
            static_cast<LMultiBasePoly*>(list)->SetFrameInSequence(frame);
        else
            list->SetFrame(frame);
        if (CIWorld* world = h.repaintWorld)
            world->RefreshViews();
        else
            static_cast<Channel*>(record.entry)->m_source->NotifyChanged();
    }
    return true;
}

void CIObject::AdvanceChannel(CBatchedAnimation& record, uint32_t now)
{
    auto* c = static_cast<Channel*>(record.entry);
    ChannelStep& h = record.StateAs<ChannelStep>();
    // Inline steps move the record's clocks alone, so the channel's own are behind. Without this
    // copy Advance would count the time of those steps again.
    c->m_stepTime = h.stepTime;
    c->m_speedAccumulator = h.accumulator;
    // Advance can reach ChannelFrames::End and through it StopChannel, which takes the entry out
    // of the batch. Hence the record is written again only if it still belongs to this channel.
    c->Advance(now);
    // An ended run left a hole.
    if (record.entry == c)
        h = StepOf(*c);
}

CIObject::ChannelStep CIObject::StepOf(const Channel& c)
{
    // The values follow the field order of ChannelStep, so the two must change together. The last
    // one excludes NoFrames() because StepInline casts a mesh list to LMultiBasePoly, which that
    // list is not.
    return {c.list,
            c.repaintWorld,
            c.m_stepTime,
            c.m_speedAccumulator,
            uint32_t(c.rate),
            uint16_t(c.SingleStepPeriod()),
            c.m_loopsLeft == -1,
            c.m_context == 1 && c.list != NoFrames()};
}

void CIObject::Restate(Channel& c)
{
    if (!c.handle)
        return;
    if (CBatchedAnimation* record = m_interpretor->BatchedRecord(&c)) {
        ChannelStep& h = record->StateAs<ChannelStep>();
        ChannelStep again = StepOf(c);
        // The record's clocks are kept, since those StepOf took from the channel may lie behind
        // the inline steps.
        again.stepTime = h.stepTime;
        again.accumulator = h.accumulator;
        h = again;
    }
}

// Blends linearly from valueB at speed 0 to valueC at speed 100 and cuts off the fraction: 10 and
// 25 at speed 50 give 17.5, so 17.
int32_t CIObject::Rate(const LAnimationSequence& s, uint32_t speed)
{
    const double rate = ((100.0 - double(speed)) * double(s.valueB) + double(speed) * double(s.valueC)) * 0.01;
    return int32_t(rate);
}

// A default argument, an unknown name or a missing list leaves selected false, and then no change
// is reported.
void CIObject::SelectSequence(int a, int channel, bool* selected)
{
    *selected = false;
    CInterpretor* in = m_interpretor;
    LAnimationList* list = ChannelList(channel);
    if (!list || in->IsArgDefault(a))
        return;
    if (list->SelectSequence(in->GetArgString(a))) {
        *selected = true;
        NotifyChanged();
    }
}

uint32_t CIObject::PlayAnimation(int a, int channel)
{
    CInterpretor* in = m_interpretor;
    // Set first, so that the early returns hand 0 to the script.
    in->GetResult()->SetInt(0);
    LAnimationList* list = ChannelList(channel);
    if (!list)
        return 0;
    Channel& c = m_channels[channel];
    const bool wasPlaying = c.playing;
    int32_t oldFirst = 0, oldLast = 0, oldFrame = 0;
    // The old range must be read before SelectSequence below replaces the list's current sequence.
    if (wasPlaying && list->currentSequence) {
        oldFirst = list->currentSequence->first;
        oldLast = list->currentSequence->last;
        oldFrame = list->currentFrame;
    }
    // The old run ends here, so that whatever fails below leaves the channel idle.
    StopChannel(channel);
    bool selected = false;
    SelectSequence(a, channel, &selected);
    LAnimationSequence* s = list->currentSequence;
    if (!selected || !s)
        return 0;
    // Read as unsigned, so a negative speed becomes a huge one and is refused with those above
    // 100. Speed 0 is refused here, though SetAnimSpeed takes it.
    const uint32_t speed = in->IsArgDefault(a + 1) ? 50u : uint32_t(in->GetArgInt(a + 1));
    if (speed == 0 || speed > 100)
        in->RaiseError(14);
    uint32_t flags = 0;
    bool restart = false;
    for (int i = a + 2; i < in->GetArgCount(); ++i) {
        if (in->IsArgDefault(i))
            continue;
        const uint32_t f = uint32_t(in->GetArgInt(i));
        // The upper half must carry the mark. The exact restart value is kept out of the flags;
        // other marked values add their lower 16 bits.
        if ((f & 0xFFFF0000u) != kFlagMark)
            in->RaiseError(14);
        if (f == kFlagRestart)
            restart = true;
        else
            flags |= f & 0xFFFFu;
    }
    c.m_flags = flags;
    list->SetFrame((flags & kSequenceReverse) ? s->last : s->first);
    c.startTime = Now3D();
    c.Start(this, c.startTime, 1);
    c.rate = Rate(*s, speed);
    // The value -1 means looping without end, which StepOf passes on to the inline step.
    c.m_loopsLeft = s->valueA;
    c.m_loopCount = s->valueA;
    // A run that spanned one frame has no proportion to carry over: the new one starts at its
    // first frame.
    if (wasPlaying && !restart && oldLast > oldFirst) {
        // Carries the relative position over: frame 15 of an old run 10 to 20, continued in 100 to
        // 140, gives 100 + 40 * 5 / 10 = 120. An old frame of 9 would wrap to a huge offset, and
        // the range test then leaves the start frame in place. The 64-bit product cannot overflow.
        const uint64_t span = uint64_t(uint32_t(s->last - s->first));
        const uint64_t done = uint64_t(uint32_t(oldFrame - oldFirst));
        const uint64_t frame = uint64_t(uint32_t(s->first)) + span * done / uint64_t(uint32_t(oldLast - oldFirst));
        if (frame >= uint64_t(uint32_t(s->first)) && frame <= uint64_t(uint32_t(s->last)))
            list->SetFrame(int32_t(frame));
    }
    // A repeating run whose loop start is its end frame would stand still, so it is refused. This
    // happens before the entry is made, which leaves the channel idle.
    const int32_t endFrame = (flags & kSequenceReverse) ? s->first : s->last;
    if (s->valueA != 0 && s->current == endFrame)
        in->RaiseError(71);
    c.list = list;
    c.handle = in->AddBatchedAnimation(&c, TickChannels);
    c.playing = c.handle != 0;
    // The record must be filled here, after the list and rate are set, since ticks step from the
    // record and not from the channel.
    if (c.playing)
        in->BatchedRecord(&c)->StateAs<ChannelStep>() = StepOf(c);
    NotifyChanged();
    in->GetResult()->SetInt(int32_t(c.handle));
    return c.handle;
}

void CIObject::AddAnimDefinition(bool modify)
{
    CInterpretor* in = m_interpretor;
    LAnimationList* list = CheckedList();
    const char* name = in->GetArgString(0);
    LAnimationSequence* s = modify ? list->FindSequence(name) : nullptr;
    if (modify && !s)
        in->RaiseError(73);
    int32_t v[6];
    if (s) {
        // This is the order of arguments 1 to 6: first frame, last frame, loop count, loop start,
        // rate at speed 0, rate at speed 100.
        const int32_t own[6] = {s->first, s->last, s->valueA, s->current, s->valueB, s->valueC};
        std::copy(own, own + 6, v);
    } else {
        // The default last frame: "Main"'s frame count, or the object's last frame once "Main"
        // is gone.
        int32_t last = 0;
        if (const LAnimationSequence* main = list->FindSequence("Main"))
            last = main->last - main->first + 1;
        else if (Current() == 1)
            last = m_object->GetFrameCount() - 1;
        const int32_t defaults[6] = {0, last, -1, 0, 0, kDefaultFastRate};
        std::copy(defaults, defaults + 6, v);
    }
    // An argument that is no number keeps the value already in v, so a modification may change
    // just one of the six.
    for (int k = 0; k < 6; ++k)
        if (IsNumber(in->GetArg(k + 1)))
            v[k] = in->GetArgInt(k + 1);
    // Compared as unsigned: a first frame of -1 with last frame 20 becomes 4294967295 and raises
    // 14. A new sequence from 5 to 9 must also give its loop start, because the default 0 lies
    // before 5.
    const uint32_t first = uint32_t(v[0]), last = uint32_t(v[1]), loop = uint32_t(v[3]);
    if (first > last || loop < first || loop > last)
        in->RaiseError(14);
    if (modify) {
        if (!list->ModifySequence(name, s->flags, v[0], v[1], v[2], v[3], v[4], v[5]))
            in->RaiseError(73);
    } else if (!list->AddSequence(name, 0, v[0], v[1], v[2], v[3], v[4], v[5])) {
        in->RaiseError(74);
    }
}

void CIObject::ExecuteAnimation(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    const int channel = Current();
    // The members of this first switch cope with a missing list themselves or need none. Those
    // after it go through CheckedList, which raises an error instead.
    switch (memberId) {
    case A_PlayAnim: PlayAnimation(0, channel); return;
    case A_StopAnim: StopChannel(channel); return;
    case A_SetAnimMode: {
        const int32_t mode = in->IsArgDefault(0) ? 1 : in->GetArgInt(0);
        if (mode != 1 && mode != 2)
            in->RaiseError(14);
        if (mode != m_animMode) {
            // The channel was taken before the mode changes, so the run stopped is that of the old
            // mode.
            StopChannel(channel);
            m_animMode = mode;
        }
        return;
    }
    case A_GetAnimMode: result->SetInt(m_animMode); return;
    case A_SetAnimSpeed: {
        Channel& c = m_channels[channel];
        LAnimationList* list = ChannelList(channel);
        if (!c.playing || !list || !list->currentSequence) {
            result->SetInt(0);
            return;
        }
        const uint32_t speed = uint32_t(in->GetArgInt(0));
        if (speed > 100)
            in->RaiseError(14);
        c.rate = Rate(*list->currentSequence, speed);
        // The batch steps with the rate in the record, so the new one has to be copied there.
        Restate(c);
        return;
    }
    default: break;
    }
    LAnimationList* list = CheckedList();
    switch (memberId) {
    case A_AddAnimDefinition: AddAnimDefinition(false); return;
    case A_SetAnimDefinition: AddAnimDefinition(true); return;
    case A_DelAnimDefinition:
        if (!list->RemoveSequence(in->GetArgString(0)))
            in->RaiseError(73);
        return;
    case A_SetAnim: {
        // The run ends even if the name is then not found.
        StopChannel(channel);
        bool selected = false;
        SelectSequence(0, channel, &selected);
        if (selected && list->currentSequence)
            list->SetFrame(list->currentSequence->first);
        return;
    }
    case A_GetAnim: result->SetString(list->currentSequence ? list->currentSequence->name : ""); return;
    case A_GetNFrames: {
        const LAnimationSequence* s = in->IsArgDefault(0) ? list->currentSequence : list->FindSequence(in->GetArgString(0));
        result->SetInt(s ? s->last - s->first + 1 : 0);
        return;
    }
    case A_SetFrame: {
        if (!IsNumber(in->GetArg(0)))
            in->RaiseError(14);
        const int32_t frame = in->GetArgInt(0);
        const LAnimationSequence* s = list->currentSequence;
        // A frame outside the current sequence, or any frame without a sequence, is ignored
        // without an error.
        if (s && frame >= s->first && frame <= s->last) {
            list->SetFrame(frame);
            NotifyChanged();
        }
        return;
    }
    case A_GetFrame: result->SetInt(list->currentFrame); return;
    // No range is tested here, unlike for SetFrame; what happens at the ends is left to the list.
    case A_NextFrame: list->SetFrame(list->currentFrame + 1); break;
    default: list->SetFrame(list->currentFrame - 1); break;
    }
    NotifyChanged();
}

int32_t CIObject::GetCurrentFrame(uint32_t channel) const
{
    const LAnimationList* list = channel < 2 ? ChannelList(int(channel)) : nullptr;
    return list ? list->currentFrame : 0;
}

CIObject::ChannelFrames FramesOf(const CFrameSequencer<CIObject>& sequencer)
{
    // The cast holds only because each sequencer over CIObject is the base part of a Channel.
    return CIObject::ChannelFrames(static_cast<const CIObject::Channel&>(sequencer));
}

// The list pointer is taken once, so this object does not follow a later change of run.list; the
// rate and the repaint world are read from the run at each call.
CIObject::ChannelFrames::ChannelFrames(const Channel& run) : m_run(run), m_list(run.list) {}

const LAnimationSequence* CIObject::ChannelFrames::Sequence() const { return m_list->currentSequence; }

int32_t CIObject::ChannelFrames::Current() const { return m_list->currentFrame; }

int32_t CIObject::ChannelFrames::First() const
{
    const LAnimationSequence* s = Sequence();
    return s ? s->first : 0;
}

int32_t CIObject::ChannelFrames::Last() const
{
    const LAnimationSequence* s = Sequence();
    return s ? s->last : 0;
}

int32_t CIObject::ChannelFrames::LoopStart() const
{
    const LAnimationSequence* s = Sequence();
    return s ? s->current : 0;
}

uint32_t CIObject::ChannelFrames::Timing(int32_t) const { return uint32_t(m_run.rate); }

void CIObject::ChannelFrames::Set(int32_t frame) const { m_list->SetFrame(frame); }

void CIObject::ChannelFrames::Show() const
{
    if (CIWorld* world = m_run.repaintWorld)
        world->RefreshViews();
    else
        m_run.m_source->NotifyChanged();
}

// Ending goes through the owner, so that handle, list and playing flag change together.
void CIObject::ChannelFrames::End() const { m_run.m_source->StopChannel(int(m_run.m_context)); }

template class CFrameSequencer<CIObject>;

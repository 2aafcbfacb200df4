// An Object's mesh channel on the interpreter's tick against the general frame sequencer: runs
// of random sequences, speeds and directions, ticked at random intervals while their frames and
// sequences are edited, step the same frames and end at the same tick as the sequencer does
// over a copy of the same frame list.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "tests/script3d/Script3DRun.h"

#include "core/ClassRegistry.h"
#include "core/HostPlatform.h"
#include "engine3d/L3DObject.h"
#include "script3d/CIObject.h"
#include "ui/AnimSequencer.h"

namespace {

constexpr int kFrames = 6;

// A run as the script starts it: sequences "A" and "B" (first, last, loops, loop start, slow,
// fast), "A" played at the speed with the flags.
struct RunSetup {
    int32_t a[6];
    int32_t b[6];
    int32_t speed;
    bool reverse;
    bool alternate;
};

// The frame list copied from an Object's and the general sequencer over it.
class Model final : public CAnimatedObject {
public:
    int32_t GetCurrentFrame(uint32_t) override { return list.currentFrame; }
    void SetCurrentFrame(int32_t frame, uint32_t) override { list.SetFrame(frame); }
    void ShowFrame(uint32_t) override {}
    void OnSequenceEnd(uint32_t) override { playing = false; }
    uint32_t GetFrameTiming(int32_t, uint32_t) override { return rate; }
    int32_t GetFirstFrame(uint32_t) override { return list.currentSequence ? list.currentSequence->first : 0; }
    int32_t GetLastFrame(uint32_t) override { return list.currentSequence ? list.currentSequence->last : 0; }
    int32_t GetLoopStartFrame(uint32_t) override { return list.currentSequence ? list.currentSequence->current : 0; }
    bool IsPaused(uint32_t) override { return false; }

    LAnimationList list;
    CAnimSequencer sequencer;
    uint32_t rate = 0;
    bool playing = true;
};

void CopyList(const LAnimationList& from, LAnimationList& to)
{
    while (to.GetSequenceCount() > 0)
        to.RemoveSequence(to.SequenceAt(0)->name);
    for (int32_t i = 0; i < from.GetSequenceCount(); ++i) {
        const LAnimationSequence& s = *from.SequenceAt(i);
        to.AddSequence(s.name, s.flags, s.first, s.last, s.valueA, s.current, s.valueB, s.valueC, s.valueD, s.valueE);
    }
    to.SelectSequence(from.currentSequence->name);
    to.currentFrame = from.currentFrame;
    to.listFlags = from.listFlags;
}

// A valid definition: first <= loop start <= last within the frames.
void RandomDefinition(std::mt19937& random, int32_t v[6])
{
    auto pick = [&](int32_t lo, int32_t hi) { return int32_t(std::uniform_int_distribution<int32_t>(lo, hi)(random)); };
    const int32_t first = pick(0, kFrames - 1), last = pick(first, kFrames - 1);
    const int32_t loops[] = {-1, -1, 0, 1, 2, 3};
    v[0] = first;
    v[1] = last;
    v[2] = loops[pick(0, 5)];
    v[3] = pick(first, last);
    v[4] = pick(0, 250);
    v[5] = pick(0, 250);
}

std::string Definition(const char* name, const int32_t v[6])
{
    std::string s = std::string("o.AddAnimDefinition(\"") + name + "\"";
    for (int k = 0; k < 6; ++k)
        s += ", " + std::to_string(v[k]);
    return s + "); ";
}

// One random edit of both lists, as a script's members or the engine make them while a run
// plays.
void Edit(std::mt19937& random, LAnimationList& object, LAnimationList& model)
{
    auto pick = [&](int32_t lo, int32_t hi) { return int32_t(std::uniform_int_distribution<int32_t>(lo, hi)(random)); };
    const char* const names[] = {"A", "B", "Main"};
    const char* name = names[pick(0, 2)];
    switch (pick(0, 3)) {
    case 0: {
        const int32_t frame = pick(-1, kFrames);
        object.SetFrame(frame);
        model.SetFrame(frame);
        break;
    }
    case 1: {
        int32_t v[6];
        RandomDefinition(random, v);
        object.ModifySequence(name, 0, v[0], v[1], v[2], v[3], v[4], v[5]);
        model.ModifySequence(name, 0, v[0], v[1], v[2], v[3], v[4], v[5]);
        break;
    }
    case 2:
        object.SelectSequence(name);
        model.SelectSequence(name);
        break;
    default:
        object.RemoveSequence(name);
        model.RemoveSequence(name);
        break;
    }
}

}  // namespace

TEST(ObjectTick, StepsAsTheGeneralSequencer)
{
    // Mostly one 20 ms step, some within one, some catching up several or none.
    const uint32_t intervals[] = {20, 20, 20, 20, 1, 7, 19, 21, 40, 0, 65, 200};
    for (uint32_t seed = 1; seed <= 3; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        auto pick = [&](int32_t lo, int32_t hi) { return int32_t(std::uniform_int_distribution<int32_t>(lo, hi)(random)); };
        std::vector<RunSetup> setups(40);
        std::string script = "s = New Surface(64, 48, 32); w = New World(s); ";
        for (size_t k = 0; k < setups.size(); ++k) {
            RunSetup& r = setups[k];
            RandomDefinition(random, r.a);
            RandomDefinition(random, r.b);
            r.speed = pick(1, 100);
            r.reverse = pick(0, 3) == 0;
            r.alternate = pick(0, 3) == 0;
            // A counted run may not start on its end frame.
            if (r.a[2] != 0 && r.a[3] == (r.reverse ? r.a[0] : r.a[1]))
                r.a[2] = 0;
            script += "o = New Object(w, \"P" + std::to_string(k) + "\"); for (i = 0; i < " + std::to_string(kFrames) +
                      "; i++) { o.AppendObjectAsMeshFrame(w.CreateBrick()); } o.SetAnimMode(2); " +
                      Definition("A", r.a) + Definition("B", r.b) + "o.PlayAnim(\"A\", " + std::to_string(r.speed) +
                      (r.reverse ? ", o.REVERSE" : "") + (r.alternate ? ", o.LOOPREVERSE" : "") + "); ";
        }
        script += "x = 1;";
        // The clock stands while the script starts the runs: the test alone ticks them.
        ScriptRun run = Run3D(script, [](CInterpretor&) { static_cast<FakePlatform&>(GetHostPlatform()).step = 0; });
        ASSERT_EQ(Outcome(run), "1");

        struct Pair {
            CIObject* object;
            LAnimationList* list;
            Model model;
        };
        std::vector<Pair> pairs(setups.size());
        uint32_t now = 0;
        size_t found = 0;
        for (CIBaseClassImpl* c = run.interpretor->FirstObjectOfClass(CLASS_Object); c; c = c->m_liveNext) {
            auto* o = static_cast<CIObject*>(c);
            const char* name = o->EngineObject()->StoredName();
            if (!name || name[0] != 'P' || !o->IsPlaying(1))
                continue;
            const size_t k = size_t(std::stoi(name + 1));
            const RunSetup& r = setups[k];
            Pair& p = pairs[k];
            p.object = o;
            p.list = o->EngineObject();
            CopyList(*p.list, p.model.list);
            CAnimSequencer& s = p.model.sequencer;
            s.m_context = 1;
            s.m_flags = (r.reverse ? uint32_t(kSequenceReverse) : 0u) | (r.alternate ? uint32_t(kSequenceAlternate) : 0u);
            s.m_loopsLeft = s.m_loopCount = r.a[2];
            s.Start(&p.model, o->StartTime(1), 1);
            p.model.rate = uint32_t(int32_t(((100.0 - r.speed) * r.a[4] + r.speed * r.a[5]) * 0.01));
            now = o->StartTime(1);
            ++found;
        }
        ASSERT_EQ(found, setups.size());

        for (int tick = 0; tick < 300; ++tick) {
            now += intervals[pick(0, int32_t(std::size(intervals)) - 1)];
            run.interpretor->TickLists(now);
            for (Pair& p : pairs) {
                if (p.model.playing)
                    p.model.sequencer.Advance(now);
                ASSERT_EQ(p.list->currentFrame, p.model.list.currentFrame) << "tick " << tick;
                ASSERT_EQ(p.object->IsPlaying(1), p.model.playing) << "tick " << tick;
                if (p.model.playing && pick(0, 19) == 0)
                    Edit(random, *p.list, p.model.list);
            }
        }
    }
}

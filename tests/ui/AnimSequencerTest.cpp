// The frame sequencer over a stand-in source of ten 100 ms frames: loop counts forwards and
// backwards, alternating play, catching up by whole frames, pauses, and speed mode.
#include "ui/AnimSequencer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TenFrames final : public CAnimatedObject {
public:
    int32_t GetCurrentFrame(uint32_t) override { return frame; }
    void SetCurrentFrame(int32_t f, uint32_t) override { frame = f; }
    void ShowFrame(uint32_t) override { ++shows; }
    void OnSequenceEnd(uint32_t) override { playing = false; }
    uint32_t GetFrameTiming(int32_t, uint32_t) override { return timing; }
    int32_t GetFirstFrame(uint32_t) override { return 0; }
    int32_t GetLastFrame(uint32_t) override { return 9; }
    int32_t GetLoopStartFrame(uint32_t) override { return restart; }
    bool IsPaused(uint32_t) override { return paused; }

    // As the owners start play.
    void Play(int32_t loops, int32_t restartFrame, uint32_t flags, uint32_t now)
    {
        restart = restartFrame;
        sequencer.m_flags |= flags;
        sequencer.m_loopsLeft = sequencer.m_loopCount = loops;
        sequencer.GoToFrame(now, (sequencer.m_flags & kSequenceReverse) ? 9 : 0);
        playing = true;
    }
    // Ticks every step ms until the sequence ends or count ticks pass; the frame after each.
    std::string Run(uint32_t* now, uint32_t step, int count)
    {
        std::string frames;
        for (int i = 0; i < count && playing; ++i) {
            *now += step;
            sequencer.Advance(*now);
            frames += (frames.empty() ? "" : " ") + std::to_string(frame);
        }
        return frames;
    }

    CAnimSequencer sequencer;
    int32_t frame = 0;
    int32_t restart = 0;
    uint32_t timing = 100;
    bool paused = false;
    bool playing = false;
    int shows = 0;
};

} // namespace

TEST(AnimSequencer, LoopsDirectionsAndAlternation)
{
    struct Case {
        int32_t loops, restart;
        uint32_t flags;
        int ticks;
        const char* frames;  // after each 100 ms tick
        bool playing;        // still playing after the ticks
    } const cases[] = {
        {0, 0, 0, 40, "1 2 3 4 5 6 7 8 9 9", false},
        {2, 0, 0, 40, "1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 9", false},
        {2, 5, 0, 40, "1 2 3 4 5 6 7 8 9 5 6 7 8 9 5 6 7 8 9 9", false},
        {-1, 0, 0, 25, "1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5", true},
        // A finite repeat count has no effect in reverse.
        {2, 0, kSequenceReverse, 40, "8 7 6 5 4 3 2 1 0 0", false},
        {-1, 0, kSequenceReverse, 12, "8 7 6 5 4 3 2 1 0 9 8 7", true},
        {-1, 3, kSequenceAlternate, 24,
         "1 2 3 4 5 6 7 8 9 9 8 7 6 5 4 3 3 4 5 6 7 8 9 9", true},
        // With the alternate bit and a finite count it alternates until stopped.
        {1, 0, kSequenceAlternate, 44,
         "1 2 3 4 5 6 7 8 9 9 8 7 6 5 4 3 2 1 0 0 1 2 3 4 5 6 7 8 9 9 8 7 6 5 4 3 2 1 0 0 1 2 3 4",
         true},
    };
    for (const Case& c : cases) {
        TenFrames source;
        uint32_t now = 5000;
        source.sequencer.Start(&source, now, 0);
        source.Play(c.loops, c.restart, c.flags, now);
        EXPECT_EQ(source.Run(&now, 100, c.ticks), c.frames) << c.loops << " " << c.restart << " " << c.flags;
        EXPECT_EQ(source.playing, c.playing) << c.loops << " " << c.restart << " " << c.flags;
    }
}

TEST(AnimSequencer, LateTicksCatchUpByWholeFramesAndPausesDoNotBurst)
{
    TenFrames source;
    uint32_t now = 1000;
    source.sequencer.Start(&source, now, 0);
    source.Play(0, 0, 0, now);
    EXPECT_EQ(source.Run(&now, 350, 1), "3");
    EXPECT_EQ(source.shows, 1);  // only the last of the frames passed is shown
    EXPECT_EQ(source.sequencer.m_stepTime, 1300u);  // 50 ms kept
    EXPECT_EQ(source.Run(&now, 50, 1), "4");

    source.paused = true;
    EXPECT_EQ(source.Run(&now, 5000, 1), "4");
    source.paused = false;
    EXPECT_EQ(source.Run(&now, 99, 1), "4");
    EXPECT_EQ(source.Run(&now, 1, 1), "5");

    // A frame time of 0 counts as 1, so that a tick always ends.
    source.timing = 0;
    EXPECT_EQ(source.Run(&now, 3, 1), "8");
}

TEST(AnimSequencer, GoToFrameAndSingleSteps)
{
    TenFrames source;
    source.sequencer.Start(&source, 0, 0);
    source.sequencer.GoToFrame(10, 20);
    EXPECT_EQ(source.frame, 0);
    EXPECT_EQ(source.sequencer.m_stepTime, 10u);
    source.sequencer.GoToFrame(20, 9);
    EXPECT_EQ(source.frame, 9);

    // Stopped on the last frame with no repeats left: a step forward ends the sequence there.
    source.playing = true;
    source.sequencer.StepForward(30);
    EXPECT_EQ(source.frame, 9);
    EXPECT_FALSE(source.playing);
    EXPECT_EQ(source.sequencer.m_stepTime, 20u);
    source.sequencer.StepBackward(40);
    EXPECT_EQ(source.frame, 8);
    EXPECT_EQ(source.sequencer.m_stepTime, 40u);
    EXPECT_EQ(source.sequencer.m_flags, 0u);

    // A step backwards past the restart frame with the alternate bit flips the direction.
    source.sequencer.m_loopsLeft = source.sequencer.m_loopCount = -1;
    source.sequencer.m_flags = kSequenceAlternate;
    source.restart = 3;
    source.frame = 0;
    source.sequencer.StepBackward(50);
    EXPECT_EQ(source.frame, 0);
    EXPECT_EQ(source.sequencer.m_flags, kSequenceAlternate | kSequenceReverse);
}

TEST(AnimSequencer, SpeedModeStepsEvery20MsAcrossTheClocksWrap)
{
    struct Case {
        uint32_t start, rate, elapsed;
        int32_t frames;
        uint32_t accumulator;
    } const cases[] = {
        {1000, 100, 100, 5, 0},
        {1000, 50, 100, 2, 50},
        // At most one frame a step; the excess stays in the accumulator.
        {1000, 250, 60, 3, 450},
        {1000, 100, 30, 2, 0},  // a started step counts
        {0xFFFFFFC0u, 100, 100, 5, 0},
    };
    for (const Case& c : cases) {
        TenFrames source;
        source.timing = c.rate;
        source.sequencer.Start(&source, c.start, 1);
        source.Play(-1, 0, 0, c.start);
        source.sequencer.Advance(c.start + c.elapsed);
        EXPECT_EQ(source.frame, c.frames) << c.start << " " << c.rate;
        EXPECT_EQ(source.sequencer.m_speedAccumulator, c.accumulator) << c.start << " " << c.rate;
        EXPECT_EQ(source.sequencer.m_stepTime, c.start + c.elapsed);
    }
}

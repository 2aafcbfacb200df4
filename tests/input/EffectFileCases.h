// Effect files of every type and the values that loading them onto a device offering one kind
// of each type (FakeEffectBackend::AddEveryKind) must give back.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

// One file text with the result expected of it. The defaults are what a loaded effect reads back
// when its file leaves those keys out. ExpectReadBack does not compare kind, specific or samples,
// so a test has to check those itself.
struct EffectFileCase {
    const char* name;
    const char* text;
    bool loads;
    // What the effect reads back when it loads.
    int32_t kind = 0;
    // The type's own numbers: a periodic effect holds magnitude, offset, phase and period, a
    // custom force its channels, sample period and sample count. Unused places stay 0.
    int32_t specific[6] = {};
    // One entry for each sample counted by cSamples; an absent key gives 0, so cSamples=3 with
    // keys 0 and 2 gives -7, 0, 70.
    std::vector<int32_t> samples = {};
    int32_t duration = -1;  // -1: INFINITE
    int32_t gain = 10000;
    // Comes from SamplePeriod in [GeneralValues]; the dwSamplePeriod of a custom force goes to
    // specific instead.
    int32_t samplePeriod = 0;
    // -1 means no button. TriggerButton=128 also ends as -1, and the effect still loads.
    int32_t trigger = -1;
    int32_t interval = 0;
    // Empty when the file names no axes. A refused list, such as 0;7 or one of six entries, reads
    // back as 0 and 1, while a non-number counts as 0: 1;x;4 gives 1, 0, 4.
    std::vector<int32_t> axes = {};
    // A single 0 among the four values drops the whole envelope, as AttackTime=0 does in one row.
    bool envelope = false;
    int32_t envelopeValues[4] = {};
    // Set from [Direction] when its two lists have equal lengths, and its Axis list then also
    // replaces the one from [GeneralValues]. Lists of 3 and 1 entries are ignored.
    std::vector<int32_t> directions = {0, 0};
};

inline const std::vector<EffectFileCase>& EffectFileCases()
{
    // Rows are filled by position, so a field added in the middle of the struct shifts the longer
    // rows. EffectName matches a display name or a type name without regard to letter case: Push
    // and periodic both load, Sine does not.
    static const std::vector<EffectFileCase> cases = {
        {"constant force by display name",
         "[GeneralValues]\nEffectName=Push\nDuration=5000\nGain=7000\n[CustomValues]\nlMagnitude=-300\n",
         true, 0, {-300}, {}, 5000, 7000, 0, -1, 0, {}, false, {}, {0, 0}},
        {"periodic by type name in small letters, axes",
         "[GeneralValues]\r\nEffectName=periodic\r\nAxis=0;1\r\n[CustomValues]\r\ndwMagnitude=9000\r\n"
         "lOffset=-5\r\ndwPhase=18000\r\ndwPeriod=20000\r\n",
         true, 2, {9000, -5, 18000, 20000}, {}, -1, 10000, 0, -1, 0, {0, 1}, false, {}, {0, 0}},
        {"ramp force with a whole envelope",
         "[GeneralValues]\nEffectName=RampForce\nSamplePeriod=100\n[CustomValues]\nlStart=-1000\nlEnd=1000\n"
         "[Envelope]\nAttackLevel=1\nAttackTime=2\nFadeLevel=3\nFadeTime=4\n",
         true, 1, {-1000, 1000}, {}, -1, 10000, 100, -1, 0, {}, true, {1, 2, 3, 4}, {0, 0}},
        {"envelope with one value 0",
         "[GeneralValues]\nEffectName=Slope\n[Envelope]\nAttackLevel=1\nAttackTime=0\nFadeLevel=3\nFadeTime=4\n",
         true, 1, {}, {}, -1, 10000, 0, -1, 0, {}, false, {}, {0, 0}},
        {"condition with keys and sections in other letter cases",
         "[generalvalues]\neffectname=SPRING\n[CUSTOMVALUES]\nLOFFSET=1\nlpositivecoefficient=2\n"
         "lNegativeCoefficient=3\ndwPositiveSaturation=4\ndwNegativeSaturation=5\nlDeadBand=6\n",
         true, 3, {1, 2, 3, 4, 5, 6}, {}, -1, 10000, 0, -1, 0, {}, false, {}, {0, 0}},
        {"custom force, a missing sample reads 0",
         "[GeneralValues]\nEffectName=Custom Force\n[CustomValues]\ncChannels=1\ndwSamplePeriod=10\ncSamples=3\n"
         "rglForceData0=-7\nrglForceData2=70\n",
         true, 4, {1, 10, 3}, {-7, 0, 70}, -1, 10000, 0, -1, 0, {}, false, {}, {0, 0}},
        {"custom force of 4097 samples",
         "[GeneralValues]\nEffectName=Shape\n[CustomValues]\ncSamples=4097\n", false},
        {"custom force of a negative count",
         "[GeneralValues]\nEffectName=Shape\n[CustomValues]\ncSamples=-1\n", false},
        {"direction lists of equal lengths",
         "[GeneralValues]\nEffectName=Push\nAxis=0;1\n[Direction]\nAxis=2;3\nAxisRotation=100;-200\n",
         true, 0, {}, {}, -1, 10000, 0, -1, 0, {2, 3}, false, {}, {100, -200}},
        {"direction lists of unequal lengths",
         "[GeneralValues]\nEffectName=Push\nAxis=0;1\n[Direction]\nAxis=0;1;2\nAxisRotation=5\n",
         true, 0, {}, {}, -1, 10000, 0, -1, 0, {0, 1}, false, {}, {0, 0}},
        {"trigger button and interval",
         "[GeneralValues]\nEffectName=Push\nTriggerButton=3\nTriggerInterval=250\nTriggerDelay=9\n",
         true, 0, {}, {}, -1, 10000, 0, 3, 250, {}, false, {}, {0, 0}},
        {"trigger button past the last",
         "[GeneralValues]\nEffectName=Push\nTriggerButton=128\n", true, 0, {}, {}, -1, 10000, 0, -1, 0, {}, false,
         {}, {0, 0}},
        {"lists with non-numbers and blanks",
         "[GeneralValues]\nEffectName = Push \nAxis=1;x;4\nDuration= 42 \n", true, 0, {}, {}, 42, 10000, 0, -1, 0,
         {1, 0, 4}, false, {}, {0, 0}},
        {"an axis outside the numbering keeps the axes",
         "[GeneralValues]\nEffectName=Push\nAxis=0;7\n", true, 0, {}, {}, -1, 10000, 0, -1, 0, {0, 1}, false, {},
         {0, 0}},
        {"six axes keep the axes",
         "[GeneralValues]\nEffectName=Push\nAxis=0;1;2;3;4;0\n", true, 0, {}, {}, -1, 10000, 0, -1, 0, {0, 1},
         false, {}, {0, 0}},
        {"no GeneralValues section", "[CustomValues]\nlMagnitude=1\n", false},
        {"a name no kind has", "[GeneralValues]\nEffectName=Sine\n", false},
        {"an empty file", "", false},
    };
    return cases;
}

// Reads back, through the getters of a device or an effect set, what the case's file gave.
template <class Effects>
void ExpectReadBack(Effects& set, const EffectFileCase& c, int32_t effect)
{
    // Expects the first effect of the set. A failed ASSERT returns from this function, so the
    // getters are not asked about an effect that was never made.
    ASSERT_EQ(effect, 0);
    int32_t value = 0;
    EXPECT_TRUE(set.GetEffectDuration(effect, &value));
    EXPECT_EQ(value, c.duration);
    EXPECT_TRUE(set.GetEffectGain(effect, &value));
    EXPECT_EQ(value, c.gain);
    EXPECT_TRUE(set.GetEffectSamplePeriod(effect, &value));
    EXPECT_EQ(value, c.samplePeriod);
    EXPECT_TRUE(set.GetEffectTriggerButton(effect, &value));
    EXPECT_EQ(value, c.trigger);
    EXPECT_TRUE(set.GetEffectTriggerRepeatInterval(effect, &value));
    EXPECT_EQ(value, c.interval);
    // -9 occurs in no case, so an entry the getter did not write shows up.
    std::vector<int32_t> axes(8, -9);
    EXPECT_TRUE(set.GetEffectAxisCount(effect, &value));
    // Must stop on a mismatch, because value sizes the next call and the range taken from the 8
    // entries.
    ASSERT_EQ(value, int32_t(c.axes.size()));
    EXPECT_TRUE(set.GetEffectAxes(effect, axes.data(), value));
    EXPECT_EQ(std::vector<int32_t>(axes.begin(), axes.begin() + value), c.axes);
    EXPECT_EQ(set.HasEffectEnvelope(effect), c.envelope ? 1 : 0);
    int32_t env[4] = {};
    EXPECT_EQ(set.GetEffectEnvelope(effect, &env[0], &env[1], &env[2], &env[3]), c.envelope ? 1 : 0);
    if (c.envelope) {
        EXPECT_EQ(std::vector<int32_t>(env, env + 4), std::vector<int32_t>(c.envelopeValues, c.envelopeValues + 4));
    }
    EXPECT_TRUE(set.GetEffectDirectionCount(effect, &value));
    // Keeps the next call within both 8-entry buffers; the exact length is checked by the vector
    // comparison at the end.
    ASSERT_LE(value, 8);
    std::vector<int32_t> directions(8, -9);
    EXPECT_TRUE(set.GetEffectDirection(effect, directions.data(), axes.data(), value));
    EXPECT_EQ(std::vector<int32_t>(directions.begin(), directions.begin() + value), c.directions);
}

// Effect kinds, effects and effect files on a fake force-feedback device side, and the
// portable profile reader the effect files are read through.
#include "input/ForceEffectSet.h"
#include "input/IniProfile.h"
#include "input/InputDevice.h"
#include "tests/core/ScratchFiles.h"
#include "tests/input/EffectFileCases.h"
#include "tests/input/FakeEffects.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Tests the effect set against the fake backend, and the profile reader on text in memory. Most
// tests build an EffectDevice, call the set with an effect index, then inspect the fake's records
// or log to see what reached the device side. Getter tests go the other way and write into a
// record before reading through the set. File tests write a scratch file, load it and compare the
// resulting record with the expected case. In EffectDevice the backend must be declared before the
// set, so that it is still alive when the set's destruction logs to it.
struct EffectDevice {
    FakeEffectBackend backend;
    ForceEffectSet set{backend};
    EffectDevice() { FakeEffectBackend::AddEveryKind(set); }
};

IniProfile Profile(const std::string& text)
{
    return IniProfile(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

TEST(IniProfile, ReadsAsTheProfileFunctions)
{
    // Longer than the 255 characters GetString gives back, so that the cut can be checked after
    // the loop.
    const std::string longValue(300, 'v');
    IniProfile p = Profile("top=1\n [ One ]\nKey = first value \nkey=second\nbare\nquoted=\"q\"\nn1=12abc\n"
                           "n2= -7\nn3=abc\nn4=\nn5=4294967295\nn6=+5\nlong=" + longValue +
                           "\n[one]\nother=later\n[two]\nkey=2\n");
    struct Case {
        const char* section;
        const char* key;
        // The loop asks with the defaults "*" and 99, so a row holding both means that no value
        // was found. The n4 row is the mixed case: its text is found but empty, while its number
        // falls back to 99.
        const char* text;
        // Digits are read up to the first other character: "12abc" gives 12 and "abc" gives 0, not
        // the default. 4294967295 wraps in 32 bits to -1.
        int32_t number;
    } cases[] = {
        {"one", "KEY", "first value", 0},  // names without case, the first key wins
        {"One", "other", "*", 99},         // only the first section of a name is read
        {"two", "key", "2", 2},
        {"", "top", "1", 1},               // keys before any section
        {"one", "bare", "*", 99},          // a key without "=" has no value
        {"one", "quoted", "q", 0},
        {"one", "n1", "12abc", 12},
        {"one", "n2", "-7", -7},
        {"one", "n3", "abc", 0},
        {"one", "n4", "", 99},             // an empty value reads the integer default
        {"one", "n5", "4294967295", -1},
        {"one", "n6", "+5", 5},
        {"three", "key", "*", 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        EXPECT_STREQ(p.GetString(c.section, c.key, "*").c_str(), c.text);
        EXPECT_EQ(p.GetInt(c.section, c.key, 99), c.number);
    }
    EXPECT_EQ(p.GetString("one", "long", "").c_str(), longValue.substr(0, 255));
    // A file that does not exist acts like an empty profile, so the caller gets its default
    // instead of an error.
    EXPECT_EQ(IniProfile::FromFile(ScratchPath("absent.ini").c_str()).GetInt("a", "b", 5), 5);
}

TEST(ForceEffects, TypeNamesCodesAndOffsets)
{
    struct Case {
        // The low byte decides the type: 0x203 & 0xFF is 3, hence Periodic. Unknown types give an
        // empty name and the common code, not a failure.
        uint32_t type;
        const char* name;
        int32_t code;
    } cases[] = {
        {1, "Constant Force", EffectTypeConstantForce}, {2, "RampForce", EffectTypeRampForce},
        {3, "Periodic", EffectTypePeriodic},            {4, "Condition", EffectTypeCondition},
        {5, "Custom Force", EffectTypeCustomForce},     {0x203, "Periodic", EffectTypePeriodic},
        {6, "", EffectTypeCommon},                      {0xFF, "", EffectTypeCommon},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(EffectTypeName(c.type), c.name) << c.type;
        EXPECT_EQ(EffectTypeCodeOf(c.type), c.code) << c.type;
    }
    EffectDevice d;
    // Index 4 is the last of the five kinds and has type 5. Indexes on either side of the range
    // give the invalid code, unlike an unknown type above, which gives the common one.
    EXPECT_EQ(d.set.GetEffectKindType(4), EffectTypeCustomForce);
    EXPECT_EQ(d.set.GetEffectKindType(5), EffectTypeInvalid);
    EXPECT_EQ(d.set.GetEffectKindType(-1), EffectTypeInvalid);
    // Starts with text so that a name left unwritten would be noticed.
    RefString name("x");
    EXPECT_STREQ(d.set.GetEffectKindName(name, 2).c_str(), "Wave");
    EXPECT_STREQ(d.set.GetEffectKindName(name, 5).c_str(), "");

    // Axis numbers 0 to 2 lie four bytes apart, then 3 jumps to offset 24. The offsets between are
    // not numbered, which is why 12 maps back to -1 below.
    const uint32_t offsets[] = {0, 4, 8, 24, 28};
    for (int32_t axis = 0; axis < 5; ++axis) {
        uint32_t offset = 0xdeadbeef;
        EXPECT_TRUE(AxisOffset(axis, &offset));
        EXPECT_EQ(offset, offsets[axis]);
        EXPECT_EQ(AxisOfOffset(offsets[axis]), axis);
    }
    // A refused axis number must leave the output as it was, so the marker value has to survive
    // both calls.
    uint32_t untouched = 0xdeadbeef;
    EXPECT_FALSE(AxisOffset(5, &untouched));
    EXPECT_FALSE(AxisOffset(-1, &untouched));
    EXPECT_EQ(untouched, 0xdeadbeefu);
    EXPECT_EQ(AxisOfOffset(12), -1);  // a rotation has no axis number
}

TEST(ForceEffects, CreatedWithTheDefaultsAndTheirRecords)
{
    EffectDevice d;
    const int32_t samples[] = {5, -5};
    // Results are effect indexes counted from 0 in order of creation, whatever kind is asked for:
    // kind 3 in the next call becomes effect 1.
    EXPECT_EQ(d.set.CreateEffect(0), 0);
    EXPECT_EQ(d.set.CreateConditionEffect(3, 1, 2, 3, 4, 5, 6), 1);
    EXPECT_EQ(d.set.CreateConstantForceEffect(0, -9), 2);
    EXPECT_EQ(d.set.CreateCustomForceEffect(4, 1, 20, 2, samples), 3);
    EXPECT_EQ(d.set.CreateRampForceEffect(1, -1, 1), 4);
    EXPECT_EQ(d.set.CreatePeriodicEffect(2, 8, 7, 6, 5), 5);
    EXPECT_EQ(d.set.CreateEffect(5), -1);
    // The array holds just two samples, so the count has to be refused before any sample is read.
    EXPECT_EQ(d.set.CreateCustomForceEffect(4, 1, 20, MaxCustomSamples + 1, samples), -1);
    d.backend.createFails = true;
    EXPECT_EQ(d.set.CreateEffect(0), -1);
    // Nine creations were tried and three refused, for an unknown kind, too many samples and a
    // failing device, and those three left no record.
    ASSERT_EQ(d.backend.effects.size(), 6u);

    // Effect 0 was made without type-specific values, so it shows the defaults alone. The axes are
    // stored as offsets: 0 and 4 stand for axis numbers 0 and 1.
    const EffectParameters& p = d.backend.effects[0]->parameters;
    EXPECT_EQ(p.flags, 0x12u);
    EXPECT_EQ(p.duration, 0xFFFFFFFFu);
    EXPECT_EQ(p.samplePeriod, 0u);
    EXPECT_EQ(p.gain, 10000u);
    EXPECT_EQ(p.triggerButton, 0xFFFFFFFFu);
    EXPECT_EQ(p.triggerRepeatInterval, 0u);
    EXPECT_EQ(p.axes, (std::vector<uint32_t>{0, 4}));
    EXPECT_EQ(p.directions, (std::vector<int32_t>{0, 0}));
    EXPECT_FALSE(p.hasEnvelope);
    EXPECT_EQ(p.typeCode, EffectTypeCommon);

    // The arguments fill the six values from the front and the rest stay zero. For the custom
    // force {1, 20, 2} ends with the sample count, while the samples themselves sit in a separate
    // list, checked after the loop.
    struct Record {
        int32_t typeCode;
        std::vector<int32_t> values;
    } records[] = {
        {EffectTypeCommon, {0, 0, 0, 0, 0, 0}},        {EffectTypeCondition, {1, 2, 3, 4, 5, 6}},
        {EffectTypeConstantForce, {-9, 0, 0, 0, 0, 0}}, {EffectTypeCustomForce, {1, 20, 2, 0, 0, 0}},
        {EffectTypeRampForce, {-1, 1, 0, 0, 0, 0}},    {EffectTypePeriodic, {8, 7, 6, 5, 0, 0}},
    };
    for (size_t i = 0; i < 6; ++i) {
        const EffectParameters& e = d.backend.effects[i]->parameters;
        EXPECT_EQ(e.typeCode, records[i].typeCode) << i;
        EXPECT_EQ(std::vector<int32_t>(e.specific, e.specific + 6), records[i].values) << i;
    }
    EXPECT_EQ(d.backend.effects[3]->parameters.samples, (std::vector<int32_t>{5, -5}));
}

TEST(ForceEffects, SettersSendOneMemberWithoutDownloading)
{
    EffectDevice d;
    d.set.CreateEffect(0);
    FakeEffectState& e = *d.backend.effects[0];
    const int32_t axes[] = {3, 4};
    const int32_t directions[] = {7, -7};
    // Axis numbers are translated before sending: 3 and 4 arrive as offsets 24 and 28.
    EXPECT_EQ(d.set.SetEffectAxes(0, axes, 2), 1);
    EXPECT_EQ(e.parameters.axes, (std::vector<uint32_t>{24, 28}));
    // Buttons start at offset 48, so button 3 arrives as 48 + 3 = 51.
    EXPECT_EQ(d.set.SetEffectTriggerButton(0, 3), 1);
    EXPECT_EQ(e.parameters.triggerButton, 51u);
    EXPECT_EQ(d.set.SetEffectDirection(0, directions, axes, 2), 1);
    EXPECT_EQ(e.parameters.directions, (std::vector<int32_t>{7, -7}));
    EXPECT_EQ(d.set.SetEffectEnvelope(0, 1, 2, 3, 4), 1);
    // Removal is sent as an envelope change too, with hasEnvelope cleared, so the flag list below
    // names Envelope twice.
    EXPECT_EQ(d.set.RemoveEffectEnvelope(0), 1);
    EXPECT_FALSE(e.parameters.hasEnvelope);
    EXPECT_EQ(d.set.SetEffectDuration(0, 10), 1);
    EXPECT_EQ(d.set.SetEffectGain(0, 20), 1);
    EXPECT_EQ(d.set.SetEffectSamplePeriod(0, 30), 1);
    EXPECT_EQ(d.set.SetEffectTriggerRepeatInterval(0, 40), 1);
    using namespace EffectParam;
    // One entry for each successful setter above, in call order. A setter that sent further
    // members along would fail the exact comparison in the loop.
    const std::vector<uint32_t> flags = {Axes, TriggerButton, Direction, Envelope, Envelope, Duration, Gain,
                                         SamplePeriod, TriggerRepeatInterval};
    // Must stop the test on a mismatch, because the loop indexes both lists by the size of one.
    ASSERT_EQ(e.setFlags.size(), flags.size());
    for (size_t i = 0; i < flags.size(); ++i)
        EXPECT_EQ(e.setFlags[i], flags[i] | NoDownload) << i;

    // Refused before anything is sent.
    const int32_t outside[] = {0, 5};
    // Each number here is a valid axis, so it is the count of six that gets refused.
    const int32_t six[] = {0, 1, 2, 3, 4, 0};
    EXPECT_EQ(d.set.SetEffectAxes(0, outside, 2), 0);
    EXPECT_EQ(d.set.SetEffectAxes(0, six, 6), 0);
    EXPECT_EQ(d.set.SetEffectDirection(0, directions, outside, 2), 0);
    // Buttons run from 0 to 127; both neighbours of that range are refused.
    EXPECT_EQ(d.set.SetEffectTriggerButton(0, 128), 0);
    EXPECT_EQ(d.set.SetEffectTriggerButton(0, -1), 0);
    EXPECT_EQ(d.set.SetEffectTriggerDelay(0, 5), 0);
    EXPECT_EQ(d.set.SetEffectGain(1, 5), 0);  // no effect 1
    // The fake records flags even for calls it refuses, so an unchanged count proves that none of
    // these calls got as far as the effect.
    EXPECT_EQ(e.setFlags.size(), flags.size());
}

TEST(ForceEffects, SettersAcceptOnlyTheSuccessCodes)
{
    // Testing the sign would not be enough: 1, 2 and 16 are not negative and still count as
    // failure, while 3, 4, 8 and 12 count as success.
    const struct {
        int32_t answer;
        int32_t result;
    } cases[] = {{0, 1}, {3, 1}, {4, 1}, {8, 1}, {12, 1}, {1, 0}, {2, 0}, {16, 0}, {int32_t(0x80004005), 0}};
    for (const auto& c : cases) {
        EffectDevice d;
        d.set.CreateEffect(0);
        d.backend.effects[0]->setAnswer = c.answer;
        EXPECT_EQ(d.set.SetEffectGain(0, 1), c.result) << c.answer;
    }
}

TEST(ForceEffects, GettersReadBackAndRespectTheCount)
{
    EffectDevice d;
    d.set.CreateEffect(0);
    FakeEffectState& e = *d.backend.effects[0];
    // Marker values show which entries a getter wrote. Asking for one axis of an effect that has
    // two must leave the second entry alone.
    int32_t axes[3] = {int32_t(0xdeadbeef), int32_t(0xdeadbeef), int32_t(0xdeadbeef)};
    EXPECT_EQ(d.set.GetEffectAxes(0, axes, 1), 1);
    EXPECT_EQ(axes[0], 0);
    EXPECT_EQ(axes[1], int32_t(0xdeadbeef));
    int32_t count = 0;
    EXPECT_EQ(d.set.GetEffectAxisCount(0, &count), 1);
    EXPECT_EQ(count, 2);
    // Written straight into the record to get a state the setters cannot produce: offset 12 has no
    // axis number and reads back as -1, while its direction is still delivered in the same
    // position.
    e.parameters.axes = {4, 12, 28};
    e.parameters.directions = {1, 2, 3};
    int32_t dirs[3] = {};
    EXPECT_EQ(d.set.GetEffectDirection(0, dirs, axes, 3), 1);
    EXPECT_EQ(std::vector<int32_t>(axes, axes + 3), (std::vector<int32_t>{1, -1, 4}));
    EXPECT_EQ(std::vector<int32_t>(dirs, dirs + 3), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(d.set.GetEffectDirectionCount(0, &count), 1);
    EXPECT_EQ(count, 3);

    const struct {
        uint32_t offset;
        // The reverse of the setter: 51 - 48 is 3, and 175 gives 127, the last button. Offsets
        // outside 48 to 175 read as -1, yet the call itself still succeeds.
        int32_t button;
    } triggers[] = {{51, 3}, {48, 0}, {175, 127}, {47, -1}, {176, -1}, {0xFFFFFFFF, -1}};
    for (const auto& t : triggers) {
        e.parameters.triggerButton = t.offset;
        // Preset to 99 so that the -1 for no button has to be written by the call.
        int32_t button = 99;
        EXPECT_EQ(d.set.GetEffectTriggerButton(0, &button), 1);
        EXPECT_EQ(button, t.button) << t.offset;
    }
    int32_t a = 0, b = 0, c = 0, f = 0;
    EXPECT_EQ(d.set.HasEffectEnvelope(0), 0);
    // An effect without an envelope answers 0 here, the same result as a failed call;
    // HasEffectEnvelope, asked just before, also gives 0.
    EXPECT_EQ(d.set.GetEffectEnvelope(0, &a, &b, &c, &f), 0);
    d.set.SetEffectEnvelope(0, 1, 2, 3, 4);
    EXPECT_EQ(d.set.HasEffectEnvelope(0), 1);
    EXPECT_EQ(d.set.GetEffectEnvelope(0, &a, &b, &c, &f), 1);
    EXPECT_EQ(std::vector<int32_t>({a, b, c, f}), (std::vector<int32_t>{1, 2, 3, 4}));

    e.getAnswer = 1;  // S_FALSE is no answer
    int32_t gain = 77;
    EXPECT_EQ(d.set.GetEffectGain(0, &gain), 0);
    // A failed read leaves the caller's value as it was.
    EXPECT_EQ(gain, 77);
    EXPECT_EQ(d.set.GetEffectGain(1, &gain), 0);
}

TEST(ForceEffects, PlayingCommandsAndDestruction)
{
    auto d = std::make_unique<EffectDevice>();
    d->set.CreateEffect(0);
    d->set.CreateEffect(1);
    FakeEffectBackend& backend = d->backend;
    const struct {
        int32_t iterations;
        // The log shows effect number, iterations and flags. Of the counts that are not positive,
        // -1 goes through unchanged, while 0 and -5 are raised to 1.
        const char* logged;
    } starts[] = {{1, "Start 1 1 0"}, {3, "Start 1 3 0"}, {-1, "Start 1 -1 0"}, {0, "Start 1 1 0"},
                  {-5, "Start 1 1 0"}};
    for (const auto& s : starts) {
        backend.log.clear();
        d->set.StartEffect(1, s.iterations, 1);
        EXPECT_EQ(backend.log, (std::vector<std::string>{s.logged})) << s.iterations;
    }
    backend.log.clear();
    // Only effects 0 and 1 exist. Indexes past the end or below zero are ignored without a call
    // reaching the backend, so the log stays empty.
    d->set.StartEffect(5, 1, 1);
    d->set.StartEffect(-1, 1, 1);
    d->set.StopEffect(2);
    d->set.DownloadEffect(2);
    EXPECT_TRUE(backend.log.empty());
    d->set.DownloadEffect(0);
    d->set.UnloadEffect(0);
    d->set.StopEffect(0);
    EXPECT_EQ(backend.log, (std::vector<std::string>{"Download 0", "Unload 0", "Stop 0"}));
    EXPECT_EQ(d->set.GetEffectCount(), 2);  // unloading keeps the effect
}

TEST(ForceEffects, DestroyingStopsUnloadsAndReleasesInOrder)
{
    // Declared outside the inner block so that the log can still be read after the set is gone.
    FakeEffectBackend backend;
    {
        ForceEffectSet set(backend);
        FakeEffectBackend::AddEveryKind(set);
        set.CreateEffect(0);
        set.CreateEffect(2);
    }
    // Each effect is taken down completely before the next one is touched. "Release" comes from
    // the destructor of the fake effect, so it must follow the other two.
    EXPECT_EQ(backend.log, (std::vector<std::string>{"Stop 0", "Unload 0", "Release 0", "Stop 1", "Unload 1",
                                                     "Release 1"}));
}

// A device whose effects are a set, and one without any.
class EffectInputDevice final : public InputDevice {
public:
    // The set is borrowed, not owned, so the test must keep it alive longer than the device.
    explicit EffectInputDevice(ForceEffectSet* set) : InputDevice(0, 2), m_set(set) {}
    // The device's effect calls reach the set through this override; null stands for a device
    // without effects.
    ForceEffectSet* Effects() override { return m_set; }

private:
    ForceEffectSet* m_set;
};

TEST(ForceEffects, DevicesForwardToTheirSet)
{
    EffectDevice d;
    EffectInputDevice device(&d.set);
    EXPECT_EQ(device.GetEffectKindCount(), 5);
    EXPECT_EQ(device.CreatePeriodicEffect(2, 1, 2, 3, 4), 0);
    device.ContinueAllEffects();
    device.PauseAllEffects();
    device.ResetAllEffects();
    device.StopAllEffects();
    device.SetActuators(1);
    device.SetActuators(0);
    // Creating the effect logs nothing, so the log holds just the six device-wide calls in order.
    // The last two come from one method: SetActuators(1) sends 16 and SetActuators(0) sends 32.
    EXPECT_EQ(d.backend.log, (std::vector<std::string>{"Command 8", "Command 4", "Command 1", "Command 2",
                                                       "Command 16", "Command 32"}));
    int32_t gain = 0;
    EXPECT_EQ(device.SetEffectGain(0, 500), 1);
    EXPECT_EQ(device.GetEffectGain(0, &gain), 1);
    EXPECT_EQ(gain, 500);

    EffectInputDevice none(nullptr);
    RefString name("x");
    // Without a set, creation and file loading answer -1, and the counts, types and getters answer
    // 0. StopAllEffects must simply return.
    EXPECT_EQ(none.CreateEffect(0), -1);
    EXPECT_EQ(none.LoadEffectFile("x"), -1);
    EXPECT_EQ(none.GetEffectKindCount(), 0);
    EXPECT_EQ(none.GetEffectKindType(0), 0);
    EXPECT_STREQ(none.GetEffectKindName(name, 0).c_str(), "");
    EXPECT_EQ(none.GetEffectGain(0, &gain), 0);
    none.StopAllEffects();
}

// The device side kept the kind and the type-specific values of the file.
void ExpectCreated(FakeEffectBackend& backend, const EffectFileCase& c)
{
    // A failed ASSERT leaves this helper alone; the calling test carries on to its next check.
    ASSERT_EQ(backend.effects.size(), 1u);
    const FakeEffectState& state = *backend.effects[0];
    // The case holds a kind index counted from 0 and the record a type counted from 1, so kind 2
    // must have arrived as type 3.
    EXPECT_EQ(state.kindType, uint32_t(c.kind + 1));
    EXPECT_EQ(std::vector<int32_t>(state.parameters.specific, state.parameters.specific + 6),
              std::vector<int32_t>(c.specific, c.specific + 6));
    EXPECT_EQ(state.parameters.samples, c.samples);
}

TEST(ForceEffects, EffectFilesLoadAndReadBack)
{
    for (const EffectFileCase& c : EffectFileCases()) {
        SCOPED_TRACE(c.name);
        // A new device for each case, because ExpectCreated requires exactly one effect on the
        // backend.
        EffectDevice d;
        std::string path = WriteScratchFile("effect.ini", std::vector<uint8_t>(c.text, c.text + std::strlen(c.text)));
        const int32_t effect = d.set.LoadEffectFile(path.c_str());
        if (!c.loads) {
            EXPECT_EQ(effect, -1);
            // A file that is refused must not leave an effect behind on the device side, so -1
            // alone is not enough.
            EXPECT_TRUE(d.backend.effects.empty());
            continue;
        }
        ExpectCreated(d.backend, c);
        ExpectReadBack(d.set, c, effect);
    }
    EffectDevice d;
    EXPECT_EQ(d.set.LoadEffectFile(ScratchPath("missing.ini").c_str()), -1);
}

} // namespace

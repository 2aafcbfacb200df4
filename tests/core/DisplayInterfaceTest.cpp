// The display interface the interpreter chooses and falls back to, and the polygon batch.
#include "core/CIError.h"
#include "core/DisplayInterface.h"
#include "core/Refresh.h"
#include "tests/core/FakeRenderApi.h"
#include "tests/core/ScriptRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using FakeRegistry = FakeRenderApi;

// Gives each test the fake registry's table and clears the pointer afterwards, so no interpreter
// built later picks up the fake by accident. The fake keeps its availability, catalogue and
// counters in static members, so tests that depend on availability call Set before they construct
// an interpreter.
class DisplayFixture : public testing::Test {
protected:
    void SetUp() override { SetRenderApiRegistry(FakeRegistry::Table()); }
    void TearDown() override { SetRenderApiRegistry(nullptr); }
};

// The cases fix the order of preference: Direct3D wins when both are available, OpenGL comes next,
// and software is chosen when neither is there, still with a driver.
TEST_F(DisplayFixture, DefaultInterfaceByAvailability)
{
    struct Case {
        bool d3d, gl;
        int32_t expected;
    } cases[] = {{true, true, DISPLAY_Direct3D}, {false, true, DISPLAY_OpenGL},
                 {false, false, DISPLAY_Software}};
    for (const Case& c : cases) {
        FakeRegistry::Set(c.d3d, c.gl);
        // Constructed inside the loop, after Set, because the default is chosen from the
        // availability the new interpreter finds.
        CInterpretor in(nullptr);
        EXPECT_EQ(in.GetDisplayInterface(), c.expected) << c.d3d << c.gl;
        EXPECT_NE(in.GetRenderAPIDriver(), nullptr);
    }
}

TEST_F(DisplayFixture, WithoutARegistryTheSoftwareInterfaceHasNoDriver)
{
    SetRenderApiRegistry(nullptr);
    CInterpretor in(nullptr);
    EXPECT_EQ(in.GetDisplayInterface(), DISPLAY_Software);
    EXPECT_EQ(in.GetRenderAPIDriver(), nullptr);
    EXPECT_EQ(in.GetDisplayDriverIndex(), 0);
    EXPECT_EQ(in.GetDisplayDeviceInfo(), nullptr);
}

TEST_F(DisplayFixture, AnInterfaceThatCannotBeAcquiredLeavesThePreviousOne)
{
    FakeRegistry::Set(false, true);
    FakeRegistry::available[DISPLAY_DirectDraw] = true;  // reported, but creation fails
    CInterpretor in(nullptr);
    in.SelectDisplayInterface(DISPLAY_OpenGL, 1, 2);
    ASSERT_EQ(in.GetDisplayInterface(), DISPLAY_OpenGL);
    // The failed request passes 0 and 0, yet device 1 and driver 2 remain: its indexes are dropped
    // together with its interface.
    in.SelectDisplayInterface(DISPLAY_DirectDraw, 0, 0);
    EXPECT_EQ(in.GetDisplayInterface(), DISPLAY_OpenGL);
    EXPECT_EQ(in.GetDisplayDeviceIndex(), 1);
    EXPECT_EQ(in.GetDisplayDriverIndex(), 2);
    // The same interface again only stores the indexes.
    const int created = FakeRegistry::created;
    // Compared with a count taken just before, because the failed switch above may itself have
    // created a driver.
    in.SelectDisplayInterface(DISPLAY_OpenGL, 3, 4);
    EXPECT_EQ(FakeRegistry::created, created);
    EXPECT_EQ(in.GetDisplayDeviceIndex(), 3);
}

TEST_F(DisplayFixture, FallBackToSoftwareWithoutADriverUntilAsked)
{
    FakeRegistry::Set(false, true);
    CInterpretor in(nullptr);
    in.SelectDisplayInterface(DISPLAY_OpenGL, 1, 1);
    ASSERT_EQ(FakeRegistry::created, 1);
    // Neither the wanted interface nor the previous one can be had again: software, with
    // device and driver unset, and its driver made only when asked for.
    FakeRegistry::creatable[DISPLAY_OpenGL] = false;
    // Selecting gives up the current driver before trying the wanted one, hence one destroyed. Set
    // made Direct3D unavailable and OpenGL can no longer be created, so the way back fails too and
    // software is left.
    in.SelectDisplayInterface(DISPLAY_Direct3D, 0, 0);
    EXPECT_EQ(in.GetDisplayInterface(), DISPLAY_Software);
    EXPECT_EQ(in.GetDisplayDeviceIndex(), 0);
    EXPECT_EQ(FakeRegistry::destroyed, 1);
    // Must be checked before GetRenderAPIDriver, which creates the second driver. Until that call
    // the software interface is current without one.
    EXPECT_EQ(FakeRegistry::created, 1);
    EXPECT_NE(in.GetRenderAPIDriver(), nullptr);
    EXPECT_EQ(FakeRegistry::created, 2);
}

// Two catalogue display drivers of three devices each, the second device of each the default.
void FillCatalogue(int index)
{
    // Clearing first makes a second fill replace the entries instead of adding to them. Device v
    // gets v + 1 modes and is windowed unless v is 2, so "device 12" is not windowed and has
    // 640x480x8, 1280x960x16 and 1920x1440x32.
    FakeRegistry::catalogue[index].clear();
    for (int d = 0; d < 2; ++d) {
        FakeRegistry::DisplayDriver display{"display " + std::to_string(d), {}, 1, false};
        for (int v = 0; v < 3; ++v) {
            FakeRegistry::Device device{"device " + std::to_string(d) + std::to_string(v), v != 2, {}};
            for (int m = 0; m <= v; ++m)
                device.modes.push_back({640 * (m + 1), 480 * (m + 1), 8 << m});
            display.devices.push_back(device);
        }
        FakeRegistry::catalogue[index].push_back(display);
    }
}

// The two vocabularies are crossed: what a script calls a device is a display driver of the
// catalogue, and what it calls a driver is one of that display driver's devices.
TEST_F(DisplayFixture, RecordsKeepTheScriptsWordsForTheCatalogue)
{
    FakeRegistry::Set(false, false);
    FillCatalogue(DISPLAY_Software);
    CInterpretor in(nullptr);
    DisplayInterfaceInfo& info = in.GetDisplayInterfaceInfo(DISPLAY_Software);
    // Asking IsLoaded does not load the record, while questions about its content do, so this
    // check has to come before them.
    EXPECT_FALSE(info.IsLoaded());
    EXPECT_STREQ(info.GetName(), "DIB");
    ASSERT_EQ(info.GetDeviceCount(), 2);  // the catalogue's display drivers
    const DisplayDeviceInfo* device = info.GetDevice(1);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(device->GetName(), "display 1");
    ASSERT_EQ(device->GetDriverCount(), 3);  // its devices
    const DisplayDriverInfo* driver = device->GetDriver(2);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->GetName(), "device 12");
    EXPECT_FALSE(driver->IsWindowed());
    EXPECT_TRUE(device->GetDriver(0)->IsWindowed());
    ASSERT_EQ(driver->GetModeCount(), 3);
    EXPECT_EQ(driver->GetMode(2)->width, 1920);
    EXPECT_EQ(driver->GetMode(2)->height, 1440);
    EXPECT_EQ(driver->GetMode(2)->depth, 32);
    // Indexes out of range answer nothing.
    EXPECT_EQ(info.GetDevice(-1), nullptr);
    // 2 equals the device count, so this is the first index past the end.
    EXPECT_EQ(info.GetDevice(2), nullptr);
    EXPECT_EQ(device->GetDriver(3), nullptr);
    EXPECT_EQ(device->GetDriver(-1), nullptr);
    EXPECT_EQ(driver->GetMode(3), nullptr);
}

TEST_F(DisplayFixture, ALoadWithoutADriverMakesOneForItsTimeOnly)
{
    FakeRegistry::Set(true, true);
    FillCatalogue(DISPLAY_OpenGL);
    CInterpretor in(nullptr);
    ASSERT_NE(in.GetRenderAPIDriver(), nullptr);  // Direct3D current, loaded at its acquiring
    EXPECT_TRUE(in.GetDisplayInterfaceInfo(DISPLAY_Direct3D).IsLoaded());
    EXPECT_EQ(FakeRegistry::created, 1);
    DisplayInterfaceInfo& gl = in.GetDisplayInterfaceInfo(DISPLAY_OpenGL);
    // The record holds no driver, so the question creates one, copies what it reports and destroys
    // it again: created rises to 2 while live returns to 1, the Direct3D driver.
    EXPECT_STREQ(gl.GetName(), "OpenGL 1.1");
    EXPECT_EQ(FakeRegistry::created, 2);
    EXPECT_EQ(FakeRegistry::live, 1);
    EXPECT_FALSE(gl.IsAcquired());
    // Later questions read the kept copy, even after the catalogue changed.
    FakeRegistry::catalogue[DISPLAY_OpenGL].clear();
    FakeRegistry::names[DISPLAY_OpenGL] = "changed";
    EXPECT_EQ(gl.GetDeviceCount(), 2);
    EXPECT_STREQ(gl.GetName(), "OpenGL 1.1");
    // Driver 1 of device 0 is "device 01", which was filled with two modes; the nested lists are
    // kept copies as well.
    EXPECT_EQ(gl.GetDevice(0)->GetDriver(1)->GetModeCount(), 2);
    EXPECT_EQ(FakeRegistry::created, 2);
}

TEST_F(DisplayFixture, AcquiringLoadsUnlessToldNot)
{
    FakeRegistry::Set(false, true);
    FillCatalogue(DISPLAY_OpenGL);
    DisplayInterfaceInfo skipped;
    skipped.Bind(true, DISPLAY_OpenGL);
    // Passing true skips the load, so the record holds a driver but no copy of the catalogue yet.
    ASSERT_NE(skipped.Acquire(true), nullptr);
    EXPECT_FALSE(skipped.IsLoaded());
    EXPECT_EQ(skipped.GetDeviceCount(), 2);  // loads through the held driver
    EXPECT_EQ(FakeRegistry::created, 1);
    EXPECT_TRUE(skipped.IsAcquired());
    skipped.Release();
    EXPECT_EQ(FakeRegistry::live, 0);

    DisplayInterfaceInfo loaded;
    loaded.Bind(true, DISPLAY_OpenGL);
    ASSERT_NE(loaded.Acquire(false), nullptr);
    EXPECT_TRUE(loaded.IsLoaded());
    loaded.Release();
    // An unbound record is only marked loaded.
    DisplayInterfaceInfo unbound;
    // With nothing bound there is no interface to ask, so the count is 0 and the record counts as
    // loaded from then on.
    unbound.Bind(false, 0);
    EXPECT_EQ(unbound.GetDeviceCount(), 0);
    EXPECT_TRUE(unbound.IsLoaded());
}

TEST_F(DisplayFixture, AnInterfaceWithoutDriverAnswersNothingUntilItCanBeMade)
{
    FakeRegistry::Set(false, false);
    FillCatalogue(DISPLAY_OpenGL);
    FakeRegistry::available[DISPLAY_OpenGL] = true;  // reported, but creation fails
    CInterpretor in(nullptr);
    DisplayInterfaceInfo& gl = in.GetDisplayInterfaceInfo(DISPLAY_OpenGL);
    EXPECT_STREQ(gl.GetName(), "");
    EXPECT_EQ(gl.GetDeviceCount(), 0);
    EXPECT_EQ(gl.GetDevice(0), nullptr);
    // A failed load must not mark the record loaded. That is what lets the same record try again
    // below and find two devices once creation works.
    EXPECT_FALSE(gl.IsLoaded());
    FakeRegistry::creatable[DISPLAY_OpenGL] = true;
    EXPECT_EQ(gl.GetDeviceCount(), 2);
    EXPECT_EQ(FakeRegistry::live, 0);
}

TEST_F(DisplayFixture, ACatalogueEntryWithoutNameIsLeftOut)
{
    FakeRegistry::Set(false, false);
    FillCatalogue(DISPLAY_Software);
    FakeRegistry::catalogue[DISPLAY_Software][0].nameless = true;
    DisplayInterfaceInfo info;
    info.Bind(true, DISPLAY_Software);
    // The unnamed entry leaves no gap: "display 1" moves from catalogue position 1 to record
    // position 0, so the two kinds of index need not agree.
    ASSERT_EQ(info.GetDeviceCount(), 1);
    EXPECT_EQ(info.GetDevice(0)->GetName(), "display 1");
}

TEST_F(DisplayFixture, DriverIndexWithoutChoiceIsTheDefaultDevicesPosition)
{
    FakeRegistry::Set(false, false);
    FillCatalogue(DISPLAY_Software);
    CInterpretor in(nullptr);
    EXPECT_EQ(FakeRegistry::created, 0);
    EXPECT_EQ(in.GetDisplayDriverIndex(), 1);  // makes the software interface current first
    EXPECT_EQ(FakeRegistry::created, 1);
    // The change shows at once, so the default is read at the time of the question. With no
    // default device, marked by -1, the answer is 0.
    FakeRegistry::catalogue[DISPLAY_Software][0].defaultDevice = -1;
    EXPECT_EQ(in.GetDisplayDriverIndex(), 0);
    in.SelectDisplayInterface(DISPLAY_Software, 0, 2);
    EXPECT_EQ(in.GetDisplayDriverIndex(), 2);
}

// A surface that shows a 3D view.
class ViewSurface : public CIRefresh {
public:
    explicit ViewSurface(CInterpretor* in) : CIRefresh(in, false) {}
    bool IsSurface() const override { return true; }
    bool ShowsView3D() const override { return true; }
};

TEST_F(DisplayFixture, NoSwitchUnderASurfaceThatShowsA3DView)
{
    FakeRegistry::Set(true, true);
    CInterpretor in(nullptr);
    // Constructing it with the interpreter is all it takes for the switch to notice it. Declared
    // after the interpreter, it is destroyed first.
    ViewSurface surface(&in);
    try {
        in.SelectDisplayInterface(DISPLAY_OpenGL, -1, -1);
        FAIL() << "no error";
    } catch (CIError* error) {
        EXPECT_EQ(error->GetCode(), 116);
        // The error is thrown as a pointer, so whoever catches it has to delete it.
        delete error;
    }
}

// An object whose updates the test logs.
class LoggedObject : public CPolygonUpdateTarget {
public:
    // The log is shared and not owned. Each update appends its own letter, so the string shows
    // which updates ran and in what order; "br1u" is bounds, a full rebuild, then the engine
    // update.
    explicit LoggedObject(std::string* log) : m_log(log) {}
    void UpdateBounds() override { *m_log += "b"; }
    void Rebuild(int full) override { *m_log += "r" + std::to_string(full); }
    void UpdateFromEngine() override { *m_log += "u"; }

private:
    std::string* m_log;
};

TEST(PolygonBatch, QueuedOncePerObjectWithFlagsAdded)
{
    CInterpretor in(nullptr);
    std::string log;
    LoggedObject a(&log);
    LoggedObject b(&log);
    in.QueuePolygonUpdate(&a, true, true);
    EXPECT_EQ(log, "br1u");  // no batch: applied at once
    log.clear();

    // Batches nest. Two openings give depth 2, so the first close only brings back the outermost
    // level and keeps the queue.
    in.ChangePolygonBatch(true);
    in.ChangePolygonBatch(true);
    EXPECT_FALSE(in.IsOutermostPolygonBatch());
    in.QueuePolygonUpdate(&a, true, false);
    in.QueuePolygonUpdate(&b, false, false);
    // The second request for the same object joins its first entry: the count stays 2 and entry 0
    // now carries both flags.
    in.QueuePolygonUpdate(&a, false, true);
    EXPECT_EQ(log, "");
    ASSERT_EQ(in.GetPolygonUpdateCount(), 2u);
    EXPECT_TRUE(in.GetPolygonUpdate(0).bounds && in.GetPolygonUpdate(0).rebuild);
    EXPECT_FALSE(in.GetPolygonUpdate(1).bounds || in.GetPolygonUpdate(1).rebuild);
    // Entries hold plain object pointers, so an object that goes away during a batch has to be
    // dropped from the queue first.
    in.DropPolygonUpdates(&a);
    ASSERT_EQ(in.GetPolygonUpdateCount(), 1u);
    EXPECT_EQ(in.GetPolygonUpdate(0).object, &b);

    in.ChangePolygonBatch(false);
    EXPECT_TRUE(in.IsOutermostPolygonBatch());
    EXPECT_EQ(in.GetPolygonUpdateCount(), 1u);
    // Closing the last level empties the queue without running anything, so updates that should
    // take effect have to be applied before this close.
    in.ChangePolygonBatch(false);
    EXPECT_FALSE(in.IsPolygonBatchOpen());
    EXPECT_EQ(in.GetPolygonUpdateCount(), 0u);  // discarded, not applied
    EXPECT_EQ(log, "");
}

TEST(PolygonBatch, GrowsAndShrinksInBlocks)
{
    CInterpretor in(nullptr);
    std::string log;
    // Built at its full size before any address is queued, since growing the vector later would
    // move the objects and leave the queued pointers dangling.
    std::vector<LoggedObject> objects(40, LoggedObject(&log));
    in.ChangePolygonBatch(true);
    for (LoggedObject& o : objects)
        EXPECT_EQ(in.QueuePolygonUpdate(&o, false, true), 0);
    while (in.GetPolygonUpdateCount() > 1)
        in.RemovePolygonUpdateAt(0);
    // After 39 removals at the front the last object queued remains, which shows that removal
    // keeps the order; filling the gap with the last entry would leave another object.
    EXPECT_EQ(in.GetPolygonUpdate(0).object, &objects.back());
    in.RemovePolygonUpdateAt(5);  // past the end: nothing
    EXPECT_EQ(in.GetPolygonUpdateCount(), 1u);
}

}  // namespace

// The display interface the interpreter chooses and falls back to, and the polygon batch.
#include "core/CIError.h"
#include "core/DisplayInterface.h"
#include "core/Refresh.h"
#include "tests/core/ScriptRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A driver registry whose interfaces are available and creatable by the test's flags.
struct FakeRegistry {
    static inline bool available[4] = {};
    static inline bool creatable[4] = {};
    static inline int created = 0;
    static inline int destroyed = 0;
    static inline int drivers[4] = {};

    static const RenderApiRegistry* Table()
    {
        static const RenderApiRegistry table = {
            [](int32_t i) { return available[i]; },
            [](int32_t i) -> LAPICLBK* {
                if (!creatable[i])
                    return nullptr;
                ++created;
                return reinterpret_cast<LAPICLBK*>(&drivers[i]);
            },
            [](LAPICLBK*) { ++destroyed; },
            [](LAPICLBK*, int32_t) -> void* { return nullptr; },
            [](void*, int32_t) -> void* { return nullptr; },
            [](void*) { return int32_t{-1}; },
        };
        return &table;
    }
    static void Set(bool d3d, bool gl, bool sw = true)
    {
        for (int i = 0; i < 4; ++i)
            available[i] = creatable[i] = false;
        available[DISPLAY_Direct3D] = creatable[DISPLAY_Direct3D] = d3d;
        available[DISPLAY_OpenGL] = creatable[DISPLAY_OpenGL] = gl;
        available[DISPLAY_Software] = creatable[DISPLAY_Software] = sw;
        created = destroyed = 0;
    }
};

class DisplayFixture : public testing::Test {
protected:
    void SetUp() override { SetRenderApiRegistry(FakeRegistry::Table()); }
    void TearDown() override { SetRenderApiRegistry(nullptr); }
};

TEST_F(DisplayFixture, DefaultInterfaceByAvailability)
{
    struct Case {
        bool d3d, gl;
        int32_t expected;
    } cases[] = {{true, true, DISPLAY_Direct3D}, {false, true, DISPLAY_OpenGL},
                 {false, false, DISPLAY_Software}};
    for (const Case& c : cases) {
        FakeRegistry::Set(c.d3d, c.gl);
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
    in.SelectDisplayInterface(DISPLAY_DirectDraw, 0, 0);
    EXPECT_EQ(in.GetDisplayInterface(), DISPLAY_OpenGL);
    EXPECT_EQ(in.GetDisplayDeviceIndex(), 1);
    EXPECT_EQ(in.GetDisplayDriverIndex(), 2);
    // The same interface again only stores the indexes.
    const int created = FakeRegistry::created;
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
    in.SelectDisplayInterface(DISPLAY_Direct3D, 0, 0);
    EXPECT_EQ(in.GetDisplayInterface(), DISPLAY_Software);
    EXPECT_EQ(in.GetDisplayDeviceIndex(), 0);
    EXPECT_EQ(FakeRegistry::destroyed, 1);
    EXPECT_EQ(FakeRegistry::created, 1);
    EXPECT_NE(in.GetRenderAPIDriver(), nullptr);
    EXPECT_EQ(FakeRegistry::created, 2);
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
    ViewSurface surface(&in);
    try {
        in.SelectDisplayInterface(DISPLAY_OpenGL, -1, -1);
        FAIL() << "no error";
    } catch (CIError* error) {
        EXPECT_EQ(error->GetCode(), 116);
        delete error;
    }
}

// An object whose updates the test logs.
class LoggedObject : public CPolygonUpdateTarget {
public:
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

    in.ChangePolygonBatch(true);
    in.ChangePolygonBatch(true);
    EXPECT_FALSE(in.IsOutermostPolygonBatch());
    in.QueuePolygonUpdate(&a, true, false);
    in.QueuePolygonUpdate(&b, false, false);
    in.QueuePolygonUpdate(&a, false, true);
    EXPECT_EQ(log, "");
    ASSERT_EQ(in.GetPolygonUpdateCount(), 2u);
    EXPECT_TRUE(in.GetPolygonUpdate(0).bounds && in.GetPolygonUpdate(0).rebuild);
    EXPECT_FALSE(in.GetPolygonUpdate(1).bounds || in.GetPolygonUpdate(1).rebuild);
    in.DropPolygonUpdates(&a);
    ASSERT_EQ(in.GetPolygonUpdateCount(), 1u);
    EXPECT_EQ(in.GetPolygonUpdate(0).object, &b);

    in.ChangePolygonBatch(false);
    EXPECT_TRUE(in.IsOutermostPolygonBatch());
    EXPECT_EQ(in.GetPolygonUpdateCount(), 1u);
    in.ChangePolygonBatch(false);
    EXPECT_FALSE(in.IsPolygonBatchOpen());
    EXPECT_EQ(in.GetPolygonUpdateCount(), 0u);  // discarded, not applied
    EXPECT_EQ(log, "");
}

TEST(PolygonBatch, GrowsAndShrinksInBlocks)
{
    CInterpretor in(nullptr);
    std::string log;
    std::vector<LoggedObject> objects(40, LoggedObject(&log));
    in.ChangePolygonBatch(true);
    for (LoggedObject& o : objects)
        EXPECT_EQ(in.QueuePolygonUpdate(&o, false, true), 0);
    while (in.GetPolygonUpdateCount() > 1)
        in.RemovePolygonUpdateAt(0);
    EXPECT_EQ(in.GetPolygonUpdate(0).object, &objects.back());
    in.RemovePolygonUpdateAt(5);  // past the end: nothing
    EXPECT_EQ(in.GetPolygonUpdateCount(), 1u);
}

}  // namespace

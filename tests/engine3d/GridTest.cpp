// The axis grid: its three line grids, their switches and what they draw.
#include <gtest/gtest.h>

#include <memory>

#include "RecordingRenderer.h"
#include "engine3d/L3DGrid.h"
#include "engine3d/LPolygon.h"

TEST(Grid, AxesStartHiddenAndShowByMask)
{
    RenderingWorld s;
    std::unique_ptr<L3DGrid> grid(L3DGrid::Create(&s.world));
    struct Case {
        uint32_t shown;
        uint32_t asked;
        int visible;
    };
    for (const Case& c : {Case{0, 2, 0}, Case{0, 1, 1}, Case{2, 2, 1}, Case{2, 6, 0}, Case{6, 6, 1}, Case{14, 8, 1}}) {
        SCOPED_TRACE(c.asked);
        grid->HideAxes(14);
        grid->ShowAxes(c.shown);
        EXPECT_EQ(grid->AreAxesVisible(c.asked), c.visible);
    }
}

TEST(Grid, EachAxisHolds410PointsAnd352SegmentsWithWhiteCentreLines)
{
    RenderingWorld s;
    std::unique_ptr<L3DGrid> grid(L3DGrid::Create(&s.world));
    for (const char* name : {"Axe_X", "Axe_Y", "Axe_Z"}) {
        SCOPED_TRACE(name);
        L3DObject* axis = grid->FindChild(name);
        ASSERT_NE(axis, nullptr);
        EXPECT_EQ(axis->GetPoints()->count, 410);
        ASSERT_EQ(axis->GetPolygonCount(0), 352);
        int medium = 0;
        for (LDataLinkNode* n = axis->GetPolygonList()->head; n; n = n->next) {
            const auto* p = static_cast<const LPolygon*>(n->data);
            ASSERT_EQ(p->GetVertexCount(), 3);
            EXPECT_EQ(p->GetVertex(1), p->GetVertex(2));
            const bool centre = p->material == grid->mediumGray.get();
            medium += centre;
            if (!centre) {
                EXPECT_EQ(p->material, grid->darkGray.get());
            }
        }
        // Two centre lines of four segments each, every segment made twice (position 20 ends
        // one block and starts the next).
        EXPECT_EQ(medium, 16);
    }
    EXPECT_STREQ(grid->lightGray->name, "Light_GRAY");
}

TEST(Grid, RenderDrawsOnlyVisibleAxes)
{
    RenderingWorld s;
    std::unique_ptr<L3DGrid> grid(L3DGrid::Create(&s.world));
    RecordingRenderer::Route(grid->mediumGray.get());
    RecordingRenderer::Route(grid->darkGray.get());
    // The plane z = 0 faces the camera.
    s.camera.SetPosition(0, 0, -1000);
    grid->Render(&s.camera);
    EXPECT_EQ(s.renderer.Count("polygon"), 0);
    grid->ShowAxes(4);
    s.camera.SetPositionChanged(1);
    grid->Render(&s.camera);
    EXPECT_GT(s.renderer.Count("polygon"), 0);
}

// A renderer makes its grid when a part is first shown, draws the shown parts after the scene
// and deletes the grid when the last part is hidden.
TEST(Grid, RendererShowsDrawsAndDeletesItsGrid)
{
    RenderingWorld s;
    s.renderer.camera = &s.camera;
    s.renderer.ShowGrid(1);  // no part
    EXPECT_EQ(s.renderer.grid, nullptr);
    s.renderer.ShowGrid(6);
    L3DGrid* grid = s.renderer.grid.get();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->AreAxesVisible(6), 1);
    EXPECT_EQ(grid->AreAxesVisible(8), 0);
    RecordingRenderer::Route(grid->mediumGray.get());
    RecordingRenderer::Route(grid->darkGray.get());
    s.camera.SetPosition(0, 500, -3000);
    s.world.Render(&s.camera);
    const L3DObject* hidden = grid->FindChild("Axe_Z");
    int drawn = 0, ofHidden = 0;
    for (const RecordingRenderer::Call& c : s.renderer.calls)
        if (c.what == "polygon") {
            ++drawn;
            ofHidden += static_cast<const LPolygon*>(c.subject)->owner == hidden;
        }
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(ofHidden, 0);
    s.renderer.HideGrid(2);
    EXPECT_EQ(s.renderer.grid.get(), grid);  // Y still shown
    s.renderer.HideGrid(4);
    EXPECT_EQ(s.renderer.grid, nullptr);
}

// A driver releasing its renderers takes their grids away while their world still stands:
// the grid's axis objects belong to that world.
TEST(Grid, ReleasedRenderersDropTheirGrids)
{
    RendererDriver driver;
    L3DWorld world(&driver);
    LRenderAPICLBK* shown = driver.CreateRenderer(&world);
    LRenderAPICLBK* plain = driver.CreateRenderer(&world);
    shown->ShowGrid(14);
    ASSERT_NE(shown->grid, nullptr);
    driver.ReleaseRenderers();
    for (LRenderAPICLBK* r : {shown, plain}) {
        EXPECT_EQ(r->grid, nullptr);
        EXPECT_EQ(r->world, nullptr);
    }
    driver.DestroyRenderer(shown);
    driver.DestroyRenderer(plain);
}

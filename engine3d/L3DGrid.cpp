// The axis grid: its three line grids, their display and drawing.
#include "engine3d/L3DGrid.h"

#include "engine3d/L3DCamera.h"
#include "engine3d/L3DPoint.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LPolygon.h"
#include "engine3d/LAPICLBK.h"

namespace {

struct AxisPlane {
    uint32_t bit;
    const char* name;
    int rowAxis;       // the axis whose value selects a line of the first set
    int positionAxis;  // the axis along which the first set's lines run
};
// In the order the children are made.
constexpr AxisPlane kAxes[3] = {{2, "Axe_X", 2, 0}, {4, "Axe_Y", 0, 1}, {8, "Axe_Z", 1, 2}};
constexpr int kLinePoints = 41;
constexpr int kMediumPosition = 20;

std::unique_ptr<LMaterial> WireMaterial(L3DWorld* world, const char* name, uint32_t colour)
{
    auto m = std::make_unique<LMaterial>(world, name, nullptr, colour, 0, nullptr);
    m->SetWireFrame(1);
    return m;
}

}  // namespace

L3DGrid::L3DGrid(L3DWorld* w)
    : L3DObject("3DGrid", w),
      lightGray(WireMaterial(w, "Light_GRAY", 0xC8C8C8)),
      mediumGray(WireMaterial(w, "Med_GRAY", 0xFFFFFF)),
      darkGray(WireMaterial(w, "Dark_GRAY", 0x646464))
{
    SetDynamic();
}

L3DGrid::~L3DGrid()
{
    // The lines go before the materials they are drawn with.
    while (children && children->head)
        delete static_cast<L3DObject*>(children->head->data);
}

L3DGrid* L3DGrid::Create(L3DWorld* world)
{
    auto* grid = new L3DGrid(world);  // owned by the caller
    grid->BuildAxes();
    grid->HideAxes(2 | 4 | 8);
    return grid;
}

void L3DGrid::BuildAxes()
{
    for (const AxisPlane& a : kAxes) {
        auto* child = new L3DObject(a.name, world);  // owned by the grid as its child
        LBasePoint* pool = child->GetPoints();
        pool->DisableMerge();
        // First set: rows from 2000 down, each point from -2000 up; second set: columns from
        // -2000 up, each point from 2000 down.
        for (int set = 0; set < 2; ++set)
            for (int line = 0; line < 5; ++line)
                for (int k = 0; k < kLinePoints; ++k) {
                    float p[3] = {0, 0, 0};
                    if (set == 0) {
                        p[a.rowAxis] = 2000.0f - 1000.0f * float(line);
                        p[a.positionAxis] = -2000.0f + 100.0f * float(k);
                    } else {
                        p[a.positionAxis] = -2000.0f + 1000.0f * float(line);
                        p[a.rowAxis] = 2000.0f - 100.0f * float(k);
                    }
                    pool->FindOrAddPoint(p[0], p[1], p[2], 0, 0, 0, 0, -1);
                }
        pool->EnableMerge();
        BuildAxisLines(child, kSetPoints);
    }
}

void L3DGrid::BuildAxisLines(L3DObject* child, int32_t n)
{
    child->SetDynamic();
    LBasePoint* pool = child->GetPoints();
    LAPICLBK* driver = world ? world->driver : nullptr;
    auto segment = [&](int32_t a, int32_t b, int position) {
        L3DPoint* pa = pool->GetPoint(a);
        L3DPoint* pb = pool->GetPoint(b);
        if (!driver || !pa || !pb)
            return;
        LPolygon* p = driver->CreatePolygon(child, 2, nullptr);
        // (a, b, b): a wireframe draw shows the line from a to b.
        p->AddVertex(pa);
        p->AddVertex(pb);
        p->AddVertex(pb);
        p->SetMaterial(position == kMediumPosition ? mediumGray.get() : darkGray.get());
        if (child->AddPolygon(p, 1) != 0)
            driver->DestroyPolygon(p);
    };
    // Positions 10, 20 and 30 end one block of eleven and start the next: made twice.
    for (int r = 0; r < 4; ++r)
        for (int q = 0; q < 4; ++q) {
            for (int j = 0; j <= 10; ++j)
                segment(kLinePoints * r + 10 * q + j, kLinePoints * (r + 1) + 10 * q + j, 10 * q + j);
            for (int j = 0; j <= 10; ++j)
                segment(n + kLinePoints * q + 10 * r + j, n + kLinePoints * (q + 1) + 10 * r + j, 10 * r + j);
        }
    child->SetParent(this, 0);
    child->UpdateBoundingBox(1);
}

template <class F>
void L3DGrid::ForEachMaskedAxis(uint32_t mask, F&& f)
{
    for (const AxisPlane& a : kAxes)
        if (mask & a.bit)
            f(FindChild(a.name));
}

void L3DGrid::ShowAxes(uint32_t mask)
{
    ForEachMaskedAxis(mask, [](L3DObject* c) {
        if (c)
            c->Show();
    });
}

void L3DGrid::HideAxes(uint32_t mask)
{
    ForEachMaskedAxis(mask, [](L3DObject* c) {
        if (c)
            c->Hide(0);
    });
}

int L3DGrid::AreAxesVisible(uint32_t mask)
{
    int all = 1;
    ForEachMaskedAxis(mask, [&](L3DObject* c) { all &= c && c->IsVisible(); });
    return all;
}

void L3DGrid::Render(L3DCamera* camera)
{
    Update(camera);
    LightPass(camera);
    ForEachChild([&](L3DObject* c) {
        if (!c->IsVisible())
            return;
        if (const LDataLink* list = c->GetPolygonList())
            for (LDataLinkNode* n = list->head; n; n = n->next) {
                auto* p = static_cast<LPolygon*>(n->data);
                if (p->ClassifyAgainstView(*camera) != kViewOutside)
                    p->SubmitToRenderList(*camera);
            }
    });
}

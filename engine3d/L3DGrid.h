// The reference grid a renderer can show in the three planes through the origin: three line
// grids "Axe_X", "Axe_Y" and "Axe_Z" of 41 by 41 lines 100 apart, shown one by one by mask
// bits, drawn in wireframe with white centre lines over dark grey ones.
#pragma once

#include <cstdint>
#include <memory>

#include "engine3d/L3DObject.h"
#include "engine3d/LMaterial.h"

class L3DGrid : public L3DObject {
public:
    static constexpr int32_t kSetPoints = 205;  // 5 lines of 41 points

    // A grid with its three axis children, all hidden.
    static L3DGrid* Create(L3DWorld* world);
    ~L3DGrid() override;

    // Every polygon of each visible child not outside the view goes to its material.
    void Render(L3DCamera* camera);
    // Bit 2 "Axe_X", 4 "Axe_Y", 8 "Axe_Z".
    void ShowAxes(uint32_t mask);
    void HideAxes(uint32_t mask);
    // 1 when every child the mask selects exists and is visible.
    int AreAxesVisible(uint32_t mask);
    // The grid is neither cloned nor copied.
    L3DObject* Clone(const L3DLocation*) override { return nullptr; }
    L3DObject* Copy(const L3DLocation*) override { return nullptr; }

    // Owned by the grid, not listed in the world.
    std::unique_ptr<LMaterial> lightGray;
    std::unique_ptr<LMaterial> mediumGray;
    std::unique_ptr<LMaterial> darkGray;

private:
    explicit L3DGrid(L3DWorld* world);
    void BuildAxes();
    void BuildAxisLines(L3DObject* child, int32_t n);
    template <class F>
    void ForEachMaskedAxis(uint32_t mask, F&& f);
};

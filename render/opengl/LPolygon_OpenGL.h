// The polygon kind of a world drawn through OpenGL: per material it chooses a routine for
// polygons inside the view and one for polygons to clip, and draws one polygon at a time in
// immediate mode through the current OpenGL renderer's cached states.
#pragma once

#include <cstdint>

#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"

class LPolygon_OpenGL : public LPolygon {
public:
    LPolygon_OpenGL(L3DObject* owner, int32_t kind, void* companion);

    void SelectDrawRoutine() override;
    void OnTextureChanged() override {}
    void UpdateTextureCoords() override;
    void DrawShadow(L3DPoint* const* list, int32_t count, uint8_t alpha) override;

    // The draw routines (material draw-routine cache 1).
    static void DrawOutline(LPolygon& p, L3DCamera& c);
    static void DrawUnlitFill(LPolygon& p, L3DCamera& c);
    static void DrawGouraudFill(LPolygon& p, L3DCamera& c);
    static void DrawLambertFill(LPolygon& p, L3DCamera& c);
    static void DrawUnlitTextured(LPolygon& p, L3DCamera& c);
    static void DrawGouraudTextured(LPolygon& p, L3DCamera& c);
    static void DrawLambertTextured(LPolygon& p, L3DCamera& c);
    static void DrawUnlitEnvironment(LPolygon& p, L3DCamera& c);
    static void DrawGouraudEnvironment(LPolygon& p, L3DCamera& c);
    static void DrawLambertEnvironment(LPolygon& p, L3DCamera& c);
    static void DrawUnlitTwoTextures(LPolygon& p, L3DCamera& c);
    static void DrawGouraudTwoTextures(LPolygon& p, L3DCamera& c);
    static void DrawLambertTwoTextures(LPolygon& p, L3DCamera& c);
    static void DrawNothing(LPolygon& p, L3DCamera& c);
    // The clipped-draw routines (cache 2): clipped into the camera's list, then cache 1 runs.
    static void DrawClipped(LPolygon& p, L3DCamera& c);
    static void DrawClippedWithColours(LPolygon& p, L3DCamera& c);
    // Hidden materials: draws nothing.
    static void DrawNoClipped(LPolygon& p, L3DCamera& c);
};

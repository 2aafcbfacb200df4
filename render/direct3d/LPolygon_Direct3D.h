// The polygon kind of a world drawn through Direct3D: per material and owner shading it
// chooses a routine for polygons inside the view and one for polygons to clip, and emits each
// polygon as pre-transformed vertices (a fan, or a line list for outlines) on the current
// Direct3D renderer's device after setting its states through the render-state cache.
#pragma once

#include <cstdint>

#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"

class LPolygon_Direct3D : public LPolygon {
public:
    // The vertices one polygon can send: a clipped quadrangle has at most ten.
    static constexpr int kBufferVertices = 16;

    LPolygon_Direct3D(L3DObject* owner, int32_t kind, void* companion);

    void SelectDrawRoutine() override;
    void OnTextureChanged() override {}
    void UpdateTextureCoords() override;
    void ComputeEnvironmentUV() override;
    void DrawShadow(L3DPoint* const* list, int32_t count, uint8_t opacity) override;

    // Cache-1 routines (the camera is not used).
    static void DrawWireFlat(LPolygon& p, L3DCamera& c);
    static void DrawWireGouraud(LPolygon& p, L3DCamera& c);
    static void DrawWireGouraudRGB(LPolygon& p, L3DCamera& c);
    static void DrawWireLambert(LPolygon& p, L3DCamera& c);
    static void DrawWireLambertRGB(LPolygon& p, L3DCamera& c);
    static void DrawFlat(LPolygon& p, L3DCamera& c);
    static void DrawFlatBlended(LPolygon& p, L3DCamera& c);
    static void DrawGouraud(LPolygon& p, L3DCamera& c);
    static void DrawGouraudRGB(LPolygon& p, L3DCamera& c);
    static void DrawGouraudBlended(LPolygon& p, L3DCamera& c);
    static void DrawGouraudBlendedRGB(LPolygon& p, L3DCamera& c);
    static void DrawLambert(LPolygon& p, L3DCamera& c);
    static void DrawLambertRGB(LPolygon& p, L3DCamera& c);
    static void DrawLambertBlended(LPolygon& p, L3DCamera& c);
    static void DrawLambertBlendedRGB(LPolygon& p, L3DCamera& c);
    static void DrawTextured(LPolygon& p, L3DCamera& c);
    static void DrawTexturedBlended(LPolygon& p, L3DCamera& c);
    static void DrawTexturedGouraud(LPolygon& p, L3DCamera& c);
    static void DrawTexturedGouraudBlended(LPolygon& p, L3DCamera& c);
    static void DrawTexturedLambert(LPolygon& p, L3DCamera& c);
    static void DrawTexturedLambertBlended(LPolygon& p, L3DCamera& c);
    static void DrawTexturedEnv(LPolygon& p, L3DCamera& c);
    static void DrawTexturedBlendedEnv(LPolygon& p, L3DCamera& c);
    static void DrawTexturedGouraudEnv(LPolygon& p, L3DCamera& c);
    static void DrawTexturedGouraudBlendedEnv(LPolygon& p, L3DCamera& c);
    static void DrawTexturedLambertEnv(LPolygon& p, L3DCamera& c);
    static void DrawTexturedLambertBlendedEnv(LPolygon& p, L3DCamera& c);
    static void DrawTwoTextures(LPolygon& p, L3DCamera& c);
    static void DrawTwoTexturesGouraud(LPolygon& p, L3DCamera& c);
    static void DrawTwoTexturesLambert(LPolygon& p, L3DCamera& c);
    static void DrawNothing(LPolygon& p, L3DCamera& c);
    // Cache-2 routines: the polygon clipped into the camera's list, then cache 1 on it.
    static void DrawClippedGouraud(LPolygon& p, L3DCamera& c);
    static void DrawClippedFlat(LPolygon& p, L3DCamera& c);
};

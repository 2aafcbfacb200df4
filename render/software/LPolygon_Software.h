// The polygon kind of the software renderer: it chooses, once per material change, the draw
// routine of its material from the table of routines of the target depth, turns texture
// coordinates into texel coordinates, and turns projected vertices into per-scan-line edge
// records for the fillers.
#pragma once

#include <cstdint>

#include "engine3d/LMaterial.h"
#include "engine3d/LPolygon.h"

class LRenderAPI_Software;

// Entries of a depth's group of draw routines.
enum : int {
    kEntryOutline = 0,
    kEntryShaded = 1,
    kEntryShadedBlend = 2,
    kEntryTextured = 3,   // inside the texture; +1 opacity, +2 transparency, +3 both
    kEntryWrapped = 7,    // the same with wrapping
};
inline constexpr int kDrawGroupCount = 5;  // 32, 24, 16, 15 and 8 bits
inline constexpr int kDrawGroupEntries = 11;

// The group of a depth, -1 for another depth.
int DrawGroupOfDepth(int32_t depth);
// The routine of a group's entry (groups in the order 32, 24, 16, 15, 8 bits).
LDrawRoutine DrawRoutineTable(int group, int entry);
// The routine that draws nothing.
void DrawNothing(LPolygon&, L3DCamera&);

class LPolygon_Software : public LPolygon {
public:
    LPolygon_Software(L3DObject* owner, int32_t kind, void* companion);

    void SelectDrawRoutine() override;
    void UpdateTextureCoords() override;
    void ShiftTextureCoords(int pair, float du, float dv) override;
    void ComputeEnvironmentUV() override;
    int32_t GetPreparedVertexCount() const override { return vertexCount; }
    void DrawShadow(L3DPoint* const* list, int32_t count, uint8_t opacity) override;
    // Background quads: no classification, clipping or depth test.
    virtual void DrawBackground8();
    virtual void DrawBackground16();
    virtual void DrawBackground24();
    virtual void DrawBackground32();

    // Clip into the camera's list and draw through draw-routine cache 1; the shaded form
    // interpolates colours while clipping. The polygon's vertex count.
    static int32_t DrawClipped(LPolygon& p, L3DCamera& camera);
    static int32_t DrawClippedShaded(LPolygon& p, L3DCamera& camera);

    // Fills draw-routine cache 1 from the group's entries.
    void ChooseDrawRoutine(int group);

    // The set-ups: the number of scan lines to fill (0: nothing) and the first line through
    // first. Only lines of the target are counted.
    static int32_t SetupShadedEdges(LPolygon& p, int32_t* first);
    static int32_t SetupTexturedEdges(LPolygon& p, int32_t* first);
    static int32_t SetupAffineEdges(LPolygon& p, int32_t* first);
    static int32_t SetupSpriteSpans(LPolygon& p, int32_t* first);

private:
    // The routine of the material for the world's (else the renderer's) depth.
    void ChooseForCurrentDepth();
};

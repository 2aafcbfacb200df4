// The fillers of the software renderer, by table: the routines of every depth's group, the
// background quads and the screen-sprite routines. Internal to the software renderer.
#pragma once

#include <cstdint>

#include "engine3d/LMaterial.h"

class LPolygon;

// Entries 0 to 2 (outline, opaque, blended) of each group, groups 32, 24, 16, 15, 8 bits.
extern const LDrawRoutine kUntexturedRoutines[5][3];
// Entries 3 to 10 of each group.
extern const LDrawRoutine kTexturedRoutines[5][8];
// The background quad at a depth (8, 15, 16, 24 or 32); nothing for another.
void FillBackground(LPolygon& p, int32_t depth);
// A screen sprite's fill by its drawing mode (4 colour, 8 texture, 0x80 key), the depth and
// the material opacity.
void FillScreenSprite(LPolygon& p, uint32_t mode, int32_t depth);
// The outline of the polygon at a depth.
void DrawOutlineOfDepth(LPolygon& p, int32_t depth);

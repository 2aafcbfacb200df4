// The per-frame decision for one polygon: does it face the camera, is it in view, and does it
// go to its material's drawing list at once or to the camera's depth-sorted list.
#pragma once

#include <cstdint>

class L3DCamera;
class L3DObject;
class L3DPoint;
class LPolygon;

// The face normal turned into camera space by the owner's object-to-camera matrix, against the
// vertex's camera position: 1 when the product is not negative.
int IsPolygonFrontFacing(const float normal[3], const L3DPoint& vertex, const L3DObject& owner);
// The view class, or 0 for a back face or a polygon without material; submits nothing.
int UpdatePolygonVisibility(LPolygon& polygon, L3DCamera& camera);
// The visibility step, then the material list or the depth list; 0 or 128 when nothing went.
int SubmitPolygonForDrawing(LPolygon& polygon, L3DCamera& camera);
// The same choice of list, trusting the visible flag of an earlier step.
void SubmitVisiblePolygon(LPolygon& polygon, L3DCamera& camera);
// The visibility step, then always the depth list.
void SubmitPolygonDepthSorted(LPolygon& polygon, L3DCamera& camera);
void SubmitVisiblePolygonDepthSorted(LPolygon& polygon, L3DCamera& camera);

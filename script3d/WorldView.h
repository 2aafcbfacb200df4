// The 3D half of a surface: the choice of its render-API driver, its 3D view (a renderer of a
// World drawing into the back surface) and the camera of that view.
#pragma once

class CICamera;
class CISurface;
class CIWorld;
class LAPICLBK;
class LRenderAPICLBK;

// The driver of the surface's view when it has one; else, for a surface of a window, the
// interpreter's render-API driver; else the software driver.
LAPICLBK* GetDisplayInterface(CISurface* surface);
// Makes the surface's view of the world and answers its renderer (the existing one when the
// view exists, whatever world is given; null when the driver makes none). Raises 44 without a
// world, 55 without its engine world, 97 for a world of another driver.
LRenderAPICLBK* AttachWorld(CISurface* surface, CIWorld* world);
// The view's renderer, null without a view.
LRenderAPICLBK* ViewRenderer(CISurface* surface);
// Gives the view a camera (null: none, and the 2D picture shows again).
void SetCamera(CISurface* surface, CICamera* camera);

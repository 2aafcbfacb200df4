// The 3D view a surface can show: a renderer that draws a World seen through a Camera into the
// surface's back surface. The 3D script classes make it and give it to the surface, which
// keeps it and calls it from its refresh, its resizing and its end. The 2D player makes none,
// so its surfaces act as surfaces without a world.
#pragma once

class CIBaseClassImpl;
class cSurfaceRef;

class SurfaceView3D {
public:
    virtual ~SurfaceView3D() = default;
    // Whether a camera is attached: the refresh then shows the camera's frame.
    virtual bool HasCamera() const = 0;
    // Draws the camera's frame into the back surface (and shows it in the window).
    virtual void RenderFrame() = 0;
    // The back surface was replaced or resized: the renderer follows it.
    virtual void BackSurfaceReplaced(cSurfaceRef* back) = 0;
    // Another object dies: the view forgets it when it is its camera; true when it is the
    // view's world, and the view must go.
    virtual bool ObjectDying(CIBaseClassImpl* dying) = 0;
};

// A texture that follows a surface's pixels: after each refresh the surface hands it its back
// surface.
class SurfaceTextureLink {
public:
    virtual ~SurfaceTextureLink() = default;
    // The script object of the texture, whose end unlinks it.
    virtual CIBaseClassImpl* LinkObject() = 0;
    virtual void SurfacePixelsChanged(cSurfaceRef* back) = 0;
};

// The 3D view a surface can show: a renderer that draws a World seen through a Camera into the
// surface's back surface. The 3D script classes make it and give it to the surface, which
// keeps it and calls it from its refresh, its resizing and its end. The 2D player makes none,
// so its surfaces act as surfaces without a world.
#pragma once

#include <memory>

#include <cstdint>

class CIBaseClassImpl;
class cSurfaceRef;

// What a 3D sprite shows of a sprite.
struct SpriteState3D {
    cSurfaceRef* image;  // null: none
    int32_t x, y;
    int32_t hotX, hotY;
    float scaleX, scaleY;
    int32_t angle;  // degrees
    bool semiTransparent;
    int32_t semiLevel;  // 0 .. 128
    bool transparent;
    bool hidden;
    bool antiAliased;
};

// The 3D sprite that shows a sprite of the surface in its 3D view: a screen sprite of the
// World, textured with the sprite's image. The view makes it, the sprite owns it; its end
// takes it (and its texture) out of the World.
class SpriteView3D {
public:
    virtual ~SpriteView3D() = default;
    // Takes the sprite's place, size, hot spot, opacity, angle and draw mode, and its image
    // again when the image changed (or when picture says so).
    virtual void Update(const SpriteState3D& sprite, bool picture) = 0;
    // Drawn just before the other 3D sprite, or last without one.
    virtual void MoveBefore(const SpriteView3D* next) = 0;
};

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
    // A 3D sprite for the sprite, drawn before next (last without one); null when the sprite
    // has no image or no texture can be made.
    virtual std::unique_ptr<SpriteView3D> MakeSprite(const SpriteState3D& sprite, const SpriteView3D* next) = 0;
    // The renderer's mode: full screen or not, its size and depth, and a new mode (flags 0x92
    // full screen, 0x94 windowed; -99999 keeps a value), 0 when set.
    virtual bool IsFullScreen() const = 0;
    virtual void RendererSize(int32_t* width, int32_t* height) const = 0;
    virtual int32_t RendererDepth() const = 0;
    virtual int SetMode(uint32_t flags, int32_t width, int32_t height, int32_t depth) = 0;
    // The renderer's anti-aliasing, where it has it.
    virtual void SetAntiAlias(bool on) = 0;
};

// A texture that follows a surface's pixels: after each refresh the surface hands it its back
// surface.
class SurfaceTextureLink {
public:
    virtual ~SurfaceTextureLink() = default;
    // The script object of the texture, whose end unlinks it.
    virtual CIBaseClassImpl* LinkObject() = 0;
    virtual void SurfacePixelsChanged(cSurfaceRef* back) = 0;
    // For a surface made from the texture: its size and bits per pixel (false without
    // pixels), and its rows copied, row 0 first, to buffer with a signed pitch (0 when done).
    virtual bool TextureSize(int32_t* width, int32_t* height, int32_t* depth) = 0;
    virtual int CopyTexturePixels(uint8_t* buffer, int32_t pitch, int32_t rows) = 0;
};

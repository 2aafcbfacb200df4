// The script class Surface: a picture that scripts draw on (the back surface), optionally shown
// by a window. Drawing never touches the screen: members draw into the back surface and record
// the changed rectangle; the refresh pass copies the recorded rectangles to the window.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "core/HandlePool.h"
#include "core/Rect.h"
#include "core/Refresh.h"
#include "ui/BankAnimation.h"
#include "ui/CIFontContainer.h"
#include "ui/DirtyRectList.h"
#include "ui/SpriteMarkCandidates.h"
#include "ui/SurfaceView3D.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class CISprite;
class CSurfaceImageElement;
class cSurfaceRef;
class cFillStyle;
class cGradientFill;

// The Window that shows a surface, as the surface sees it.
class ISurfaceOwner {
public:
    virtual CIBaseClassImpl* OwnerObject() = 0;
    // The window handle, null before it is made.
    virtual void* OwnerWindowHandle() = 0;
    // The window's colour changes, which hand the colour back to the surface.
    virtual void OwnerSetTextColor(uint32_t colorref) = 0;
    virtual void OwnerSetBackColor(uint32_t colorref) = 0;
    // The client size the window keeps.
    virtual void OwnerClientSize(int32_t* width, int32_t* height) = 0;
    // The surface is going: the window forgets it.
    virtual void OwnerSurfaceGone() = 0;

protected:
    ~ISurfaceOwner() = default;
};

class CISurface : public CIBaseClassImpl, public CIFontContainer, public CIRefresh {
public:
    explicit CISurface(CInterpretor* interpretor);
    ~CISurface() override;

    void Execute(int memberId) override;
    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    void Construct() override;

    // CIRefresh.
    void Refresh() override;
    bool NeedsRefresh() override { return m_autoRefresh && m_dirty; }
    int Invalidate() override;
    bool HasWindow() override { return m_owner != nullptr; }
    bool IsSurface() const override { return true; }
    bool ShowsView3D() const override { return m_view3D != nullptr; }

    // Makes the back surface (depth 0 or omitted: the display depth; flags 8 a display DIB,
    // 1 DirectDraw; omitted sizes 640 x 480). Raises 23, 9 or 15.
    void CreateBuffer(int32_t width, int32_t height, int32_t depth, uint32_t flags);
    // The back surface from a picture of the bank, else from the image file or element of
    // that name (flags: the picture flags and CreateBuffer's); raises 29 for an empty name,
    // 9 when nothing of that name can be opened and decoded.
    void CreateFromImage(const char* name, uint32_t flags);
    // The back surface as a copy of a bank picture; raises 9 when it cannot be decoded.
    void CreateFromElement(CSurfaceImageElement* element);
    void SetWindow(ISurfaceOwner* owner);
    void InvalidateAll();
    void AddDirtyRect(Rect rect);
    void TouchRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // Copies the recorded rectangles to the window; kept when the window cannot be drawn on.
    void FlushDirtyRects(bool freeAfter);
    // WM_PAINT: the part of rect (null: the whole client area) from the back surface.
    void PaintWindow(void* dc, const Rect* rect);
    // Follows a new client size.
    void OnWindowSized(int32_t width, int32_t height);
    // Replaces the back surface by one of the new size and depth: 1 done, 0 unchanged.
    int Resize(int32_t width, int32_t height, int32_t depth);
    // Switches the display to width x height at depth (0: the back surface's, 15 taken as
    // 16) with the window covering it; 1 when switched, else 0 with the surfaces unchanged.
    int EnterFullScreen(int32_t width, int32_t height, int32_t depth);
    // Returns to the saved display mode and puts the window back at its saved rectangle.
    void LeaveFullScreen(bool restoreRenderer);
    void ResetDrawingState(bool fill, uint32_t background, uint32_t pen);
    void FillBackgroundRect(int32_t x, int32_t y, int32_t width, int32_t height, bool mark);
    void SetPenColorDirect(uint32_t colorref);
    void SetBackgroundColorDirect(uint32_t colorref) { m_backgroundColor = colorref; }
    void SetFontObject(CIFont* font) { SetFont(font); }
    // Write and WriteLn of one text; WriteText gives the extent of the last line written.
    void WriteText(const char* text, int32_t* width, int32_t* height);
    void WriteLineText(const char* text);
    // WriteLn of its arguments in one call: each text as lines; none: one empty line.
    void WriteLines(const char* const* texts, int count);

    cSurfaceRef* BackSurface() const { return m_back; }
    const DirtyRectList& DirtyRects() const { return m_dirtyRects; }
    int32_t Width() const { return m_width; }
    int32_t Height() const { return m_height; }
    int32_t Depth() const { return m_depth; }
    bool IsDirty() const { return m_dirty; }
    // In 2D full screen: the back surface switched the display.
    bool IsFullScreen() const { return m_fullScreen; }
    bool IsLocked() const { return m_locked; }
    bool IsAutoBack() const { return m_autoBack; }
    bool IsAutoRefresh() const { return m_autoRefresh; }
    bool IsWrapping() const { return m_wrapping; }
    uint32_t PenColor() const { return m_penColor; }
    int32_t PenSize() const { return m_penSize; }
    int32_t DrawMode() const { return m_drawMode; }
    int32_t DrawModeParam() const { return m_drawModeParam; }
    uint32_t BackgroundColor() const { return m_backgroundColor; }
    ISurfaceOwner* Owner() const { return m_owner; }

    // The 3D view, made by the 3D classes; null without one.
    SurfaceView3D* View3D() const { return m_view3D.get(); }
    void SetView3D(std::unique_ptr<SurfaceView3D> view) { m_view3D = std::move(view); }
    // Every sprite with an image gets its 3D sprite in the view (a camera was attached).
    void Give3DSprites();
    // The camera went: the sprite passes draw every sprite again in the 2D picture.
    void RedrawSprites2D();
    // The texture whose pixels follow this surface (null: none).
    void SetTexture(SurfaceTextureLink* texture) { m_textureLink = texture; }
    // The back surface as a copy of the texture's pixels, which then follow it; 104 when the
    // texture has none or they cannot be copied.
    void CreateFromTexture(SurfaceTextureLink* texture);
    SurfaceTextureLink* TextureLink() const { return m_textureLink; }

    // The sprite list (SurfaceSprites.cpp). AddSprite answers the list handle, 0 when no
    // entry can be had.
    uint32_t AddSprite(CISprite* sprite);
    // Takes the sprite out of the list; unless silent or hidden an erase copy stands for it
    // until its image is erased.
    void RemoveSprite(CISprite* sprite, bool silent);
    // The update request of a changed sprite.
    void SpriteChanged(CISprite* sprite);
    void SetSpriteLayer(CISprite* sprite, int32_t layer);
    void MoveSpriteToBack(CISprite* sprite);
    void MoveSpriteToFront(CISprite* sprite);
    void MoveSpriteBackward(CISprite* sprite);
    void MoveSpriteForward(CISprite* sprite);
    void MoveSpriteBefore(CISprite* sprite, CISprite* other);
    void MoveSpriteBehind(CISprite* sprite, CISprite* other);
    // The first sprite after start (from the head without one) that collides with sprite.
    CISprite* NextCollidingSprite(CISprite* sprite, CISprite* start);
    void AddImageUser(CISprite* sprite);
    void RemoveImageUser(CISprite* sprite);
    // Puts the background back under the drawn sprites over the rectangle (and those they
    // overlap), so that a drawing goes onto it; the next passes draw them again.
    void RestoreUnderSprites(Rect rect);
    // The refresh passes, in the order the refresh runs them.
    void EraseSprites();
    void CommitSprites();
    void SaveSpriteBackgrounds();
    void DrawSpriteImages();
    void DeleteSprites();
    // Whether the sprite is the entry of its handle in this list.
    bool OwnsSprite(const CISprite* sprite) const;
    const HandlePool& Sprites() const { return m_sprites; }
    cSurfaceRef* SpriteBackground() const { return m_spriteBackground.get(); }

    // Text position of Write and the pen.
    int32_t m_cursorX = 0;
    int32_t m_cursorY = 0;

private:
    // EnterFullScreen through the 3D view's renderer.
    int EnterFullScreen3D(int32_t width, int32_t height, int32_t depth);
    enum class ShapeKind { Ellipse, Rectangle, Polygon };

    class MarkupTarget;
    class MarkupCall;

    // Write needs a back surface and a font (the font is gone only at the end of a run).
    bool CanWrite() const;
    void RecomputeShapeMode();
    void ReleaseBack();
    // The drawing members (SurfaceDrawing.cpp); false for another member.
    bool ExecuteDrawing(int memberId);
    // Records a change unless Locked, coordinates saturated to 32 bits.
    void RecordChange(int64_t left, int64_t top, int64_t right, int64_t bottom);
    cFillStyle* OutlineStyle(std::unique_ptr<cFillStyle>& temporary);
    cGradientFill* GradientStyle(cFillStyle*& style, int32_t& kind);
    void DrawLineShape(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void DrawShape(ShapeKind kind, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                   int32_t* points, int count);
    void DrawBoxShape(ShapeKind kind);
    void DrawPolygonMember();
    void SetPixelMember();
    void DrawTextMember();
    bool ClipToSurface(int32_t x, int32_t y, int32_t width, int32_t height, Rect* out) const;
    // The picture members (SurfacePictures.cpp); false for another member.
    bool ExecutePicture(int memberId);
    // The Surface, or the surface of the Window, of argument i; raises 14.
    CISurface* SourceSurfaceArg(int i);
    int LoadImageMember();
    // Draws a decoded picture by the count of counted arguments (index: their positions).
    int DrawPicture(cSurfaceRef* picture, int count, uint32_t flags, const int* index);
    int SaveImageMember();
    void CopyMember();
    void StretchMember();
    void ScrollMember();
    void MirrorMember(bool horizontal);
    void RotateMember();
    int CaptureMember(bool window);
    // The sprite members (SurfaceSprites.cpp); false for another member.
    bool ExecuteSprites(int memberId);
    CISprite* SpriteAt(uint32_t handle) const;
    uint32_t PrevSpriteHandle(uint32_t handle) const;
    uint32_t NextSpriteHandle(uint32_t handle) const;
    // The first entry from handle on (towards the head when fromTail) that is no erase copy.
    CISprite* FirstListedSprite(bool fromTail, uint32_t handle) const;
    void MarkSpriteForUpdate(CISprite* sprite);
    void MoveSpriteAfter(CISprite* sprite, uint32_t after);
    void DestroyEraseCopy(CISprite* copy);
    // Copies the sprite's redraw rectangle back from SpriteBackground and records it.
    void PutBackgroundUnder(CISprite* sprite);
    void RunSpritePasses();
    // The refresh's last step: the sprites that show this surface as their picture are
    // redrawn with its new pixels at their surfaces' next refresh.
    void RefreshImageUsers();
    // The surface dies: erase copies are destroyed, sprites and image users let go.
    void DropAllSprites();
    // A surface made from the prototype, width x height, with the application palette at 8
    // bits, filled with BackgroundColor and like's picture at the top left; null when it
    // cannot be made.
    cSurfaceRef* NewSurfaceLike(cSurfaceRef* prototype, cSurfaceRef* like, int32_t width, int32_t height);
    // Takes fresh as the back surface (owned), bound to the window.
    void TakeBack(cSurfaceRef* fresh);
    // The refresh of a surface whose view has a camera: the camera's frame stands for the 2D
    // picture.
    void RefreshView3D();
    // The 3D sprites: made for a sprite with an image, in list order; updated at each refresh
    // of the view; dropped before the view goes.
    void Give3DSprite(CISprite* sprite);
    const SpriteView3D* Next3DSprite(const CISprite* sprite) const;
    void Update3DSprites();
    void Drop3DSprites();

    ISurfaceOwner* m_owner = nullptr;
    cSurfaceRef* m_back = nullptr;  // owned
    int32_t m_width = 0, m_height = 0, m_depth = 0;
    bool m_autoBack = true;
    bool m_autoRefresh = true;
    bool m_dirty = false;
    bool m_spritesChanged = false;
    bool m_locked = false;
    bool m_wrapping = true;
    uint32_t m_backgroundColor = 0xFFFFFF;
    uint32_t m_penColor = 0;
    uint32_t m_fillColor = 0;
    bool m_transparentMode = false;
    int32_t m_drawMode = 0, m_drawModeParam = 0;
    int32_t m_penSize = 1;
    bool m_antiAlias = false;
    cFillStyle* m_fillStyle = nullptr;  // owned
    cFillStyle* m_penStyle = nullptr;   // owned
    int32_t m_fillKind = 0, m_penKind = 0;
    bool m_simplePen = true;
    int32_t m_shapeMode = 0;
    DirtyRectList m_dirtyRects;
    HandlePool m_sprites;
    HandlePool m_imageUsers;
    OwnedSurfaceRef m_spriteBackground;
    bool m_fullScreen = false;
    bool m_hasSavedWindowRect = false;
    Rect m_savedWindowRect;
    std::unique_ptr<SurfaceView3D> m_view3D;
    SurfaceTextureLink* m_textureLink = nullptr;  // not owned
    std::vector<bool> m_pictureWork;  // the picture flags of the 3D sprites' update
    std::vector<CISprite*> m_markWork;  // kept between markings, so that marking allocates rarely
    SpriteMarkCandidates m_markCandidates;
};

// Script colours are 0xRRGGBB; the 2D library's are 0x00BBGGRR: the lowest and the third byte
// exchanged, both ways.
inline uint32_t SwapRedBlue(uint32_t color)
{
    return (color & 0xFF00FF00u) | ((color & 0xFF) << 16) | ((color >> 16) & 0xFF);
}

// Registers the member table, the constants and the maker.
void RegisterSurfaceClass();

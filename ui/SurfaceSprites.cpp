// The sprite lists of the Surface class: the drawing order by layer, the update request and
// its marking of overlapping sprites, the four refresh passes (erase, commit, save, draw), the
// restore of the background around a drawing, the erase copy of a removed sprite, collision
// search and the sprite members.
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "core/Value.h"
#include "surface/SurfaceRef.h"
#include "ui/CISprite.h"
#include "ui/CISurface.h"
#include "ui/SurfaceMembers.h"

namespace {

// Keeps a surface's sprites in one list sorted by layer and redraws those that a change can reach.
// A changed sprite is marked together with the sprites it overlaps, directly or through others,
// and RunSpritePasses carries the marks through to the pixels. Progress is held in bits of
// m_state: marked asks for the update, to-draw for the drawing, and drawn says that m_redraw names
// an area of saved background. A visible sprite that is removed leaves an erase copy in its list
// entry until the background is back. With a 3D view, Update3DSprites commits the changes and
// hands them to the renderer's sprites instead. Rectangles exclude their right and bottom edges,
// so boxes that merely touch do not overlap.
bool Overlaps(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Answers false for an empty result: 0 to 10 with 10 to 20 gives 10 to 10. Callers pass the same
// rectangle as a and as out to narrow it in place.
bool Intersect(const Rect& a, const Rect& b, Rect* out)
{
    out->Set(a.left > b.left ? a.left : b.left, a.top > b.top ? a.top : b.top,
             a.right < b.right ? a.right : b.right, a.bottom < b.bottom ? a.bottom : b.bottom);
    return out->left < out->right && out->top < out->bottom;
}

// The smallest rectangle around both, including space that belongs to neither. An empty rectangle
// is not left out: one at 0, 0 pulls the result to the origin.
Rect Union(const Rect& a, const Rect& b)
{
    Rect u;
    u.Set(a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
          a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom);
    return u;
}

// Four zeros mean that no clip is set.
bool HasClip(const Rect& r) { return r.left || r.top || r.right || r.bottom; }

Rect Grown(const Rect& r, int32_t by)
{
    Rect g;
    g.Set(r.left - by, r.top - by, r.right + by, r.bottom + by);
    return g;
}

// The clip comes as position and size and is turned into edges for the helpers above.
Rect BackClip(cSurfaceRef* back)
{
    int x, y, w, h;
    back->GetClipRect(&x, &y, &w, &h);
    Rect clip;
    clip.SetFromSize(x, y, w, h);
    return clip;
}

// One extra pixel around an anti-aliased sprite. The save and the draw pass must use the same
// margin, or drawn pixels would lie outside the saved background.
int32_t AntiAliasMargin(const CISprite* s) { return (s->m_drawWord & kSpriteAntiAliased) ? 1 : 0; }

} // namespace

CISprite* CISurface::SpriteAt(uint32_t handle) const
{
    return static_cast<CISprite*>(m_sprites.GetData(handle));
}

// The list steps the handle it is given; 0 means that the list has ended.
uint32_t CISurface::PrevSpriteHandle(uint32_t handle) const
{
    m_sprites.Prev(&handle);
    return handle;
}

uint32_t CISurface::NextSpriteHandle(uint32_t handle) const
{
    m_sprites.Next(&handle);
    return handle;
}

// The handle must lead back to this very object, so a sprite listed on another surface, or one
// whose entry now holds its erase copy, is refused, as is null.
bool CISurface::OwnsSprite(const CISprite* sprite) const
{
    return sprite && sprite->m_listHandle && SpriteAt(sprite->m_listHandle) == sprite;
}

// Inserts the sprite behind the last one whose layer is not higher, so it is drawn over its own
// layer: layer 2 added to 1, 2, 2, 5 goes after the second 2. Answers the list handle, or 0 when
// the insertion fails.
uint32_t CISurface::AddSprite(CISprite* sprite)
{
    uint32_t after = m_sprites.GetTail();
    while (after && SpriteAt(after)->m_layer > sprite->m_layer)
        after = PrevSpriteHandle(after);
    const uint32_t handle = m_sprites.InsertAfter(after, sprite);
    if (!handle)
        return 0;
    sprite->m_listHandle = handle;
    // The cached candidates were taken from the list before this change.
    m_markCandidates.Invalidate();
    if (!(sprite->m_state & kSpriteHidden))
        MarkSpriteForUpdate(sprite);
    // Needs the sprite in its place already, because the next 3D sprite in the list decides where
    // the new one goes.
    Give3DSprite(sprite);
    m_spritesChanged = true;
    Invalidate();
    return handle;
}

// Marks a sprite and, step by step, what overlaps it: if A touches B and B touches C, marking A
// marks all three. They must be redrawn together, as erasing one also wipes the parts of its
// neighbours in that area.
void CISurface::MarkSpriteForUpdate(CISprite* sprite)
{
    if (sprite->m_state & kSpriteMarked)
        return;
    sprite->m_state |= kSpriteMarked;
    // The sprites that can still be reached are taken once and kept until the list or the
    // marks change otherwise than by marking: a sprite's boxes only change with a marking.
    if (!m_markCandidates.Valid()) {
        m_markCandidates.Restart();
        for (uint32_t cursor = m_sprites.GetHead(); cursor;) {
            // Next returns the entry at the cursor and moves the cursor past it. Loops below
            // depend on this when they remove the current entry.
            auto* s = static_cast<CISprite*>(m_sprites.Next(&cursor));
            if (!(s->m_state & (kSpriteMarked | kSpriteHidden)))
                m_markCandidates.Add(s, s->m_prevBox, s->m_box);
        }
    }
    // A work list instead of recursion: a chain of overlapping sprites can be long.
    m_markWork.clear();
    m_markWork.push_back(sprite);
    while (!m_markWork.empty()) {
        CISprite* s = m_markWork.back();
        m_markWork.pop_back();
        // A candidate marked since the set was taken is only dropped.
        m_markCandidates.TakeOverlapping(Union(s->m_prevBox, s->m_box), [this](CISprite* other) {
            // Hidden sprites are passed over and do not carry the mark further, as they have
            // nothing on the surface to redraw. The search box joins the old and the new place,
            // since both need repainting.
            if (!(other->m_state & (kSpriteMarked | kSpriteHidden))) {
                other->m_state |= kSpriteMarked;
                m_markWork.push_back(other);
            }
        });
    }
}

void CISurface::SpriteChanged(CISprite* sprite)
{
    if (OwnsSprite(sprite) && !(sprite->m_state & kSpriteHidden)) {
        // A sprite that is already marked would be skipped, although its box may have changed
        // since. Clearing the bit makes the search run again from the new place.
        sprite->m_state &= ~kSpriteMarked;
        MarkSpriteForUpdate(sprite);
    }
    m_spritesChanged = true;
    Invalidate();
}

// Takes a sprite out of the list. If it was visible and the call is not silent, a copy takes over
// its entry so that EraseSprites can put back the background; otherwise the entry goes at once.
void CISurface::RemoveSprite(CISprite* sprite, bool silent)
{
    if (!OwnsSprite(sprite))
        return;
    // Kept now, because the entry is still needed after the sprite has left the list.
    const uint32_t handle = sprite->m_listHandle;
    m_spritesChanged = true;
    Invalidate();
    m_markCandidates.Invalidate();
    CISprite* copy = nullptr;
    if (!silent && !(sprite->m_state & kSpriteHidden)) {
        // Must come before the copy is made: the copy takes over the marked bit, without which
        // EraseSprites would not restore the background.
        MarkSpriteForUpdate(sprite);
        // If there is no memory, copy stays null and the entry is simply removed.
        copy = new (std::nothrow) CISprite(*sprite);
    }
    // The sprite keeps its surface, so that Set places it again and it dies with the surface.
    sprite->LeaveList();
    sprite->m_sprite3D.reset();
    if (!copy) {
        m_sprites.Remove(handle);
        return;
    }
    copy->AddReference();
    copy->m_listHandle = handle;
    // Without its collision bits the copy is not found by a collision search, and the erase-copy
    // bit keeps it from scripts.
    copy->m_state = (copy->m_state & ~kSpriteCollision) | kSpriteEraseCopy;
    m_sprites.SetData(handle, copy);
}

// Frees an erase copy, dropping the reference that RemoveSprite took. The copy is detached from
// list and surface before it is destroyed. A loop that calls this must have moved its cursor on
// already.
void CISurface::DestroyEraseCopy(CISprite* copy)
{
    m_sprites.Remove(copy->m_listHandle);
    m_markCandidates.Invalidate();
    copy->m_listHandle = 0;
    copy->m_surface = nullptr;
    copy->DropReference();
    copy->Destroy(0);
}

void CISurface::DeleteSprites()
{
    for (uint32_t cursor = m_sprites.GetHead(); cursor;) {
        auto* s = static_cast<CISprite*>(m_sprites.Next(&cursor));
        // An erase copy already stands for a removed sprite. The copies that RemoveSprite makes
        // here replace entries the cursor has passed.
        if (!(s->m_state & kSpriteEraseCopy))
            RemoveSprite(s, false);
    }
    m_spritesChanged = true;
    Invalidate();
}

void CISurface::DropAllSprites()
{
    // The surface dies: erase copies go, the sprites die with it through OnObjectDying.
    for (uint32_t cursor = m_sprites.GetHead(); cursor;) {
        auto* s = static_cast<CISprite*>(m_sprites.Next(&cursor));
        if (s->m_state & kSpriteEraseCopy)
            DestroyEraseCopy(s);
        else
            s->ForgetSurface();
    }
    m_sprites.RemoveAll();
    m_markCandidates.Invalidate();
    // Sprites that use this surface as their image may be listed elsewhere, so they are told
    // separately that it dies.
    for (uint32_t cursor = m_imageUsers.GetHead(); cursor;)
        static_cast<CISprite*>(m_imageUsers.Next(&cursor))->OnObjectDying(this);
    m_imageUsers.RemoveAll();
    m_spriteBackground.reset();
}

// Enters each sprite once, so RemoveImageUser has a single entry to take out.
void CISurface::AddImageUser(CISprite* sprite)
{
    if (!m_imageUsers.FindHandle(sprite))
        m_imageUsers.AddTail(sprite);
}

void CISurface::RemoveImageUser(CISprite* sprite)
{
    if (const uint32_t handle = m_imageUsers.FindHandle(sprite))
        m_imageUsers.Remove(handle);
}

// Called for a changed image: the sprites showing it may sit on other surfaces, and it is that
// surface, on, which is marked and invalidated.
void CISurface::RefreshImageUsers()
{
    for (uint32_t cursor = m_imageUsers.GetHead(); cursor;) {
        auto* s = static_cast<CISprite*>(m_imageUsers.Next(&cursor));
        CISurface* on = s->m_surface;
        if (!on)
            continue;
        if (on->OwnsSprite(s) && !(s->m_state & kSpriteHidden))
            on->MarkSpriteForUpdate(s);
        // A 3D sprite makes its texture again; a scaled or turned image is built again.
        s->m_state |= kSpritePictureChanged | kSpriteImageChanged;
        on->m_spritesChanged = true;
        on->Invalidate();
    }
}

// Copies back the area in m_redraw, not the current box, since that is what was saved. Both
// surfaces use the same coordinates. Callers make sure that m_back and m_spriteBackground exist.
void CISurface::PutBackgroundUnder(CISprite* sprite)
{
    const Rect& r = sprite->m_redraw;
    m_spriteBackground->Blit(m_back, r.left, r.top, r.left, r.top, r.Width(), r.Height(), 0, 0, 0, 0);
    AddDirtyRect(r);
}

void CISurface::EraseSprites()
{
    if (!m_sprites.GetHead())
        return;
    bool erased = false;
    for (uint32_t cursor = m_sprites.GetHead(); cursor;) {
        auto* s = static_cast<CISprite*>(m_sprites.Next(&cursor));
        // Both bits are needed: an unmarked sprite stays on the surface, and one not drawn has no
        // background to put back.
        if ((s->m_state & (kSpriteMarked | kSpriteDrawn)) == (kSpriteMarked | kSpriteDrawn)) {
            s->m_state &= ~kSpriteDrawn;
            if (m_back && m_spriteBackground) {
                PutBackgroundUnder(s);
                erased = true;
            }
        }
        // The copy has served its purpose once its background is back, so it goes before the
        // commit and is not drawn.
        if (s->m_state & kSpriteEraseCopy) {
            s->m_state &= ~kSpriteToDraw;
            DestroyEraseCopy(s);
        }
    }
    if (erased)
        Invalidate();
}

// Turns the requested state of the marked sprites into the state the later passes draw. Unmarked
// sprites are left as they are.
void CISurface::CommitSprites()
{
    // The marks are cleared below, so sprites left out of the cached set as marked can be reached
    // again.
    m_markCandidates.Invalidate();
    for (uint32_t cursor = m_sprites.GetHead(); cursor;) {
        auto* s = static_cast<CISprite*>(m_sprites.Next(&cursor));
        if (!(s->m_state & kSpriteMarked))
            continue;
        if (s->m_state & kSpriteHideAsked)
            s->m_state = (s->m_state & ~kSpriteHideAsked) | kSpriteHidden;
        // Tested after the hide request, so when both are asked for, the sprite ends up visible.
        if (s->m_state & kSpriteShowAsked)
            s->m_state &= ~(kSpriteShowAsked | kSpriteHidden);
        // A hidden sprite is not drawn, even when a restore asked for it.
        if (s->m_state & kSpriteHidden)
            s->m_state &= ~kSpriteToDraw;
        else
            s->m_state |= kSpriteToDraw;
        if (s->m_state & kSpriteImageChanged) {
            s->BuildTransformedImage(false);
            s->m_state &= ~kSpriteImageChanged;
        }
        s->m_state &= ~(kSpriteMarked | kSpritePictureChanged);
        // Comes after the image is rebuilt; the save and draw passes work from m_prevBox and
        // m_prevClip.
        s->CommitPrevious();
    }
}

// Saves the background of the sprites to draw before any of them is drawn. Saved one by one during
// drawing, the background of an upper sprite would contain the sprite beneath it.
void CISurface::SaveSpriteBackgrounds()
{
    if (!m_sprites.GetHead() || !m_back)
        return;
    const Rect clip = BackClip(m_back);
    for (uint32_t cursor = m_sprites.GetHead(); cursor;) {
        auto* s = static_cast<CISprite*>(m_sprites.Next(&cursor));
        if (!(s->m_state & kSpriteToDraw) || (s->m_state & kSpriteHidden))
            continue;
        Rect r;
        // Cuts the box to the surface's clip and then to the sprite's own: a box from 95 to 115 on
        // a surface 100 wide saves 95 to 100. With nothing left, the drawn bit goes, as there will
        // be nothing to erase.
        if (!Intersect(Grown(s->m_prevBox, AntiAliasMargin(s)), clip, &r) ||
            (HasClip(s->m_prevClip) && !Intersect(r, s->m_prevClip, &r))) {
            s->m_state &= ~kSpriteDrawn;
            continue;
        }
        s->m_state |= kSpriteDrawn;
        s->m_redraw = r;
        // Made on first need, with the size and model of m_back. If that fails the pass stops; the
        // erase pass checks for the missing surface.
        if (!m_spriteBackground) {
            m_spriteBackground = NewOwnedSurfaceRef();
            if (m_spriteBackground)
                m_spriteBackground->Create(m_width, m_height, m_back);
            if (!m_spriteBackground || !m_spriteBackground->IsValid()) {
                m_spriteBackground.reset();
                return;
            }
        }
        m_back->Blit(m_spriteBackground.get(), r.left, r.top, r.left, r.top, r.Width(), r.Height(), 0, 0, 0, 0);
    }
}

// Draws from head to tail, so higher layers cover lower ones. If the lock fails, nothing is drawn
// and the to-draw bits remain for a later pass.
void CISurface::DrawSpriteImages()
{
    if (!m_sprites.GetHead() || !m_back)
        return;
    const Rect clip = BackClip(m_back);
    if (!m_back->Surface()->Lock())
        return;
    bool drawn = false;
    for (uint32_t cursor = m_sprites.GetHead(); cursor;) {
        auto* s = static_cast<CISprite*>(m_sprites.Next(&cursor));
        if (!(s->m_state & kSpriteToDraw))
            continue;
        // Cleared before the checks, so a sprite without an image or outside the clip is not asked
        // for again.
        s->m_state &= ~kSpriteToDraw;
        cSurfaceRef* image = s->DrawPassImage();
        if (!image || (s->m_state & kSpriteHidden))
            continue;
        const int32_t b = AntiAliasMargin(s);
        Rect r;
        if (!Intersect(Grown(s->m_prevBox, b), clip, &r))
            continue;
        const bool narrowed = HasClip(s->m_prevClip);
        if (narrowed) {
            if (!Intersect(r, s->m_prevClip, &r))
                continue;
            // Set only after the overlap is known, so the continue above has no clip to restore.
            // The surface's own clip is put back after the drawing, or the next sprite would be
            // cut by this one's.
            m_back->SetClipRect(r.left, r.top, r.Width(), r.Height());
        }
        // Only R was saved: an image larger than its box is cut to it.
        Rect imageRect;
        imageRect.SetFromSize(s->m_prevBox.left, s->m_prevBox.top, image->Width(), image->Height());
        Rect d;
        // The offset into the image follows the cut: with the image at -10 and the area starting
        // at 0, drawing starts at image column 10.
        if (Intersect(imageRect, r, &d))
            image->Blit(m_back, d.left, d.top, d.left - imageRect.left, d.top - imageRect.top,
                        d.Width(), d.Height(), (s->m_drawWord & kSpriteTransparent) ? 1 : 0,
                        int(s->m_drawWord & kSpriteEffectMask), uint32_t(s->m_semiLevel), b);
        AddDirtyRect(r);
        drawn = true;
        if (narrowed)
            m_back->SetClipRect(clip.left, clip.top, clip.Width(), clip.Height());
    }
    m_back->Surface()->Unlock();
    if (drawn)
        Invalidate();
}

// The order matters: erasing uses the area of the last drawing, the commit then moves the sprites
// to their new state, and the background must be saved while it is free of the sprites about to be
// drawn.
void CISurface::RunSpritePasses()
{
    EraseSprites();
    CommitSprites();
    SaveSpriteBackgrounds();
    DrawSpriteImages();
}

// Takes the drawn sprites off an area and asks for them to be drawn again. The area first grows to
// hold every drawn sprite it touches, as putting back one background can wipe part of another
// sprite.
void CISurface::RestoreUnderSprites(Rect r)
{
    if (!m_sprites.GetHead())
        return;
    r.Normalize();
    // An area covering the whole surface cannot gain anything by growing.
    if (!(r.left < 1 && r.top < 1 && r.right >= m_width && r.bottom >= m_height)) {
        for (uint32_t cursor = m_sprites.GetHead(); cursor;) {
            auto* s = static_cast<CISprite*>(m_sprites.Next(&cursor));
            if ((s->m_state & kSpriteDrawn) && Overlaps(s->m_prevBox, r)) {
                const Rect u = Union(r, s->m_prevBox);
                if (u.left != r.left || u.top != r.top || u.right != r.right || u.bottom != r.bottom) {
                    r = u;
                    // A sprite passed earlier may touch the larger area, so the scan starts over:
                    // 0 to 10 with sprites at 8 to 20 and 18 to 30 grows to 20 and then to 30. It
                    // ends because a restart needs real growth.
                    cursor = m_sprites.GetHead();
                }
            }
        }
    }
    if (!m_back || !m_spriteBackground)
        return;
    bool restored = false;
    for (uint32_t cursor = m_sprites.GetHead(); cursor;) {
        auto* s = static_cast<CISprite*>(m_sprites.Next(&cursor));
        if (!(s->m_state & kSpriteDrawn) || !Overlaps(s->m_prevBox, r))
            continue;
        s->m_state &= ~kSpriteDrawn;
        PutBackgroundUnder(s);
        restored = true;
        if (s->m_state & kSpriteEraseCopy) {
            s->m_state &= ~kSpriteToDraw;
            DestroyEraseCopy(s);
        } else {
            // Drawn again by the next draw pass, without a mark or a commit.
            s->m_state |= kSpriteToDraw;
        }
    }
    if (restored) {
        m_spritesChanged = true;
        Invalidate();
    }
}

// Places the sprite behind the entry after, or at the head for 0. The 3D sprite is moved in step,
// and the sprite is marked because its new order changes what covers what.
void CISurface::MoveSpriteAfter(CISprite* sprite, uint32_t after)
{
    m_sprites.MoveAfter(sprite->m_listHandle, after);
    if (sprite->m_sprite3D)
        sprite->m_sprite3D->MoveBefore(Next3DSprite(sprite));
    SpriteChanged(sprite);
}

const SpriteView3D* CISurface::Next3DSprite(const CISprite* sprite) const
{
    uint32_t cursor = sprite->m_listHandle;
    // Steps over the sprite itself, so the search starts with the one after it.
    m_sprites.Next(&cursor);
    while (cursor) {
        auto* s = static_cast<CISprite*>(m_sprites.Next(&cursor));
        if (s->m_sprite3D)
            return s->m_sprite3D.get();
    }
    return nullptr;
}

// Does nothing without a 3D view, for an erase copy, for a sprite without an image or for one that
// already has a 3D sprite, so it can be called repeatedly.
void CISurface::Give3DSprite(CISprite* sprite)
{
    if (!m_view3D || sprite->m_sprite3D || (sprite->m_state & kSpriteEraseCopy) || !sprite->CurrentImage())
        return;
    const SpriteState3D state = sprite->State3D();
    sprite->m_sprite3D = m_view3D->MakeSprite(state, Next3DSprite(sprite));
    if (sprite->m_sprite3D) {
        sprite->m_sprite3D->Update(state, false);
        Invalidate();
    }
}

void CISurface::Give3DSprites()
{
    for (uint32_t cursor = m_sprites.GetHead(); cursor;)
        Give3DSprite(static_cast<CISprite*>(m_sprites.Next(&cursor)));
}

void CISurface::RedrawSprites2D()
{
    for (uint32_t cursor = m_sprites.GetHead(); cursor;) {
        auto* s = static_cast<CISprite*>(m_sprites.Next(&cursor));
        if (!(s->m_state & kSpriteEraseCopy))
            SpriteChanged(s);
    }
}

void CISurface::Drop3DSprites()
{
    for (uint32_t cursor = m_sprites.GetHead(); cursor;)
        static_cast<CISprite*>(m_sprites.Next(&cursor))->m_sprite3D.reset();
}

void CISurface::Update3DSprites()
{
    // Only the commit runs: the renderer draws the sprites; erase copies have nothing to
    // erase and go.
    std::vector<bool>& pictures = m_pictureWork;
    // The picture bits are noted first, because the commit clears them and the 3D update still
    // needs to know which sprites changed their picture.
    pictures.clear();
    for (uint32_t cursor = m_sprites.GetHead(); cursor;) {
        auto* s = static_cast<CISprite*>(m_sprites.Next(&cursor));
        pictures.push_back((s->m_state & kSpritePictureChanged) != 0);
    }
    CommitSprites();
    size_t k = 0;
    // k counts in the loop header, so it also advances past erase copies and stays in step with
    // the list.
    for (uint32_t cursor = m_sprites.GetHead(); cursor; ++k) {
        auto* s = static_cast<CISprite*>(m_sprites.Next(&cursor));
        if (s->m_state & kSpriteEraseCopy) {
            DestroyEraseCopy(s);
            continue;
        }
        Give3DSprite(s);
        if (s->m_sprite3D)
            s->m_sprite3D->Update(s->State3D(), pictures[k]);
    }
    m_spritesChanged = false;
}

// Puts the sprite on top of its new layer. A raised sprite is searched for from the tail; a
// lowered one from its own place, since its target cannot lie behind it.
void CISurface::SetSpriteLayer(CISprite* sprite, int32_t layer)
{
    if (!OwnsSprite(sprite) || layer == sprite->m_layer)
        return;
    const bool notLower = layer >= sprite->m_layer;
    sprite->m_layer = layer;
    uint32_t h = notLower ? m_sprites.GetTail() : sprite->m_listHandle;
    // The sprite already carries the new layer, so it has to be skipped by its handle or it could
    // be chosen as its own predecessor.
    while (h && (h == sprite->m_listHandle || SpriteAt(h)->m_layer > layer))
        h = PrevSpriteHandle(h);
    MoveSpriteAfter(sprite, h);
}

// Goes before the first sprite of the same layer; the layer itself stays the same. If that first
// one is the sprite itself, nothing changes.
void CISurface::MoveSpriteToBack(CISprite* sprite)
{
    if (!OwnsSprite(sprite))
        return;
    uint32_t h = m_sprites.GetHead();
    while (h && SpriteAt(h)->m_layer != sprite->m_layer)
        h = NextSpriteHandle(h);
    if (h && h != sprite->m_listHandle)
        MoveSpriteAfter(sprite, PrevSpriteHandle(h));
}

void CISurface::MoveSpriteToFront(CISprite* sprite)
{
    if (!OwnsSprite(sprite))
        return;
    uint32_t h = m_sprites.GetTail();
    while (h && SpriteAt(h)->m_layer != sprite->m_layer)
        h = PrevSpriteHandle(h);
    if (h && h != sprite->m_listHandle)
        MoveSpriteAfter(sprite, h);
}

void CISurface::MoveSpriteBackward(CISprite* sprite)
{
    if (!OwnsSprite(sprite))
        return;
    const uint32_t before = PrevSpriteHandle(sprite->m_listHandle);
    if (before && SpriteAt(before)->m_layer == sprite->m_layer) {
        // Moves the neighbour behind the sprite, which swaps the two. At the back of its layer the
        // sprite stays where it is.
        m_sprites.MoveAfter(before, sprite->m_listHandle);
        SpriteChanged(sprite);
    }
}

void CISurface::MoveSpriteForward(CISprite* sprite)
{
    if (!OwnsSprite(sprite))
        return;
    const uint32_t after = NextSpriteHandle(sprite->m_listHandle);
    if (after && SpriteAt(after)->m_layer == sprite->m_layer)
        MoveSpriteAfter(sprite, after);
}

void CISurface::MoveSpriteBefore(CISprite* sprite, CISprite* other)
{
    if (sprite == other || !OwnsSprite(sprite) || !OwnsSprite(other) || sprite->m_layer != other->m_layer)
        return;
    const uint32_t before = PrevSpriteHandle(other->m_listHandle);
    // If the sprite already stands right before other, it would be moved behind itself. In A, B,
    // C, moving C before B places it after A.
    if (before != sprite->m_listHandle)
        MoveSpriteAfter(sprite, before);
}

// Places the sprite directly after other in the list, so it is drawn later and over it. Both must
// be listed here and share a layer.
void CISurface::MoveSpriteBehind(CISprite* sprite, CISprite* other)
{
    if (sprite != other && OwnsSprite(sprite) && OwnsSprite(other) && sprite->m_layer == other->m_layer)
        MoveSpriteAfter(sprite, other->m_listHandle);
}

// Finds the next listed sprite that collides, continuing after start, or from the head when start
// is not listed here. Current boxes are compared first, then pixels if both sprites use the pixel
// test.
CISprite* CISurface::NextCollidingSprite(CISprite* sprite, CISprite* start)
{
    if ((sprite->m_state & kSpriteEraseCopy) || !(sprite->m_state & kSpriteCollision))
        return nullptr;
    const bool pixels = UsesPixelTest(sprite);
    // A changed image may still wait for the commit, and the pixel test needs it up to date.
    if (pixels)
        RefreshTransformedImage(sprite);
    // Cleared so that the sprite does not find itself; put back on every way out below.
    const uint32_t bits = sprite->m_state & kSpriteCollision;
    sprite->m_state &= ~kSpriteCollision;
    uint32_t cursor = m_sprites.GetHead();
    if (OwnsSprite(start))
        cursor = NextSpriteHandle(start->m_listHandle);
    CISprite* found = nullptr;
    while (cursor && !found) {
        auto* other = static_cast<CISprite*>(m_sprites.Next(&cursor));
        if (!(other->m_state & kSpriteCollision) || (other->m_state & kSpriteEraseCopy) ||
            !Overlaps(other->m_box, sprite->m_box))
            continue;
        // If either sprite does without the pixel test, overlapping boxes are enough.
        if (!pixels || !UsesPixelTest(other)) {
            found = other;
            break;
        }
        RefreshTransformedImage(other);
        if (ImagesOverlap(sprite, other))
            found = other;
    }
    sprite->m_state |= bits;
    return found;
}

// Steps over erase copies from the given handle in either direction, so scripts do not get sprites
// that are already removed.
CISprite* CISurface::FirstListedSprite(bool fromTail, uint32_t handle) const
{
    while (handle) {
        CISprite* s = SpriteAt(handle);
        if (!(s->m_state & kSpriteEraseCopy))
            return s;
        handle = fromTail ? PrevSpriteHandle(handle) : NextSpriteHandle(handle);
    }
    return nullptr;
}

// Scripts can run the refresh by hand here: ClearSprites erases, UpdateSprites commits and
// DrawSprites saves and draws. These three raise error 36 while m_autoBack is set. Answers false
// for an id outside this group.
bool CISurface::ExecuteSprites(int memberId)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue* result = in->GetResult();
    auto setSprite = [result](CISprite* s) { SetSpriteResult(result, s); };
    auto intArg = [in](int i, int32_t fallback) { return in->IsArgDefault(i) ? fallback : in->GetArgInt(i); };
    switch (memberId) {
    case S_ClearSprites: {
        // With a camera the renderer draws the sprites: there is nothing to put back.
        if (m_view3D && m_view3D->HasCamera())
            break;
        if (m_autoBack)
            in->RaiseError(36);
        Rect r;
        // The last two arguments are edges, not a size: (10, 10, 50, 50) covers 40 by 40 pixels.
        r.Set(intArg(0, 0), intArg(1, 0), intArg(2, m_width), intArg(3, m_height));
        RestoreUnderSprites(r);
        break;
    }
    case S_UpdateSprites:
        if (m_autoBack)
            in->RaiseError(36);
        CommitSprites();
        break;
    case S_DrawSprites:
        if (m_view3D && m_view3D->HasCamera())
            break;
        if (m_autoBack)
            in->RaiseError(36);
        SaveSpriteBackgrounds();
        DrawSpriteImages();
        break;
    case S_ScrollSprites: {
        const int32_t dx = intArg(0, 0), dy = intArg(1, 0);
        // Kept apart from the layer value, since layer 0 can be asked for and must differ from an
        // omitted one.
        const bool oneLayer = !in->IsArgDefault(2);
        const int32_t layer = intArg(2, 0);
        if (dx == 0 && dy == 0)
            break;
        bool moved = false;
        for (uint32_t cursor = m_sprites.GetHead(); cursor;) {
            auto* s = static_cast<CISprite*>(m_sprites.Next(&cursor));
            if ((s->m_state & kSpriteEraseCopy) || (oneLayer && s->m_layer != layer))
                continue;
            s->MoveBy(dx, dy);
            moved = true;
        }
        if (moved) {
            m_spritesChanged = true;
            Invalidate();
        }
        break;
    }
    case S_GetFirstSprite: setSprite(FirstListedSprite(false, m_sprites.GetHead())); break;
    case S_GetLastSprite: setSprite(FirstListedSprite(true, m_sprites.GetTail())); break;
    case S_GetNextSprite:
    case S_GetPrevSprite: {
        CValue* value = in->GetArg(0);
        if (!value->IsObjectOfClass(CLASS_Sprite))
            in->RaiseError(47);
        auto* s = static_cast<CISprite*>(value->GetObject());
        const bool next = memberId == S_GetNextSprite;
        // A sprite that is not listed on this surface has no neighbours here and gives a null
        // result, not an error.
        setSprite(OwnsSprite(s) ? FirstListedSprite(!next, next ? NextSpriteHandle(s->m_listHandle)
                                                                 : PrevSpriteHandle(s->m_listHandle))
                                : nullptr);
        break;
    }
    case S_DeleteSprites: DeleteSprites(); break;
    default: return false;
    }
    return true;
}

// The script class Sprite: placement, the bounding box of the scaled and rotated image, the
// transformed copy, visibility, collision and the members that reorder it in its surface's
// list.
#include "ui/CISprite.h"

#include "core/AppContainer.h"
#include "core/Bank.h"
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/ContainerFormat.h"
#include "core/HostPlatform.h"
#include "core/Interpretor.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "surface/filters/ImageLoader.h"
#include "ui/CISurface.h"
#include "ui/SurfaceImageBank.h"
#include "ui/SurfacePlatform.h"

#include <cmath>

namespace {

// The order of names in this list sets the member ids. The enum, the record table and the switch
// cases for playing members all rely on these lists, so a new member needs an entry here and a
// case in Execute.
#define SPRITE_MEMBERS(X)                                                                       \
    X(Set) X(GetX) X(GetY) X(GetLeft) X(GetTop) X(GetRight) X(GetBottom) X(GetWidth)            \
    X(GetHeight) X(SetHotSpot) X(GetHotSpotX) X(GetHotSpotY) X(SetClipRect) X(Show) X(Hide)     \
    X(IsVisible) X(SetCollision) X(IsPointIn) X(IsColliding) X(GetFirstCollidingSprite)         \
    X(GetNextCollidingSprite) X(SetTransparent) X(SetAntiAliasing) X(SetDrawEffect) X(SetLayer) \
    X(GetLayer) X(MoveToBack) X(MoveToFront) X(MoveBackward) X(MoveForward) X(MoveBefore)       \
    X(MoveAfter) X(IsIn) X(IsOut) X(IsLeaving) X(IsEntering) X(SetScale) X(GetScaleX)           \
    X(GetScaleY) X(SetAngle) X(GetAngle) X(SetPrivateData) X(GetPrivateData)

// The values are what scripts pass back: the CM ones to SetCollision, the DE ones to
// SetDrawEffect. A value changed here must be changed in those cases too, since they compare with
// plain numbers.
#define SPRITE_CONSTANTS(C)                                                                     \
    C(CMNONE, 2) C(CMBOX, 3) C(CMFINE, 4) C(DENONE, 0) C(DESEMITRANSP, 1) C(DEINVERTED, 2)      \
    C(DEXOR, 3) C(DEAND, 4) C(DEOR, 5) C(DEADD, 9) C(REVERSE, kReverseConstant)                 \
    C(LOOP_INFINITE, kLoopInfinite)

enum SpriteMember : uint32_t {
    // Takes the value 0, so that real members start at 1 and do not clash with the terminating
    // record.
    SP_None = 0,
#define SPRITE_MEMBER_ID(name) SP_##name,
    // The shared playing members come between the sprite's own members and the constants.
    // SpriteMembers repeats this order.
    SPRITE_MEMBERS(SPRITE_MEMBER_ID) PLAYING_MEMBERS(SPRITE_MEMBER_ID)
#undef SPRITE_MEMBER_ID
#define SPRITE_CONSTANT_ID(name, value) SP_##name,
    SPRITE_CONSTANTS(SPRITE_CONSTANT_ID)
#undef SPRITE_CONSTANT_ID
};

const MemberRecord SpriteMembers[] = {
    {CLASS_Sprite, "Sprite", 0, 0},
#define SPRITE_RECORD(name) {SP_##name, #name, 0, 0},
    SPRITE_MEMBERS(SPRITE_RECORD) PLAYING_MEMBERS(SPRITE_RECORD)
#undef SPRITE_RECORD
#define SPRITE_CONSTANT_RECORD(name, value) {SP_##name, #name, 0, MemberIsConstant},
    SPRITE_CONSTANTS(SPRITE_CONSTANT_RECORD)
#undef SPRITE_CONSTANT_RECORD
    {0, nullptr, 0, 0},
};
// Ids run from 1 to SP_LOOP_INFINITE without gaps, and the class row and the terminator add two. A
// constant appended to the list must replace SP_LOOP_INFINITE here.
static_assert(sizeof(SpriteMembers) / sizeof(SpriteMembers[0]) == SP_LOOP_INFINITE + 2);

// One getter per constant, in the order of the constant ids. The lambdas capture nothing, so they
// convert to plain function pointers with the value built in.
const ConstantGetter SpriteConstants[] = {
#define SPRITE_CONSTANT_GETTER(name, value)                                                     \
    [](CInterpretor* in) { in->GetResult()->SetInt(static_cast<int32_t>(value)); },
    SPRITE_CONSTANTS(SPRITE_CONSTANT_GETTER)
#undef SPRITE_CONSTANT_GETTER
};
// SP_GetSpeedFactor has to be the last playing member, the one just before the first constant. The
// difference of the two ids is then the number of constants.
static_assert(sizeof(SpriteConstants) / sizeof(SpriteConstants[0]) == SP_LOOP_INFINITE - SP_GetSpeedFactor);

constexpr double kDegreesToRadians = 0.01745329251993889;

// Rounds towards zero, so 15 at scale 0.5 gives 7 and -15 gives -7. UpdateBounds and
// BuildTransformedImage share this rounding.
int32_t Scaled(int32_t value, float scale)
{
    return scale == 1.0f ? value : static_cast<int32_t>(std::trunc(double(value) * double(scale)));
}

// The edge length along a rotated axis: one pixel longer than the side, away from zero.
int32_t Edge(int32_t n, double t)
{
    // For n = 10, t = 1 gives 10, t = -1 gives -10 and t = 0 still gives 1, so an edge never
    // collapses to nothing.
    return static_cast<int32_t>(std::trunc(double(n - 1) * t + (t >= 0 ? 1.0 : -1.0)));
}

// Right and bottom edges are exclusive: a box ending at 10 and one starting at 10 do not overlap.
bool Overlaps(const Rect& a, const Rect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// A Surface object is its own answer; other objects are handed to the platform layer as windows.
// The result can be null, and the callers test for it.
CISurface* SurfaceOfObject(CIBaseClassImpl* object)
{
    if (!object)
        return nullptr;
    if (object->GetClassId() == CLASS_Surface)
        return static_cast<CISurface*>(object);
    return SurfacePlatform::SurfaceOfWindow(object);
}

} // namespace

void RegisterSpriteClass()
{
    RegisterClassTable(SpriteMembers);
    RegisterConstantGetters(CLASS_Sprite, SpriteConstants);
    RegisterClassMakerOf<CISprite>(CLASS_Sprite);
}

CISprite::CISprite(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Sprite), true),
      CBankAnimation(interpretor)
{
}

// Copies placement, drawing settings and the previous-state values, but not the image pointers,
// the bank elements, the list handle or the transformed copy. The elements carry locks that
// ReleaseElements gives back, so copying those pointers without locking again would unlock them
// twice.
CISprite::CISprite(const CISprite& other)
    : CIBaseClassImpl(other.m_interpretor, other.m_classInfo, true),
      CBankAnimation(other.m_interpretor), m_surface(other.m_surface), m_state(other.m_state),
      m_layer(other.m_layer), m_x(other.m_x), m_y(other.m_y), m_prevX(other.m_prevX),
      m_prevY(other.m_prevY), m_box(other.m_box), m_prevBox(other.m_prevBox),
      m_clip(other.m_clip), m_prevClip(other.m_prevClip), m_redraw(other.m_redraw),
      m_hotX(other.m_hotX), m_hotY(other.m_hotY), m_prevHotX(other.m_prevHotX),
      m_prevHotY(other.m_prevHotY), m_drawWord(other.m_drawWord),
      m_semiLevel(other.m_semiLevel), m_scaleX(other.m_scaleX), m_scaleY(other.m_scaleY),
      m_angle(other.m_angle), m_rotationOption(other.m_rotationOption)
{
    // An unset value is left alone, and the reference types from MemberRef to ElementRef are not
    // carried over.
    const uint32_t type = other.m_privateData.GetType();
    if (type != CValue::Unset && !(type >= CValue::MemberRef && type <= CValue::ElementRef))
        m_privateData.Assign(other.m_privateData);
}

CISprite::~CISprite() = default;

// Accepts no arguments, a surface alone, x and y with either a leading surface or a trailing
// image, or all four values. Three arguments therefore mean (surface, x, y) or (x, y, image),
// depending on the type of the first.
void CISprite::Construct()
{
    CInterpretor* in = m_interpretor;
    const int count = in->GetArgCount();
    CValue* first = count > 0 ? in->GetArg(0) : nullptr;
    const bool surfaceFirst = first && first->GetType() == CValue::Object;
    if (surfaceFirst) {
        if (!first->IsObjectOfClass(CLASS_Surface) && !first->IsObjectOfClass(CLASS_Window))
            in->RaiseError(47);
        m_surface = SurfaceOfObject(first->GetObject());
    } else {
        m_surface = SurfaceOfObject(in->m_currentWindow);
    }
    // A sprite made without arguments may lack a surface for now; Set looks for one again later.
    if (!m_surface && count > 0)
        in->RaiseError(39);
    if (count == 2 || count > 4 || ((count == 1 || count == 4) && !surfaceFirst))
        in->RaiseError(21);
    OnConstructed();
    // A leading surface shifts the position by one argument. With three arguments of that form Set
    // finds no image argument and keeps the current image.
    if (count >= 3)
        Set(surfaceFirst ? 1 : 0);
}

// The current and previous pointers share a single lock when they name the same element. The
// duplicates are cleared first so that such an element is unlocked once.
void CISprite::ReleaseElements()
{
    auto unlock = [](CElement*& element) {
        if (element)
            element->GetBank()->UnlockElement(element->GetIndex());
        element = nullptr;
    };
    if (m_prevPicture == m_picture)
        m_prevPicture = nullptr;
    if (m_prevAnimation == m_animation)
        m_prevAnimation = nullptr;
    unlock(m_picture);
    unlock(m_prevPicture);
    unlock(m_animation);
    unlock(m_prevAnimation);
}

void CISprite::Destroy(int flag)
{
    m_sprite3D.reset();
    if (m_surface && m_listHandle) {
        // An erase copy destroyed from outside its surface's passes, or any sprite at the end
        // of the run, only leaves the list.
        const bool silent = (m_state & kSpriteEraseCopy) || flag == 1 || m_interpretor->IsShuttingDown();
        if (!silent)
            m_surface->SpriteChanged(this);
        // SpriteChanged comes before this call, while the sprite still has its surface and its
        // list handle.
        m_surface->RemoveSprite(this, silent);
    }
    // The animation was opened on a stream taken from its bank element, so it is unloaded before
    // ReleaseElements gives up the lock.
    UnloadAnimation();
    m_retiredFrame.reset();
    ReleaseElements();
    m_transformed.reset();
    if (m_prevImageSurface)
        m_prevImageSurface->RemoveImageUser(this);
    if (m_imageSurface)
        m_imageSurface->RemoveImageUser(this);
    // The plain image pointers may refer to a bank picture or to an animation frame released
    // above, so they must not outlive this point.
    m_imageSurface = m_prevImageSurface = nullptr;
    m_image = m_prevImage = nullptr;
    CIBaseClassImpl::Destroy(flag);
}

// Clears the link on this side alone. The caller has to take the sprite out of the surface's list
// first, as OnObjectDying does.
void CISprite::ForgetSurface()
{
    m_listHandle = 0;
    m_surface = nullptr;
}

// Returns 1 when the sprite's own surface dies and 0 otherwise. The two image tests are separate
// because one Surface can be both the current and the previous image.
int CISprite::OnObjectDying(CIBaseClassImpl* dying)
{
    if (dying == m_surface) {
        m_sprite3D.reset();
        if (m_listHandle)
            m_surface->RemoveSprite(this, true);
        ForgetSurface();
        return 1;
    }
    if (dying == m_imageSurface) {
        static_cast<CISurface*>(dying)->RemoveImageUser(this);
        m_imageSurface = nullptr;
        m_image = nullptr;
    }
    if (dying == m_prevImageSurface) {
        m_prevImageSurface = nullptr;
        m_prevImage = nullptr;
    }
    return 0;
}

// Gathers the current, uncommitted state for the 3D side. The effect is reported as a yes or no
// for semi-transparency, so the other draw effects come out as false.
SpriteState3D CISprite::State3D() const
{
    return {CurrentImage(), m_x, m_y, m_hotX, m_hotY, m_scaleX, m_scaleY, m_angle,
            (m_drawWord & kSpriteEffectMask) == 1, m_semiLevel, (m_drawWord & kSpriteTransparent) != 0,
            (m_state & kSpriteHidden) != 0, (m_drawWord & kSpriteAntiAliased) != 0};
}

// A Surface used as image is asked for its back surface on each call instead of having the pointer
// stored, so a replaced back surface is picked up. Pictures and animation frames use m_image
// directly.
cSurfaceRef* CISprite::CurrentImage() const
{
    return m_imageSurface ? m_imageSurface->BackSurface() : m_image;
}

cSurfaceRef* CISprite::PreviousImage() const
{
    return m_prevImageSurface ? m_prevImageSurface->BackSurface() : m_prevImage;
}

// The current look of the sprite, used for collisions and point tests. The transformed copy takes
// precedence when there is one, as its size matches the box and not the source image.
cSurfaceRef* CISprite::DrawnImage() const
{
    return m_transformed ? m_transformed.get() : CurrentImage();
}

// Differs from DrawnImage when there is no transformed copy: it then gives the image of the last
// commit, not one set since.
cSurfaceRef* CISprite::DrawPassImage() const
{
    return m_transformed ? m_transformed.get() : PreviousImage();
}

void CISprite::SetImageSurface(CISurface* surface)
{
    if (surface == m_imageSurface)
        return;
    // While the old surface is still the previous image, the sprite stays registered as its user.
    // CommitPrevious removes it once the previous image moves on.
    if (m_imageSurface && m_imageSurface != m_prevImageSurface)
        m_imageSurface->RemoveImageUser(this);
    m_imageSurface = surface;
    if (surface)
        surface->AddImageUser(this);
}

void CISprite::Changed()
{
    if (m_surface)
        m_surface->SpriteChanged(this);
}

// Arguments are x, y and an optional image, counted from first; a default coordinate keeps its
// present value. The new position, hot spot and image are gathered in locals and stored after the
// image argument has been accepted, so a wrong object or an unknown picture leaves them as they
// were.
void CISprite::Set(int first)
{
    CInterpretor* in = m_interpretor;
    const int32_t x = in->IsArgDefault(first) ? m_x : in->GetArgInt(first);
    const int32_t y = in->IsArgDefault(first + 1) ? m_y : in->GetArgInt(first + 1);
    if (!m_surface)
        m_surface = SurfaceOfObject(in->m_currentWindow);
    if (!m_surface)
        in->RaiseError(39);
    in->SelectProgramSection();

    CElement* picture = m_picture;
    CElement* animation = m_animation;
    CISurface* imageSurface = m_imageSurface;
    cSurfaceRef* image = m_image;
    int32_t hotX = m_hotX, hotY = m_hotY;
    // True when the sprite is already listed at this position. Together with an unchanged image it
    // lets the call return without asking for a redraw.
    const bool samePlace = x == m_x && y == m_y && m_listHandle;
    if (first + 2 < in->GetArgCount() && !in->IsArgDefault(first + 2)) {
        CValue* value = in->GetArg(first + 2);
        // A Surface brings no hot spot, so the present one stays. The animation is not dropped
        // either: it remains loaded behind the new image, which is why later code compares m_image
        // with FrameSurface.
        if (value->GetType() == CValue::Object) {
            if (!value->IsObjectOfClass(CLASS_Surface))
                in->RaiseError(14);
            imageSurface = static_cast<CISurface*>(value->GetObject());
            image = nullptr;
            picture = nullptr;
        } else if (CElement* element = in->FindAppElement(value, ContainerFormat::kBankPictures, true)) {
            if (samePlace && element == m_picture && !m_imageSurface)
                return;
            auto* pictureElement = dynamic_cast<CSurfaceImageElement*>(element);
            CBank* bank = element->GetBank();
            if (!pictureElement || !bank->LoadElement(element->GetIndex(), 0) || !element->IsLoaded())
                in->RaiseError(34);
            // An element that is already current or previous holds a lock from this sprite, and a
            // second one would not be given back.
            if (element != m_picture && element != m_prevPicture)
                bank->LockElement(element->GetIndex());
            picture = element;
            imageSurface = nullptr;
            image = pictureElement->GetSurface();
            hotX = pictureElement->GetHotSpotX();
            hotY = pictureElement->GetHotSpotY();
        } else if (CElement* element = in->FindAppElement(value, ContainerFormat::kBankAnimations, true)) {
            // The same animation counts as unchanged only if its frame is what the sprite shows
            // now, not a picture or Surface set over it.
            if (samePlace && element == m_animation && !m_imageSurface && m_image == FrameSurface())
                return;
            CBank* bank = element->GetBank();
            if (!bank->LoadElement(element->GetIndex(), 0))
                in->RaiseError(34);
            std::unique_ptr<InputStream> stream = element->OpenStream(true);
            if (!stream)
                in->RaiseError(34);
            // Receives the old frame surface instead of letting it be destroyed. If several
            // animations are set between two commits, the first one retired is kept, since that is
            // the one the last commit could have named; later ones are freed at the end of this
            // block.
            OwnedSurfaceRef previousFrame;
            if (OpenAnimation(std::move(stream), m_surface->Depth(), 0, &previousFrame) != 0)
                in->RaiseError(34);
            // The previous image may name the old frame surface until the next commit.
            if (previousFrame && !m_retiredFrame)
                m_retiredFrame = std::move(previousFrame);
            if (element != m_animation && element != m_prevAnimation)
                bank->LockElement(element->GetIndex());
            cSurfaceRef* frame = FrameSurface();
            // An 8-bit frame needs a palette before anything is decoded into it. The application's
            // palette is used if there is one.
            if (frame->Depth() == 8) {
                AppContainerReader* container = in->GetContainer();
                if (container && container->GetPalette())
                    frame->SetPalette(container->GetPalette().Get(), 0);
            }
            frame->Clear(0);
            m_sequencer.m_flags = 0;
            // The sequence starts before the decode, which asks for the frame wanted at that
            // moment. Decoding at once gives the sprite its first picture without waiting for a
            // tick.
            StartSequence(GetHostPlatform().Now());
            DecodeWantedFrame();
            animation = element;
            imageSurface = nullptr;
            picture = nullptr;
            image = frame;
            hotX = hotY = 0;
        } else {
            in->RaiseError(34);
        }
    }

    m_x = x;
    m_y = y;
    m_hotX = hotX;
    m_hotY = hotY;
    // Swaps in an element that the code above has already locked. The old one is unlocked here
    // unless it is also the previous one. If A is committed and B then C are set, B is unlocked at
    // once and A stays locked until CommitPrevious.
    auto replace = [this](CElement*& current, CElement* previous, CElement* fresh) {
        if (current == fresh)
            return;
        if (current && current != previous)
            current->GetBank()->UnlockElement(current->GetIndex());
        current = fresh;
        m_state |= kSpriteImageChanged;
    };
    // A listed sprite changes its current values alone. The previous ones still describe what was
    // committed last and must survive until CommitPrevious.
    if (m_listHandle) {
        replace(m_picture, m_prevPicture, picture);
        replace(m_animation, m_prevAnimation, animation);
        // The comparison must come before the two assignments below, which would make old and new
        // equal.
        if (image != m_image || imageSurface != m_imageSurface)
            m_state |= kSpriteImageChanged;
        SetImageSurface(imageSurface);
        m_image = image;
        UpdateBounds();
        Changed();
        return;
    }
    replace(m_picture, m_prevPicture, picture);
    replace(m_animation, m_prevAnimation, animation);
    SetImageSurface(imageSurface);
    m_image = image;
    // On first placement the previous state is set equal to the current one, so the sprite has no
    // earlier position or image that differs.
    m_prevPicture = m_picture;
    m_prevAnimation = m_animation;
    m_prevImageSurface = m_imageSurface;
    m_prevImage = m_image;
    m_prevX = m_x;
    m_prevY = m_y;
    m_prevClip = m_clip;
    m_state |= kSpriteImageChanged;
    UpdateBounds();
    // Copied after UpdateBounds, which has just computed the box from the new position and image.
    m_prevBox = m_box;
    m_prevHotX = m_hotX;
    m_prevHotY = m_hotY;
    // The surface receives the sprite last, when its box, image and previous state are complete.
    if (!m_surface->AddSprite(this))
        in->RaiseError(34);
}

// Leaves the image flag alone, since the transformed copy does not depend on the position.
void CISprite::MoveBy(int32_t dx, int32_t dy)
{
    m_x += dx;
    m_y += dy;
    UpdateBounds();
    Changed();
}

// Must run after a change of position, hot spot, scale, angle or image. BuildTransformedImage
// takes the size of its copy from this box, and collisions use it too.
void CISprite::UpdateBounds()
{
    const cSurfaceRef* image = CurrentImage();
    const int32_t w = Scaled(image ? image->Width() : 0, m_scaleX);
    const int32_t h = Scaled(image ? image->Height() : 0, m_scaleY);
    const int32_t hx = Scaled(m_hotX, m_scaleX);
    const int32_t hy = Scaled(m_hotY, m_scaleY);
    // A 40 by 20 image at scale 0.5 with hot spot (10, 4), placed at (100, 50), has a scaled hot
    // spot of (5, 2) and the box 95, 48, 115, 58.
    if (m_angle == 0) {
        m_box.Set(m_x - hx, m_y - hy, m_x - hx + w, m_y - hy + h);
        return;
    }
    double c, s;
    // The right angles use exact values. The cosine computed from a rounded angle would be a tiny
    // number of either sign, and Edge would turn that sign into +1 or -1.
    if (m_angle == 90) {
        c = 0;
        s = 1;
    } else if (m_angle == 270) {
        c = 0;
        s = -1;
    } else {
        c = std::cos(m_angle * kDegreesToRadians);
        s = std::sin(m_angle * kDegreesToRadians);
    }
    // Finds where the image's top left corner lands when the image turns counterclockwise about
    // its hot spot, which stays at (m_x, m_y). The earlier example at 90 degrees gives (98, 55).
    const int32_t ox = m_x - static_cast<int32_t>(std::trunc(hx * c + hy * s));
    const int32_t oy = m_y - static_cast<int32_t>(std::trunc(hy * c - hx * s));
    // Steps from that corner along the turned width and height. For the 20 by 10 image at 90
    // degrees they are (1, -20) and (10, 1).
    const int32_t wx = Edge(w, c), wy = -Edge(w, s);
    const int32_t hx2 = Edge(h, s), hy2 = Edge(h, c);
    const int32_t xs[4] = {ox, ox + wx, ox + hx2, ox + wx + hx2};
    const int32_t ys[4] = {oy, oy + wy, oy + hy2, oy + wy + hy2};
    // The box spans the smallest and largest of the four corners. In the example it runs from (98,
    // 35) to (109, 56), so it is 11 by 21.
    m_box.Set(xs[0], ys[0], xs[0], ys[0]);
    for (int i = 1; i < 4; ++i) {
        m_box.left = xs[i] < m_box.left ? xs[i] : m_box.left;
        m_box.right = xs[i] > m_box.right ? xs[i] : m_box.right;
        m_box.top = ys[i] < m_box.top ? ys[i] : m_box.top;
        m_box.bottom = ys[i] > m_box.bottom ? ys[i] : m_box.bottom;
    }
}

// Relies on m_box being up to date. Without scaling or rotation there is no copy, and DrawnImage
// falls back to the image itself.
void CISprite::BuildTransformedImage(bool force)
{
    if (m_angle == 0 && m_scaleX == 1.0f && m_scaleY == 1.0f) {
        m_transformed.reset();
        return;
    }
    cSurfaceRef* image = CurrentImage();
    if (!image)
        return;
    // A 3D view turns and scales the sprite itself: the copy is made only when asked for, or
    // kept up to date once one exists.
    if (!force && !m_transformed && m_surface && m_surface->ShowsView3D())
        return;
    const int32_t w = m_box.Width(), h = m_box.Height();
    // The copy is reused while the box keeps its size, so turning an animated sprite does not
    // allocate for each frame.
    if (!m_transformed || m_transformed->Width() != w || m_transformed->Height() != h) {
        m_transformed = NewOwnedSurfaceRef();
        if (!m_transformed)
            return;
        m_transformed->Create(w, h, image);
        if (!m_transformed->IsValid()) {
            m_transformed.reset();
            return;
        }
    }
    if (image->Depth() == 8 && image->GetPalette())
        m_transformed->SetPalette(image->GetPalette(), 0);
    if (m_angle == 0) {
        image->StretchTo(m_transformed.get(), 0);
        return;
    }
    // A rotated image does not cover the corners of its box, and a reused copy still holds old
    // pixels there.
    m_transformed->Clear(0);
    if (m_scaleX == 1.0f && m_scaleY == 1.0f) {
        image->BlitRotated(m_transformed.get(), m_angle, m_rotationOption, 0);
        return;
    }
    // Scaling and rotating together takes two steps: stretch into a temporary image, then rotate
    // that into the copy. The box was computed in the same order.
    OwnedSurfaceRef scaled = NewOwnedSurfaceRef();
    if (!scaled)
        return;
    scaled->Create(Scaled(image->Width(), m_scaleX), Scaled(image->Height(), m_scaleY), image);
    if (!scaled->IsValid())
        return;
    image->StretchTo(scaled.get(), 0);
    scaled->BlitRotated(m_transformed.get(), m_angle, m_rotationOption, 0);
}

// Makes the current state the reference for the next round. IsLeaving and IsEntering compare
// against the box stored here, so their answers depend on when this runs.
void CISprite::CommitPrevious()
{
    m_prevX = m_x;
    m_prevY = m_y;
    m_prevBox = m_box;
    m_prevClip = m_clip;
    m_prevHotX = m_hotX;
    m_prevHotY = m_hotY;
    if (m_prevImageSurface != m_imageSurface && m_prevImageSurface && m_surface)
        m_prevImageSurface->RemoveImageUser(this);
    m_prevImageSurface = m_imageSurface;
    m_prevImage = m_image;
    // The retired frame may go now, because m_prevImage was overwritten just above.
    m_retiredFrame.reset();
    // Gives back the lock that Set left on the replaced element. When both pointers are equal the
    // shared lock stays.
    if (m_prevPicture != m_picture) {
        if (m_prevPicture)
            m_prevPicture->GetBank()->UnlockElement(m_prevPicture->GetIndex());
        m_prevPicture = m_picture;
    }
    if (m_prevAnimation != m_animation) {
        if (m_prevAnimation)
            m_prevAnimation->GetBank()->UnlockElement(m_prevAnimation->GetIndex());
        m_prevAnimation = m_animation;
    }
}

// The frame is decoded even while a picture or Surface covers the animation. The transformed copy
// is marked stale only if the sprite is showing the frame surface.
void CISprite::OnFrameWanted()
{
    DecodeWantedFrame();
    m_state |= kSpritePictureChanged;
    if (m_image == FrameSurface())
        m_state |= kSpriteImageChanged;
    Changed();
}

// Scripts receive the number 0 in place of a missing sprite.
void SetSpriteResult(CValue* result, CISprite* sprite)
{
    if (sprite)
        result->SetObject(sprite);
    else
        result->SetInt(0);
}

// Expects boxes that are already known to overlap. If either image is missing there are no pixels
// to compare, and the box result stands.
bool ImagesOverlap(CISprite* a, CISprite* b)
{
    cSurfaceRef* ia = a->DrawnImage();
    cSurfaceRef* ib = b->DrawnImage();
    if (!ia || !ib)
        return true;
    Rect o;
    o.Set(a->m_box.left > b->m_box.left ? a->m_box.left : b->m_box.left,
          a->m_box.top > b->m_box.top ? a->m_box.top : b->m_box.top,
          a->m_box.right < b->m_box.right ? a->m_box.right : b->m_box.right,
          a->m_box.bottom < b->m_box.bottom ? a->m_box.bottom : b->m_box.bottom);
    // Turns the common area into offsets inside each image. With boxes from 10 to 30 and from 20
    // to 50, it starts at 20, which is column 10 of the first image and column 0 of the second.
    const int32_t ax = o.left - a->m_box.left, ay = o.top - a->m_box.top;
    const int32_t bx = o.left - b->m_box.left, by = o.top - b->m_box.top;
    // An image smaller than its box (a Surface shrunk since) is read only where it has pixels.
    int32_t w = o.Width(), h = o.Height();
    if (ax + w > ia->Width()) w = ia->Width() - ax;
    if (bx + w > ib->Width()) w = ib->Width() - bx;
    if (ay + h > ia->Height()) h = ia->Height() - ay;
    if (by + h > ib->Height()) h = ib->Height() - by;
    if (w <= 0 || h <= 0)
        return false;
    return ia->PixelsOverlap(ib, bx, by, ax, ay, w, h);
}

bool UsesPixelTest(const CISprite* s)
{
    return !(s->m_state & kSpriteBoxCollision) && s->CurrentImage();
}

// Rebuilds the copy late, when pixels are needed, so several changes in a row cost one rebuild.
// Since it does not force, a sprite in a 3D view may still end up without a copy.
void RefreshTransformedImage(CISprite* s)
{
    if (s->m_state & kSpriteImageChanged) {
        s->BuildTransformedImage(false);
        s->m_state &= ~kSpriteImageChanged;
    }
}

// Runs the cheap tests first: flags, then boxes, then pixels. Both sprites must have collision
// switched on, and if one of them uses box mode or has no image, overlapping boxes are enough.
bool SpritesCollide(CISprite* a, CISprite* b)
{
    if (!a || !b || ((a->m_state | b->m_state) & kSpriteEraseCopy) ||
        !(a->m_state & kSpriteCollision) || !(b->m_state & kSpriteCollision))
        return false;
    if (!Overlaps(a->m_box, b->m_box))
        return false;
    if (!UsesPixelTest(a) || !UsesPixelTest(b))
        return true;
    RefreshTransformedImage(a);
    RefreshTransformedImage(b);
    return ImagesOverlap(a, b);
}

// Missing values default to the whole back surface, or to zero where there is no surface. The four
// values are edges, not a position and a size.
Rect CISprite::RectArgs(int i) const
{
    CInterpretor* in = m_interpretor;
    const cSurfaceRef* back = m_surface ? m_surface->BackSurface() : nullptr;
    const int32_t defaults[4] = {0, 0, back ? back->Width() : 0, back ? back->Height() : 0};
    int32_t v[4];
    for (int k = 0; k < 4; ++k)
        v[k] = in->IsArgDefault(i + k) ? defaults[k] : in->GetArgInt(i + k);
    Rect r;
    r.Set(v[0], v[1], v[2], v[3]);
    return r;
}

CISprite* CISprite::SpriteArg(int i) const
{
    CValue* value = m_interpretor->GetArg(i);
    if (!value->IsObjectOfClass(CLASS_Sprite))
        m_interpretor->RaiseError(14);
    return static_cast<CISprite*>(value->GetObject());
}

void CISprite::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    auto setSprite = [result](CISprite* s) { SetSpriteResult(result, s); };
    switch (memberId) {
#define SPRITE_PLAYING_CASE(name)                                                               \
    case SP_##name: ExecutePlaying(PlayingMember::name); return;
        // Expands to one case for each playing member. These return directly, as ExecutePlaying
        // does the whole job.
        PLAYING_MEMBERS(SPRITE_PLAYING_CASE)
#undef SPRITE_PLAYING_CASE
    case SP_Set: Set(0); break;
    case SP_GetX: result->SetInt(m_x); break;
    case SP_GetY: result->SetInt(m_y); break;
    case SP_GetLeft: result->SetInt(m_box.left); break;
    case SP_GetTop: result->SetInt(m_box.top); break;
    case SP_GetRight: result->SetInt(m_box.right); break;
    case SP_GetBottom: result->SetInt(m_box.bottom); break;
    // The size of the source image before scaling and rotation. The size on the surface follows
    // from GetLeft, GetRight, GetTop and GetBottom.
    case SP_GetWidth: result->SetInt(CurrentImage() ? CurrentImage()->Width() : 0); break;
    case SP_GetHeight: result->SetInt(CurrentImage() ? CurrentImage()->Height() : 0); break;
    // The hot spot is given in unscaled image pixels. Moving it shifts the box while GetX and GetY
    // stay the same.
    case SP_SetHotSpot: {
        const int32_t x = in->IsArgDefault(0) ? m_hotX : in->GetArgInt(0);
        const int32_t y = in->IsArgDefault(1) ? m_hotY : in->GetArgInt(1);
        if (x != m_hotX || y != m_hotY) {
            m_hotX = x;
            m_hotY = y;
            UpdateBounds();
            Changed();
        }
        break;
    }
    case SP_GetHotSpotX: result->SetInt(m_hotX); break;
    case SP_GetHotSpotY: result->SetInt(m_hotY); break;
    case SP_SetClipRect: {
        Rect clip = RectArgs(0);
        const cSurfaceRef* back = m_surface ? m_surface->BackSurface() : nullptr;
        // A clip that covers the whole back surface is stored as all zeros, so the comparison
        // below sees no change when the full area is set twice.
        if (back && clip.left == 0 && clip.top == 0 && clip.right == back->Width() &&
            clip.bottom == back->Height())
            clip.Set(0, 0, 0, 0);
        if (clip.left != m_clip.left || clip.top != m_clip.top || clip.right != m_clip.right ||
            clip.bottom != m_clip.bottom) {
            m_clip = clip;
            Changed();
        }
        break;
    }
    case SP_Show:
        // The request is recorded as a flag here. A sprite that is neither hidden nor asked to
        // hide is left alone, so no redraw is caused.
        if (m_state & (kSpriteHideAsked | kSpriteHidden)) {
            m_state = (m_state & ~(kSpriteHideAsked | kSpriteHidden)) | kSpriteShowAsked;
            Changed();
        }
        break;
    case SP_Hide:
        if (!(m_state & (kSpriteHideAsked | kSpriteHidden))) {
            // Also withdraws a pending draw or show request. kSpriteHidden is not set here, and
            // IsVisible therefore tests both hide flags to answer correctly right after this call.
            m_state = (m_state | kSpriteHideAsked) & ~(kSpriteHidden | kSpriteToDraw | kSpriteShowAsked);
            Changed();
        }
        break;
    case SP_IsVisible: result->SetInt(!(m_state & (kSpriteHideAsked | kSpriteHidden))); break;
    // Switching off with 0 or 2 keeps the box flag, and 1 switches on again in whichever mode was
    // last used. Mode 3 selects boxes, and other values select the pixel test.
    case SP_SetCollision: {
        const int32_t mode = in->GetArgInt(0);
        if (mode == 2 || mode == 0)
            m_state &= ~kSpriteCollision;
        else if (mode == 1)
            m_state |= kSpriteCollision;
        else if (mode == 3)
            m_state |= kSpriteCollision | kSpriteBoxCollision;
        else
            m_state = (m_state | kSpriteCollision) & ~kSpriteBoxCollision;
        break;
    }
    case SP_IsPointIn: {
        if (in->IsArgDefault(0) || in->IsArgDefault(1))
            in->RaiseError(14);
        const int32_t px = in->GetArgInt(0), py = in->GetArgInt(1);
        bool in_box = px >= m_box.left && px < m_box.right && py >= m_box.top && py < m_box.bottom;
        // On a transparent sprite, a pixel with index 0 or with all 24 colour bits zero counts as
        // outside, as does one that cannot be read. Opaque sprites are judged by the box alone.
        if (in_box && (m_drawWord & kSpriteTransparent) && CurrentImage()) {
            cSurfaceRef* image = DrawnImage();
            uint32_t pixel = 0;
            const bool got = image->Depth() == 8
                                 ? image->GetPixelIndex(px - m_box.left, py - m_box.top, &pixel)
                                 : image->GetPixel(px - m_box.left, py - m_box.top, &pixel);
            in_box = got && (pixel & 0xFFFFFF) != 0;
        }
        result->SetInt(in_box);
        break;
    }
    case SP_IsColliding: result->SetInt(SpritesCollide(this, SpriteArg(0))); break;
    case SP_GetFirstCollidingSprite:
        setSprite(m_surface ? m_surface->NextCollidingSprite(this, nullptr) : nullptr);
        break;
    // Continues the search after the sprite given as argument, whereas GetFirstCollidingSprite
    // passes null to start from the beginning.
    case SP_GetNextCollidingSprite: {
        CISprite* start = SpriteArg(0);
        setSprite(m_surface ? m_surface->NextCollidingSprite(this, start) : nullptr);
        break;
    }
    case SP_SetTransparent:
        m_drawWord = in->GetArgInt(0) ? m_drawWord | kSpriteTransparent : m_drawWord & ~kSpriteTransparent;
        Changed();
        break;
    case SP_SetAntiAliasing:
        m_drawWord = in->GetArgInt(0) ? m_drawWord | kSpriteAntiAliased : m_drawWord & ~kSpriteAntiAliased;
        Changed();
        break;
    case SP_SetDrawEffect: {
        int32_t effect = in->GetArgInt(0);
        // The amount runs from 0 to 255 and is stored as a level from 1 to 128: 255 gives 128 and
        // 100 gives 50. Values out of range count as 255, and 0 or a missing amount turns the
        // effect off.
        if (effect == 1) {
            int32_t amount = in->IsArgDefault(1) ? 0 : in->GetArgInt(1);
            if (amount < 0 || amount > 255)
                amount = 255;
            if (amount == 0)
                effect = 0;
            else
                m_semiLevel = (amount + 1) / 2;
        } else if (effect != 2 && effect != 3 && effect != 4 && effect != 5 && effect != 9) {
            // Unknown effect numbers fall back to no effect, which also keeps stray bits out of
            // the rest of the draw word.
            effect = 0;
        }
        m_drawWord = (m_drawWord & ~kSpriteEffectMask) | static_cast<uint32_t>(effect);
        Changed();
        break;
    }
    case SP_SetLayer:
        // The surface does the move, since the layer affects the order of its list. A sprite that
        // is not listed ignores the call.
        if (!in->IsArgDefault(0) && in->GetArgInt(0) != m_layer && m_listHandle)
            m_surface->SetSpriteLayer(this, in->GetArgInt(0));
        break;
    case SP_GetLayer: result->SetInt(m_layer); break;
    case SP_MoveToBack:
        if (m_listHandle)
            m_surface->MoveSpriteToBack(this);
        break;
    case SP_MoveToFront:
        if (m_listHandle)
            m_surface->MoveSpriteToFront(this);
        break;
    case SP_MoveBackward:
        if (m_listHandle)
            m_surface->MoveSpriteBackward(this);
        break;
    case SP_MoveForward:
        if (m_listHandle)
            m_surface->MoveSpriteForward(this);
        break;
    case SP_MoveBefore: {
        // The argument is checked before the list handle, so a wrong object raises 14 even for a
        // sprite that is not listed.
        CISprite* other = SpriteArg(0);
        if (m_listHandle)
            m_surface->MoveSpriteBefore(this, other);
        break;
    }
    case SP_MoveAfter: {
        CISprite* other = SpriteArg(0);
        if (m_listHandle)
            m_surface->MoveSpriteBehind(this, other);
        break;
    }
    case SP_IsIn: {
        const Rect r = RectArgs(0);
        // Edges may coincide here: a sprite filling the rectangle exactly is in it.
        result->SetInt(m_box.left >= r.left && m_box.top >= r.top && m_box.right <= r.right &&
                       m_box.bottom <= r.bottom);
        break;
    }
    case SP_IsOut: result->SetInt(!Overlaps(m_box, RectArgs(0))); break;
    case SP_IsLeaving: {
        const Rect r = RectArgs(0);
        // True when the box touched the area at the last commit but no longer does. IsEntering is
        // the reverse.
        result->SetInt(Overlaps(m_prevBox, r) && !Overlaps(m_box, r));
        break;
    }
    case SP_IsEntering: {
        const Rect r = RectArgs(0);
        result->SetInt(!Overlaps(m_prevBox, r) && Overlaps(m_box, r));
        break;
    }
    case SP_SetScale: {
        float sx = in->IsArgDefault(0) ? 1.0f : in->GetArgFloat(0);
        // A single value scales both directions, and no value at all restores 1. Negative scales
        // become 0.
        float sy = in->IsArgDefault(1) ? sx : in->GetArgFloat(1);
        sx = sx < 0 ? 0 : sx;
        sy = sy < 0 ? 0 : sy;
        if (sx != m_scaleX || sy != m_scaleY) {
            m_scaleX = sx;
            m_scaleY = sy;
            m_state |= kSpriteImageChanged;
            UpdateBounds();
            Changed();
        }
        break;
    }
    case SP_GetScaleX: result->SetDouble(m_scaleX); break;
    case SP_GetScaleY: result->SetDouble(m_scaleY); break;
    case SP_SetAngle: {
        // Brings the angle into 0 to 359: -90 becomes 270 and 725 becomes 5. UpdateBounds depends
        // on this range, because it compares with 0, 90 and 270 directly.
        const int32_t angle = static_cast<int32_t>(((int64_t(in->GetArgInt(0)) % 360) + 360) % 360);
        const int32_t option = in->IsArgDefault(1) ? 0 : in->GetArgInt(1);
        if (angle != m_angle || option != m_rotationOption) {
            m_angle = angle;
            m_rotationOption = option;
            m_state |= kSpriteImageChanged;
            UpdateBounds();
            Changed();
        }
        break;
    }
    case SP_GetAngle: result->SetInt(m_angle); break;
    case SP_SetPrivateData: m_privateData.Assign(*in->GetArg(0)); break;
    case SP_GetPrivateData: result->Assign(m_privateData); break;
    default: break;
    }
}

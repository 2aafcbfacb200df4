// The picture members of the Surface class: load a picture from a file, a bank or a Binary,
// save the surface, copy and stretch other surfaces, scroll, mirror, recolour and rotate, and
// capture the screen or a window. The pixel work is the surface library's.
#include "core/AppContainer.h"
#include "core/ClassRegistry.h"
#include "core/ContainerFormat.h"
#include "core/Interpretor.h"
#include "core/MemoryInputStream.h"
#include "core/Value.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "surface/filters/ImageLoader.h"
#include "system/CIBinary.h"
#include "ui/AppStreams.h"
#include "ui/CISurface.h"
#include "ui/SurfaceFileWrite.h"
#include "ui/SurfaceImageBank.h"
#include "ui/SurfaceMembers.h"
#include "ui/SurfacePlatform.h"

#include <algorithm>
#include <memory>

namespace {

// Runs the script calls that put pictures on a surface or take them off it. ExecutePicture picks
// the method for a member id; the method reads its arguments from the interpreter, reports the
// changed area through RecordChange and lets cSurfaceRef change the pixels of m_back. The number
// of arguments selects the form of a call, and the drawing cursor stands in for an omitted
// position. Files, Binary objects and bank pictures all meet in DrawPicture, while CreateFromImage
// and CreateFromElement build the surface itself from a picture. Code after a RaiseError relies on
// that call not returning.
constexpr uint32_t kPictureFlagDepth = 0x10;    // USEIMAGEDEPTH
constexpr uint32_t kPictureFlagPalette = 0x20;  // USEIMAGEPALETTE
constexpr uint32_t kPictureFlagAutoSize = 0x40; // AUTOSIZE

int32_t IntArg(CInterpretor* in, int i, int32_t omitted)
{
    return in->IsArgDefault(i) ? omitted : in->GetArgInt(i);
}

// Rectangles hold 32-bit edges, so sums made in 64 bits are clamped before they are stored:
// 2147483000 + 1000 becomes 2147483647 instead of wrapping to a negative edge.
int32_t Saturate(int64_t value)
{
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The arguments of a picture member without its flags: the indexes of the counted arguments
// (the source first) and the flags OR-ed together.
struct PictureArgs {
    int index[16];
    int count = 0;
    uint32_t flags = 0;

    // Splits the arguments in one pass. For (name, 0xABCD0040, 10, 20) the result is index {0, 2,
    // 3}, count 3 and flags 0x40, so a flag may stand anywhere after the source without shifting
    // the coordinates.
    explicit PictureArgs(CInterpretor* in)
    {
        // The bound of 16 keeps index within its array; later arguments are not looked at.
        for (int i = 0; i < in->GetArgCount() && i < 16; ++i) {
            CValue* value = in->GetArg(i);
            const CValue::Type type = value->GetType();
            // Argument 0 is exempt from the flag test because a number there selects a picture of
            // the bank.
            if (i > 0 && (type == CValue::Int || type == CValue::Double)) {
                const uint32_t number = static_cast<uint32_t>(value->GetInt());
                // The upper half marks a flag. Read as signed numbers, such values lie near -1.4
                // billion, far from a usable coordinate.
                if ((number >> 16) == 0xABCD) {
                    flags |= number & 0xFFFF;
                    continue;
                }
            }
            index[count++] = i;
        }
    }
};

// The mode of LoadImageIntoSurface that the picture flags ask for.
uint32_t PictureLoadMode(uint32_t flags)
{
    uint32_t mode = LoadKeepDepth | LoadKeepPalette;
    // This line assigns the whole mode, so it must come before the depth test, which takes a bit
    // away. With both flags the mode ends as 0; in the other order LoadKeepDepth would come back.
    if (flags & kPictureFlagPalette)
        mode = LoadKeepDepth;
    if (flags & kPictureFlagDepth)
        mode &= ~uint32_t(LoadKeepDepth);
    return mode;
}

} // namespace

// Looks for a bank picture of that name first and opens a stream only when there is none, so a
// bank picture hides a file of the same name.
void CISurface::CreateFromImage(const char* name, uint32_t flags)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    if (!name || !*name)
        in->RaiseError(29);
    if (CSurfaceImageElement* element = FindPictureElement(in, name)) {
        CreateFromElement(element);
        return;
    }
    // The loader decodes into an existing surface, so a small buffer is made first; its 32 by 32
    // size is replaced by what the loader leaves in m_back.
    CreateBuffer(32, 32, 0, flags);
    std::unique_ptr<InputStream> stream = OpenNamedStream(in, name);
    if (!stream || !LoadImageIntoSurface(in->GetImageFilters(), m_back, stream.get(), PictureLoadMode(flags), nullptr))
        in->RaiseError(9);
    // The surface's own size and depth must follow m_back, because the drawing members centre and
    // clip by m_width and m_height.
    m_width = m_back->Width();
    m_height = m_back->Height();
    m_depth = m_back->Depth();
    InvalidateAll();
}

// Makes a buffer of the picture's size and depth and copies the pixels over, so the surface no
// longer needs the element once the copy is done.
void CISurface::CreateFromElement(CSurfaceImageElement* element)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    // Must live until the copy is finished: picture points into the element, which may be unloaded
    // when use goes out of scope.
    const PictureUse use(element);
    cSurfaceRef* picture = use.Picture();
    if (!picture)
        in->RaiseError(9);
    CreateBuffer(picture->Width(), picture->Height(), picture->Depth(), 0);
    picture->CopyToAt(m_back, 0, 0, 0, 0, 0, 0);
}

// Accepts a Surface or a Window and raises error 14 for anything else, or when there is no back
// surface. Callers can therefore use m_back of the answer unchecked. In the portable build a
// Window ends in the error, as SurfaceOfWindow gives null there.
CISurface* CISurface::SourceSurfaceArg(int i)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue* value = in->GetArg(i);
    CISurface* source = nullptr;
    if (value->IsObjectOfClass(CLASS_Surface))
        source = static_cast<CISurface*>(value->GetObject());
    else if (value->IsObjectOfClass(CLASS_Window))
        source = SurfacePlatform::SurfaceOfWindow(value->GetObject());
    if (!source || !source->m_back)
        in->RaiseError(14);
    return source;
}

// Turns the source into either a bank element or a stream, then draws it. A source that is missing
// or of the wrong kind raises an error; a picture that cannot be decoded or drawn answers 0.
int CISurface::LoadImageMember()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    const PictureArgs args(in);
    CValue* source = in->GetArg(0);
    std::unique_ptr<InputStream> stream;
    CSurfaceImageElement* element = nullptr;
    if (source->IsObjectOfClass(CLASS_Binary)) {
        const auto* binary = static_cast<const CIBinary*>(source->GetObject());
        auto memory = std::make_unique<MemoryInputStream>();
        // A negative size is taken as 0, since the cast would otherwise turn it into a huge
        // length.
        memory->SetData(binary->GetData(), uint32_t(std::max(binary->GetSize(), 0)));
        stream = std::move(memory);
    } else if (source->GetType() == CValue::Text) {
        const char* name = source->GetString();
        if (!*name)
            in->RaiseError(29, 1);
        element = FindPictureElement(in, name);
        if (!element) {
            stream = OpenNamedStream(in, name);
            if (!stream)
                in->RaiseError(9);
        }
    } else if (source->GetType() == CValue::Int || source->GetType() == CValue::Double) {
        in->SelectProgramSection();
        AppContainerReader* container = in->GetContainer();
        CBank* bank = container ? container->FindBank(ContainerFormat::kBankPictures) : nullptr;
        // The cast gives null when the bank holds elements of another class, which leads to the
        // same error 9 as an index without a picture.
        element = bank ? dynamic_cast<CSurfaceImageElement*>(bank->GetElement(uint32_t(source->GetInt())))
                       : nullptr;
        if (!element)
            in->RaiseError(9);
    } else {
        in->RaiseError(29, 1);
    }
    // Flags are not counted. One argument centres the picture, three place it, five stretch it and
    // six add the smoothing switch.
    if (args.count != 1 && args.count != 3 && args.count != 5 && args.count != 6)
        in->RaiseError(21);

    if (element) {
        // A bank picture is drawn from its decoded surface, locked while in use.
        CBank* bank = element->GetBank();
        const uint32_t index = element->GetIndex();
        if (!bank->LoadElement(index, 0) || !element->IsLoaded())
            return 0;
        bank->LockElement(index);
        // Of the flags DrawPicture tests just AUTOSIZE, so the depth and palette flags make no
        // difference to a bank picture.
        const int answer = DrawPicture(element->GetSurface(), args.count, args.flags, args.index);
        bank->UnlockElement(index);
        return answer;
    }
    cSurfaceRef picture;
    // Modelled on m_back, so that the depth and palette the load mode keeps are those of the
    // target. The 1 by 1 size is a placeholder for the loader.
    picture.Create(1, 1, m_back);
    int answer = 0;
    if (picture.IsValid() &&
        LoadImageIntoSurface(in->GetImageFilters(), &picture, stream.get(), PictureLoadMode(args.flags), nullptr))
        answer = DrawPicture(&picture, args.count, args.flags, args.index);
    picture.Release();
    return answer;
}

// Draws a decoded picture in the form that count selects and answers 1 or 0. Script arguments must
// be reached through index, because flags among them shift the real positions.
int CISurface::DrawPicture(cSurfaceRef* pic, int count, uint32_t flags, const int* index)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    auto at = [&](int k) { return k < count ? index[k] : 99; };
    const int32_t pw = pic->Width(), ph = pic->Height();
    int answer = 0;
    switch (count) {
    case 1: {
        // The resize has to come before the centring below, which then gives 0, 0. A surface with
        // m_owner set keeps its size and gets the picture centred; a failed resize answers 0.
        if ((flags & kPictureFlagAutoSize) && !m_owner && (pw != m_width || ph != m_height) &&
            !Resize(pw, ph, m_depth))
            break;
        // A picture larger than the surface gets a negative position and shows its middle: 140 on
        // 100 pixels gives x = -20.
        const int32_t x = (m_width - pw) / 2, y = (m_height - ph) / 2;
        if (pw > m_width || ph > m_height)
            RecordChange(0, 0, m_width, m_height);
        else
            RecordChange(x, y, int64_t(x) + pw, int64_t(y) + ph);
        // The zeros after the size stand where CopyMember passes transparent mode, draw mode and
        // its parameter, so those settings do not affect a loaded picture.
        answer = pic->Blit(m_back, x, y, 0, 0, pw, ph, 0, 0, 0, 0);
        break;
    }
    case 3: {
        const int32_t x = IntArg(in, at(1), m_cursorX), y = IntArg(in, at(2), m_cursorY);
        // The far edges are summed in 64 bits, because a position from the script plus the picture
        // size can exceed 32 bits.
        RecordChange(x, y, int64_t(x) + pw, int64_t(y) + ph);
        answer = pic->Blit(m_back, x, y, 0, 0, pw, ph, 0, 0, 0, 0);
        break;
    }
    default: {
        const int32_t x = IntArg(in, at(1), m_cursorX), y = IntArg(in, at(2), m_cursorY);
        // An omitted width or height is the picture's own, without keeping proportions: a 64 by 48
        // picture given only a height of 96 is drawn 64 by 96.
        const int32_t w = IntArg(in, at(3), pw), h = IntArg(in, at(4), ph);
        const int smooth = count == 6 ? in->GetArgInt(at(5)) != 0 : 0;
        RecordChange(x, y, int64_t(x) + w, int64_t(y) + h);
        answer = pic->StretchToRect(m_back, x, y, w, h, 0, 0, 0, smooth);
        break;
    }
    }
    return answer ? 1 : 0;
}

// Picks a filter by its format tag and a depth that filter can write. Answers 0 when there is no
// such filter, it cannot write or no depth fits; an empty name is an error.
int CISurface::SaveImageMember()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    const char* name = in->IsArgDefault(0) ? "" : in->GetArgString(0);
    if (!*name)
        in->RaiseError(29, 1);
    const uint32_t format = in->IsArgDefault(1) ? 0x20504D42u : uint32_t(in->GetArgInt(1));
    CImageLoader loader(in->GetImageFilters());
    if (!in->GetImageFilters() || !loader.SelectFilterByTag(format) || !loader.CanWrite())
        return 0;
    const uint32_t writable = loader.GetWritableDepths();
    // The surface's own depth is used when the filter can write it, but 16 and 24 go through the
    // choice below.
    if ((writable & WritableDepthBit(m_depth)) && m_depth != 16 && m_depth != 24)
        return WriteSurfaceFile(loader, name, m_back, 0);
    // Takes the richest depth on offer: a 16-bit surface with writable bits 32 and 4 is written at
    // 24, with bits 8 and 4 at 15.
    const int depth = (writable & 32) ? 24 : (writable & 8) ? 15 : (writable & 4) ? 8 : 0;
    return depth ? WriteSurfaceFile(loader, name, m_back, depth) : 0;
}

// Has four forms: centred, at a position, from a source origin, and with a size. The early returns
// stand before RecordChange, so a copy with nothing to show records no change.
void CISurface::CopyMember()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CISurface* source = SourceSurfaceArg(0);
    const int count = in->GetArgCount();
    if (count != 1 && count != 3 && count != 5 && count != 7)
        in->RaiseError(21);
    cSurfaceRef* from = source->m_back;
    const int32_t sourceW = from->Width(), sourceH = from->Height();
    int32_t x, y, sx = 0, sy = 0, w = sourceW, h = sourceH;
    if (count == 1) {
        x = (m_width - sourceW) / 2;
        y = (m_height - sourceH) / 2;
    } else {
        x = IntArg(in, 1, m_cursorX);
        y = IntArg(in, 2, m_cursorY);
        if (x >= m_width || y >= m_height)
            return;
        if (count >= 5) {
            sx = IntArg(in, 3, 0);
            sy = IntArg(in, 4, 0);
            if (sx < 0 || sy < 0 || sx >= sourceW || sy >= sourceH)
                return;
        }
        if (count == 7) {
            w = IntArg(in, 5, sourceW);
            h = IntArg(in, 6, sourceH);
            if (w < 1 || h < 1)
                return;
        }
    }
    if (count == 1 && (sourceW > m_width || sourceH > m_height))
        RecordChange(0, 0, m_width, m_height);
    else
        RecordChange(x, y, int64_t(x) + w, int64_t(y) + h);
    // A copy of itself goes through a copy of the back surface.
    cSurfaceRef own;
    // Reading and writing one surface could pick up pixels already overwritten. The case also
    // arises when a Window argument leads to this same surface.
    if (source == this) {
        own.Create(m_width, m_height, m_back);
        if (!own.IsValid() || !m_back->CopyTo(&own)) {
            own.Release();
            return;
        }
        from = &own;
    }
    from->Blit(m_back, x, y, sx, sy, w, h, m_transparentMode, m_drawMode,
               uint32_t(m_drawModeParam), 0);
    own.Release();
}

// An even argument count means that the last argument is the smoothing switch: with 6 it is
// argument 5, with 10 argument 9. The other arguments keep their places in both variants.
void CISurface::StretchMember()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CISurface* source = SourceSurfaceArg(0);
    const int count = in->GetArgCount();
    if (count != 1 && count != 2 && count != 5 && count != 6 && count != 9 && count != 10)
        in->RaiseError(21);
    const int smooth = count % 2 == 0 ? in->GetArgInt(count - 1) != 0 : 0;
    cSurfaceRef* from = source->m_back;
    cSurfaceRef own;
    if (source == this) {
        own.Create(m_width, m_height, m_back);
        if (!own.IsValid() || !m_back->CopyTo(&own)) {
            own.Release();
            return;
        }
        from = &own;
    }
    const uint32_t param = uint32_t(m_drawModeParam);
    if (count <= 2) {
        RecordChange(0, 0, m_width, m_height);
        // Filling the whole surface takes no transparent or draw mode, unlike the two forms below.
        from->StretchTo(m_back, smooth);
    } else {
        const int32_t x = IntArg(in, 1, m_cursorX), y = IntArg(in, 2, m_cursorY);
        // The target size defaults to this surface's size, not to that of the source.
        const int32_t w = IntArg(in, 3, m_width), h = IntArg(in, 4, m_height);
        RecordChange(x, y, int64_t(x) + w, int64_t(y) + h);
        if (count <= 6) {
            from->StretchToRect(m_back, x, y, w, h, m_transparentMode, m_drawMode, param, smooth);
        } else {
            const int32_t sx = IntArg(in, 5, 0), sy = IntArg(in, 6, 0);
            const int32_t sw = IntArg(in, 7, source->m_width), sh = IntArg(in, 8, source->m_height);
            from->StretchBlit(m_back, x, y, w, h, sx, sy, sw, sh, m_transparentMode, m_drawMode,
                              param, smooth);
        }
    }
    own.Release();
}

// Moves a rectangle by dx, dy within the surface. The sums are made in 64 bits, so extreme script
// values cannot wrap before they are clipped.
void CISurface::ScrollMember()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    int64_t x = IntArg(in, 0, 0), y = IntArg(in, 1, 0);
    int64_t w = IntArg(in, 2, m_width), h = IntArg(in, 3, m_height);
    const int64_t dx = IntArg(in, 4, 0), dy = IntArg(in, 5, 0);
    // A negative size extends the other way: x = 50 with w = -20 becomes x = 30 with w = 20.
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    // The source and its moved copy, clipped to the surface, are what changes.
    const int64_t left = std::max<int64_t>(std::min(x, x + dx), 0);
    const int64_t top = std::max<int64_t>(std::min(y, y + dy), 0);
    const int64_t right = std::min<int64_t>(std::max(x + w, x + w + dx), m_width);
    const int64_t bottom = std::min<int64_t>(std::max(y + h, y + h + dy), m_height);
    if (left >= right || top >= bottom)
        return;
    RecordChange(left, top, right, bottom);
    // The part of the source whose copy also lies inside the surface.
    const int64_t sx0 = std::max({x, int64_t(0), -dx});
    // On a surface 100 wide, scrolling x = 0, w = 50 by dx = -20 gives sx0 = 20 and sx1 = 50:
    // columns 20 to 49 land on 0 to 29.
    const int64_t sy0 = std::max({y, int64_t(0), -dy});
    const int64_t sx1 = std::min({x + w, int64_t(m_width), m_width - dx});
    const int64_t sy1 = std::min({y + h, int64_t(m_height), m_height - dy});
    if (sx0 >= sx1 || sy0 >= sy1)
        return;
    // After the clipping, source and target both lie inside the surface, so the casts to 32 bits
    // lose nothing.
    m_back->ScrollRect(int32_t(sx0 + dx), int32_t(sy0 + dy), int32_t(sx0), int32_t(sy0),
                       int32_t(sx1 - sx0), int32_t(sy1 - sy0));
}

// The arguments are two corners in any order, not a position and a size: (80, 10, 20, 50) mirrors
// the area at 20, 10 of 60 by 40. Without arguments the whole surface is mirrored.
void CISurface::MirrorMember(bool horizontal)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    if (in->GetArgCount() == 0) {
        RecordChange(0, 0, m_width, m_height);
        if (horizontal)
            m_back->MirrorX();
        else
            m_back->MirrorY();
        return;
    }
    const int32_t ax = IntArg(in, 0, m_cursorX), ay = IntArg(in, 1, m_cursorY);
    const int32_t bx = IntArg(in, 2, m_width), by = IntArg(in, 3, m_height);
    const int32_t left = std::min(ax, bx), top = std::min(ay, by);
    const int32_t w = Saturate(int64_t(std::max(ax, bx)) - left);
    const int32_t h = Saturate(int64_t(std::max(ay, by)) - top);
    RecordChange(left, top, int64_t(left) + w, int64_t(top) + h);
    if (horizontal)
        m_back->MirrorXRect(left, top, w, h);
    else
        m_back->MirrorYRect(left, top, w, h);
}

// Rotates into a new surface. With m_owner set the result is drawn centred on the existing back
// surface; otherwise it becomes the back surface and the size follows it. An omitted angle does
// nothing.
void CISurface::RotateMember()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    if (in->IsArgDefault(0))
        return;
    auto* rotated = NewSurfaceRef();
    if (!rotated)
        return;
    if (!m_back->RotateRadians(rotated, in->GetArgDouble(0), IntArg(in, 1, 0), m_backgroundColor)) {
        // Until m_back takes it over, rotated belongs to this method, so each way out before that
        // has to release and delete it.
        rotated->Release();
        delete rotated;
        return;
    }
    if (m_owner) {
        m_back->Clear(m_backgroundColor);
        const int32_t x = (m_width - rotated->Width()) / 2, y = (m_height - rotated->Height()) / 2;
        RecordChange(std::max(x, 0), std::max(y, 0), std::min(x + rotated->Width(), m_width),
                     std::min(y + rotated->Height(), m_height));
        rotated->Blit(m_back, x, y, 0, 0, rotated->Width(), rotated->Height(), 0, 0, 0, 0);
        rotated->Release();
        delete rotated;
        return;
    }
    // The old back surface may go only now, as the rotation read from it. From here m_back owns
    // rotated, which must not be deleted.
    ReleaseBack();
    m_back = rotated;
    m_width = rotated->Width();
    m_height = rotated->Height();
    RecordChange(0, 0, m_width, m_height);
}

// Both captures share the argument layout; a window capture has the window in front, so first
// shifts the rest by one. An omitted window means the interpreter's current one.
int CISurface::CaptureMember(bool window)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    void* handle = nullptr;
    int first = 0;
    if (window) {
        CIBaseClassImpl* object = nullptr;
        if (in->IsArgDefault(0))
            object = in->m_currentWindow;
        else if (in->GetArg(0)->IsObjectOfClass(CLASS_Window))
            object = in->GetArg(0)->GetObject();
        else
            in->RaiseError(14);
        handle = object ? SurfacePlatform::HandleOfWindow(object) : nullptr;
        if (!object)
            in->RaiseError(14);
        first = 1;
    }
    int32_t source[4];
    // Passed on as they are: Capture fills in omitted values itself, as the default size depends
    // on the screen or window.
    for (int k = 0; k < 4; ++k)
        source[k] = in->GetArgInt(first + k);
    const int32_t dx = IntArg(in, first + 4, 0), dy = IntArg(in, first + 5, 0);
    if (dx >= m_width || dy >= m_height)
        return 0;
    const int32_t dw = IntArg(in, first + 6, m_width - dx), dh = IntArg(in, first + 7, m_height - dy);
    // A target ending at or before the left or top edge shows nothing: dx = -50 with dw = 40 ends
    // at -10 and answers 0.
    if (int64_t(dx) + dw <= 0 || int64_t(dy) + dh <= 0)
        return 0;
    RecordChange(0, 0, m_width, m_height);
    Rect target;
    target.Set(dx, dy, Saturate(int64_t(dx) + dw), Saturate(int64_t(dy) + dh));
    return SurfacePlatform::Capture(m_back, window, handle, source, target);
}

// Answers false for an id outside this group. Members without an answer leave the interpreter's
// result untouched.
bool CISurface::ExecutePicture(int memberId)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    CValue* result = in->GetResult();
    switch (memberId) {
    case S_LoadImage: result->SetInt(LoadImageMember()); break;
    case S_SaveImage: result->SetInt(SaveImageMember()); break;
    case S_Copy: CopyMember(); break;
    case S_Stretch: StretchMember(); break;
    case S_Scroll: ScrollMember(); break;
    case S_ReverseX: MirrorMember(true); break;
    case S_ReverseY: MirrorMember(false); break;
    case S_ReplaceColor:
        RecordChange(0, 0, m_width, m_height);
        // The script's second colour is passed first. Script colours have red in the high byte, so
        // RED, 0xFF0000, is passed as 0xFF, and the mask drops anything above 24 bits.
        m_back->ReplaceColor(SwapRedBlue(uint32_t(in->GetArgInt(1))) & 0xFFFFFF,
                             SwapRedBlue(uint32_t(in->GetArgInt(0))) & 0xFFFFFF);
        break;
    case S_Rotate: RotateMember(); break;
    case S_CaptureScreen: result->SetInt(CaptureMember(false)); break;
    case S_CaptureWindow: result->SetInt(CaptureMember(true)); break;
    default: return false;
    }
    return true;
}

// The Button class: construction with its images, the filter of its notifications and the
// drawing of an image button.
#include "ui/win32/CIButton.h"

#include "core/AppContainer.h"
#include "core/ContainerFormat.h"
#include "surface/SurfaceRef.h"
#include "ui/CISurface.h"
#include "ui/SurfaceImageBank.h"
#include "ui/win32/ControlTables.h"

#include <new>

namespace {

#define BUTTON_MEMBERS(X) X(OnClick) X(OnDblClick) X(OnSetFocus) X(OnKillFocus)
#define BUTTON_CONSTANTS(C)
CONTROL_TABLES(CLASS_Button, "Button", BUTTON_MEMBERS, BUTTON_CONSTANTS);

// Every pixel of the surface whose raw value is neither 0 nor one of keep becomes colour.
void ReplaceOthers(cSurfaceRef& surface, uint32_t colour, const uint32_t* keep, int keepCount)
{
    for (int y = 0; y < surface.Height(); ++y)
        for (int x = 0; x < surface.Width(); ++x) {
            // Raw value 0 counts as the empty background and is left alone, which keeps the
            // image's outline; a pixel that can't be read is skipped too.
            uint32_t raw = 0;
            if (!surface.GetPixelIndex(x, y, &raw) || raw == 0)
                continue;
            bool kept = false;
            for (int i = 0; i < keepCount; ++i)
                kept = kept || raw == keep[i];
            if (!kept)
                surface.SetPixel(x, y, colour);
        }
}

// The raw pixel value of a colour in the surface's format, read through pixel (0, 0).
uint32_t RawValueOf(cSurfaceRef& surface, uint32_t colour)
{
    // A colour may be rounded or mapped when stored, so it is written and read back to get the
    // value that GetPixelIndex will report for it. The pixel's former colour is put back
    // afterwards.
    uint32_t saved = 0, raw = 0;
    surface.GetPixel(0, 0, &saved);
    surface.SetPixel(0, 0, colour);
    surface.GetPixelIndex(0, 0, &raw);
    surface.SetPixel(0, 0, saved);
    return raw;
}

// The grey embossed version of an image: a highlight copy one pixel down and right under a
// shadow copy, into a surface one pixel larger.
bool Emboss(cSurfaceRef* image, cSurfaceRef& embossed)
{
    const uint32_t highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    const uint32_t shadow = GetSysColor(COLOR_BTNSHADOW);
    // The extra row and column make room for the shifted copy: a 16 by 16 image needs 17 by 17, as
    // its last pixel lands at (16, 16).
    if (!embossed.Create(image->Width() + 1, image->Height() + 1, image) || !embossed.IsValid())
        return false;
    embossed.Clear(0);
    image->CopyToAt(&embossed, 1, 1, 0, 0, 0, 0);
    // First pass: each non-empty pixel of the shifted copy turns into the highlight colour.
    uint32_t keep[2] = {RawValueOf(embossed, highlight), 0};
    ReplaceOthers(embossed, highlight, keep, 1);
    image->CopyToAt(&embossed, 0, 0, 1, 0, 0, 0);
    // Second pass: the unshifted copy now lies on top, and its pixels become shadow while the
    // highlight pixels still showing are kept. Without the highlight in the list, the first pass
    // would be painted over and the relief would be lost.
    keep[0] = RawValueOf(embossed, highlight);
    keep[1] = RawValueOf(embossed, shadow);
    ReplaceOthers(embossed, shadow, keep, 2);
    return true;
}

} // namespace

void RegisterButtonClass() { REGISTER_CONTROL_TABLES(CLASS_Button, CIButton); }

CIButton::CIButton(CInterpretor* interpretor)
    : CIControl(interpretor, CLASS_Button, MessageFilter)
{
    // The place stays unset so that Construct can fit it to the text. BS_NOTIFY makes the system
    // send the focus notifications that MessageFilter passes on.
    SetDefaults(WindowSettings::kNotSet, WindowSettings::kNotSet, WindowSettings::kNotSet,
                WindowSettings::kNotSet, WS_CHILD | WS_CLIPSIBLINGS | BS_NOTIFY, 0);
    m_textColor = GetSysColor(COLOR_BTNTEXT);
    m_backColor = GetSysColor(COLOR_BTNFACE);
}

void CIButton::Construct()
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    const CValue* further[WindowSettings::kFurtherArguments + 1];
    // The flags are the four places (0xF), ArgText, ArgParent, ArgStyles, ArgWordA and
    // ArgParentRequired. ArgWordB is absent, so a constant aimed at word B raises error 14.
    ParseWindowArguments(0x400005AF, further, 0, in->GetArgCount());
    for (int i = 0; further[i]; ++i) {
        // What Parse left over is read as images by position: normal, pressed, disabled. A fourth
        // one is an error.
        if (i >= ImageCount)
            in->RaiseError(14);
        AddImage(further[i], i == 0 ? Normal : i == 1 ? Pressed : Disabled);
    }
    // Placement comes before OnConstructed, because that call creates the control.
    PlaceFromText(ControlLayout::kButtonFit);
    OnConstructed();
}

// Takes either a Surface object, which is shared with the script, or a text naming a picture
// element, for which a new Surface is made. Either way one reference is added for the slot, and
// Destroy or OnObjectDying drops it.
void CIButton::AddImage(const CValue* value, int index)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    // One image is enough to make the button owner-drawn. The style has to be set now, before the
    // control is created from it.
    m_settings.Style() |= BS_OWNERDRAW;
    if (value->IsObjectOfClass(CLASS_Surface)) {
        m_images[index] = static_cast<CISurface*>(value->GetObject());
        m_images[index]->AddReference();
        return;
    }
    if (value->GetType() != CValue::Text)
        in->RaiseError(14);
    CSurfaceImageElement* element = FindPictureElement(in, value->GetString());
    if (!element)
        in->RaiseError(14);
    auto* surface = static_cast<CISurface*>(CreateClassObject(in, CLASS_Surface));
    if (!surface)
        in->RaiseError(15);
    m_images[index] = surface;
    surface->AddReference();
    surface->CreateFromElement(element);
}

void CIButton::Destroy(int flag)
{
    for (CISurface*& image : m_images)
        if (image) {
            // The slot is emptied along with its reference, so a second Destroy would find nothing
            // to drop.
            image->DropReference();
            image = nullptr;
        }
    CIControl::Destroy(flag);
}

int CIButton::OnObjectDying(CIBaseClassImpl* dying)
{
    for (CISurface*& image : m_images)
        if (image && dying == image) {
            image->DropReference();
            image = nullptr;
            return 1;
        }
    return CIChildWindow::OnObjectDying(dying);
}

void CIButton::ExecuteOwn(uint32_t id)
{
    CInterpretor* in = CIBaseClassImpl::m_interpretor;
    switch (id) {
    case M_OnClick: m_onClick = in->ParseHandlerAssignment(); break;
    case M_OnDblClick: m_onDblClick = in->ParseHandlerAssignment(); break;
    case M_OnSetFocus: m_onSetFocus = in->ParseHandlerAssignment(); break;
    case M_OnKillFocus: m_onKillFocus = in->ParseHandlerAssignment(); break;
    default: break;
    }
}

// Static because it sees the messages of the parent window, where the notifications arrive, and
// must first work out which control is meant. If that is not a Button it returns with handled
// untouched.
LRESULT CIButton::MessageFilter(CIWindow*, HWND, UINT message, WPARAM wParam, LPARAM lParam,
                                bool* handled)
{
    switch (message) {
    case WM_DRAWITEM: {
        const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        // This message carries the control's handle inside the structure, whereas the other
        // messages handled here carry it in lParam.
        auto* button = static_cast<CIButton*>(
            FromControl(reinterpret_cast<LPARAM>(item->hwndItem), CLASS_Button));
        if (!button)
            return 0;
        button->OnDrawItem(*item);
        *handled = true;
        return 0;
    }
    case WM_COMMAND: {
        auto* button = static_cast<CIButton*>(FromControl(lParam, CLASS_Button));
        if (!button)
            return 0;
        uint32_t function;
        // For WM_COMMAND the high word of wParam is the notification code; codes without a handler
        // member stay unhandled.
        switch (HIWORD(wParam)) {
        case BN_CLICKED: function = button->m_onClick; break;
        case BN_DBLCLK: function = button->m_onDblClick; break;
        case BN_SETFOCUS: function = button->m_onSetFocus; break;
        case BN_KILLFOCUS: function = button->m_onKillFocus; break;
        default: return 0;
        }
        *handled = true;
        button->PostMerged(function);
        return 0;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: {
        auto* button = FromControl(lParam, CLASS_Button);
        if (!button)
            return 0;
        *handled = true;
        // Windows takes the result of these messages as the background brush, so the value must be
        // passed back unchanged.
        return button->ColorDeviceContext(reinterpret_cast<HDC>(wParam));
    }
    default: return 0;
    }
}

// Composes the button off screen, frame first and image over it, then copies it to the control in
// one step so that the half-drawn state is never visible.
void CIButton::OnDrawItem(const DRAWITEMSTRUCT& item)
{
    // A change of focus alone causes no redraw, and without a normal image there is nothing to
    // draw.
    if (!(item.itemAction & (ODA_DRAWENTIRE | ODA_SELECT)) || !m_images[Normal])
        return;
    UINT flags = DFCS_BUTTONPUSH;
    CISurface* image = m_images[Normal];
    bool shifted = false, embossed = false;
    // Without a pressed image the normal one is used and FitImage is told to shift it.
    if (item.itemState & ODS_SELECTED) {
        flags |= DFCS_PUSHED;
        if (m_images[Pressed])
            image = m_images[Pressed];
        else
            shifted = true;
    }
    // Checked after the pressed state, so a disabled image takes precedence over a pressed one.
    if (item.itemState & ODS_DISABLED) {
        flags |= DFCS_INACTIVE;
        if (m_images[Disabled])
            image = m_images[Disabled];
        else
            embossed = true;
    }
    cSurfaceRef* picture = image->BackSurface();
    if (!picture || !picture->IsValid())
        return;
    const RECT& r = item.rcItem;
    cSurfaceRef work;
    if (!work.Create(r.right - r.left, r.bottom - r.top, picture) || !work.IsValid())
        return;
    RECT face = {0, 0, r.right - r.left, r.bottom - r.top};
    if (HDC workDc = static_cast<HDC>(work.GetDC())) {
        // DFCS_ADJUSTRECT shrinks face to the area inside the button's edge, and the image is
        // later fitted into that smaller rectangle.
        DrawFrameControl(workDc, &face, DFC_BUTTON, flags | DFCS_ADJUSTRECT);
        work.ReleaseDC(workDc);
    }
    // Declared outside the condition because picture may point to it until the stretch below is
    // done. If embossing fails, the plain image is drawn instead.
    cSurfaceRef relief;
    if (embossed && Emboss(picture, relief))
        picture = &relief;
    const ControlLayout::Rect at = ControlLayout::FitImage(
        picture->Width(), picture->Height(),
        {face.left, face.top, face.right - face.left, face.bottom - face.top}, shifted);
    picture->StretchToRect(&work, at.x, at.y, at.width, at.height, 1, 0, 0, 0);
    if (HDC workDc = static_cast<HDC>(work.GetDC())) {
        // The work surface starts at (0, 0), while the item may lie elsewhere in its device
        // context, hence the offset by r.left and r.top.
        BitBlt(item.hDC, r.left, r.top, r.right - r.left, r.bottom - r.top, workDc, 0, 0,
               SRCCOPY);
        work.ReleaseDC(workDc);
    }
}

// The script class Font.
#include "ui/CIFont.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Interpretor.h"
#include "core/Value.h"
#include "ui/CIFontContainer.h"
#include "ui/FontPlatform.h"

namespace {

// Member ids, in the order of the member table; constants last.
enum FontMember : uint32_t {
    // Numbering starts at 1 because 0 marks the end of the member table. The constants must stay
    // together and last, since the size checks below count from F_THIN to F_VARIABLEPITCH.
    F_GetFaceName = 1, F_GetHeight, F_GetWeight, F_IsItalic, F_IsUnderline, F_IsStrikeOut,
    F_THIN, F_EXTRALIGHT, F_LIGHT, F_NORMAL, F_MEDIUM, F_SEMIBOLD, F_BOLD, F_EXTRABOLD, F_HEAVY,
    F_ITALIC, F_UNDERLINE, F_STRIKEOUT, F_FIXEDPITCH, F_VARIABLEPITCH,
};

const MemberRecord FontMembers[] = {
    {CLASS_Font, "Font", 0, 0},
    {F_GetFaceName, "GetFaceName", 0, 0},
    {F_GetHeight, "GetHeight", 0, 0},
    {F_GetWeight, "GetWeight", 0, 0},
    {F_IsItalic, "IsItalic", 0, 0},
    {F_IsUnderline, "IsUnderline", 0, 0},
    {F_IsStrikeOut, "IsStrikeOut", 0, 0},
    {F_THIN, "THIN", 0, MemberIsConstant},
    {F_EXTRALIGHT, "EXTRALIGHT", 0, MemberIsConstant},
    {F_LIGHT, "LIGHT", 0, MemberIsConstant},
    {F_NORMAL, "NORMAL", 0, MemberIsConstant},
    {F_MEDIUM, "MEDIUM", 0, MemberIsConstant},
    {F_SEMIBOLD, "SEMIBOLD", 0, MemberIsConstant},
    {F_BOLD, "BOLD", 0, MemberIsConstant},
    {F_EXTRABOLD, "EXTRABOLD", 0, MemberIsConstant},
    {F_HEAVY, "HEAVY", 0, MemberIsConstant},
    {F_ITALIC, "ITALIC", 0, MemberIsConstant},
    {F_UNDERLINE, "UNDERLINE", 0, MemberIsConstant},
    {F_STRIKEOUT, "STRIKEOUT", 0, MemberIsConstant},
    {F_FIXEDPITCH, "FIXEDPITCH", 0, MemberIsConstant},
    {F_VARIABLEPITCH, "VARIABLEPITCH", 0, MemberIsConstant},
    {0, nullptr, 0, 0},
};
// The 20 member ids plus the class row in front and the closing row make 22 rows. A member added
// to only one of the two lists stops the build.
static_assert(sizeof(FontMembers) / sizeof(FontMembers[0]) == F_VARIABLEPITCH + 2);

// The constants' values, in member-id order from THIN.
constexpr uint32_t kFontConstants[] = {
    kFontThin, 0x800000C8, 0x8000012C, 0x80000190, 0x800001F4, 0x80000258, kFontBold, 0x80000320,
    0x80000384, kFontItalic, kFontUnderline, kFontStrikeOut, kFontFixedPitch, kFontVariablePitch,
};
// One value for each id from THIN to VARIABLEPITCH, 14 in all. The check covers the number only;
// the order has to be kept by hand.
static_assert(sizeof(kFontConstants) / sizeof(kFontConstants[0]) == F_VARIABLEPITCH - F_THIN + 1);

// A getter receives nothing but the interpreter, so the index is built into the function, one
// instance for each constant. The cast keeps the bits, and values with the top bit set reach the
// script as negative integers.
template <int I>
void StoreConstant(CInterpretor* in)
{
    in->GetResult()->SetInt(static_cast<int32_t>(kFontConstants[I]));
}

const ConstantGetter FontConstants[] = {
    StoreConstant<0>, StoreConstant<1>, StoreConstant<2>,  StoreConstant<3>,  StoreConstant<4>,
    StoreConstant<5>, StoreConstant<6>, StoreConstant<7>,  StoreConstant<8>,  StoreConstant<9>,
    StoreConstant<10>, StoreConstant<11>, StoreConstant<12>, StoreConstant<13>,
};
static_assert(sizeof(FontConstants) / sizeof(FontConstants[0]) ==
              sizeof(kFontConstants) / sizeof(kFontConstants[0]));

// The pitch takes the low two bits of pitchAndFamily; masking them out keeps the family bits
// above.
constexpr uint8_t kPitchMask = 3;

// -value, wrapping at 32 bits as the platform's arithmetic does.
int32_t Negated(int32_t value) { return static_cast<int32_t>(0u - static_cast<uint32_t>(value)); }

} // namespace

// Only the description is filled in here. The platform handle is made by OnConstructed, which the
// ways of creating a font reach after setting their own values.
CIFont::CIFont(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Font), true),
      m_logFont(ConstructionDefaults())
{
}

CIFont::~CIFont() { DeleteHandle(); }

LogFont CIFont::ConstructionDefaults()
{
    LogFont font;
    // A negative height asks for the character height, a positive one for the cell height; -16 is
    // therefore size 16.
    font.height = -16;
    font.weight = kWeightNormal;
    font.charSet = kDefaultCharset;
    font.quality = FontPlatform::IsFirstWindows95() ? kDefaultQuality : kNonAntialiasedQuality;
    font.pitchAndFamily = kVariablePitch;
    font.SetFaceName("Arial");
    return font;
}

void CIFont::ApplyArguments(CInterpretor* in, int first, LogFont* font)
{
    for (int i = first; i < in->GetArgCount(); ++i) {
        if (in->GetArg(i)->GetType() == CValue::Text) {
            font->SetFaceName(in->GetArgString(i));
            continue;
        }
        const uint32_t number = static_cast<uint32_t>(in->GetArgInt(i));
        // The top two bits tell what a number means. 24 has neither and becomes height -24;
        // 0x80000190 has only the upper one and gives weight 0x190, which is 400; with both set,
        // the low bits are style flags. Later arguments override earlier ones, except that italic,
        // underline and strikeout are only ever switched on.
        switch (number >> 30) {
        case 0: font->height = -static_cast<int32_t>(number); break;
        case 3:
            if (number & 0x1) font->italic = 1;
            if (number & 0x2) font->underline = 1;
            if (number & 0x4) font->strikeOut = 1;
            if (number & 0x8)
                font->pitchAndFamily = (font->pitchAndFamily & ~kPitchMask) | kFixedPitch;
            // Tested after the fixed pitch, so variable pitch wins when both bits are given.
            if (number & 0x10)
                font->pitchAndFamily = (font->pitchAndFamily & ~kPitchMask) | kVariablePitch;
            if (number & 0x20) font->quality = kAntialiasedQuality;
            break;
        default: font->weight = static_cast<int32_t>(number & 0x3FFFFFFF); break;
        }
    }
}

void CIFont::Construct()
{
    int first = 0;
    CValue* source = m_interpretor->GetArg(0);
    if (source->GetType() == CValue::Object && source->GetObject() &&
        source->GetObject()->GetClassId() == CLASS_Font) {
        // Only the description is copied and this font makes its own handle, so either font can go
        // without the other. The arguments after the source font then change the copy.
        m_logFont = static_cast<CIFont*>(source->GetObject())->m_logFont;
        first = 1;
    }
    ApplyArguments(m_interpretor, first, &m_logFont);
    OnConstructed();
}

void CIFont::OnConstructed()
{
    // This runs again whenever the description is replaced, so the handle made from the old one is
    // deleted first.
    DeleteHandle();
    m_handle = FontPlatform::MakeFontHandle(m_logFont);
    m_ownsHandle = true;
    CIBaseClassImpl::OnConstructed();
}

void CIFont::SetLogFont(const LogFont& logFont)
{
    m_logFont = logFont;
    // The copied array may be full to its last byte; the name is read as a C string later.
    m_logFont.faceName[sizeof m_logFont.faceName - 1] = '\0';
    OnConstructed();
}

void CIFont::SetFaceAndSize(const char* face, int32_t size)
{
    m_logFont.SetFaceName(face);
    // Size 16 is stored as -16, and GetHeight negates it back to 16.
    m_logFont.height = Negated(size);
    OnConstructed();
}

void CIFont::DeleteHandle()
{
    // A stock handle is not owned and is merely forgotten. Clearing both members makes a second
    // call harmless, as when Destroy is followed by the destructor.
    if (m_ownsHandle)
        FontPlatform::DeleteFont(m_handle);
    m_handle = nullptr;
    m_ownsHandle = false;
}

CIFont* CIFont::NewFont(CInterpretor* interpretor, const char* face, int32_t size)
{
    auto* font = new CIFont(interpretor);
    font->SetFaceAndSize(face, size);
    return font;
}

CIFont* CIFont::FromArguments(CInterpretor* in)
{
    // A font passed in is returned as it is, not copied. No reference is added on either path,
    // unlike in the two default font makers.
    CValue* first = in->GetArg(0);
    if (first->IsObjectOfClass(CLASS_Font))
        return static_cast<CIFont*>(first->GetObject());
    const char* face = "Arial";
    int32_t size = 16;
    // The type decides, not the position, so face and size may come in either order. Of two texts
    // or two numbers the second wins, and what is left out stays Arial or 16.
    for (int i = 0; i < 2 && i < in->GetArgCount(); ++i) {
        if (in->IsArgDefault(i))
            continue;
        if (in->GetArg(i)->GetType() == CValue::Text)
            face = in->GetArgString(i);
        else
            size = in->GetArgInt(i);
    }
    return NewFont(in, face, size);
}

CIFont* CIFont::MakeDefaultFont(CInterpretor* interpretor)
{
    auto* font = new CIFont(interpretor);
    font->OnConstructed();
    // The returned font already carries one reference, for the caller to hold.
    font->AddReference();
    return font;
}

CIFont* CIFont::MakeDefaultWindowFont(CInterpretor* interpretor)
{
    auto* font = new CIFont(interpretor);
    font->m_logFont = LogFont();
    font->m_handle = FontPlatform::GetStockGuiFont(&font->m_logFont);
    font->m_ownsHandle = false;
    // The base version is called by name because CIFont's own would replace the stock handle with
    // a newly made, owned one.
    font->CIBaseClassImpl::OnConstructed();
    font->AddReference();
    return font;
}

void CIFont::Destroy(int flag)
{
    CInterpretor* in = m_interpretor;
    const bool isDefault = this == in->GetDefaultFont();
    const bool shared = isDefault || this == in->GetDefaultWindowFont();
    if (shared && flag == 0) {
        // Containers and the interpreter still use the font: only the script lets go of it.
        while (m_referringCount > 0)
            m_referring[m_referringCount - 1]->SetInt(0);
        m_dying = 0;
        return;
    }
    // Every holder moves to the default font (none when the default font itself goes at the
    // end of the run) before the handle it may have given its window is deleted.
    CIFont* fallback = isDefault ? nullptr : in->GetDefaultFont();
    std::vector<CIFontContainer*>& containers = in->FontContainers();
    for (size_t i = 0; i < containers.size(); ++i) {
        if (containers[i]->GetFont() == this)
            containers[i]->ApplyFont(fallback);
    }
    // The interpreter's pointer is cleared before the object goes, so GetDefaultFont and
    // GetDefaultWindowFont cannot return a destroyed font.
    if (isDefault)
        in->SetDefaultFont(nullptr);
    else if (shared)
        in->SetDefaultWindowFont(nullptr);
    DeleteHandle();
    CIBaseClassImpl::Destroy(flag);
}

void CIFont::Execute(int memberId)
{
    CValue* result = m_interpretor->GetResult();
    switch (memberId) {
    case F_GetFaceName: result->SetString(m_logFont.faceName); return;
    case F_GetHeight: result->SetInt(Negated(m_logFont.height)); return;
    case F_GetWeight: result->SetInt(m_logFont.weight); return;
    case F_IsItalic: result->SetInt(m_logFont.italic ? 1 : 0); return;
    case F_IsUnderline: result->SetInt(m_logFont.underline ? 1 : 0); return;
    case F_IsStrikeOut: result->SetInt(m_logFont.strikeOut ? 1 : 0); return;
    // The constants have no case here, as their values come from the getters given to
    // RegisterConstantGetters.
    default: CIBaseClassImpl::Execute(memberId);
    }
}

void RegisterFontClass()
{
    RegisterClassTable(FontMembers);
    // The getters carry no ids of their own, so FontConstants has to follow the order of the
    // constant rows in FontMembers.
    RegisterConstantGetters(CLASS_Font, FontConstants);
    RegisterClassMakerOf<CIFont>(CLASS_Font);
}

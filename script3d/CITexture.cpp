// The script class Texture.
#include "script3d/CITexture.h"

#include "core/AppContainer.h"
#include "core/Bank.h"
#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/ContainerFormat.h"
#include "core/Interpretor.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LMaterial.h"
#include "engine3d/LTexture.h"
#include "engine3d/LAPICLBK.h"
#include "script3d/CILocation.h"
#include "script3d/CIWorld.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "surface/filters/ImageLoader.h"
#include "ui/AppStreams.h"
#include "ui/CISurface.h"
#include "ui/TextureSurfaceLookup.h"
#include "ui/SurfaceImageBank.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

namespace {

// Marks a size that was not given, so that every other number, 0 included, reaches CreateBuffer as
// the script wrote it.
constexpr int32_t kOmitted = static_cast<int32_t>(0x80000000);

// Execute picks X or Y by subtracting the X id, so GetTilingX and GetTilingY, and likewise the two
// offset getters, must stay next to each other.
enum TextureMember : uint32_t {
    T_Load = 1, T_SetTiling, T_SetOffset, T_GetTilingX, T_GetTilingY, T_GetOffsetX, T_GetOffsetY,
    T_GetName, T_SetName, T_GetFileName, T_GetSurface,
};

// The class record comes first, and the null name ends the table, which is registered without a
// length.
const MemberRecord TextureMembers[] = {
    {CLASS_Texture, "Texture", 0, 0},
    {T_Load, "Load", 0, 0}, {T_SetTiling, "SetTiling", 0, 0}, {T_SetOffset, "SetOffset", 0, 0},
    {T_GetTilingX, "GetTilingX", 0, 0}, {T_GetTilingY, "GetTilingY", 0, 0},
    {T_GetOffsetX, "GetOffsetX", 0, 0}, {T_GetOffsetY, "GetOffsetY", 0, 0},
    {T_GetName, "GetName", 0, 0}, {T_SetName, "SetName", 0, 0}, {T_GetFileName, "GetFileName", 0, 0},
    {T_GetSurface, "GetSurface", 0, 0},
    {0, nullptr, 0, 0},
};

// The name without its folder and extension.
std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    // Cuts at the last dot only: "art/wall.old.png" gives "wall.old". A file called ".png" gives
    // an empty name, which CreateFromFile refuses.
    const size_t dot = base.rfind('.');
    return dot == std::string::npos ? base : base.substr(0, dot);
}

// An argument left at its default does not count as a number whatever its type, so SetTiling and
// SetOffset keep the old value for it.
bool IsNumber(const CValue* v)
{
    return !v->IsDefault() && (v->GetType() == CValue::Int || v->GetType() == CValue::Double);
}

}  // namespace

// Installs two hooks through which the ui code reaches textures as plain CIBaseClassImpl pointers.
// Each checks the class id before its cast: another class gives no surface or is passed over.
void RegisterTextureClass()
{
    SetTextureSurfaceLookup([](CIBaseClassImpl* texture) {
        return texture->GetClassId() == CLASS_Texture ? static_cast<CITexture*>(texture)->Surface() : nullptr;
    });
    SetTextureChangedHook([](CIBaseClassImpl* texture) {
        if (texture->GetClassId() == CLASS_Texture)
            static_cast<CITexture*>(texture)->NotifyChanged();
    });
    RegisterClassTable(TextureMembers);
    RegisterClassMakerOf<CITexture>(CLASS_Texture);
}

namespace {

// The surface's rows, row 0 first whichever way it stores them, and the alpha plane (width x
// height bytes or null) handed to the texture, which owns both; false (the alpha plane freed)
// when memory runs out.
bool HandPixelsToTexture(LTexture* texture, cSurfaceRef* from, std::unique_ptr<uint8_t[]> alpha)
{
    // The lock has to cover the copying, which reads the surface's memory directly through
    // info.Row.
    from->LockBits();
    const SurfaceInfo& info = from->Surface()->Info();
    const int32_t pitch = info.pitch;
    const int32_t height = from->Height();
    // The copy keeps the surface's pitch, padding included: 50 rows with a pitch of 304 bytes take
    // 15200.
    auto* pixels = new (std::nothrow) uint8_t[size_t(pitch) * size_t(height)];
    if (pixels)
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(pixels + size_t(y) * size_t(pitch), info.Row(y), size_t(pitch));
    // Unlocked before the result is tested, so that a failed allocation does not leave the surface
    // locked.
    from->UnlockBits(nullptr);
    if (!pixels)
        return false;
    const int32_t width = from->Width();
    // Ownership of the alpha plane is given up only now that the pixels exist. On the early return
    // above, the unique_ptr still frees it. Without a plane its pitch is passed as 0.
    uint8_t* plane = alpha.release();
    texture->SetPixels(pixels, pitch, plane, plane ? width : 0, width, height, 1, from->Depth(), nullptr);
    return true;
}

// A Pictures bank picture into the texture, its mask as the alpha plane. A picture of another
// depth is converted to the texture's; an 8-bit one takes the indices of the application's
// palette, which 8-bit textures are drawn with.
bool CopyPictureToTexture(LTexture* texture, CSurfaceImageElement& picture, CInterpretor* in)
{
    cSurfaceRef* image = picture.GetSurface();
    const int32_t width = image->Width(), height = image->Height();
    const std::vector<uint8_t>& mask = picture.GetMask();
    std::unique_ptr<uint8_t[]> alpha;
    // A mask is used only if it has exactly one byte per pixel, 4096 for a 64 x 64 picture. With
    // any other size the texture gets no alpha plane.
    if (width > 0 && height > 0 && mask.size() == size_t(width) * size_t(height)) {
        alpha.reset(new (std::nothrow) uint8_t[mask.size()]);
        if (!alpha)
            return false;
        std::memcpy(alpha.get(), mask.data(), mask.size());
    }
    const int32_t depth = texture->GetBitsPerPixel();
    AppContainerReader* container = in->GetContainer();
    // Stays null unless the texture has 8 bits and the application has a palette. The tests below
    // use it as a sign that indices may need translating.
    cPalette* palette = depth == 8 && container && container->GetPalette() ? container->GetPalette().Get() : nullptr;
    // The picture goes over unconverted when the depths agree and, at 8 bits, its palette is the
    // application's own or there is none to match. Palettes are compared by pointer, so an equal
    // copy still takes the longer way.
    if (image->Depth() == depth && (depth != 8 || !palette || image->GetPalette() == palette))
        return HandPixelsToTexture(texture, image, std::move(alpha));
    cSurfaceRef* prototype = nullptr;
    GetPrototypeSurface(&prototype, depth, 1, 0);
    if (!prototype)
        return false;
    cSurfaceRef converted;
    converted.Create(width, height, prototype);
    if (!converted.IsValid())
        return false;
    if (palette)
        converted.SetPalette(palette, 0);
    image->Blit(&converted, 0, 0, 0, 0, width, height, 0, 0, 0, 0);
    // Between two 8-bit surfaces the copy keeps the picture's indices: they become those of the
    // application palette's nearest colours.
    if (depth == 8 && image->Depth() == 8)
        converted.RemapToPaletteOf(image);
    // The texture gets its own copy of the rows, so the converted surface can be released straight
    // afterwards.
    const bool done = HandPixelsToTexture(texture, &converted, std::move(alpha));
    converted.Release();
    return done;
}

}  // namespace

// Gives the texture a copy of the surface's pixels without an alpha plane, converting them first
// if the depths differ. The source itself is left unchanged, since the conversion draws into a
// separate surface.
bool CopySurfaceToTexture(LTexture* texture, cSurfaceRef* source, CInterpretor* interpretor)
{
    const int32_t depth = texture->GetBitsPerPixel();
    cSurfaceRef converted;
    cSurfaceRef* from = source;
    if (source->Depth() != depth) {
        cSurfaceRef* prototype = nullptr;
        GetPrototypeSurface(&prototype, depth, 1, 0);
        if (!prototype)
            return false;
        converted.Create(source->Width(), source->Height(), prototype);
        if (!converted.IsValid())
            return false;
        AppContainerReader* container = interpretor->GetContainer();
        if (depth <= 8 && container && container->GetPalette())
            converted.SetPalette(container->GetPalette().Get(), 0);
        source->Blit(&converted, 0, 0, 0, 0, source->Width(), source->Height(), 0, 0, 0, 0);
        from = &converted;
    }
    const bool done = HandPixelsToTexture(texture, from, nullptr);
    // Releases the temporary surface alone. When no conversion was needed, from is the caller's
    // surface and must stay alive.
    if (from == &converted)
        converted.Release();
    return done;
}

// Answers null for an argument of another class and raises nothing, so the caller decides whether
// that is an error.
CITexture* TextureArg(CInterpretor* interpretor, int i)
{
    CValue* value = interpretor->GetArg(i);
    return value->IsObjectOfClass(CLASS_Texture) ? static_cast<CITexture*>(value->GetObject()) : nullptr;
}

// Returns the script Texture already linked through the callback, or makes one and links it, so
// that later calls find the same object.
CITexture* GetTextureObject(CInterpretor* interpretor, CIWorld* world, LTexture* texture)
{
    if (!texture)
        return nullptr;
    if (texture->callback)
        if (auto* linked = dynamic_cast<CITexture*>(texture->callback))
            return linked;
    if (!world->Engine())
        interpretor->RaiseError(55);
    auto* script = new (std::nothrow) CITexture(interpretor);
    if (!script)
        interpretor->RaiseError(15);
    script->m_world = world;
    script->m_texture = texture;
    char file[260];
    texture->GetFileName(file, sizeof file);
    // The engine's file name becomes the reload name, from which ReloadPixels can read the picture
    // again.
    script->m_reloadName = file;
    script->Link();
    script->OnConstructed();
    return script;
}

CITexture::CITexture(CInterpretor* interpretor)
    : CIBaseClassImpl(interpretor, interpretor->GetClassInfo(CLASS_Texture), true)
{
}

// Callback and loader belong together: ReloadPixels finds its script object through the callback.
// Destroy and OnObjectDying therefore clear both.
void CITexture::Link()
{
    m_texture->callback = this;
    m_texture->ownLoader = ReloadPixels;
}

// Refills the texture when the engine asks for its pixels, and is static because it is installed
// as a plain function pointer. A followed surface with a back surface comes first, as its content
// may be newer than a file. Otherwise the picture is loaded by its remembered name. It returns 0
// on failure.
int CITexture::ReloadPixels(LTexture* texture)
{
    auto* self = texture && texture->callback ? dynamic_cast<CITexture*>(texture->callback) : nullptr;
    if (!self)
        return 0;
    if (self->m_surface && self->m_surface->BackSurface())
        return CopySurfaceToTexture(texture, self->m_surface->BackSurface(), self->m_interpretor);
    return self->LoadImage(self->m_reloadName);
}

bool CITexture::LoadImage(const std::string& name) { return LoadPictureIntoTexture(m_interpretor, m_texture, name); }

// Tries the picture bank first and then a stream. For "wall.png" the bank is asked for "wall",
// while the stream is opened under the full name. An empty name fails at once, which is also the
// outcome for a texture that has nothing to reload from.
bool LoadPictureIntoTexture(CInterpretor* in, LTexture* texture, const std::string& name)
{
    if (name.empty())
        return false;
    in->SelectProgramSection();
    const size_t dot = name.rfind('.');
    const std::string element = dot == std::string::npos ? name : name.substr(0, dot);
    AppContainerReader* container = in->GetContainer();
    auto* picture = container ? dynamic_cast<CSurfaceImageElement*>(container->FindElementByName(
                                    element.c_str(), ContainerFormat::kBankPictures, true))
                              : nullptr;
    if (picture) {
        CBank* bank = picture->GetBank();
        const uint32_t index = picture->GetIndex();
        // A bank picture may be known by name without being in memory, so it is loaded first and
        // then checked.
        if (!bank->LoadElement(index, 0) || !picture->IsLoaded())
            return false;
        // Keeps the element locked while its image and mask are read. The unlock follows whether
        // or not the copy succeeded.
        bank->LockElement(index);
        const bool done = CopyPictureToTexture(texture, *picture, in);
        bank->UnlockElement(index);
        return done;
    }
    std::unique_ptr<InputStream> stream = OpenNamedStream(in, name.c_str());
    if (!stream)
        return false;
    cSurfaceRef* prototype = nullptr;
    GetPrototypeSurface(&prototype, texture->GetBitsPerPixel(), 1, 0);
    if (!prototype)
        return false;
    cSurfaceRef image;
    // The picture's size is not known before loading, so the surface starts at 1 x 1 and at first
    // just carries the texture's depth.
    image.Create(1, 1, prototype);
    // The chain stops at the first failure, so the texture is not touched unless the image was
    // loaded. The release below runs in every case.
    const bool done = image.IsValid() &&
                      LoadImageIntoSurface(in->GetImageFilters(), &image, stream.get(), LoadKeepDepth, nullptr) &&
                      CopySurfaceToTexture(texture, &image, in);
    image.Release();
    return done;
}

// Creates the engine texture, enters it in the world's list and links it last. m_world and its
// engine world must be present, as neither is checked here.
void CITexture::MakeEngineTexture(const char* name)
{
    CInterpretor* in = m_interpretor;
    L3DWorld* world = m_world->Engine();
    m_texture = world->driver ? world->driver->CreateTexture(world, name, nullptr) : nullptr;
    if (!m_texture)
        in->RaiseError(15);
    // A texture that the list did not take has no other owner, so it goes back to the driver. The
    // pointer is cleared before the error, or Destroy would later write to a destroyed texture.
    if (world->textures->AddTexture(m_texture) != 0) {
        world->driver->DestroyTexture(m_texture);
        m_texture = nullptr;
        in->RaiseError(15);
    }
    Link();
}

// Works out two names before anything is created: the one shown for the texture and the one for
// reading it again. For "art/wall.png" without a bank picture these are "wall" and the whole path.
// A bank picture uses its element name for both.
void CITexture::CreateFromFile(const char* name)
{
    CInterpretor* in = m_interpretor;
    in->SelectProgramSection();
    AppContainerReader* container = in->GetContainer();
    const std::string wanted = name;
    const size_t dot = wanted.rfind('.');
    CElement* element = container ? container->FindElementByName(
                                        (dot == std::string::npos ? wanted : wanted.substr(0, dot)).c_str(),
                                        ContainerFormat::kBankPictures, true)
                                  : nullptr;
    // A disk picture keeps its whole path, so that it can be read again.
    const std::string textureName = element ? element->GetName() : BaseName(wanted);
    if (textureName.empty())
        in->RaiseError(29);
    m_reloadName = element ? element->GetName() : wanted;
    MakeEngineTexture(textureName.c_str());
    m_texture->SetFileName(wanted.c_str());
    // Has to come after MakeEngineTexture, because loading writes into m_texture and takes the
    // wanted depth from it.
    if (!LoadImage(m_reloadName))
        in->RaiseError(58);
}

void CITexture::CreateFromSurface(CISurface* surface)
{
    CInterpretor* in = m_interpretor;
    char name[32];
    // Numbers the name by the textures already in the world: with three present the new one is
    // "Texture 3".
    std::snprintf(name, sizeof name, "Texture %i", int(m_world->Engine()->textures->count));
    MakeEngineTexture(name);
    // Brings the interpreter's image depth in line with the world's texture format before pixels
    // are copied.
    if (m_world->Engine()->QueryTextureFormat() != in->GetImageDepth())
        in->SetImageDepth(m_world->Engine()->QueryTextureFormat(), true);
    if (surface->BackSurface())
        CopySurfaceToTexture(m_texture, surface->BackSurface(), in);
    // The link is made even when the surface has no back surface yet. Its pixels can then still
    // arrive through SurfacePixelsChanged.
    FollowSurface(surface);
}

void CITexture::CreateBlank(int32_t width, int32_t height, const char* name)
{
    CInterpretor* in = m_interpretor;
    auto* surface = static_cast<CISurface*>(CreateClassObject(in, CLASS_Surface));
    if (!surface)
        in->RaiseError(15);
    FollowSurface(surface);
    // The script never asked for this surface, so the texture has to destroy it as well. Destroy
    // goes by this flag.
    m_ownSurface = true;
    // Each omitted size is replaced on its own: a width of 256 without a height gives 256 x 480,
    // and no sizes at all give 640 x 480.
    surface->CreateBuffer(width == kOmitted ? 640 : width, height == kOmitted ? 480 : height,
                          m_world->Engine()->QueryTextureFormat(), 0);
    char fallback[32];
    std::snprintf(fallback, sizeof fallback, "Texture %i", int(m_world->Engine()->textures->count));
    MakeEngineTexture(name ? name : fallback);
    CopySurfaceToTexture(m_texture, surface->BackSurface(), in);
    NotifyChanged();
}

CITexture* CITexture::MakeFromPicture(CInterpretor* interpretor, CIWorld* world, int i)
{
    auto* texture = new (std::nothrow) CITexture(interpretor);
    if (!texture)
        interpretor->RaiseError(15);
    // Both ways of creating below reach the engine through m_world, so it must be set before them.
    texture->m_world = world;
    CValue* v = interpretor->GetArg(i);
    if (v->IsObjectOfClass(CLASS_Surface))
        texture->CreateFromSurface(static_cast<CISurface*>(v->GetObject()));
    else
        texture->CreateFromFile(v->GetString());
    texture->OnConstructed();
    return texture;
}

// Recognises the arguments by type and not by place, collects them in one pass and creates nothing
// until the World has been checked.
void CITexture::Construct()
{
    CInterpretor* in = m_interpretor;
    CIWorld* world = nullptr;
    CISurface* surface = nullptr;
    const char* file = nullptr;
    const char* blankName = nullptr;
    int32_t sizes[2] = {kOmitted, kOmitted};
    int numbers = 0;
    // A text before any number is a file, one after a number names a blank texture. World, "a.png"
    // loads a file, while World, 64, 32, "Sky" makes a blank 64 x 32 texture called Sky.
    for (int i = 0; i < in->GetArgCount(); ++i) {
        CValue* v = in->GetArg(i);
        if (v->IsDefault())
            continue;
        if (v->GetType() == CValue::Object) {
            CIBaseClassImpl* object = v->GetObject();
            if (object && object->GetClassId() == CLASS_World)
                world = static_cast<CIWorld*>(object);
            else if (object && object->GetClassId() == CLASS_Surface)
                surface = static_cast<CISurface*>(object);
            else
                in->RaiseError(14);
        } else if (v->GetType() == CValue::Text) {
            (numbers ? blankName : file) = v->GetString();
        } else if (IsNumber(v) && numbers < 2) {
            // The first number is the width and the second the height. The test above lets further
            // numbers pass without effect.
            sizes[numbers++] = v->GetInt();
        }
    }
    if (!world)
        in->RaiseError(50);
    if (!world->Engine())
        in->RaiseError(55);
    m_world = world;
    // A surface takes precedence over a file, and a file over the blank texture, so sizes given
    // along with either go unused.
    if (surface)
        CreateFromSurface(surface);
    else if (file)
        CreateFromFile(file);
    else
        CreateBlank(sizes[0], sizes[1], blankName);
    OnConstructed();
}

// Replaces the pixels of the existing engine texture, so materials that show it need no change.
// The new source, surface or file, also becomes the one that ReloadPixels uses.
void CITexture::LoadFromArgument(int i)
{
    CInterpretor* in = m_interpretor;
    CValue* arg = in->GetArg(i);
    if (arg->IsDefault())
        in->RaiseError(14);
    if (arg->IsObjectOfClass(CLASS_Surface)) {
        auto* surface = static_cast<CISurface*>(arg->GetObject());
        if (m_world->Engine()->QueryTextureFormat() != in->GetImageDepth())
            in->SetImageDepth(m_world->Engine()->QueryTextureFormat(), true);
        if (surface->BackSurface())
            CopySurfaceToTexture(m_texture, surface->BackSurface(), in);
        FollowSurface(surface);
        // This surface belongs to the script, so Destroy must not destroy it along with the
        // texture.
        m_ownSurface = false;
        m_reloadName.clear();
        return;
    }
    const char* name = arg->GetType() == CValue::Text ? arg->GetString() : "";
    if (!*name)
        in->RaiseError(29);
    // The old surface is let go first, because ReloadPixels prefers a followed surface and would
    // bring its picture back over the new one.
    FollowSurface(nullptr);
    if (!LoadImage(name))
        in->RaiseError(44);
    // Remembered only after a successful load, so a failed one leaves the earlier reload name in
    // place.
    m_reloadName = name;
    if (m_world)
        m_world->RefreshViews();
}

// Keeps the link between texture and surface the same on both sides; null ends it. The old surface
// is reset only if it still points here, since another texture may have taken it over.
void CITexture::FollowSurface(CISurface* surface)
{
    if (m_surface && m_surface->TextureLink() == this)
        m_surface->SetTexture(nullptr);
    m_surface = surface;
    if (surface)
        surface->SetTexture(this);
}

// Answers false without an engine texture or while either side is 0, and then leaves the three
// outputs unwritten.
bool CITexture::TextureSize(int32_t* width, int32_t* height, int32_t* depth)
{
    if (!m_texture || !m_texture->width || !m_texture->height)
        return false;
    *width = m_texture->width;
    *height = m_texture->height;
    *depth = m_texture->GetBitsPerPixel();
    return true;
}

int CITexture::CopyTexturePixels(uint8_t* buffer, int32_t pitch, int32_t rows)
{
    return m_texture ? m_texture->CopyPixelsTo(buffer, pitch, rows) : 2;
}

void CITexture::SurfacePixelsChanged(cSurfaceRef* back)
{
    // The surface can outlive the engine texture or the World, so a change to it may arrive when
    // there is nothing left to fill.
    if (!m_texture || !m_world || !m_world->Engine())
        return;
    CInterpretor* in = m_interpretor;
    const int32_t format = m_world->Engine()->QueryTextureFormat();
    if (format != in->GetScreenDepth())
        in->SetImageDepth(format, true);
    CopySurfaceToTexture(m_texture, back, in);
    // The surface has just been refreshed: only the views of the world repaint.
    m_world->RefreshViews();
}

// Repaints both places where the texture can be seen: the views of the world, and the followed
// surface when there is one.
void CITexture::NotifyChanged()
{
    if (m_world)
        m_world->RefreshViews();
    if (m_surface) {
        m_surface->InvalidateAll();
        m_surface->Invalidate();
    }
}

// Detaches from the engine first and from the surface second. With a nonzero flag the engine
// texture is only unlinked, and neither the world's lists nor the surface are touched.
void CITexture::Destroy(int flag)
{
    if (m_texture) {
        // The engine texture may live on, so it must not keep a callback to this object or a
        // loader that depends on it.
        m_texture->callback = nullptr;
        m_texture->ownLoader = nullptr;
        if (!flag && m_world && m_world->Engine()) {
            // The materials that show it let go first: the list deletes the texture.
            for (LDataLinkNode* n = m_world->Engine()->materials->head; n; n = n->next) {
                // Both texture slots are looked at, since one material can show the same texture
                // in each.
                auto* material = static_cast<LMaterial*>(n->data);
                for (int32_t slot = 0; slot < 2; ++slot)
                    if (material->GetTexture(slot) == m_texture)
                        material->SetTexture(slot, nullptr);
            }
            m_world->Engine()->textures->RemoveTexture(m_texture);
            m_world->RefreshViews();
        }
        m_texture = nullptr;
    }
    if (!flag) {
        // Kept in a local because FollowSurface clears m_surface. The link is cut before the
        // surface is destroyed, so its death no longer concerns this texture.
        CISurface* surface = m_surface;
        FollowSurface(nullptr);
        if (m_ownSurface && surface)
            m_interpretor->DestroyObject(surface);
    }
    m_surface = nullptr;
    CIBaseClassImpl::Destroy(flag);
}

// Reacts to the death of the World or of the followed surface by dropping both engine and surface
// links, and returns 1. For other objects it returns 0 and changes nothing.
int CITexture::OnObjectDying(CIBaseClassImpl* dying)
{
    if (dying != m_world && dying != m_surface)
        return 0;
    // The engine texture stays with the world.
    if (m_texture) {
        m_texture->callback = nullptr;
        m_texture->ownLoader = nullptr;
    }
    m_texture = nullptr;
    FollowSurface(nullptr);
    // With the link gone there is no surface left for Destroy to take along.
    m_ownSurface = false;
    if (dying == m_world)
        m_world = nullptr;
    return 1;
}

void CITexture::OnEngineDelete()
{
    // Worked out before m_texture is cleared, since the condition reads it. The pointer must be
    // null by the time DestroyObject runs, or Destroy would reach into a texture that the engine
    // is deleting.
    const bool destroy = EngineDeletesDestroy(m_interpretor) && m_texture;
    m_texture = nullptr;
    if (destroy)
        m_interpretor->DestroyObject(this);
}

void CITexture::Execute(int memberId)
{
    CInterpretor* in = m_interpretor;
    CValue* result = in->GetResult();
    // Answered ahead of the test below because the surface link does not depend on an engine
    // texture.
    if (memberId == T_GetSurface) {
        if (m_surface)
            result->SetObject(m_surface);
        else
            result->SetInt(0);
        return;
    }
    // Without an engine texture the remaining members answer 0, and the cases below use m_texture
    // untested.
    if (!m_texture) {
        result->SetInt(0);
        return;
    }
    float pair[2];
    switch (memberId) {
    case T_Load: LoadFromArgument(0); break;
    case T_SetTiling: case T_SetOffset:
        // Starts from the present pair, so an argument that is omitted or not a number keeps its
        // old value: with a tiling of 1, 1 and only the second argument given as 4, the result is
        // 1, 4.
        if (memberId == T_SetTiling)
            m_texture->GetTiling(pair);
        else
            m_texture->GetOffset(pair);
        for (int k = 0; k < 2; ++k)
            if (IsNumber(in->GetArg(k)))
                pair[k] = float(in->GetArgDouble(k));
        if (memberId == T_SetTiling)
            m_texture->SetTiling(pair[0], pair[1]);
        else
            m_texture->SetOffset(pair[0], pair[1]);
        NotifyChanged();
        break;
    case T_GetTilingX: case T_GetTilingY:
        m_texture->GetTiling(pair);
        // The difference of the ids selects the component: 0 for GetTilingX, 1 for GetTilingY. The
        // offset getters work the same way.
        result->SetDouble(pair[memberId - T_GetTilingX]);
        break;
    case T_GetOffsetX: case T_GetOffsetY:
        m_texture->GetOffset(pair);
        result->SetDouble(pair[memberId - T_GetOffsetX]);
        break;
    case T_GetName: case T_GetFileName: {
        char text[256];
        if (memberId == T_GetName)
            m_texture->GetName(text, sizeof text);
        else
            m_texture->GetFileName(text, sizeof text);
        result->SetString(text);
        break;
    }
    case T_SetName:
        // An omitted name arrives as the default string and is passed over, so the texture keeps
        // the name it has.
        if (in->GetArg(0)->GetType() == CValue::Text && in->GetArgString(0) != in->DefaultString())
            m_texture->SetName(in->GetArgString(0));
        break;
    default: break;
    }
}

// The World's scene files: a load from the application's 3D bank or from disk with the reader
// the file's kind selects, one named object out of a binary or text scene, saves as a binary
// scene with the texture images in a folder beside it, and the engine's texture export hook.
#include "script3d/CIWorld.h"

#include "core/AppContainer.h"
#include "core/Bank.h"
#include "core/ContainerFormat.h"
#include "core/FilePaths.h"
#include "core/Interpretor.h"
#include "core/Value.h"
#include "engine3d/L3DWorld.h"
#include "engine3d/LBaseTexture.h"
#include "engine3d/LTexture.h"
#include "scenefiles/CMD2File.h"
#include "scenefiles/File3DKind.h"
#include "scenefiles/L3dsFile.h"
#include "scenefiles/QsbScene.h"
#include "scenefiles/QspScene.h"
#include "script3d/CILocation.h"
#include "script3d/CITexture.h"
#include "surface/SurfaceRef.h"
#include "surface/filters/ImageLoader.h"
#include "ui/CISurface.h"
#include "ui/SurfaceFileWrite.h"
#include "ui/SurfaceImageBank.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// The bits a world load or save starts from before the script's section arguments are added. They
// differ in one bit: 0x1EFE is 0xEFE with 0x1000 added.
constexpr uint32_t kWorldLoadMask = 0xEFE;
constexpr uint32_t kWorldSaveMask = 0x1EFE;

// An image filter's four-character tag, first character in the low byte.
constexpr uint32_t FilterTag(const char (&t)[5])
{
    // Each character goes through uint8_t first, so one above 127 cannot sign-extend into the
    // other bytes. "PNG " gives 0x20474E50: 'P' (0x50) lowest, the space (0x20) highest.
    return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 | uint32_t(uint8_t(t[2])) << 16 |
           uint32_t(uint8_t(t[3])) << 24;
}

// The section constants and the load and save bits each adds.
struct SectionBits {
    uint32_t constant, load, save;
};
// Load and save bits agree in every row but the last, where 0x89AF0200 adds 0x800 to a load and
// 0x1000 to a save. That is why the two columns are kept apart.
constexpr SectionBits kSections[] = {
    {0x89AF0004, 0x2, 0x2},   {0x89AF0008, 0x4, 0x4},   {0x89AF0010, 0x8, 0x8},     {0x89AF0020, 0x10, 0x10},
    {0x89AF0040, 0x20, 0x20}, {0x89AF0080, 0x40, 0x40}, {0x89AF0100, 0x80, 0x80}, {0x89AF0200, 0x800, 0x1000},
};

// The mask of a member's arguments after the file name; 63 for a number that is no section
// constant. The text argument, when asked for, is the texture folder.
uint32_t SectionMask(CInterpretor* in, uint32_t mask, bool save, std::string* folder)
{
    // Starts at 1 because argument 0 is the file name. The remaining arguments may come in any
    // order, as each is told apart by its type.
    for (int i = 1; i < in->GetArgCount(); ++i) {
        CValue* v = in->GetArg(i);
        if (v->IsDefault() && v->GetType() != CValue::Text)
            continue;
        if (v->GetType() == CValue::Int || v->GetType() == CValue::Double) {
            // The section constants have the top bit set, so as script integers they are negative.
            // The cast to unsigned makes them comparable with the table.
            const uint32_t value = uint32_t(v->GetInt());
            const SectionBits* found = nullptr;
            for (const SectionBits& s : kSections)
                if (s.constant == value)
                    found = &s;
            // The next statement reads through found, so this code counts on RaiseError not coming
            // back here.
            if (!found)
                in->RaiseError(63);
            mask |= save ? found->save : found->load;
        } else if (v->GetType() == CValue::Text && folder) {
            // A text argument left at its default still gets this far, and its placeholder text
            // must not be taken for a folder name. With several texts the last one wins. A save
            // passes a null folder, so its text arguments are ignored.
            const char* text = v->GetString();
            if (std::strcmp(text, "Default string") != 0)
                *folder = text;
        }
    }
    return mask;
}

// The drive and directory of a path, its separator kept; empty without one.
std::string DirectoryOf(const std::string& path)
{
    // The colon counts as a separator, so "C:scene.qsb" yields "C:" and "C:\a\scene.qsb" yields
    // "C:\a\".
    const size_t at = path.find_last_of("\\/:");
    return at == std::string::npos ? std::string() : path.substr(0, at + 1);
}

// The save target without its extension, and "_textures".
std::string ExportFolderOf(const std::string& path)
{
    const size_t dot = path.rfind('.');
    const size_t separator = path.find_last_of("\\/:");
    // A dot counts as an extension only after the last separator. "out/room.qsb" becomes
    // "out/room_textures", while "v1.2/room" has its dot in the directory and becomes
    // "v1.2/room_textures".
    const bool extension = dot != std::string::npos && (separator == std::string::npos || dot > separator);
    return (extension ? path.substr(0, dot) : path) + "_textures";
}

// The texture manager's loader while a bank element loads: the Pictures bank first, then disk.
int LoadBankTexture(LTexture* texture, const char* path, void* user)
{
    // The pointer is the loaderUser that LoadStream sets together with this callback, so it must
    // be a CIWorld.
    auto* world = static_cast<CIWorld*>(user);
    // Only the bare file name is looked up. The path in front of it, such as the bank name
    // LoadStream sets as texture directory, is dropped.
    std::string name = path;
    const size_t at = name.find_last_of("\\/");
    if (at != std::string::npos)
        name = name.substr(at + 1);
    return LoadPictureIntoTexture(world->GetInterpretor(), texture, name) ? 1 : 0;
}

}  // namespace

void CIWorld::BindNewTextures()
{
    // Walks the engine's whole texture list, not just the textures of the last load, so
    // GetTextureObject is also called for textures that already have their object.
    for (LDataLinkNode* n = m_world->textures->head; n; n = n->next)
        GetTextureObject(m_interpretor, this, static_cast<LTexture*>(n->data));
}

int CIWorld::LoadFile(const char* name, const char* folder, uint32_t mask, SceneLoadResult* record,
                      const char* objectName, L3DObject** out)
{
    CInterpretor* in = m_interpretor;
    if (!name || !m_world)
        return 14;
    in->SelectProgramSection();
    // An element of the 3D bank hides a disk file of the same name. Once one is found its result
    // is final: a failed stream load does not fall back to the disk.
    if (AppContainerReader* container = in->GetContainer())
        if (CElement* element = container->FindElementByName(name, ContainerFormat::kBank3D, true))
            return LoadStream(element, mask, record, objectName, out);
    const uint32_t kind = IdentifyFile3DByName(name, nullptr, 0);
    if (kind == kFileUnsupported)
        return 62;
    if (kind == kFileMissing)
        return 17;
    // An explicit folder replaces the scene's own directory as the place to look for textures.
    const std::string directory = folder ? std::string(folder) : DirectoryOf(name);
    m_world->textures->SetTextureDirectory(directory.c_str());
    // Disk scenes must not resolve textures through the bank loader that LoadStream installs.
    m_world->textures->loaderCallback = nullptr;
    L3DWorld* world = m_world.get();
    if (!out) {
        int done = 0;
        if (kind == kFileQSB) {
            QsbContext context;
            done = LoadWorldFileQSB(context, name, world, mask, record);
        } else if (kind == kFileQSP) {
            QspContext context;
            done = LoadWorldFileQSP(context, name, world, mask, record);
        } else if (kind == kFileMD2) {
            // The MD2 and 3DS readers get neither the mask nor the record, so section arguments
            // have no effect on these formats.
            done = CMD2File(nullptr).LoadFile(world, name, nullptr, nullptr);
        } else if (kind == kFile3DS) {
            done = L3dsFile(nullptr).LoadFile(world, name, nullptr, nullptr);
        }
        // Runs before the result is looked at, so textures that entered the list during a load
        // that then failed get their objects too.
        BindNewTextures();
        return done ? 0 : 44;
    }
    L3DObject* object = nullptr;
    if (kind == kFileQSB) {
        QsbContext context;
        object = LoadObjectFileQSB(context, name, world, objectName ? objectName : "");
    } else if (kind == kFileQSP) {
        QspContext context;
        object = LoadObjectFileQSP(context, name, world, objectName ? objectName : "");
    } else {
        // Picking out one named object works only for QSB and QSP. Other kinds are refused before
        // anything is read.
        return 62;
    }
    BindNewTextures();
    if (!object)
        return 51;
    *out = object;
    return 0;
}

int CIWorld::LoadStream(CElement* element, uint32_t mask, SceneLoadResult* record, const char* objectName,
                        L3DObject** out)
{
    if (!element || !m_world)
        return 14;
    std::unique_ptr<InputStream> stream = element->OpenStream(true);
    if (!stream)
        return 44;
    const uint32_t kind = IdentifyFile3D(*stream, nullptr, 0);
    if (kind == kFileUnsupported)
        return 62;
    if (kind == kFileMissing)
        return 17;
    // Texture names resolve in the Pictures bank of the element's section.
    char folder[1024] = {};
    // An element of a 3D bank has its textures looked for in the Pictures bank of the same
    // section. An element of another bank type keeps its own bank's name, and without a bank the
    // folder stays empty.
    CBank* bank = element->GetBank();
    if (bank && bank->GetType() == ContainerFormat::kBank3D)
        bank = bank->GetSection() ? bank->GetSection()->FindBank(ContainerFormat::kBankPictures) : nullptr;
    if (bank)
        bank->GetFullName(folder, sizeof folder - 1);
    const size_t length = std::strlen(folder);
    if (length && folder[length - 1] != '/')
        folder[length] = '/';
    LBaseTexture& textures = *m_world->textures;
    textures.SetTextureDirectory(folder);
    // From here to the reset below there must be no early return, or the callback would stay
    // installed for later loads. This is why failures are collected in code.
    textures.loaderCallback = LoadBankTexture;
    textures.loaderUser = this;
    L3DWorld* world = m_world.get();
    int code = 0;
    if (!out) {
        int done = 0;
        if (kind == kFileQSB) {
            QsbContext context;
            done = LoadWorldQSB(context, stream.get(), world, mask, record);
        } else if (kind == kFileQSP) {
            QspContext context;
            done = LoadWorldQSP(context, stream.get(), world, mask, record);
        } else if (kind == kFileMD2) {
            // These readers take ownership of the stream, while the QSB and QSP ones only borrow
            // it. The stream pointer is empty after this call.
            done = CMD2File(nullptr).Load(world, std::move(stream), nullptr, nullptr);
        } else if (kind == kFile3DS) {
            done = L3dsFile(nullptr).Load(world, std::move(stream), nullptr, nullptr);
        }
        // A failed world load from a stream gives 15, where the same failure from disk gives 44.
        // Here 44 means that the stream could not be opened.
        code = done ? 0 : 15;
    } else {
        L3DObject* object = nullptr;
        if (kind == kFileQSB) {
            QsbContext context;
            object = LoadObjectQSB(context, stream.get(), world, objectName ? objectName : "");
        } else if (kind == kFileQSP) {
            QspContext context;
            object = LoadObjectQSP(context, stream.get(), world, objectName ? objectName : "");
        }
        // The kind is tested first, so an unsupported format gives 62 and only a QSB or QSP scene
        // without the object gives 51. The caller's pointer is written only on success.
        code = kind != kFileQSB && kind != kFileQSP ? 62 : object ? 0 : 51;
        if (object)
            *out = object;
    }
    textures.loaderCallback = nullptr;
    textures.loaderUser = nullptr;
    if (code == 0)
        BindNewTextures();
    return code;
}

void CIWorld::SaveObject(const char* file, L3DObject* object)
{
    if (!file || !object || !m_world)
        return;
    const std::string folder = ExportFolderOf(file);
    // The same folder serves as texture directory and as the save's image folder, as in
    // SaveMember, so the two must be changed together.
    m_world->textures->SetTextureDirectory(folder.c_str());
    QsbContext context;
    SaveObjectQSB(context, file, m_world.get(), object, folder.c_str());
}

int CIWorld::ExportTextureFile(void* user, const LTexture* texture, const char* source, const char* destination,
                               int keepExisting, char* nameBuffer, size_t nameCapacity)
{
    // Returns 0 for success and 1 for failure, the reverse of WriteTextureImage, hence the swapped
    // results below.
    if (keepExisting && PathExists(destination))
        return 0;
    auto* world = static_cast<CIWorld*>(user);
    CInterpretor* in = world ? world->m_interpretor : nullptr;
    if (!in)
        return CopyFileTo(source, destination, keepExisting);
    // The pixels the script shows in the texture win over any file.
    if (auto* shown = texture ? dynamic_cast<CITexture*>(texture->callback) : nullptr)
        if (CISurface* surface = shown->Surface())
            if (cSurfaceRef* image = surface->BackSurface())
                return WriteTextureImage(in, image, destination, nameBuffer, nameCapacity) ? 0 : 1;
    in->SelectProgramSection();
    const std::string name = source;
    const size_t dot = name.rfind('.');
    AppContainerReader* container = in->GetContainer();
    // The bank is searched by the source name without its extension, so "stone.tga" looks for
    // "stone". With no dot, substr takes the whole name.
    auto* picture = container ? dynamic_cast<CSurfaceImageElement*>(container->FindElementByName(
                                    name.substr(0, dot).c_str(), ContainerFormat::kBankPictures, true))
                              : nullptr;
    if (!picture)
        return CopyFileTo(source, destination, keepExisting);
    CBank* bank = picture->GetBank();
    const uint32_t index = picture->GetIndex();
    // Once a bank picture matches, a failed load is an error and the source file is not copied in
    // its place.
    if (!bank->LoadElement(index, 0) || !picture->IsLoaded())
        return 1;
    const int written = WriteTextureImage(in, picture->GetSurface(), destination, nameBuffer, nameCapacity);
    // Releases the load made above, and only after the write, which still reads the element's
    // surface.
    bank->UnloadElement(index);
    return written ? 0 : 1;
}

int WriteTextureImage(CInterpretor* in, cSurfaceRef* image, const char* destination, char* nameBuffer,
                      size_t nameCapacity)
{
    std::string path = destination;
    const size_t dot = path.rfind('.');
    const size_t separator = path.find_last_of("\\/");
    std::string extension;
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator))
        for (size_t i = dot; i < path.size(); ++i)
            extension += char(std::tolower(static_cast<unsigned char>(path[i])));
    uint32_t tag = FilterTag("PNG ");
    if (extension == ".jpg" || extension == ".jpeg") {
        tag = FilterTag("JPEG");
    } else if (extension == ".bmp") {
        tag = FilterTag("BMP ");
    } else {
        // The scene must name the file written: a name with no room for the extension is not
        // written at all.
        const size_t used = nameBuffer ? std::strlen(nameBuffer) : nameCapacity;
        // Five bytes are four characters and the terminator. With a capacity of 16, a name of 11
        // characters just fits and one of 12 is refused.
        if (used + 5 > nameCapacity)
            return 0;
        std::memcpy(nameBuffer + used, ".png", 5);
        path += ".png";
    }
    if (!image || !in->GetImageFilters())
        return 0;
    CImageLoader loader(in->GetImageFilters());
    if (!loader.SelectFilterByTag(tag))
        return 0;
    const int depth = image->Depth();
    // A depth of 0 asks for no conversion. 24 is passed only when the filter's writable depths
    // lack the image's own.
    return WriteSurfaceFile(loader, path.c_str(), image, (loader.GetWritableDepths() & WritableDepthBit(depth)) ? 0 : 24);
}

void CIWorld::LoadMember()
{
    CInterpretor* in = m_interpretor;
    // A first argument that is not text leaves the name null, which LoadFile answers with 14.
    const char* name = in->GetArg(0)->GetType() == CValue::Text ? in->GetArg(0)->GetString() : nullptr;
    std::string folder;
    const uint32_t mask = SectionMask(in, kWorldLoadMask, false, &folder);
    // Counted before the load because it is the script's result: a world holding 5 objects returns
    // 5, however many the file adds.
    const int32_t before = m_world ? m_world->GetObjectCount() : 0;
    const int code = LoadFile(name, folder.empty() ? nullptr : folder.c_str(), mask, &m_loadResult, nullptr, nullptr);
    if (code)
        in->RaiseError(code);
    in->GetResult()->SetInt(before);
    RefreshViews();
}

void CIWorld::LoadObjectMember()
{
    CInterpretor* in = m_interpretor;
    const char* name = in->GetArg(0)->GetType() == CValue::Text ? in->GetArg(0)->GetString() : nullptr;
    const char* objectName = in->GetArg(1)->GetType() == CValue::Text ? in->GetArg(1)->GetString() : "";
    L3DObject* object = nullptr;
    // The mask of 0 has no effect, since LoadFile and LoadStream use the mask only when loading a
    // whole world.
    const int code = LoadFile(name, nullptr, 0, &m_loadResult, objectName, &object);
    if (code)
        in->RaiseError(code);
    StoreEngineObjectResult(in, this, object);
    RefreshViews();
}

void CIWorld::SaveMember()
{
    CInterpretor* in = m_interpretor;
    // Set before the checks, so a first argument that is not text ends quietly with 0 instead of
    // raising an error.
    in->GetResult()->SetInt(0);
    if (in->GetArg(0)->GetType() != CValue::Text || !m_world)
        return;
    const std::string file = in->GetArg(0)->GetString();
    const uint32_t mask = SectionMask(in, kWorldSaveMask, true, nullptr);
    const std::string folder = ExportFolderOf(file);
    m_world->textures->SetTextureDirectory(folder.c_str());
    QsbContext context;
    SaveWorldQSB(context, file.c_str(), m_world.get(), mask, folder.c_str());
}

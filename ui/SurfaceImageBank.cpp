// Picture elements decoded into surfaces. Sizes from the file are checked against the bytes
// left before any surface is made, so that a broken element cannot ask for a huge one; an
// image-file picture starts from a small surface that the filter re-creates at its own size.
#include "ui/SurfaceImageBank.h"

#include "core/AppContainer.h"
#include "core/ContainerFieldReader.h"
#include "core/Interpretor.h"
#include "surface/SurfaceLibrary.h"
#include "surface/filters/ImageLoader.h"

#include <cstdlib>
#include <cstring>

using namespace ContainerFormat;

namespace {

// Loads a bank's pictures from the application file into surfaces. Load reads an element's header,
// then either hands the stream to an image filter or unpacks raw pixels, with an optional mask,
// through ReadPlaneSize and ReadPlaneInto. Each surface is created like the bank's prototype, so
// the bank's depth and palette decide the final format, and pixels stored at another depth pass
// through a temporary surface. PictureUse keeps a picture loaded for as long as it lives.
constexpr uint32_t kOutOfMemory = 0x40000000;
constexpr uint32_t kNoSurface = 0x40010002;  // no prototype of the depth, or no lock

bool IsStoredDepth(uint32_t depth)
{
    return depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
}

// Reads a plane of size bytes (u32 compressed size, then the data) into rows of a locked
// surface, straight when its rows are contiguous and top-down at that pitch.
uint32_t ReadPlaneInto(InputStream& stream, uint32_t end, uint32_t compressedSize, uint32_t size,
                       cSurface* target, uint32_t pitch)
{
    const SurfaceInfo& info = target->Info();
    // A bottom-up surface has a negative step and a padded one a larger step, so neither matches
    // and both take the row by row path.
    if (info.rowStep == int32_t(pitch))
        return ReadBlockData(stream, end, size, compressedSize, info.row0);
    std::vector<uint8_t> rows(size);
    const uint32_t status = ReadBlockData(stream, end, size, compressedSize, rows.data());
    if (status == StreamOk) {
        // Bytes per pixel come from (depth + 1) / 8, which gives 2 for both 15 and 16. Five pixels
        // at depth 24 need 15 bytes, so padding at the end of a stored row is not copied.
        const uint32_t copy = std::min<uint32_t>(pitch, uint32_t(info.width * ((info.depth + 1) / 8)));
        for (int32_t y = 0; y < info.height; ++y)
            std::memcpy(info.Row(y), rows.data() + size_t(y) * pitch, copy);
    }
    return status;
}

// The u32 compressed size of a plane, checked against what the bank has left.
uint32_t ReadPlaneSize(InputStream& stream, uint32_t end, uint32_t size, uint32_t* compressed)
{
    ContainerFieldReader fields(stream, end);
    fields.U32(*compressed);
    uint32_t status = fields.Status();
    // The size is compared only when it was read without error. Callers can then allocate for the
    // plane knowing the check has passed.
    if (status == StreamOk)
        status = CheckBlockSizes(fields.Left(), size, *compressed);
    return status;
}

std::unique_ptr<CImageBank> MakeSurfaceImageBank() { return std::make_unique<CSurfaceImageBank>(); }

} // namespace

void RegisterSurfaceImageBank() { SetImageBankMaker(MakeSurfaceImageBank); }

// Null when there is no container, no such picture, or an element of another class. The program
// section is selected first, before the container is asked for.
CSurfaceImageElement* FindPictureElement(CInterpretor* interpretor, const char* name)
{
    interpretor->SelectProgramSection();
    AppContainerReader* container = interpretor->GetContainer();
    return container ? dynamic_cast<CSurfaceImageElement*>(
                           container->FindElementByName(name, ContainerFormat::kBankPictures, true))
                     : nullptr;
}

// Pairs one load with one unload: the constructor asks the bank to load the element and the
// destructor gives it back. The picture is set only when loading succeeded, so users have to test
// it.
PictureUse::PictureUse(CSurfaceImageElement* element) : m_element(element)
{
    CBank* bank = element->GetBank();
    if (bank->LoadElement(element->GetIndex(), 0) && element->IsLoaded())
        m_picture = element->GetSurface();
}

PictureUse::~PictureUse() { m_element->GetBank()->UnloadElement(m_element->GetIndex()); }

CSurfaceImageElement::~CSurfaceImageElement() { m_surface.Release(); }

// Also run at the start of Load and after a failed one, so an element never keeps half a picture
// or an old mask.
void CSurfaceImageElement::Unload()
{
    m_loaded = false;
    m_surface.Release();
    m_mask = {};
}

bool CSurfaceImageElement::Load(InputStream& stream, uint32_t end, uint32_t)
{
    Unload();
    auto* bank = static_cast<CSurfaceImageBank*>(GetBank());
    ContainerFieldReader fields(stream, end);
    Transfer(fields, m_head, bank ? bank->GetVersion() : kBankVersion1);
    uint32_t status = fields.Status();
    // Without a bank the header is still read, with the oldest layout, but the element then fails
    // because both loaders need the bank.
    if (status == StreamOk && !bank)
        status = StreamCodecError;
    if (status == StreamOk)
        status = m_head.storage == kImageFileStorage ? LoadImageFile(stream, *bank)
                                                     : LoadRawPixels(stream, end, *bank);
    if (status != StreamOk) {
        Unload();
        SetBankError(status);
        return false;
    }
    m_loaded = true;
    return true;
}

uint32_t CSurfaceImageElement::LoadImageFile(InputStream& stream, CSurfaceImageBank& bank)
{
    CInterpretor* in = bank.GetInterpreter();
    if (!in || !in->GetImageFilters())
        return StreamCodecError;
    m_surface.Create(1, 1, bank.GetPrototype());
    if (!m_surface.IsValid())
        return kOutOfMemory;
    uint8_t* alpha = nullptr;
    if (!LoadImageIntoSurface(in->GetImageFilters(), &m_surface, &stream,
                              LoadKeepDepth | LoadKeepPalette, &alpha))
        return StreamCodecError;
    if (alpha) {
        // The filter's alpha plane holds one byte per pixel at the size the surface has after
        // loading. It is copied, then released with free, as the caller owns it.
        m_mask.assign(alpha, alpha + size_t(m_surface.Width()) * size_t(m_surface.Height()));
        std::free(alpha);
    }
    return StreamOk;
}

uint32_t CSurfaceImageElement::LoadRawPixels(InputStream& stream, uint32_t end,
                                             CSurfaceImageBank& bank)
{
    const uint32_t depth = m_head.depth;
    if (!IsStoredDepth(depth) || m_head.width == 0 || m_head.height == 0)
        return StreamCodecError;
    const uint32_t pitch = ImagePitch(m_head.width, depth);
    // Multiplied in 64 bits: a pitch of 200000 and 30000 rows give 6000000000, which would wrap in
    // 32 bits and pass the size checks as a small plane.
    const uint64_t rows = uint64_t(pitch) * m_head.height;
    if (rows >= 0xFFFFFFFFu)
        return StreamEndOfData;
    uint32_t compressed = 0;
    uint32_t status = ReadPlaneSize(stream, end, uint32_t(rows), &compressed);
    if (status != StreamOk)
        return status;

    // Only now, with a plane that the bank can hold, are surfaces made.
    m_surface.Create(m_head.width, m_head.height, bank.GetPrototype());
    if (!m_surface.IsValid())
        return kOutOfMemory;
    // Pixels are unpacked straight into the final surface when the depths agree. Otherwise they go
    // into a temporary surface of the stored depth, converted by CopyTo at the end.
    const bool direct = uint32_t(m_surface.Depth()) == depth;
    cSurfaceRef temporary;
    cSurfaceRef* read = &m_surface;
    if (!direct) {
        cSurfaceRef* prototype = nullptr;
        GetPrototypeSurface(&prototype, int(depth), 0, 0);
        if (!prototype)
            return kNoSurface;
        temporary.Create(m_head.width, m_head.height, prototype);
        if (!temporary.IsValid()) {
            temporary.Release();
            return kOutOfMemory;
        }
        read = &temporary;
    }
    const bool hasIndex = m_head.paletteIndex != kImageNoPalette;
    if (hasIndex) {
        // A missing stored palette only leaves the picture without it.
        if (cPalette* stored = bank.LoadStoredPalette(m_head.paletteIndex))
            read->SetPalette(stored, 0);
    }
    cSurface* pixels = read->Surface();
    if (!pixels->Lock()) {
        temporary.Release();
        return kNoSurface;
    }
    status = ReadPlaneInto(stream, end, compressed, uint32_t(rows), pixels, pitch);
    pixels->Unlock();
    // The mask follows the pixels in the stream, so it can only be read after them. It has its own
    // compressed size and one byte per pixel.
    if (status == StreamOk && (m_head.flags & kImageFlagMask)) {
        const uint32_t maskSize = uint32_t(m_head.width) * m_head.height;
        status = ReadPlaneSize(stream, end, maskSize, &compressed);
        if (status == StreamOk) {
            m_mask.assign(maskSize, 0xFF);
            status = ReadBlockData(stream, end, maskSize, compressed, m_mask.data());
        }
    }
    if (status != StreamOk) {
        temporary.Release();
        return status;
    }

    const PaletteRef& bankPalette = bank.GetPalette();
    if (direct) {
        if (m_surface.Depth() == 8) {
            // The bank's palette wins when its flag is set; otherwise the picture's stored palette
            // is used in its system colour form.
            if (bankPalette && bank.GetPaletteFlag())
                m_surface.SetPalette(bankPalette.Get(), 1);
            else if (hasIndex)
                if (cPalette* system = bank.GetSystemPalette(m_head.paletteIndex))
                    m_surface.SetPalette(system, 1);
        }
        return StreamOk;
    }
    if (m_surface.Depth() == 8) {
        // Pixels stored above depth 8 bring no palette indexes of their own, so here the bank's
        // palette is used even without the flag.
        if (bankPalette && (bank.GetPaletteFlag() || depth > 8))
            m_surface.SetPalette(bankPalette.Get(), 0);
        else if (hasIndex)
            if (cPalette* system = bank.GetSystemPalette(m_head.paletteIndex))
                m_surface.SetPalette(system, 0);
    }
    const bool copied = temporary.CopyTo(&m_surface);
    temporary.Release();
    return copied ? uint32_t(StreamOk) : kOutOfMemory;
}

CSurfaceImageBank::CSurfaceImageBank() { MakePrototype(); }

CSurfaceImageBank::~CSurfaceImageBank()
{
    // Elements first: their surfaces were made like the prototype.
    UnloadAll();
    m_prototype.Release();
}

std::unique_ptr<CElement> CSurfaceImageBank::CreateElement()
{
    return std::make_unique<CSurfaceImageElement>();
}

// Makes a 4 by 4 sample whose only use is as a model for creating picture surfaces. When the
// library has no surface of the bank's depth, the former prototype stays.
void CSurfaceImageBank::MakePrototype()
{
    cSurfaceRef* memory = nullptr;
    GetPrototypeSurface(&memory, int(GetDepth()), 0, 0);
    if (!memory)
        return;
    m_prototype.Create(4, 4, memory);
    if (m_prototype.IsValid() && m_prototype.Depth() == 8 && GetPaletteFlag() && GetPalette())
        m_prototype.SetPalette(GetPalette().Get(), 0);
}

void CSurfaceImageBank::SetDepth(uint32_t depth)
{
    // The base class goes first, because MakePrototype reads the new depth back through GetDepth.
    CImageBank::SetDepth(depth);
    MakePrototype();
}

void CSurfaceImageBank::SetPalette(const PaletteRef& palette, bool flag)
{
    CImageBank::SetPalette(palette, flag);
    // Only a prototype of depth 8 takes the palette; pictures already loaded are not touched.
    if (m_prototype.IsValid() && m_prototype.Depth() == 8 && flag && palette)
        m_prototype.SetPalette(palette.Get(), 0);
}

// Reads each palette once and keeps it by index. The bank keeps a reference, so callers must not
// release the result. A failed read leaves the slot empty, and the next call tries again.
cPalette* CSurfaceImageBank::LoadStoredPalette(uint32_t index)
{
    if (index >= GetStoredPaletteCount()) {
        SetBankError(kBankHeaderError);
        return nullptr;
    }
    if (m_stored.size() < GetStoredPaletteCount())
        m_stored.resize(GetStoredPaletteCount());
    if (!m_stored[index]) {
        PaletteBytes bytes;
        if (!ReadStoredPalette(index, bytes))
            return nullptr;
        m_stored[index] = PaletteRef::FromEntries(bytes.data());
    }
    return m_stored[index].Get();
}

// Works like LoadStoredPalette but keeps a second list, since the entries are built with the
// system colours, and a bad index returns null without setting a bank error.
cPalette* CSurfaceImageBank::GetSystemPalette(uint32_t index)
{
    if (index >= GetStoredPaletteCount())
        return nullptr;
    if (m_system.size() < GetStoredPaletteCount())
        m_system.resize(GetStoredPaletteCount());
    if (!m_system[index]) {
        PaletteBytes bytes;
        if (!ReadStoredPalette(index, bytes))
            return nullptr;
        m_system[index] = PaletteRef::WithSystemColours(bytes.data());
    }
    return m_system[index].Get();
}

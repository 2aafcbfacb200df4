// Picture banks: palette table and the stored form of picture elements.
#include "core/ImageBank.h"

#include "core/ContainerFieldReader.h"
#include "core/FileInputStream.h"

using namespace ContainerFormat;

namespace {

// A plane of an image element: u32 compressed size (0: stored), then size bytes as they are or
// a zlib stream that inflates to exactly size bytes.
uint32_t ReadPlane(InputStream& stream, uint32_t end, std::vector<uint8_t>& out, uint32_t size)
{
    // The field reader takes end as its bound, so a size word cut off by the end of the element
    // shows up in the status.
    ContainerFieldReader fields(stream, end);
    uint32_t compressedSize = 0;
    fields.U32(compressedSize);
    uint32_t status = fields.Status();
    if (status == StreamOk)
        status = CheckBlockSizes(fields.Left(), size, compressedSize);
    if (status != StreamOk)
        return status;
    // The buffer is made only after the size check passed, so a size the check refuses allocates
    // nothing.
    out.assign(size, 0);
    return ReadBlockData(stream, end, size, compressedSize, out.data());
}

} // namespace

// Reads the head, then the pixel plane, then the mask, in the order they lie in the stream. Each
// step runs only while status is still StreamOk, so the first failure decides the error the bank
// gets.
bool CImageElement::Load(InputStream& stream, uint32_t end, uint32_t)
{
    Unload();
    ContainerFieldReader fields(stream, end);
    Transfer(fields, m_head, GetBank() ? GetBank()->GetVersion() : kBankVersion1);
    uint32_t status = fields.Status();
    const uint32_t depth = m_head.depth;
    if (status == StreamOk && m_head.storage == kImageFileStorage)
        status = StreamCodecError;
    else if (status == StreamOk && depth != 8 && depth != 15 && depth != 16 && depth != 24 && depth != 32)
        status = StreamCodecError;
    // Sizes up to 65535 x 65535 at 4 bytes overflow 32 bits; such a plane cannot be in the file.
    const uint64_t rows = uint64_t(ImagePitch(m_head.width, depth)) * m_head.height;
    if (status == StreamOk && rows >= 0xFFFFFFFFu)
        status = StreamEndOfData;
    // The cast loses nothing, because the test above let through only row totals below 0xFFFFFFFF.
    if (status == StreamOk)
        status = ReadPlane(stream, end, m_pixels, static_cast<uint32_t>(rows));
    if (status == StreamOk && (m_head.flags & kImageFlagMask) && GetBank()->GetVersion() >= kBankVersion2) {
        // One byte per pixel: even 65535 x 65535 gives 4294836225, which still fits in 32 bits.
        status = ReadPlane(stream, end, m_mask, uint32_t(m_head.width) * m_head.height);
    }
    // The mask can fail after the pixels were read, so both planes are dropped rather than leaving
    // half a picture.
    if (status != StreamOk) {
        Unload();
        SetBankError(status);
        return false;
    }
    m_loaded = true;
    return true;
}

// m_head is left alone, so the head getters still answer the last head read after an unload or a
// failed load.
void CImageElement::Unload()
{
    m_loaded = false;
    m_pixels = {};
    m_mask = {};
}

namespace {
// One maker for the whole program. Changing it affects only banks made afterwards.
ImageBankMaker g_imageBankMaker = nullptr;
} // namespace

void SetImageBankMaker(ImageBankMaker maker) { g_imageBankMaker = maker; }

std::unique_ptr<CImageBank> MakeImageBank()
{
    return g_imageBankMaker ? g_imageBankMaker() : std::make_unique<CImageBank>();
}

std::unique_ptr<CElement> CImageBank::CreateElement() { return std::make_unique<CImageElement>(); }

// The offset counts from the offset field itself: a field at 200 holding 50 puts the count at 250
// and the first palette at 254, which m_paletteTable keeps.
uint32_t CImageBank::ReadExtraHeader(InputStream& stream, uint32_t end)
{
    ContainerFieldReader fields(stream, end);
    const uint32_t field = stream.Tell();
    uint32_t offset = 0;
    fields.U32(offset);
    uint32_t status = fields.Status();
    m_paletteTable = 0;
    m_paletteCount = 0;
    if (status == StreamOk && offset != 0) {
        const uint32_t back = stream.Tell();
        // Compared by subtraction, since field + offset could wrap past 32 bits and look small.
        if (offset > end - field) {
            status = StreamEndOfData;
        } else {
            stream.Seek(static_cast<int32_t>(field + offset), 0);
            ContainerFieldReader table(stream, end);
            uint32_t count = 0;
            table.U32(count);
            status = table.Status();
            // Dividing what is left avoids the overflow that count * kPaletteBytes could have.
            if (status == StreamOk && count > table.Left() / kPaletteBytes)
                status = StreamEndOfData;
            if (status == StreamOk && count > 0) {
                m_paletteTable = stream.Tell();
                m_paletteCount = count;
            }
        }
        // The position goes back behind the offset field even when the table was refused.
        stream.Seek(static_cast<int32_t>(back), 0);
    }
    if (status != StreamOk)
        SetBankError(status);
    return status;
}

void CImageBank::SetPalette(const PaletteRef& palette, bool flag)
{
    m_palette = palette;
    m_paletteFlag = flag;
}

bool CImageBank::ReadStoredPalette(uint32_t index, PaletteBytes& out)
{
    // The index test also keeps the offset below within the table that ReadExtraHeader measured.
    if (m_paletteTable == 0 || index >= m_paletteCount) {
        SetBankError(kBankHeaderError);
        return false;
    }
    // Uses a stream of its own, opened at the palette: index 2 starts 2048 bytes into the table.
    std::unique_ptr<FileInputStream> stream = OpenRegion(m_paletteTable + index * kPaletteBytes, false);
    if (!stream)
        return false;
    ContainerFieldReader fields(*stream, GetEnd());
    fields.Raw(out.data(), kPaletteBytes);
    if (fields.Status() != StreamOk) {
        SetBankError(fields.Status());
        return false;
    }
    return true;
}

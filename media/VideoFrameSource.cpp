#include "media/VideoFrameSource.h"

#include "surface/PixelOps.h"
#include "surface/Surface.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Frames per second above this divide a second into less than a millisecond per frame.
constexpr uint32_t kMaxFramesPerSecond = 1000;
constexpr int32_t kMaxSide = 32768;
constexpr int64_t kMaxFrameBytes = int64_t{1} << 28;

// The surface depth of a stream's bit count: 16-bit DIBs are 5-5-5.
int SurfaceDepthOf(int bitCount)
{
    switch (bitCount) {
    case 8: return 8;
    case 16: return 15;
    case 24: return 24;
    case 32: return 32;
    default: return 0;
    }
}

BitmapInfoHeader* HeaderOf(std::vector<uint8_t>& format)
{
    return reinterpret_cast<BitmapInfoHeader*>(format.data());
}

bool Resize(std::vector<uint8_t>* buffer, size_t size)
{
    try {
        buffer->assign(size, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

} // namespace

VideoFrameSource::VideoFrameSource(cSurfaceRef* target)
    : m_platform(GetVideoPlatform()), m_target(target)
{
    m_platform->Init();
}

VideoFrameSource::~VideoFrameSource()
{
    Close();
    m_platform->Exit();
}

void VideoFrameSource::Close()
{
    m_decoder.reset();
    m_stream.reset();
    m_intermediate.reset();
    m_mappedFrame.reset();
    cPalette::Release(m_mappedPalette);
    m_mappedPalette = nullptr;
    m_mapsTarget = false;
    cPalette::Release(m_savedPalette);
    m_savedPalette = nullptr;
    cPalette::Release(m_streamPalette);
    m_streamPalette = nullptr;
    m_sourceFormat.clear();
    m_outputFormat.clear();
    m_frameBuffer.clear();
    m_fileName.clear();
    m_frameCount = 0;
    m_currentFrame = 0;
    m_framesPerSecond = 0;
    m_state = Closed;
}

int VideoFrameSource::Open(const char* fileName)
{
    Close();
    if (!fileName || !OpenStream(fileName) || !ReadFormats() || !StartDecoding()) {
        Close();
        return -1;
    }
    m_currentFrame = 0;
    m_state = Stopped;
    return 0;
}

bool VideoFrameSource::OpenStream(const char* fileName)
{
    m_stream = m_platform->OpenVideoStream(fileName);
    if (!m_stream)
        return false;
    m_fileName = fileName;
    m_playPosition = -1;
    return true;
}

bool VideoFrameSource::ReadFormats()
{
    // The format block and the information record come from the file: every size, depth and
    // rate is checked before it sizes a buffer or divides.
    if (!m_stream->ReadFormat(&m_sourceFormat) || m_sourceFormat.size() < sizeof(BitmapInfoHeader))
        return false;
    BitmapInfoHeader source;
    std::memcpy(&source, m_sourceFormat.data(), sizeof source);
    if (source.biSize < sizeof source || source.biSize > m_sourceFormat.size())
        return false;
    const int64_t height = std::abs(static_cast<int64_t>(source.biHeight));
    if (source.biWidth <= 0 || source.biWidth > kMaxSide || height == 0 || height > kMaxSide ||
        !SurfaceDepthOf(source.biBitCount))
        return false;
    const int64_t frameBytes = GetDIBRowBytes(source.biWidth, source.biBitCount) * height;
    if (!m_stream->GetInfo(&m_info) || m_info.scale == 0 || m_info.length < 0)
        return false;
    const uint32_t fps = m_info.rate / m_info.scale;
    if (fps == 0 || fps > kMaxFramesPerSecond)
        return false;
    const int64_t bufferBytes =
        std::max<int64_t>(frameBytes, static_cast<int64_t>(m_info.suggestedBufferSize));
    if (bufferBytes > kMaxFrameBytes || !Resize(&m_frameBuffer, static_cast<size_t>(bufferBytes)))
        return false;
    m_frameCount = m_info.length;
    m_framesPerSecond = static_cast<int32_t>(fps);
    return true;
}

bool VideoFrameSource::StartDecoding()
{
    // A 24-bit stream stretched onto a 32-bit target is asked of the decompressor at 32 bits
    // first: it widens each pixel as it writes it, and the stretch then copies pixels instead
    // of converting them. One that refuses, or whose pixels differ from the conversion's,
    // decodes at the stream's depth.
    const int depth = SurfaceDepthOf(HeaderOf(m_sourceFormat)->biBitCount);
    if (depth == 24 && m_target->IsValid() && m_target->Depth() == 32) {
        if (SetUpDestination(32) && StartDecoder() && WidensLikeTheConversion())
            return true;
        m_decoder.reset();
        m_intermediate.reset();
    }
    return SetUpDestination(depth) && StartDecoder();
}

bool VideoFrameSource::WidensLikeTheConversion()
{
    // The fourth bytes are 0 after a conversion: the first frame shows whether the
    // decompressor writes them so. The surface is cleared again, as a new one is, for frames
    // that do not write every pixel.
    if (m_frameCount == 0 || !DecodeFrame(0, m_intermediate.get()))
        return false;
    const SurfaceInfo& info = m_intermediate->Surface()->Info();
    uint8_t fourthBytes = 0;
    m_intermediate->LockBits();
    for (int y = 0; y < info.height; ++y) {
        const uint8_t* row = info.Row(y);
        for (int x = 0; x < info.width; ++x)
            fourthBytes |= row[4 * x + 3];
    }
    m_intermediate->UnlockBits(nullptr);
    return fourthBytes == 0 && m_intermediate->Clear(0);
}

bool VideoFrameSource::SetUpDestination(int intermediateDepth)
{
    const BitmapInfoHeader* source = HeaderOf(m_sourceFormat);
    const int width = source->biWidth;
    const int height = std::abs(source->biHeight);
    cSurfaceRef* destination = m_target;
    if (!m_target->IsValid() || m_target->Width() != width || m_target->Height() != height ||
        m_target->Depth() != SurfaceDepthOf(source->biBitCount)) {
        cSurfaceRef* prototype = nullptr;
        GetPrototypeSurface(&prototype, intermediateDepth, 1, 0);
        m_intermediate.reset(new (std::nothrow) cSurfaceRef);
        if (!m_intermediate || !m_intermediate->Create(width, height, prototype) ||
            !m_intermediate->IsValid())
            return false;
        destination = m_intermediate.get();
        if (intermediateDepth == 8) {
            m_mappedFrame.reset(new (std::nothrow) cSurfaceRef);
            if (!m_mappedFrame || !m_mappedFrame->Create(width, height, prototype) ||
                !m_mappedFrame->IsValid())
                return false;
        }
    }
    if (!Resize(&m_outputFormat, static_cast<size_t>(GetDIBHeaderSize(destination->Depth()))) ||
        !destination->CopyToPackedDIB(m_outputFormat.data(), nullptr, 1))
        return false;
    BitmapInfoHeader* output = HeaderOf(m_outputFormat);
    if (!destination->Surface()->Info().bottomUp)
        output->biHeight = -output->biHeight;
    return true;
}

bool VideoFrameSource::StartDecoder()
{
    const BitmapInfoHeader* source = HeaderOf(m_sourceFormat);
    BitmapInfoHeader* output = HeaderOf(m_outputFormat);
    const bool paletted = m_target->Depth() == 8 || output->biBitCount == 8;
    if (paletted) {
        // The colour table holds blue, green, red, reserved; only the entries the block holds.
        const size_t tableBytes = m_sourceFormat.size() - source->biSize;
        size_t count = std::min<size_t>(tableBytes / 4, 256);
        if (source->biClrUsed)
            count = std::min<size_t>(count, source->biClrUsed);
        const uint8_t* table = m_sourceFormat.data() + source->biSize;
        m_palette = LogPalette();
        for (size_t i = 0; i < count; ++i)
            m_palette.entries[i] = {table[4 * i + 2], table[4 * i + 1], table[4 * i], 0};
        // One palette object for every frame, so that the target is seen to hold it.
        m_streamPalette = cPalette::FindOrCreate(&m_palette);
        if (!m_streamPalette)
            return false;
        // The destination holds the stream's palette while a frame is decoded into it: the
        // output format says so, or the decompressor maps the colours to another palette.
        if (output->biBitCount == 8) {
            PaletteEntriesToRGBQuads(m_outputFormat.data() + output->biSize, m_palette.entries,
                                     256);
            output->biClrUsed = 0;
        }
    }
    m_decoder = m_platform->LocateDecoder(m_info.handler, source, output);
    if (!m_decoder || !m_decoder->Begin())
        return false;
    if (!paletted)
        return true;
    m_decoder->SetPalette(source);
    if (!m_intermediate) {
        // The target's own entries, as a palette object once: the target is decoded into with
        // the stream's palette, so that it holds the stream's indices, and gets its own
        // palette object back after each step, without a search.
        LogPalette saved;
        m_target->GetPaletteEntries(saved.entries, 0, 256);
        m_savedPalette = cPalette::FindOrCreate(&saved);
        if (!m_savedPalette)
            return false;
    }
    return true;
}

void VideoFrameSource::SeekToFrame(int32_t frame)
{
    m_currentFrame = std::clamp(frame, 0, m_frameCount);
    m_playPosition = -1;
}

int32_t VideoFrameSource::TimeToFrame(int32_t milliseconds) const
{
    if (m_framesPerSecond <= 0)
        return 0;
    return static_cast<int32_t>(milliseconds / (1000.0 / m_framesPerSecond));
}

int32_t VideoFrameSource::FrameToTime(int32_t frame) const
{
    if (m_framesPerSecond <= 0)
        return 0;
    return static_cast<int32_t>(static_cast<int64_t>(frame) * 1000 / m_framesPerSecond);
}

int VideoFrameSource::Step()
{
    const uint32_t now = m_platform->Now();
    if (m_state == Paused) {
        m_clockBase = now;
        m_basePosition = m_playPosition;
        return 1;
    }
    if (m_state != Playing && m_state != PlayingBackwards)
        return 0;
    const bool backwards = m_state == PlayingBackwards;
    if (m_playPosition == -1) {
        m_playPosition = m_currentFrame;
        m_basePosition = m_currentFrame;
        m_clockBase = now;
    } else {
        // Whole frames since the clock base; the base stays until the clock restarts, so a
        // fraction of a frame is never lost however often the steps come.
        const int64_t frames =
            static_cast<int64_t>(static_cast<uint32_t>(now - m_clockBase)) * m_framesPerSecond /
            1000;
        const int64_t position = backwards ? m_basePosition - frames : m_basePosition + frames;
        m_playPosition = static_cast<int32_t>(
            std::clamp<int64_t>(position, -2, static_cast<int64_t>(m_frameCount) + 1));
    }
    const bool ended = backwards ? m_playPosition < 0 : m_playPosition >= m_frameCount;
    if (ended)
        m_state = Stopped;
    else if (m_playPosition == m_currentFrame)
        return 1;
    const int32_t next = std::clamp(m_playPosition, 0, m_frameCount);
    cSurfaceRef* destination = m_intermediate ? m_intermediate.get() : m_target;
    // A frame that cannot be read or decoded leaves the surface as it was.
    if (backwards)
        for (int32_t frame = m_currentFrame; frame > next; --frame)
            DecodeFrame(frame, destination);
    else
        for (int32_t frame = m_currentFrame; frame < next; ++frame)
            DecodeFrame(frame, destination);
    m_currentFrame = next;
    if (!m_intermediate) {
        if (m_savedPalette)
            m_target->SetPalette(m_savedPalette, 0);
    } else {
        // Across depths too: the stretch converts each target pixel once. An 8-bit stream's
        // indices are mapped to an 8-bit target's own palette first, through a table built
        // again only when that palette changes.
        cSurfaceRef* stretched = m_intermediate.get();
        if (m_mappedFrame && m_target->IsPaletted())
            if (cPalette* palette = m_target->GetPalette()) {
                if (palette != m_mappedPalette) {
                    cPalette::AddRef(palette);
                    cPalette::Release(m_mappedPalette);
                    m_mappedPalette = palette;
                    uint8_t table[256] = {};
                    m_mapsTarget = palette != m_streamPalette &&
                                   BuildTranslation(table, palette, m_streamPalette, false);
                    // The mapped frame holds the target's colours, for a stretch through GDI.
                    if (m_mapsTarget) {
                        m_translation.Set(table);
                        m_mappedFrame->SetPalette(palette, 0);
                    }
                }
                if (m_mapsTarget &&
                    m_mappedFrame->Surface()->TranslateIndicesFrom(m_intermediate->Surface(), m_translation))
                    stretched = m_mappedFrame.get();
            }
        stretched->StretchTo(m_target, 0);
    }
    return 1;
}

bool VideoFrameSource::DecodeFrame(int32_t frame, cSurfaceRef* destination)
{
    uint32_t bytes = 0;
    if (!m_stream->ReadFrame(frame, m_frameBuffer.data(), static_cast<uint32_t>(m_frameBuffer.size()),
                             &bytes))
        return false;
    if (m_streamPalette)
        destination->SetPalette(m_streamPalette, 0);
    BitmapInfoHeader* input = HeaderOf(m_sourceFormat);
    input->biSizeImage = std::min<uint32_t>(bytes, static_cast<uint32_t>(m_frameBuffer.size()));
    destination->LockBits();
    const SurfaceInfo& info = destination->Surface()->Info();
    // A bottom-up surface is addressed from its last row, where its memory starts.
    uint8_t* bits = info.bottomUp ? info.Row(info.height - 1) : info.row0;
    m_decoder->Decompress(input, m_frameBuffer.data(), HeaderOf(m_outputFormat), bits);
    destination->UnlockBits(bits);
    return true;
}

// The video seam over AVIFile, the Video Compression Manager and the multimedia clock.
#include "media/VideoPlatform.h"
#include "surface/DibHeader.h"

#include <windows.h>
#include <vfw.h>

namespace {

// Owns one reference to the AVI stream, taken over in the constructor and released in the
// destructor, so the object must be destroyed before AVIFileExit.
class AviVideoStream final : public VideoStream {
public:
    explicit AviVideoStream(PAVISTREAM stream) : m_stream(stream) {}
    ~AviVideoStream() override { AVIStreamRelease(m_stream); }

    bool ReadFormat(std::vector<uint8_t>* format) override
    {
        LONG size = 0;
        const LONG start = AVIStreamStart(m_stream);
        // The first call has no buffer and only asks for the size; the second fills a buffer of
        // that size. A size of zero counts as failure.
        if (AVIStreamReadFormat(m_stream, start, nullptr, &size) != 0 || size <= 0)
            return false;
        format->assign(static_cast<size_t>(size), 0);
        return AVIStreamReadFormat(m_stream, start, format->data(), &size) == 0;
    }

    bool GetInfo(VideoStreamInfo* info) override
    {
        AVISTREAMINFOA record = {};
        if (AVIStreamInfoA(m_stream, &record, sizeof record) != 0)
            return false;
        info->handler = record.fccHandler;
        info->scale = record.dwScale;
        info->rate = record.dwRate;
        info->start = static_cast<int32_t>(record.dwStart);
        info->length = static_cast<int32_t>(record.dwLength);
        info->suggestedBufferSize = record.dwSuggestedBufferSize;
        return true;
    }

    // Reads exactly one frame, still compressed. The byte count is written on failure too, so the
    // caller never sees a stale value, and the result must be checked separately from it.
    bool ReadFrame(int32_t frame, void* buffer, uint32_t size, uint32_t* bytes) override
    {
        LONG got = 0;
        const HRESULT result = AVIStreamRead(m_stream, frame, 1, buffer, static_cast<LONG>(size),
                                             &got, nullptr);
        *bytes = got > 0 ? static_cast<uint32_t>(got) : 0;
        return result == 0;
    }

private:
    PAVISTREAM m_stream;
};

// Owns the decompressor handle. Begin has to succeed before Decompress is used, and the two
// formats given to the constructor must stay alive until then, since only their pointers are kept.
class VcmDecoder final : public VideoDecoder {
public:
    VcmDecoder(HIC decoder, const BitmapInfoHeader* input, const BitmapInfoHeader* output)
        : m_decoder(decoder), m_input(input), m_output(output)
    {
    }
    ~VcmDecoder() override
    {
        // The end call pairs with a successful begin, and it must come before the handle is
        // closed.
        if (m_begun)
            ICDecompressEnd(m_decoder);
        ICClose(m_decoder);
    }

    bool Begin() override
    {
        m_begun = ICDecompressBegin(m_decoder, const_cast<BitmapInfoHeader*>(m_input),
                                    const_cast<BitmapInfoHeader*>(m_output)) == ICERR_OK;
        return m_begun;
    }

    void SetPalette(const BitmapInfoHeader* source) override
    {
        ICDecompressSetPalette(m_decoder, const_cast<BitmapInfoHeader*>(source));
    }

    // Uses the formats passed with the call, not the stored ones that Begin announced, so the two
    // have to describe compatible images.
    bool Decompress(const BitmapInfoHeader* input, const void* data,
                    const BitmapInfoHeader* output, void* bits) override
    {
        return ICDecompress(m_decoder, 0, reinterpret_cast<LPBITMAPINFOHEADER>(
                                              const_cast<BitmapInfoHeader*>(input)),
                            const_cast<void*>(data),
                            reinterpret_cast<LPBITMAPINFOHEADER>(
                                const_cast<BitmapInfoHeader*>(output)),
                            bits) == ICERR_OK;
    }

private:
    HIC m_decoder;
    // The formats of the decompression, owned by the frame source.
    const BitmapInfoHeader* m_input;
    const BitmapInfoHeader* m_output;
    bool m_begun = false;
};

class WinVideoPlatform final : public VideoPlatform {
public:
    // AVIFile counts these calls, so each Init needs its own Exit. Init comes before the first
    // OpenVideoStream.
    void Init() override { AVIFileInit(); }
    void Exit() override { AVIFileExit(); }

    std::unique_ptr<VideoStream> OpenVideoStream(const char* path) override
    {
        PAVISTREAM stream = nullptr;
        // Index 0 of streamtypeVIDEO is the first video stream; other streams of the file are
        // ignored.
        if (AVIStreamOpenFromFileA(&stream, path, streamtypeVIDEO, 0, OF_READ, nullptr) != 0 ||
            !stream)
            return nullptr;
        return std::make_unique<AviVideoStream>(stream);
    }

    std::unique_ptr<VideoDecoder> LocateDecoder(uint32_t handler, const BitmapInfoHeader* input,
                                                const BitmapInfoHeader* output) override
    {
        auto* in = reinterpret_cast<LPBITMAPINFOHEADER>(const_cast<BitmapInfoHeader*>(input));
        auto* out = reinterpret_cast<LPBITMAPINFOHEADER>(const_cast<BitmapInfoHeader*>(output));
        // Asks for a decompressor that can turn the input format into the output format, with the
        // handler code as the preferred choice. Null means that no installed codec can do it.
        HIC decoder = ICLocate(ICTYPE_VIDEO, handler, in, out, ICMODE_DECOMPRESS);
        if (!decoder)
            return nullptr;
        // The handle now belongs to the decoder object, which closes it.
        return std::make_unique<VcmDecoder>(decoder, input, output);
    }

    // Milliseconds in 32 bits, which wrap after about 49.7 days; unsigned subtraction of two
    // readings stays right across one wrap.
    uint32_t Now() override { return timeGetTime(); }
};

} // namespace

VideoPlatform* GetDefaultVideoPlatform()
{
    static WinVideoPlatform platform;
    return &platform;
}

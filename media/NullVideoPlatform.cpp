// Off Windows there is no AVIFile: no file has a video stream.
#if !defined(_WIN32)
#include "media/VideoPlatform.h"

#include <chrono>

namespace {

// Stands in for video support by answering every open or decoder request with null, while still
// supplying a working millisecond clock.
class NullVideoPlatform final : public VideoPlatform {
public:
    void Init() override {}
    void Exit() override {}
    std::unique_ptr<VideoStream> OpenVideoStream(const char*) override { return nullptr; }
    std::unique_ptr<VideoDecoder> LocateDecoder(uint32_t, const BitmapInfoHeader*,
                                                const BitmapInfoHeader*) override
    {
        return nullptr;
    }
    uint32_t Now() override
    {
        using namespace std::chrono;
        // A steady clock cannot jump back. The cast wraps after 2^32 ms, about 49.7 days, so
        // compare times by unsigned subtraction.
        return static_cast<uint32_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
};

} // namespace

VideoPlatform* GetDefaultVideoPlatform()
{
    static NullVideoPlatform platform;
    return &platform;
}
#endif

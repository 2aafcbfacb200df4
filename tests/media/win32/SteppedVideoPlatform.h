// The system's video seam with a clock that the program moves, for the frame source's Wine
// tests and benchmark.
#pragma once

#include "media/VideoPlatform.h"

#include <cstdint>
#include <memory>

class SteppedVideoPlatform : public VideoPlatform {
public:
    void Init() override { m_real->Init(); }
    void Exit() override { m_real->Exit(); }
    std::unique_ptr<VideoStream> OpenVideoStream(const char* path) override { return m_real->OpenVideoStream(path); }
    std::unique_ptr<VideoDecoder> LocateDecoder(uint32_t handler, const BitmapInfoHeader* input,
                                                const BitmapInfoHeader* output) override
    {
        return m_real->LocateDecoder(handler, input, output);
    }
    uint32_t Now() override { return now; }

    uint32_t now = 0;

private:
    VideoPlatform* m_real = GetDefaultVideoPlatform();
};

// Plays the first video stream of an AVI file into a 2D surface: frames are decoded by the
// platform's decompressor, paced by the clock, straight into the target when it has the
// stream's size and depth, else into an intermediate surface stretched over the target.
#pragma once

#include "media/VideoPlatform.h"
#include "surface/DibHeader.h"
#include "surface/IndexTranslation.h"
#include "surface/Palette.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class cPalette;
class cSurfaceRef;

class VideoFrameSource {
public:
    enum State : int { Closed = 0, Stopped = 1, Playing = 2, PlayingBackwards = 3, Paused = 4 };

    // The target is not owned and must outlive the source.
    explicit VideoFrameSource(cSurfaceRef* target);
    ~VideoFrameSource();
    VideoFrameSource(const VideoFrameSource&) = delete;
    VideoFrameSource& operator=(const VideoFrameSource&) = delete;

    // 0, or -1 when the file cannot be played (the source stays closed).
    int Open(const char* fileName);
    void Close();
    // Advances to the frame due now and draws it: 1 when the target must be redrawn, 0 when
    // nothing plays.
    int Step();

    int GetState() const { return m_state; }
    void SetState(int state) { m_state = state; }
    int32_t GetCurrentFrame() const { return m_currentFrame; }
    // A seek: the next frame to decode, the clock restarting at the next step.
    void SeekToFrame(int32_t frame);
    int32_t GetFrameCount() const { return m_frameCount; }
    int32_t GetFramesPerSecond() const { return m_framesPerSecond; }
    int32_t TimeToFrame(int32_t milliseconds) const;
    int32_t FrameToTime(int32_t frame) const;
    cSurfaceRef* GetTarget() const { return m_target; }
    bool HasIntermediateSurface() const { return m_intermediate != nullptr; }
    const std::string& GetFileName() const { return m_fileName; }

private:
    bool OpenStream(const char* fileName);
    bool ReadFormats();
    // The destination and the decompressor, at the depth that makes the stretch cheapest that
    // the decompressor accepts.
    bool StartDecoding();
    // The output format of the target, or of an intermediate surface of the stream's size and
    // the given depth when the target differs from the stream.
    bool SetUpDestination(int intermediateDepth);
    // Whether the 32-bit frames of a 24-bit stream come out as its 24-bit frames converted.
    bool WidensLikeTheConversion();
    bool StartDecoder();
    // Whether the frame was read and given to the decompressor.
    bool DecodeFrame(int32_t frame, cSurfaceRef* destination);

    VideoPlatform* m_platform;
    cSurfaceRef* m_target;
    std::unique_ptr<cSurfaceRef> m_intermediate;
    LogPalette m_palette;
    // The target's own palette, put back after each decode (one reference owned).
    cPalette* m_savedPalette = nullptr;
    // Behind the intermediate surface of an 8-bit stream: for an 8-bit target of a palette of
    // its own, each frame's indices mapped to that palette at the stream's size (a quarter of a
    // doubled target's pixels), then stretched. The intermediate keeps the stream's indices, as
    // a frame need not write every pixel.
    std::unique_ptr<cSurfaceRef> m_mappedFrame;
    // The 8-bit target's palette that m_translation maps to, behind an intermediate surface
    // (one reference owned), and whether its colours differ from the stream's.
    cPalette* m_mappedPalette = nullptr;
    bool m_mapsTarget = false;
    // The stream's palette, given to the surface that each frame is decoded into (one
    // reference owned), and the map of its indices to the 8-bit target's palette behind an
    // intermediate surface.
    cPalette* m_streamPalette = nullptr;
    IndexTranslation m_translation;
    std::unique_ptr<VideoStream> m_stream;
    std::unique_ptr<VideoDecoder> m_decoder;
    uint32_t m_clockBase = 0;
    int32_t m_playPosition = -1;
    // The position at the clock base: positions are counted from there, so that the fraction
    // of a frame left at each step is kept.
    int32_t m_basePosition = 0;
    std::vector<uint8_t> m_frameBuffer;
    std::vector<uint8_t> m_sourceFormat;
    std::vector<uint8_t> m_outputFormat;
    int32_t m_framesPerSecond = 0;
    VideoStreamInfo m_info;
    int32_t m_currentFrame = 0;
    int32_t m_frameCount = 0;
    std::string m_fileName;
    int m_state = Closed;
};

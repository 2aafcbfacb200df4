// A bank animation played by a script object (Animation and Sprite): the animation read
// through an image loader, the surface the wanted frame is decoded into, the sequencer that
// steps it, and the playing members both classes share.
#pragma once

#include "ui/AnimSequencer.h"

#include <cstdint>
#include <memory>

class CImageLoader;
class CInterpretor;
class InputStream;
class cSurfaceRef;

// A surface handle that owns its surface.
struct SurfaceRefRelease {
    void operator()(cSurfaceRef* surface) const;
};
using OwnedSurfaceRef = std::unique_ptr<cSurfaceRef, SurfaceRefRelease>;
// A new empty handle, null when memory runs out.
OwnedSurfaceRef NewOwnedSurfaceRef();

enum class PlayingMember {
    Play, Stop, Pause, SetFrame, GetFrame, Resume, IsPlaying, IsPaused, GetNFrames, NextFrame,
    PrevFrame, SetSpeedFactor, GetSpeedFactor,
};

// The playing members in their order in both classes' tables, and the two constants.
#define PLAYING_MEMBERS(X)                                                                      \
    X(Play) X(Stop) X(Pause) X(SetFrame) X(GetFrame) X(Resume) X(IsPlaying) X(IsPaused)        \
    X(GetNFrames) X(NextFrame) X(PrevFrame) X(SetSpeedFactor) X(GetSpeedFactor)
inline constexpr int32_t kReverseConstant = static_cast<int32_t>(0xABCD0001u);
inline constexpr int32_t kLoopInfinite = -1;

class CBankAnimation : public CAnimatedObject {
public:
    explicit CBankAnimation(CInterpretor* interpretor);
    virtual ~CBankAnimation();
    CBankAnimation(const CBankAnimation&) = delete;
    CBankAnimation& operator=(const CBankAnimation&) = delete;

    // Runs one playing member with the interpreter's arguments.
    void ExecutePlaying(PlayingMember member);

    // Attaches a loader to the stream (taken) and makes the frame surface from the prototype
    // of the depth (0: the animation's) and kind: 0, or the error to raise (81 no loader,
    // format or prototype, 14 no frame surface). Nothing changes on failure; on success the
    // previous animation is unloaded and its frame surface handed to retired when given.
    int32_t OpenAnimation(std::unique_ptr<InputStream> stream, int32_t depth, int kind,
                          OwnedSurfaceRef* retired = nullptr);
    // Stops playing and frees the animation; the direction flags stay. The frame surface is
    // handed back (null without one) for owners that must keep it a while.
    OwnedSurfaceRef UnloadAnimation();
    // Decodes the wanted frame into the frame surface unless it is there already.
    void DecodeWantedFrame();
    void Stop();

    bool HasAnimation() const { return m_loader != nullptr; }
    cSurfaceRef* FrameSurface() const { return m_frame.get(); }
    CImageLoader* Loader() const { return m_loader.get(); }
    int32_t WantedFrame() const { return m_wantedFrame; }
    bool IsPlaying() const { return m_playing; }

    // CAnimatedObject over the loaded animation (context ignored).
    int32_t GetCurrentFrame(uint32_t context) override;
    void SetCurrentFrame(int32_t frame, uint32_t context) override;
    void ShowFrame(uint32_t context) override;
    void OnSequenceEnd(uint32_t context) override;
    uint32_t GetFrameTiming(int32_t frame, uint32_t context) override;
    int32_t GetFirstFrame(uint32_t) override { return 0; }
    int32_t GetLastFrame(uint32_t context) override;
    int32_t GetLoopStartFrame(uint32_t) override { return m_restartFrame; }
    bool IsPaused(uint32_t) override { return m_paused; }

protected:
    // The wanted frame has changed (SetCurrentFrame) and is to be shown (ShowFrame).
    virtual void OnFrameWanted() = 0;
    virtual void OnFrameShown() = 0;
    // Restarts the sequencer on the loaded animation from its first frame.
    void StartSequence(uint32_t now);

    CAnimSequencer m_sequencer;
    int32_t m_loopCount = 0;
    int32_t m_restartFrame = 0;
    int32_t m_wantedFrame = 0;
    int32_t m_speedFactor = 100;

private:
    void Play();
    int32_t FrameCount() const;

    CInterpretor* m_animInterpretor;
    std::unique_ptr<InputStream> m_stream;
    std::unique_ptr<CImageLoader> m_loader;
    OwnedSurfaceRef m_frame;
    uint32_t m_tickHandle = 0;
    bool m_paused = false;
    bool m_playing = false;
    bool m_decodedFirst = false;
};

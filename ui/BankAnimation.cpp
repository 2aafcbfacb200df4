// A bank animation played by a script object: loading through the image filters, decoding the
// wanted frame in sequence (going back rewinds and replays from the first frame), and the
// playing members.
#include "ui/BankAnimation.h"

#include "core/HostPlatform.h"
#include "core/InputStream.h"
#include "core/Interpretor.h"
#include "core/Value.h"
#include "surface/Palette.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfaceRef.h"
#include "surface/filters/ImageLoader.h"

#include <new>

// unique_ptr does not call its deleter for a null pointer, so the handle needs no test here.
void SurfaceRefRelease::operator()(cSurfaceRef* surface) const
{
    surface->Release();
    delete surface;
}

OwnedSurfaceRef NewOwnedSurfaceRef() { return OwnedSurfaceRef(new (std::nothrow) cSurfaceRef); }

CBankAnimation::CBankAnimation(CInterpretor* interpretor) : m_animInterpretor(interpretor)
{
    // Mode 0 is duration mode, so the sequencer reads GetFrameTiming as milliseconds.
    m_sequencer.Start(this, GetHostPlatform().Now(), 0);
}

// While playing, the interpreter's tick list holds a pointer to m_sequencer, a member of this
// object; Stop takes it out before the memory goes.
CBankAnimation::~CBankAnimation() { Stop(); }

int32_t CBankAnimation::FrameCount() const { return m_loader ? m_loader->GetFrameCount() : 0; }

int32_t CBankAnimation::OpenAnimation(std::unique_ptr<InputStream> stream, int32_t depth, int kind,
                                      OwnedSurfaceRef* retired)
{
    const CImageFltManager* filters = m_animInterpretor->GetImageFilters();
    if (!filters)
        return 81;
    auto loader = std::make_unique<CImageLoader>(filters);
    // The loader gets a plain pointer to the stream, which stays owned here. Up to UnloadAnimation
    // everything new lives in locals, so an early return frees it and leaves the members
    // untouched.
    if (loader->AttachStream(stream.get()) != 0 || loader->GetFrameCount() < 1)
        return 81;
    if (depth == 0)
        depth = loader->GetDepth();
    cSurfaceRef* prototype = nullptr;
    GetPrototypeSurface(&prototype, depth, kind, 0);
    if (!prototype)
        return 81;
    OwnedSurfaceRef frame = NewOwnedSurfaceRef();
    if (!frame)
        return 14;
    frame->Create(loader->GetWidth(), loader->GetHeight(), prototype);
    if (!frame->IsValid())
        return 14;
    if (frame->Depth() <= 8 && loader->GetPaletteEntries())
        frame->SetPaletteEntries(loader->GetPaletteEntries(), 0);
    // This has to come before the members are filled, because it resets them. Without retired, the
    // old frame surface is freed when previous goes out of scope.
    OwnedSurfaceRef previous = UnloadAnimation();
    if (retired)
        *retired = std::move(previous);
    // Moving the unique_ptr does not move the stream itself, so the pointer given to the loader
    // still holds.
    m_stream = std::move(stream);
    m_loader = std::move(loader);
    m_frame = std::move(frame);
    m_decodedFirst = false;
    // The animation's parameter counts plays and m_loopCount counts repeats: 1 gives 0 repeats, 3
    // gives 2, and 0 gives -1, which is kLoopInfinite.
    m_loopCount = m_loader->GetAnimParam1() - 1;
    m_restartFrame = m_loader->GetAnimParam2();
    return 0;
}

OwnedSurfaceRef CBankAnimation::UnloadAnimation()
{
    Stop();
    // The loader goes before the stream it was attached to.
    m_loader.reset();
    m_stream.reset();
    m_loopCount = m_restartFrame = m_wantedFrame = 0;
    m_paused = m_playing = false;
    m_speedFactor = 100;
    return std::move(m_frame);
}

void CBankAnimation::StartSequence(uint32_t now)
{
    m_sequencer.Start(this, now, 0);
    m_wantedFrame = 0;
    m_sequencer.m_loopsLeft = m_sequencer.m_loopCount = m_loopCount;
}

void CBankAnimation::DecodeWantedFrame()
{
    // Until the first image has been decoded the loader's current frame says nothing about the
    // surface, so it is compared only once m_decodedFirst is set.
    if (!m_loader || !m_frame || (m_decodedFirst && m_wantedFrame == m_loader->GetCurrentFrame()))
        return;
    cSurface* surface = m_frame->Surface();
    // When the lock fails nothing is marked as decoded, and the next call tries again.
    if (!surface->Lock())
        return;
    uint8_t* bits = surface->Info().row0;
    const int32_t pitch = surface->Info().rowStep;
    if (!m_decodedFirst) {
        LogPalette palette;
        const LogPalette* paletteArg = nullptr;
        if (m_frame->Depth() <= 8) {
            // At 8 bits or fewer the loader is given the frame surface's own palette; deeper
            // surfaces pass null.
            palette.count = static_cast<uint16_t>(m_frame->GetPaletteEntries(palette.entries, 0, 256));
            paletteArg = &palette;
        }
        // The first decode starts from frame 0 whatever frame is wanted. For frame 5, ReadImage
        // puts frame 0 into the surface and SeekFrame then goes on to 5; if ReadImage fails, the
        // seek is left out.
        m_loader->Rewind();
        if (m_loader->ReadImage(bits, m_frame->Width(), m_frame->Height(), pitch, m_frame->Depth(),
                                paletteArg, nullptr) == 0)
            m_decodedFirst = true;
        if (m_decodedFirst && m_wantedFrame != 0)
            m_loader->SeekFrame(bits, pitch, m_wantedFrame);
    } else {
        m_loader->SeekFrame(bits, pitch, m_wantedFrame);
    }
    surface->Unlock();
}

int32_t CBankAnimation::GetCurrentFrame(uint32_t)
{
    if (!m_loader)
        return 0;
    // Before the first decode no frame is current. With -1, GoToFrame(0) sees a change and shows
    // frame 0, and a step forwards from -1 also gives 0.
    return m_decodedFirst ? m_loader->GetCurrentFrame() : -1;
}

void CBankAnimation::SetCurrentFrame(int32_t frame, uint32_t)
{
    if (m_loader) {
        const int32_t last = FrameCount() - 1;
        // With three frames, 7 becomes 2 and -4 becomes 0. Without an animation the number is kept
        // as given.
        frame = frame < 0 ? 0 : (frame > last ? last : frame);
    }
    m_wantedFrame = frame;
    OnFrameWanted();
}

void CBankAnimation::ShowFrame(uint32_t) { OnFrameShown(); }

// Stop leaves m_wantedFrame alone, so the frame the sequence ended on stays the wanted one.
void CBankAnimation::OnSequenceEnd(uint32_t) { Stop(); }

uint32_t CBankAnimation::GetFrameTiming(int32_t frame, uint32_t)
{
    const uint32_t d = m_loader ? m_loader->GetFrameDelay(frame) : 20;
    // A frame of 100 ms lasts 50 ms at factor 200 and 200 ms at factor 50. The product is taken in
    // 64 bits so that a long delay cannot overflow, and a result of 0, such as 3 ms at 400, is
    // raised to 1.
    const uint32_t timing = m_speedFactor == 100 ? d : static_cast<uint32_t>(uint64_t(d) * 100 / uint32_t(m_speedFactor));
    return timing < 1 ? 1 : timing;
}

int32_t CBankAnimation::GetLastFrame(uint32_t) { return FrameCount() - 1; }

void CBankAnimation::Stop()
{
    // The tick handle is valid only while m_playing is set, so a repeated Stop must not reach the
    // removal.
    if (!m_playing)
        return;
    m_paused = m_playing = false;
    m_animInterpretor->RemoveAnimatedObject(m_tickHandle);
    m_tickHandle = 0;
}

void CBankAnimation::Play()
{
    CInterpretor* in = m_animInterpretor;
    // Leaves the tick list first, since the sequencer is added again below and m_tickHandle can
    // hold one entry only.
    Stop();
    const int count = in->GetArgCount() < 3 ? in->GetArgCount() : 3;
    for (int i = 0; i < count; ++i) {
        const CValue* value = in->GetArg(i);
        // An argument left out or not a number keeps the value already there, such as the loop
        // count read from the animation.
        if (in->IsArgDefault(i) || (value->GetType() != CValue::Int && value->GetType() != CValue::Double))
            continue;
        const int32_t number = value->GetInt();
        if (i == 0) {
            m_loopCount = number;
        } else if (i == 1) {
            m_restartFrame = number >= FrameCount() ? FrameCount() - 1 : number;
        } else {
            // A direction constant carries 0xABCD in its high half and the flags in its low half:
            // 0xABCD0001 adds kSequenceReverse. The flags are added to those already set.
            if ((static_cast<uint32_t>(number) & 0xABCD0000u) != 0xABCD0000u)
                in->RaiseError(14);
            m_sequencer.m_flags |= static_cast<uint32_t>(number) & 0xFFFF;
        }
    }
    // Stepping needs frames.
    if (!m_loader)
        return;
    const int32_t start = (m_sequencer.m_flags & kSequenceReverse) ? GetLastFrame(0) : 0;
    // Set directly because GoToFrame compares with the decoded frame: if frame 0 is decoded while
    // 5 is wanted, GoToFrame(0) changes nothing and 5 would stay wanted.
    m_wantedFrame = start;
    m_sequencer.m_loopsLeft = m_sequencer.m_loopCount = m_loopCount;
    const uint32_t now = GetHostPlatform().Now();
    // This also makes now the step time, so the starting frame's duration is counted from here.
    m_sequencer.GoToFrame(now, start);
    m_tickHandle = in->AddAnimatedObject(&m_sequencer);
    m_playing = true;
}

void CBankAnimation::ExecutePlaying(PlayingMember member)
{
    CInterpretor* in = m_animInterpretor;
    CValue* result = in->GetResult();
    switch (member) {
    case PlayingMember::Play: Play(); break;
    case PlayingMember::Stop: Stop(); break;
    // Pausing has an effect only while playing; a pause already set is kept.
    case PlayingMember::Pause: m_paused = m_paused || m_playing; break;
    case PlayingMember::Resume:
        if (m_playing)
            m_paused = false;
        break;
    case PlayingMember::SetFrame:
        // GoToFrame ignores a frame outside the sequence but still restarts the current frame's
        // time.
        if (m_loader && in->GetArgCount() > 0 && !in->IsArgDefault(0))
            m_sequencer.GoToFrame(GetHostPlatform().Now(), in->GetArgInt(0));
        break;
    // The wanted frame is reported, even if no paint has decoded it yet.
    case PlayingMember::GetFrame: result->SetInt(m_wantedFrame); break;
    case PlayingMember::IsPlaying: result->SetInt(m_playing); break;
    case PlayingMember::IsPaused: result->SetInt(m_paused); break;
    case PlayingMember::GetNFrames: result->SetInt(FrameCount()); break;
    case PlayingMember::NextFrame:
        if (m_loader)
            m_sequencer.StepForward(GetHostPlatform().Now());
        break;
    case PlayingMember::PrevFrame:
        if (m_loader)
            m_sequencer.StepBackward(GetHostPlatform().Now());
        break;
    case PlayingMember::SetSpeedFactor:
        if (in->GetArgCount() == 0 || in->IsArgDefault(0))
            m_speedFactor = 100;
        else
            m_speedFactor = in->GetArgInt(0) < 1 ? 1 : in->GetArgInt(0);
        break;
    case PlayingMember::GetSpeedFactor: result->SetInt(m_speedFactor); break;
    }
}

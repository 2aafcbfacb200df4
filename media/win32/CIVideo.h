// The script class Video: a video file shown in an MCI video window (top-level or a child of a
// script Window), or decoded by a frame source into the drawing buffer of a Surface object or
// of a 3D Texture's Surface, driven by the message pump.
#pragma once

#include "ui/win32/CIChildWindow.h"

#include <cstdint>
#include <memory>
#include <string>

class CISurface;
class VideoFrameSource;

// The MCI video window and the surface mode behind the Video class.
class CMCIWnd : public CIChildWindow {
public:
    CMCIWnd(CInterpretor* interpretor, ClassInfo* info);
    ~CMCIWnd() override;

    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    void Construct() override;
    // Window mode: creates the MCI window and opens the medium in it.
    void OnConstructed() override;
    bool IsReferenced() override { return true; }
    // Surface mode: steps the frame source and redraws the target.
    void Refresh() override;

    bool HasFrameSource() const { return m_frameSource != nullptr; }
    bool IsPlayingInSurface() const;

protected:
    void ExecuteVideo(int memberId);

private:
    void OpenInSurface(CISurface* surface, const char* fileName);
    void SetUpMedia();
    bool IsFramesMode() const { return (m_options & 16) != 0; }
    int32_t Send(uint32_t message, uintptr_t wParam, intptr_t lParam);
    // The result of a command message, kept as the last error.
    void Command(uint32_t message, uintptr_t wParam, intptr_t lParam);
    void SetTimeFormat(bool frames);
    int32_t GetMode();
    int32_t PositionIn(bool frames);

    CISurface* m_surfaceTarget = nullptr;
    // A Texture played into: m_surfaceTarget is its Surface, and the Video dies with it.
    CIBaseClassImpl* m_textureTarget = nullptr;
    std::unique_ptr<VideoFrameSource> m_frameSource;
    bool m_backwards = false;
    int32_t m_frameCount = 0;
    int32_t m_duration = 0;
    int32_t m_lastError = 0;
    int32_t m_zoom = 100;
    uint32_t m_options = 0x80000000u;
    std::string m_fileName;
};

class CIVideo final : public CMCIWnd {
public:
    explicit CIVideo(CInterpretor* interpretor);
    void Execute(int memberId) override;

    // The pump's pass: every live Video of the interpreter that has a frame source.
    static void RefreshAllOpen(CInterpretor* interpretor);
    static bool IsAnyPlayingInSurface(CInterpretor* interpretor);
};

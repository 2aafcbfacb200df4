// The script class Animation: a bank animation or an image file played frame by frame in a
// child window of its own, or painted over the whole back surface of a Surface or of a 3D
// Texture's Surface given at construction (then without a window, and dying with it).
#pragma once

#include "ui/AnimationPlayer.h"
#include "ui/win32/CIChildWindow.h"

class CISurface;

class CIAnimation final : public CIChildWindow, public CAnimationPlayer {
public:
    explicit CIAnimation(CInterpretor* interpretor);
    ~CIAnimation() override;

    void Execute(int memberId) override;
    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    void Construct() override;
    // Paints the wanted frame in the window, else over the target Surface.
    void Refresh() override;

    // WM_PAINT of the window: the wanted frame stretched over the client area.
    void Paint(HDC dc);

private:
    void OnFrameWanted() override { MarkDirty(); }
    void OnFrameShown() override { MarkDirty(); }
    // Step 6 of loading: unset places become 0, unset sizes the animation's.
    void TakeAnimationPlace();
    void PaintOnWindow(HDC dc);

    CISurface* m_target = nullptr;
    CIBaseClassImpl* m_targetTexture = nullptr;  // a Texture: painted into the Surface it keeps
};

void RegisterAnimationClass();

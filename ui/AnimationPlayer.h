// The playing side of the Animation class, apart from its window: the animation found by name
// in the application's animation banks or as an image file, and the wanted frame stretched
// over a destination surface.
#pragma once

#include "ui/BankAnimation.h"

#include <cstdint>

class CAnimationPlayer : public CBankAnimation {
public:
    using CBankAnimation::CBankAnimation;

    // Opens the animation of that name: an element of the animation banks, else the element
    // or file of that full name (a still image is one frame). 0, or the error to raise: 14 no
    // name, element or file, or no frame surface; 81 no filters, an unknown format or no
    // prototype for the depth.
    int32_t Load(CInterpretor* interpretor, const char* name);
    // Shows the first frame, stopped, with the animation's loop count.
    void Rewind(uint32_t now) { StartSequence(now); }
    // Decodes the wanted frame and stretches it over tx, ty, tw, th of target, opaque and
    // without smoothing. False without a frame surface.
    bool PaintFrame(cSurfaceRef* target, int tx, int ty, int tw, int th);
};

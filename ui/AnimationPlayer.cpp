// Loading an Animation's frames by name and painting the wanted frame.
#include "ui/AnimationPlayer.h"

#include "core/AppContainer.h"
#include "core/Bank.h"
#include "core/ContainerFormat.h"
#include "core/Interpretor.h"
#include "surface/Surface.h"
#include "surface/SurfaceRef.h"
#include "ui/AppStreams.h"

int32_t CAnimationPlayer::Load(CInterpretor* interpretor, const char* name)
{
    // A null name and an empty one are both refused here, before the interpreter's section is
    // changed.
    if (!name || !*name)
        return 14;
    interpretor->SelectProgramSection();
    AppContainerReader* container = interpretor->GetContainer();
    // The animation banks are searched first; only a name they do not hold goes on to the lookup
    // by full name.
    CElement* element = container ? container->FindElementByName(name, ContainerFormat::kBankAnimations, true)
                                  : nullptr;
    std::unique_ptr<InputStream> stream = element ? element->OpenStream(true) : OpenNamedStream(interpretor, name);
    if (!stream)
        return 14;
    // Depth 0 keeps the animation's own depth. The stream is given away here, and on an error the
    // animation loaded before stays.
    return OpenAnimation(std::move(stream), 0, kKindDIB);
}

bool CAnimationPlayer::PaintFrame(cSurfaceRef* target, int tx, int ty, int tw, int th)
{
    cSurfaceRef* frame = FrameSurface();
    if (!frame || !target)
        return false;
    // Decoding waits for the paint, so several sequencer steps between two paints cost one
    // decoding call.
    DecodeWantedFrame();
    return frame->StretchToRect(target, tx, ty, tw, th, 0, 0, 0, 0);
}

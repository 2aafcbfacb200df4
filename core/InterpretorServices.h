// The services of the player's other libraries that the interpreter reaches when it is set up,
// reset and shut down, and on every pump pass. The script engine core sits below those
// libraries, so the program plugs their functions in at start (app/Module.cpp); an entry left
// null means the service is not part of this program, and the interpreter goes on without it.
#pragma once

#include <cstdint>

class CIBaseClassImpl;
class CIFontContainer;
class CImageFltManager;
class CInterpretor;
class LorNetLibrary;

// The default sound device as the interpreter holds it: reset (given 0) at every reset of the
// run, deleted (given 1) at shutdown.
class CSoundDeviceObject {
public:
    virtual void Delete(int flags) = 0;
    virtual void Reset(int flags) = 0;

protected:
    virtual ~CSoundDeviceObject() = default;
};

struct InterpretorServices {
    // Sound, music and video: the default device of the sound manager (null when none can be
    // made), the hidden window that receives MCI notifications, and the pass over the Video
    // objects that have a medium open.
    CSoundDeviceObject* (*createDefaultSoundDevice)();
    void* (*createMciCallbackWindow)(CInterpretor* interpretor);
    void (*destroyMciCallbackWindow)(void* window);
    void (*refreshOpenVideos)(CInterpretor* interpretor);
    bool (*isVideoPlayingInSurface)(CInterpretor* interpretor);
    // The image filters with every filter created; null when they cannot be.
    CImageFltManager* (*createImageFilters)();
    void (*deleteImageFilters)(CImageFltManager* filters);
    // The networking library root and one pass of it, which answers whether it handled a
    // message (more may wait behind it, and replies wait to be sent by the next pass), or with
    // sendOnly, at the end of a wait pass, only sends what the event handlers queued; whether
    // the waits must run its passes back to back, and otherwise the signal its sockets raise,
    // to wait on beside the input (null when it has nothing open).
    LorNetLibrary* (*createNetLibrary)(CInterpretor* interpretor);
    void (*deleteNetLibrary)(LorNetLibrary* library);
    bool (*serviceNetworking)(CInterpretor* interpretor, bool sendOnly);
    bool (*networkingNeedsPasses)(CInterpretor* interpretor, void** signal);
    // The default font container.
    CIFontContainer* (*createFontContainer)(CInterpretor* interpretor);
    void (*deleteFontContainer)(CIFontContainer* container);
    // The window handle of a Window object (the current window).
    void* (*windowHandleOf)(CIBaseClassImpl* window);
};

// Installs the services (null removes them); the table must outlive its use.
void SetInterpretorServices(const InterpretorServices* services);
// The installed services; every entry null when none are installed.
const InterpretorServices& GetInterpretorServices();

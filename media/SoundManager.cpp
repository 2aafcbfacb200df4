#include "media/SoundManager.h"

#include <new>

void SoundDevice::Delete(int flags)
{
    if (flags & 1)
        delete this;
}

SoundDevice* SoundManager::CreateDevice(int, void*) { return new (std::nothrow) SoundDevice; }

SoundManager* GetSoundManager()
{
    static SoundManager manager;
    return &manager;
}

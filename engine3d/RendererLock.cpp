/*
 * The lock is built on first call, whichever file asks first.
 */
#include "engine3d/RendererLock.h"

std::recursive_mutex& RendererLock()
{
    static std::recursive_mutex lock;
    return lock;
}

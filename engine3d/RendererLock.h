// The one lock of the scene model: held by a renderer for the whole of a 3D frame, so that at
// most one frame of the process is built at a time. It nests on one thread.
#pragma once

#include <mutex>

std::recursive_mutex& RendererLock();

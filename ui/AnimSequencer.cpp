// The sequencer over the CAnimatedObject interface, made once for every owner that uses it.
#include "ui/AnimSequencer.h"

template class CFrameSequencer<CAnimatedObject>;

// The settings dialog in the portable build: there is no window to run it in, so it ends as
// if cancelled.
#ifndef _WIN32

#include "input/GameSetupDialog.h"

int32_t RunGameSetupDialog(GameInputConfig&, void*, void*, RefString&)
{
    return 2;
}

#endif

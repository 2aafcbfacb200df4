// The script class Keyboard: key state and the key events of script windows.
// A singleton made at every reset; New refuses it.
// Its members join with the rest of its library; until then it has its class record only.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "core/Refresh.h"

class CIKeyboard : public CIBaseClassImpl, public CIBaseMessages {
public:
    explicit CIKeyboard(CInterpretor* interpretor);
    bool IsReferenced() override { return true; }
    // Sees every message before it is dispatched; nothing is handled yet.
    int OnMessage(const HostMessage&) override { return 0; }
};

// Registers the maker of the singleton.
void RegisterKeyboardClass();

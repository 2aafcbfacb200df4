// The script class Clipboard: texts, pictures (as Surfaces), sounds (as WAV data) and raw
// bytes under formats registered by name, exchanged with the Windows clipboard.
#pragma once

#include "core/CIBaseClassImpl.h"

class CIClipboard : public CIBaseClassImpl {
public:
    explicit CIClipboard(CInterpretor* interpretor);
    void Execute(int memberId) override;
    int OnObjectDying(CIBaseClassImpl*) override { return 0; }

private:
    void GetText();
    void GetImage();
    void PutData();
    void GetSound();
    void GetBinary();
};

// Registers the member table and the maker.
void RegisterClipboardClass();

// The script class Disk: drives, folders and file names.
// A singleton made at every reset; New refuses it.
// Its members join with the rest of its library; until then it has its class record only.
#pragma once

#include "core/CIBaseClassImpl.h"

class CIDisk : public CIBaseClassImpl {
public:
    explicit CIDisk(CInterpretor* interpretor);
    bool IsReferenced() override { return true; }
};

// Registers the maker of the singleton.
void RegisterDiskClass();

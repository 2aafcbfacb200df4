// The root of the networking library, held by the interpreter for its whole life: the list of
// library instances (one per networking script object) and the service pass that drives them.
#pragma once

class CInterpretor;

class LorNetLibrary {
public:
    explicit LorNetLibrary(CInterpretor* interpretor) : m_interpretor(interpretor) {}
    LorNetLibrary(const LorNetLibrary&) = delete;
    LorNetLibrary& operator=(const LorNetLibrary&) = delete;

    // One pass over every endpoint of every instance.
    void Service() {}
    // True while a library instance is open (the waits then keep servicing it pass after pass).
    bool HasOpenInstance() const { return m_openInstances != 0; }
    CInterpretor* GetInterpretor() const { return m_interpretor; }

private:
    CInterpretor* m_interpretor;
    int m_openInstances = 0;
};

// One pass of the interpreter's networking library.
void ServiceNetworking(CInterpretor* interpretor);
// True while the interpreter's networking library has an instance open.
bool IsNetworkingOpen(CInterpretor* interpretor);

// The networking script classes: Lor owns one library instance; LorPlayer, LorChannel, LorUser,
// LorServer, LorConnection and LorSession each stand for one library object, made on the
// library's side; LorStats is a snapshot of a statistics record.
//
// A linked script object holds one count on itself while its library object lives, so that it
// is not collected; the library object's death notice drops that count and clears the link, and
// from then on every member answers 0 or "". Deleting a linked script object destroys its
// library object. Library events become queued script events, posted only when the script
// object they belong to exists and has a handler for them.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "core/Value.h"
#include "net/LorNetStats.h"

#include <cstdint>

class LorNetLibrary;
class LorNetObject;

class CILorClassImpl : public CIBaseClassImpl {
public:
    CILorClassImpl(CInterpretor* interpretor, int classId);
    ~CILorClassImpl() override;

    // Forgets the library object, then destroys it.
    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl*) override { return 0; }
    // Drops the link, and the count it held, without touching the library object.
    void ForgetLibraryObject();

    LorNetObject* GetLibraryObject() const { return m_object; }
    // Links a library object: the object names this script object as its owner; with
    // holdCount, this one holds a count on itself until the object dies.
    void Link(LorNetObject* object, bool holdCount);
    // The handler of event slot i, 0 when unset.
    uint32_t GetHandler(int slot) const { return m_handlers[slot]; }
    // The library object's requests wait until the posted event (a connection's
    // new-connection event) has been handled: IsHeld answers true until then.
    void HoldUntilHandled(uint32_t event) { m_holdingEvent = event; }
    bool IsHeld();

    static constexpr int kMaxHandlers = 7;

protected:
    // The members every linked class shares: private data, handler assignment (events[i] is
    // the member of slot i) and, for a lost library object, the result 0 ("" for the members
    // in texts). False when the member is left to the class.
    bool ExecuteShared(int memberId, int setPrivateData, int getPrivateData, const int* events,
                       int eventCount, const int* texts, int textCount);

    LorNetObject* m_object = nullptr;
    bool m_holdsCount = false;
    CValue m_privateData;
    uint32_t m_handlers[kMaxHandlers] = {};
    uint32_t m_holdingEvent = 0;
};

// The script object of a library object: its owner, or a new one linked to it. None when the
// library's interpreter is gone or is destroying its objects.
CILorClassImpl* LorWrapperOf(LorNetLibrary& root, LorNetObject* object, int classId);

// Installs the script callbacks on the interpreter's library root.
void InstallLorCallbacks(LorNetLibrary& root);

class CILorStats : public CIBaseClassImpl {
public:
    explicit CILorStats(CInterpretor* interpretor);
    void Execute(int memberId) override;
    int OnObjectDying(CIBaseClassImpl*) override { return 0; }
    void SetRecord(const LorNetStats& stats) { m_stats = stats; }

private:
    LorNetStats m_stats;
};

// A new LorStats holding a copy of the record (its result slot set), or the result 0 when none
// can be made.
void ReturnLorStats(CInterpretor* interpretor, const LorNetStats* stats);

void RegisterLorClass();
void RegisterLorPlayerClass();
void RegisterLorChannelClass();
void RegisterLorUserClass();
void RegisterLorServerClass();
void RegisterLorConnectionClass();
void RegisterLorSessionClass();
void RegisterLorStatsClass();

// Arguments of the sending members, shared by the class files.
namespace lorscript {
// The text argument i, null when it is omitted or empty (nothing is sent then); script error 14
// when it is longer than limit bytes, which the receiver would refuse.
const char* SendableText(CInterpretor* interpretor, int i, uint32_t limit, uint32_t* length);
// The tag argument i: its low 16 bits, 0 when omitted.
uint16_t Tag(CInterpretor* interpretor, int i);
// The index argument i, 0 when omitted.
int32_t Index(CInterpretor* interpretor, int i);
// The result slot set to the script object of a library object (0 for none).
void ReturnObject(CInterpretor* interpretor, LorNetLibrary& root, LorNetObject* object,
                  int classId);
// The result slot set to a text (null is "").
void ReturnText(CInterpretor* interpretor, const char* text);
} // namespace lorscript

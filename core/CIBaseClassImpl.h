// The base of every object a script can hold: built-in objects, script-made objects, call
// scopes and the interpreter itself. It keeps the values that refer to it, so that its
// destruction can null them, its reference count, and its place in its class's live list.
#pragma once

#include "core/VariableRecord.h"
#include "core/VariableTable.h"

#include <cstdint>
#include <memory>
#include <vector>

class CInterpretor;
class CValue;
class MemberIndex;
struct MemberRecord;

// What the interpreter knows of one class id.
struct ClassInfo {
    CInterpretor* interpretor = nullptr;
    const MemberIndex* index = nullptr;  // member lookup by name; null when not in the program
    const MemberRecord* table = nullptr; // member table, first record included
    char* name = nullptr;                // owned copy of the class name
    int classId = 0;
    // Members above the boundary are constants, read through getters[id - boundary - 1].
    int constantBoundary = 0;
    void (*const* getters)(CInterpretor*) = nullptr;
};

class CIBaseClassImpl {
public:
    CIBaseClassImpl(CInterpretor* interpretor, ClassInfo* info, bool enter);
    virtual ~CIBaseClassImpl();
    CIBaseClassImpl(const CIBaseClassImpl&) = delete;
    CIBaseClassImpl& operator=(const CIBaseClassImpl&) = delete;

    // Runs a member through the class's method table.
    virtual void Execute(int memberId);
    // Leaves the live list and deletes the object (flag 1 while the run state is cleared).
    virtual void Destroy(int flag);
    // Another object dies: drop references to it; answer 1 to die with it.
    virtual int OnObjectDying(CIBaseClassImpl* dying);
    // The script constructor: reads the arguments of New; the base only marks constructed.
    virtual void Construct();
    // Gives the instance number and sets the constructed flag.
    virtual void OnConstructed();
    virtual void ClearConstructed();
    // Whether the object must survive the collection of unreferenced objects.
    virtual bool IsReferenced();

    void AddReferringValue(CValue* value);
    void RemoveReferringValue(CValue* value);
    // Every value that refers to the object becomes integer 0, without telling the object.
    void ForgetReferringValues();
    // Marks the object to die with another; 0 when it was marked already.
    int BeginDestroy();

    CInterpretor* GetInterpretor() const { return m_interpretor; }
    int GetClassId() const { return m_classId; }
    ClassInfo* GetClassInfo() const { return m_classInfo; }
    bool IsConstructed() const { return m_constructed; }
    uint32_t GetInstanceNumber() const { return m_instance; }
    int GetReferenceCount() const { return m_referenceCount; }
    // Whether any value holds the object (every value holding one is in its list).
    bool IsHeldByValues() const { return m_referringCount > 0; }
    void AddReference() { ++m_referenceCount; }
    void DropReference() { --m_referenceCount; }
    int GetDyingMark() const { return m_dying; }
    void SetDyingMark(int mark) { m_dying = mark; }

    // Live-list links (the interpreter's list of its class id, newest first); a call scope's
    // next link chains the scopes of the calls under way instead (see CInterpretor::TakeScope).
    CIBaseClassImpl* m_liveNext = nullptr;
    CIBaseClassImpl* m_livePrevious = nullptr;
    bool m_inLiveList = false;

protected:
    CInterpretor* m_interpretor;
    ClassInfo* m_classInfo;
    CValue** m_referring = nullptr;
    int m_referringCount = 0;
    int m_referringCapacity = 0;
    uint32_t m_instance = 0;
    bool m_constructed = false;
    int m_dying = 0;
    int m_classId;
    int m_referenceCount = 0;

    friend class CInterpretor;
};

// An object that owns named variables: the interpreter (globals), call scopes and
// script-made objects (class id 0).
class CIBaseObjectVar : public CIBaseClassImpl {
public:
    CIBaseObjectVar(CInterpretor* interpretor, ClassInfo* info, bool enter);
    ~CIBaseObjectVar() override;

    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;

    // The table's record of the key, else a parameter's (the later of two of the same name).
    VariableRecord* FindVariable(uint32_t key) const
    {
        return m_slotCount ? FindWithSlots(key) : m_variables.Find(key);
    }
    // The parameter in slot i when it has this key, else null.
    VariableRecord* SlotVariable(uint32_t i, uint32_t key) const
    {
        return i < m_slotCount && m_slots->keys[i] == key ? &m_slots->records[i] : nullptr;
    }
    // The slot FindVariable finds the key in, or -1 when it is not a parameter's.
    int SlotOf(uint32_t key) const;
    // Makes a variable at a block depth (error 15 when memory runs out).
    VariableRecord* AddVariable(uint32_t key, int depth);
    VariableRecord* MakeInParked(uint32_t key, int depth);
    // Binds a call's parameter to the next slot of the scope; null, with nothing changed, when
    // the slots are full or hold parameters of another depth (the table takes it then).
    VariableRecord* BindSlot(uint32_t key, int depth);
    // Binds a whole parameter list as BindSlot binds its names one by one, each given its
    // argument (the omitted value past them), chains the chains of their keys; false, with
    // nothing changed, when the scope holds parameters already.
    bool BindSlots(const uint32_t* keys, uint32_t count, uint8_t chains, int depth, const CValue* args,
                   uint32_t argCount);
    static constexpr uint32_t SlotCapacity = 8;
    bool HasVariables() const { return m_slotCount || m_variables.Count(); }
    // Destroys every variable made at this depth or deeper.
    void RemoveVariablesFrom(int depth)
    {
        if (depth <= m_deepest)
            RemoveVariablesBelow(depth);
    }
    void RemoveAllVariables();
    void RemoveCallVariables(int depth);
    CVariableTable& Variables() { return m_variables; }

protected:
    // A call's parameters, which are made and destroyed with every call: records the scope
    // keeps while it is pooled, found without the table and never entered into it.
    struct ParameterSlots {
        static constexpr uint32_t Capacity = SlotCapacity;
        explicit ParameterSlots(CInterpretor* interpretor);
        uint32_t keys[Capacity] = {};
        VariableRecord records[Capacity];
    };

    VariableRecord* FindWithSlots(uint32_t key) const;
    void MakeSlots();
    void RemoveVariablesBelow(int depth);
    void RemoveBlockVariables(int depth);
    // Destroys the parameters and the table's variables of this depth or deeper in the order
    // a walk of the table alone would take them if the parameters were its oldest entries.
    void RemoveWithSlots(int depth);
    void RemoveSlots();
    VariableRecord* MadeNewest(VariableRecord* record, int depth);
    void ListBlockVariable(VariableRecord* record);
    bool TakeNewest(int depth);
    void Park(VariableRecord* record);
    void ParkReplacing(VariableRecord* record);
    bool TakeListedVariables(int depth);
    bool TakeBlockVariables(int depth);

    CVariableTable m_variables;
    std::unique_ptr<ParameterSlots> m_slots;
    uint32_t m_slotCount = 0;
    int m_slotDepth = 0;
    uint8_t m_slotChains = 0;  // bit c set: a parameter's key falls in chain c
    // No variable is deeper than this, so that leaving a block above every variable of the
    // table (the globals' blocks, mostly) walks nothing.
    int m_deepest = NoDepth;
    // The variable made last while it lives, and the depth no other variable was deeper than
    // when it was made: leaving a block that only it is as deep as takes it alone.
    VariableRecord* m_newest = nullptr;
    int m_deepestBeforeNewest = NoDepth;
    // For the globals: the record of a block's lone variable whose block ended, held in the
    // table (its entry m_parkedEntry) with its value released, kept so that the next variable
    // of its name made while no other global has that name is made in it. The name tokens that
    // found it keep their cache entries through both changes, which no other look-up can see
    // (see TakeNewest).
    VariableRecord* m_parked = nullptr;
    uint32_t m_parkedEntry = 0;
    // The newest variable was made in the parked record: no other global has its name.
    bool m_newestMadeInParked = false;
    // For the globals, which can be many: the variables made inside blocks (depth 1 and
    // deeper) while the table was large, in the order they were made, so that leaving a block
    // finds its variables at the end instead of walking the whole table; in depth order unless
    // a variable was made below a deeper one still alive. No variable made while the table was
    // small is deeper than m_unlistedDeepest.
    bool m_tracksBlockMade = false;
    std::vector<VariableRecord*> m_blockMade;
    bool m_blockMadeInOrder = true;
    int m_unlistedDeepest = NoDepth;
    // A table this small is walked rather than listed.
    static constexpr uint32_t SmallTable = 16;
    static constexpr int NoDepth = -0x7fffffff - 1;
};

inline int CIBaseObjectVar::SlotOf(uint32_t key) const
{
    for (uint32_t i = m_slotCount; i-- > 0;) {
        if (m_slots->keys[i] == key)
            return static_cast<int>(i);
    }
    return -1;
}

// The table's records are newer than the parameters (those beyond the slots, and the call's
// locals), so they shadow the slots as a newer entry of a chain does.
inline VariableRecord* CIBaseObjectVar::FindWithSlots(uint32_t key) const
{
    if (VariableRecord* record = m_variables.Find(key))
        return record;
    int slot = SlotOf(key);
    return slot >= 0 ? &m_slots->records[slot] : nullptr;
}

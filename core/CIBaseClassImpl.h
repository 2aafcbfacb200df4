// The base of every object a script can hold: built-in objects, script-made objects, call
// scopes and the interpreter itself. It keeps the values that refer to it, so that its
// destruction can null them, its reference count, and its place in its class's live list.
#pragma once

#include "core/VariableTable.h"

#include <cstdint>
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

    // Live-list links (the interpreter's list of its class id, newest first).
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

    VariableRecord* FindVariable(uint32_t key) const { return m_variables.Find(key); }
    // Makes a variable at a block depth (error 15 when memory runs out).
    VariableRecord* AddVariable(uint32_t key, int depth);
    // Destroys every variable made at this depth or deeper.
    void RemoveVariablesFrom(int depth)
    {
        if (depth <= m_deepest)
            RemoveVariablesBelow(depth);
    }
    void RemoveAllVariables();
    CVariableTable& Variables() { return m_variables; }

protected:
    void RemoveVariablesBelow(int depth);
    void ListBlockVariable(VariableRecord* record);
    bool TakeBlockVariables(int depth);

    CVariableTable m_variables;
    // No variable is deeper than this, so that leaving a block above every variable of the
    // table (the globals' blocks, mostly) walks nothing.
    int m_deepest = NoDepth;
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

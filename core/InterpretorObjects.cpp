// The built-in class framework: object lists, member dispatch guards, argument readers,
// temporary buffers, New, Delete with dependants, and the collection of unreferenced objects.
#include "core/Interpretor.h"

#include "core/ClassFactory.h"
#include "core/ClassRegistry.h"
#include "core/Memory.h"

#include <cstdlib>

// ---- CIBaseClassImpl ----------------------------------------------------------------------

CIBaseClassImpl::CIBaseClassImpl(CInterpretor* interpretor, ClassInfo* info, bool enter)
    : m_interpretor(interpretor), m_classInfo(info), m_classId(info ? info->classId : 0)
{
    if (enter && interpretor)
        interpretor->EnterObject(this);
}

CIBaseClassImpl::~CIBaseClassImpl()
{
    ForgetReferringValues();
    std::free(m_referring);
}

void CIBaseClassImpl::ForgetReferringValues()
{
    while (m_referringCount > 0)
        m_referring[--m_referringCount]->ForgetObject();
}

void CIBaseClassImpl::Execute(int) {}

void CIBaseClassImpl::Destroy(int)
{
    if (m_interpretor && m_inLiveList)
        m_interpretor->LeaveObject(this);
    delete this;
}

int CIBaseClassImpl::OnObjectDying(CIBaseClassImpl*) { return 0; }

void CIBaseClassImpl::Construct() { OnConstructed(); }

void CIBaseClassImpl::OnConstructed()
{
    if (m_interpretor)
        m_instance = m_interpretor->NextInstanceNumber(m_classId);
    m_constructed = true;
}

void CIBaseClassImpl::ClearConstructed() { m_constructed = false; }

bool CIBaseClassImpl::IsReferenced() { return m_referenceCount > 0; }

void CIBaseClassImpl::AddReferringValue(CValue* value)
{
    if (m_referringCount == m_referringCapacity) {
        int capacity = m_referringCapacity + 16;
        auto* grown = static_cast<CValue**>(std::realloc(m_referring, capacity * sizeof(CValue*)));
        if (!grown)
            m_interpretor->RaiseError(15);
        m_referring = grown;
        m_referringCapacity = capacity;
    }
    m_referring[m_referringCount++] = value;
}

void CIBaseClassImpl::RemoveReferringValue(CValue* value)
{
    for (int i = m_referringCount - 1; i >= 0; --i) {
        if (m_referring[i] == value) {
            m_referring[i] = m_referring[--m_referringCount];
            return;
        }
    }
}

int CIBaseClassImpl::BeginDestroy()
{
    if (m_dying)
        return 0;
    m_dying = 1;
    return 1;
}

// ---- live lists ---------------------------------------------------------------------------

void CInterpretor::EnterObject(CIBaseClassImpl* object)
{
    int id = object->GetClassId();
    object->m_livePrevious = nullptr;
    object->m_liveNext = m_live[id];
    if (m_live[id])
        m_live[id]->m_livePrevious = object;
    m_live[id] = object;
    object->m_inLiveList = true;
}

void CInterpretor::LeaveObject(CIBaseClassImpl* object)
{
    int id = object->GetClassId();
    if (object->m_livePrevious)
        object->m_livePrevious->m_liveNext = object->m_liveNext;
    else
        m_live[id] = object->m_liveNext;
    if (object->m_liveNext)
        object->m_liveNext->m_livePrevious = object->m_livePrevious;
    object->m_liveNext = object->m_livePrevious = nullptr;
    object->m_inLiveList = false;
}

// ---- CIBaseObjectVar ----------------------------------------------------------------------

CIBaseObjectVar::CIBaseObjectVar(CInterpretor* interpretor, ClassInfo* info, bool enter)
    : CIBaseClassImpl(interpretor, info, enter)
{
}

CIBaseObjectVar::~CIBaseObjectVar() { RemoveAllVariables(); }

void CIBaseObjectVar::Destroy(int flag)
{
    RemoveAllVariables();
    if (m_interpretor && m_interpretor->KeepForReuse(this))
        return;
    CIBaseClassImpl::Destroy(flag);
}

int CIBaseObjectVar::OnObjectDying(CIBaseClassImpl* dying)
{
    if (!dying->IsHeldByValues())
        return 0;
    uint32_t cursor = m_variables.Begin();
    while (VariableRecord* record = m_variables.Next(cursor))
        record->value.DropObjectReference(dying);
    for (uint32_t i = 0; i < m_slotCount; ++i)
        m_slots->records[i].value.DropObjectReference(dying);
    return 0;
}

void CIBaseObjectVar::RemoveAllVariables()
{
    if (m_slotCount) {
        RemoveWithSlots(NoDepth);
    } else {
        CInterpretor* interpretor = m_interpretor;
        m_variables.RemoveWhere([interpretor](VariableRecord* record) {
            interpretor->FreeVariableRecord(record);
            return true;
        });
    }
    if (m_parked) {
        m_variables.Drop(m_parkedEntry);
        m_interpretor->FreeVariableRecord(m_parked);
        m_parked = nullptr;
    }
    m_deepest = NoDepth;
    m_newest = nullptr;
    m_blockMade.clear();
    m_blockMadeInOrder = true;
    m_unlistedDeepest = NoDepth;
}

// ---- reuse of call scopes and script objects -------------------------------------------

[[gnu::noinline]] void CInterpretor::ClearReused(CIBaseObjectVar* object)
{
    object->RemoveAllVariables();
    object->ForgetReferringValues();
    object->m_referenceCount = 0;
}

// A call scope or script object at its end, its variables gone: kept for the next one made, so
// that neither it nor its table and its list of values are allocated again, unless something
// other than a value holds it (its maker, an object that one destroys while it makes it). The
// values that refer to it forget it as its destruction makes them.
bool CInterpretor::KeepForReuse(CIBaseObjectVar* object)
{
    if (m_shuttingDown || object->m_referenceCount != object->m_referringCount || m_objectPool.size() >= ObjectPoolSize)
        return false;
    object->ForgetReferringValues();
    if (object->m_inLiveList)
        LeaveObject(object);
    object->m_referenceCount = 0;
    object->m_dying = 0;
    object->m_constructed = false;
    m_objectPool.push_back(object);
    return true;
}

// The String object a member call on a text runs on, borrowing the text (error 35 when there
// is no String class): one that such a call ended, back in the live list, else a new one.
CIBaseClassImpl* CInterpretor::TemporaryString(const char* text)
{
    if (m_idleStrings.empty()) {
        CIBaseClassImpl* string = MakeStringObject(this, text);
        if (!string)
            RaiseError(35);
        return string;
    }
    CIBaseClassImpl* string = m_idleStrings.back().release();
    m_idleStrings.pop_back();
    EnterObject(string);
    StringObjectValue(string)->SetString(text, true);
    return string;
}

// The call's String at its end: kept for the next call when nothing holds it, which leaves it
// as unseen as its destruction would (no value refers to it, no other object depends on a
// String), else destroyed.
void CInterpretor::EndTemporaryString(CIBaseClassImpl* string)
{
    if (m_shuttingDown || m_idleStrings.size() >= IdleStringCount || string->m_referenceCount != 0 ||
        string->IsHeldByValues() || string->m_dying) {
        DestroyObject(string);
        return;
    }
    StringObjectValue(string)->ReleaseToZero();
    if (string->m_inLiveList)
        LeaveObject(string);
    m_idleStrings.emplace_back(string);
}

// ---- guarded calls ------------------------------------------------------------------------

void CInterpretor::ExecuteGuarded(CIBaseClassImpl* object, int memberId)
{
    try {
        object->Execute(memberId);
    } catch (CIError* error) {
        OnErrorRoute(error);
        // The statement goes on with the result the member left; a marker that cannot be read
        // becomes integer 0.
        CValue* result = GetResult();
        if (result->GetType() >= CValue::Unset && result->GetType() <= CValue::ElementRef)
            result->SetInt(0);
    }
}

void CInterpretor::ConstructGuarded(CIBaseClassImpl* object)
{
    try {
        object->Construct();
    } catch (CIError* error) {
        OnErrorRoute(error);
    }
    if (!object->IsConstructed())
        RaiseError(38);
}

// ---- arguments ----------------------------------------------------------------------------

CValue* CInterpretor::GetArg(int i)
{
    if (i < 0 || i >= m_argCounts[m_argLevel])
        return &m_omitted;
    return &m_args[m_argLevel * ArgumentsPerLevel + i];
}

bool CInterpretor::IsArgDefault(int i)
{
    if (i < 0 || i >= m_argCounts[m_argLevel])
        return true;
    return m_args[m_argLevel * ArgumentsPerLevel + i].IsDefault();
}

int32_t CInterpretor::GetArgInt(int i)
{
    if (i < 0 || i >= m_argCounts[m_argLevel])
        return static_cast<int32_t>(0x80000000);
    return m_args[m_argLevel * ArgumentsPerLevel + i].GetInt();
}

void CInterpretor::GetArgInts2(int i, int32_t* a, int32_t* b)
{
    *a = GetArgInt(i);
    *b = GetArgInt(i + 1);
}

void CInterpretor::GetArgInts4(int i, int32_t* a, int32_t* b, int32_t* c, int32_t* d)
{
    *a = GetArgInt(i);
    *b = GetArgInt(i + 1);
    *c = GetArgInt(i + 2);
    *d = GetArgInt(i + 3);
}

double CInterpretor::GetArgDouble(int i)
{
    if (i < 0 || i >= m_argCounts[m_argLevel])
        return -9999999999.0;
    return m_args[m_argLevel * ArgumentsPerLevel + i].GetDouble();
}

float CInterpretor::GetArgFloat(int i)
{
    if (i < 0 || i >= m_argCounts[m_argLevel])
        return -99999.0f;
    return m_args[m_argLevel * ArgumentsPerLevel + i].GetFloat();
}

const char* CInterpretor::GetArgString(int i)
{
    if (i < 0 || i >= m_argCounts[m_argLevel])
        return DefaultString();
    return m_args[m_argLevel * ArgumentsPerLevel + i].GetString();
}

CIBaseClassImpl* CInterpretor::GetArgObject(int i)
{
    if (i < 0 || i >= m_argCounts[m_argLevel])
        RaiseError(19);
    return m_args[m_argLevel * ArgumentsPerLevel + i].GetObjectNonNull();
}

CIBaseClassImpl* CInterpretor::GetArgObjectOfClass(int i, int classId)
{
    if (i < 0 || i >= m_argCounts[m_argLevel])
        RaiseError(47);
    CValue& value = m_args[m_argLevel * ArgumentsPerLevel + i];
    if (!value.IsObjectOfClass(classId))
        RaiseError(47);
    return value.GetObject();
}

// ---- New, Delete and collection -----------------------------------------------------------

void CInterpretor::New()
{
    Step();
    uint16_t kind = Kind();
    if (kind == TK_CallName) {
        uint32_t symbol = reinterpret_cast<const NameRecord*>(m_ip)->symbol;
        VariableRecord* found = FindVariable(symbol);
        if (!found || found->value.GetType() != CValue::Function)
            RaiseError(42);
        CIBaseObjectVar* object = MakeObjectVar();
        object->AddReference();
        CIBaseObjectVar* scope = MakeScope();
        try {
            CallFunction(scope, object, found->value.GetFunction());
        } catch (...) {
            DestroyScope(scope);
            object->DropReference();
            throw;
        }
        DestroyScope(scope);
        object->Construct();
        GetResult()->SetObject(object);
        object->DropReference();
        ++m_madeSinceCollect;
        return;
    }
    if (!IsClassKind(kind))
        RaiseError(16);
    Step();
    ReadArguments(m_argLevel);
    if (kind == CLASS_Math || kind == CLASS_Disk || kind == CLASS_Keyboard ||
        kind == CLASS_System || kind == CLASS_Program || kind == CLASS_Display)
        RaiseError(65);
    CIBaseClassImpl* object = CreateClassObject(this, kind);
    if (!object)
        RaiseError(16);
    object->AddReference();
    try {
        ConstructGuarded(object);
    } catch (...) {
        // A construction that fails leaves nothing half made in the live lists.
        object->DropReference();
        if (!object->IsConstructed() && !object->IsHeldByValues())
            DestroyObject(object);
        throw;
    }
    object->DropReference();
    if (kind == CLASS_String) {
        GetResult()->Assign(*StringObjectValue(object));
        DestroyObject(object);
        return;
    }
    GetResult()->SetObject(object);
    ++m_madeSinceCollect;
}

bool CInterpretor::MarkDependants(CIBaseClassImpl* object)
{
    object->SetDyingMark(2);
    bool any = false;
    const int* classes = DependantClasses(object->GetClassId());
    auto ask = [&](int classId) {
        for (CIBaseClassImpl* other = m_live[classId]; other;) {
            CIBaseClassImpl* next = other->m_liveNext;
            if (other->GetDyingMark() != 2 && other->OnObjectDying(object)) {
                any = true;
                MarkDependants(other);
            }
            other = next;
        }
    };
    for (; *classes >= 0; ++classes)
        ask(*classes);
    // Script objects and call scopes only drop the values that hold the dying object: when none
    // does (an unreferenced object collected), none of them can change. The scopes of the calls
    // under way are in no live list.
    if (object->IsHeldByValues()) {
        ask(0);
        for (CIBaseClassImpl* scope = m_activeScopes; scope; scope = scope->m_liveNext) {
            if (scope->GetDyingMark() != 2)
                scope->OnObjectDying(object);
        }
    }
    OnObjectDying(object);
    return any;
}

void CInterpretor::DestroyObject(CIBaseClassImpl* object)
{
    if (m_shuttingDown || !object)
        return;
    if (MarkDependants(object)) {
        for (int id = 1; id < ObjectLists; ++id) {
            for (CIBaseClassImpl* other = m_live[id]; other;) {
                CIBaseClassImpl* next = other->m_liveNext;
                if (other != object && other->GetDyingMark()) {
                    other->Destroy(0);
                    next = m_live[id];  // the list may have changed: restart the walk
                }
                other = next;
            }
        }
    }
    object->Destroy(0);
}

void CInterpretor::ReleaseTemporaries()
{
    int end = m_argLevel * ArgumentsPerLevel + m_argCounts[m_argLevel];
    for (int i = end; i < m_argHigh && i < ArgumentLevels * ArgumentsPerLevel; ++i) {
        int type = m_args[i].GetType();
        if (type == CValue::Object || type == CValue::Array)
            m_args[i].SetInt(0);
    }
    m_argHigh = end;
    for (int i = m_current; i < m_tempCapacity; ++i) {
        int type = m_temps[i]->GetType();
        if (type == CValue::Object || type == CValue::Array)
            m_temps[i]->SetInt(0);
    }
    for (int id = 0; id < ObjectLists; ++id) {
        for (CIBaseClassImpl* object = m_live[id]; object;) {
            CIBaseClassImpl* next = object->m_liveNext;
            if (!object->IsReferenced()) {
                // Dependants are asked, as Delete asks them.
                DestroyObject(object);
                next = m_live[id];
            }
            object = next;
        }
    }
    m_madeSinceCollect = 0;
}

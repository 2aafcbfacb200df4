// The interpreter: the one object that runs a compiled script program. It owns the program,
// the execution state (instruction pointer, blocks, scopes, temporaries, argument frames),
// the globals, every built-in object the program makes, the event queue, the tick and refresh
// lists, the message hooks and the services the built-in classes reach through it.
#pragma once

#include "core/CIBaseClassImpl.h"
#include "core/CIError.h"
#include "core/HostPlatform.h"
#include "core/CTokenInfos.h"
#include "core/DisplayInterface.h"
#include "core/HandlePool.h"
#include "core/Refresh.h"
#include "core/ScriptEvent.h"
#include "core/TokenStream.h"
#include "core/Value.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

class AppContainerReader;
class AppSection;
class CAppRunner;
class CElement;
class ScriptArray;
class CIProgram;
class CIRefresh;
class CIBaseMessages;
class CInterrupt;
class CMovementTick;
// Steps every entry of the batched animations at once: records[0 .. count) in a compact array,
// whose entry is null and state zeroed for one removed while the batch steps.
using AnimationBatchStep = void (*)(CBatchedAnimation* records, size_t count, uint32_t now);
class CIFont;
class CIFontContainer;
class CImageFltManager;
class CSoundDeviceObject;
class LorNetLibrary;
class ScriptCompiler;
struct ScriptEvent;
namespace ContainerFormat {
struct GameInputSettings;
}

// A step of an expression's compiled form (see CInterpretor::RunForm).
struct FormStep {
    uint8_t code;
    uint8_t count;  // an index's number, an element's index count
    uint16_t op;    // the operator applied
    uint16_t k;     // the temporary, above the expression's base
    uint16_t skip;  // a member target's distance to the step behind its statement's steps
    uint32_t at;    // where the token walk stands when the step may raise an error
    uint32_t word;  // a name or literal token's offset, or an integer literal's value
};
struct ExpressionForm {
    // First step in the interpreter's steps; the form ends with a FormEnd step, whose position is
    // where the token walk stands after the expression.
    uint32_t first;
    uint32_t depth;  // highest temporary above the base that the steps touch
};
constexpr int MaxFormDepth = 64;

constexpr int ArgumentLevels = 16;
constexpr int ArgumentsPerLevel = 16;
constexpr int MaxMessageHooks = 8;
constexpr int ScratchTextSlots = 256;
constexpr int TempBufferSlots = 256;
constexpr int ObjectLists = 64;

class CInterpretor : public CIBaseObjectVar, public CTokenInfos {
public:
    explicit CInterpretor(CAppRunner* runner);
    ~CInterpretor() override;

    // Set-up and shutdown. Init opens the application appended to the program file; InitCore
    // is the part without a container (the class-name list given), which tests use.
    int Init(const char* commandLine, bool openContainer, const char* containerPath = nullptr);
    int InitCore(const char* commandLine, const char* const* classNames, size_t classCount);
    void Shutdown();
    void Destroy(int flag) override;
    int OnObjectDying(CIBaseClassImpl* dying) override;
    void ClearConstructed() override { Shutdown(); }
    int LoadSources(CTokenInfos* program);
    void ResetRuntime(CTokenInfos* program);
    void ClearRunState();
    int StartProgram(CTokenInfos* program, uint8_t* start);
    // Shows the error a program holds in the error box (nothing for code 129 or none).
    static void ShowProgramError(CTokenInfos* program);
    // After LoadSources answered 1: 0, the code of a restarted run's error, or 1 when a
    // restart could not reload the program.
    int32_t GetExitCode() const { return m_exitCode; }

    // Main loop and housekeeping.
    void RunLoop(uint8_t* start, CValue* resultTarget);
    void PumpMessages(uint32_t now);
    int Wait(uint32_t milliseconds);
    int WaitPumping(uint32_t milliseconds);
    void DoIdleWork();
    void TickLists(uint32_t now);
    void RefreshPass();
    void ReleaseTemporaries();
    void ScheduleRefresh() { m_refreshPending = true; }
    void RequestEnd();
    // A text block kept until the next housekeeping pass; null when all 256 slots are taken.
    char* AllocScratchText(size_t size);
    void FreeScratchTexts();

    // Statements and expressions.
    void ExecuteStatement();
    CValue* EvaluateExpression();
    CValue* EvaluateAndSkip();
    void CallStatement();
    // A call of the function in the scope; with a call step of a form (its index in the steps,
    // which may be 0), its arguments are read from the form's steps. Answers the step behind them.
    static constexpr uint32_t NoCallStep = UINT32_MAX;
    uint32_t CallFunction(CIBaseObjectVar* scope, CIBaseClassImpl* thisObject, uint32_t function,
                          uint32_t callStep = NoCallStep);
    void AccessUserMember(CIBaseObjectVar* object);
    void CallMember(CIBaseClassImpl* object);
    void CallSingletonMember(uint16_t classId);
    void ReadClassConstant();
    void New();
    void DestroyObject(CIBaseClassImpl* object);
    void EnterSection();
    void* SelectProgramSection();
    // Makes the running code's section the container's current one unless it was the last
    // made so: the container's current section changes only through SelectProgramSection.
    void KeepProgramSection()
    {
        if (m_container && m_section != m_selectedSection)
            SelectProgramSection();
    }

    // Built-in objects.
    void EnterObject(CIBaseClassImpl* object);
    void LeaveObject(CIBaseClassImpl* object);
    CIBaseClassImpl* FirstObjectOfClass(int classId) const { return m_live[classId]; }
    bool HasLiveObjects(int classId) const { return m_live[classId] != nullptr; }
    uint32_t NextInstanceNumber(int classId) { return ++m_instances[classId]; }
    ClassInfo* GetClassInfo(int classId) { return &m_classInfos[classId]; }
    void ExecuteGuarded(CIBaseClassImpl* object, int memberId);
    void ConstructGuarded(CIBaseClassImpl* object);
    CIBaseObjectVar* MakeScope();
    void DestroyScope(CIBaseObjectVar* scope);
    CIBaseObjectVar* MakeObjectVar();
    bool KeepForReuse(CIBaseObjectVar* object);
    void ClearReused(CIBaseObjectVar* object);
    VariableRecord* NewVariableRecord(uint32_t key, int depth);
    void FreeVariableRecord(VariableRecord* record);
    void CountNameChange(uint32_t key);
    void VoidSlotEntries(uint32_t first);

    // Arguments and results of built-in methods.
    int GetArgCount() const { return m_argCounts[m_argLevel]; }
    CValue* GetArg(int i);
    bool IsArgDefault(int i);
    int32_t GetArgInt(int i);
    void GetArgInts2(int i, int32_t* a, int32_t* b);
    void GetArgInts4(int i, int32_t* a, int32_t* b, int32_t* c, int32_t* d);
    double GetArgDouble(int i);
    float GetArgFloat(int i);
    const char* GetArgString(int i);
    CIBaseClassImpl* GetArgObject(int i);
    CIBaseClassImpl* GetArgObjectOfClass(int i, int classId);
    CValue* GetResult() { return m_temps[m_current]; }
    int GetCurrentMemberId() const { return m_memberId; }
    int AllocTempBuffer(size_t size, void** holder);
    void FreeTempBuffer(int slot);
    void FreeTempBuffers();

    // Events and hooks.
    uint32_t PostEvent(uint32_t function, const CValue* a1 = nullptr, const CValue* a2 = nullptr,
                       const CValue* a3 = nullptr, const CValue* a4 = nullptr,
                       const CValue* a5 = nullptr, const CValue* a6 = nullptr,
                       const CValue* a7 = nullptr, const CValue* a8 = nullptr);
    uint32_t PostEventMerged(uint32_t function, CIBaseClassImpl* target,
                             const CValue* a1 = nullptr, const CValue* a2 = nullptr,
                             const CValue* a3 = nullptr, const CValue* a4 = nullptr,
                             const CValue* a5 = nullptr, const CValue* a6 = nullptr,
                             const CValue* a7 = nullptr, const CValue* a8 = nullptr);
    void RunNextEvent();
    uint32_t ParseHandlerAssignment();
    bool AddMessageHook(CIBaseMessages* hook);
    void RemoveMessageHook(CIBaseMessages* hook);
    bool EventsEnabled() const { return m_eventsEnabled; }
    void SetEventsEnabled(bool on) { m_eventsEnabled = on; }
    bool IsRunningEvent() const { return m_runningHandlers > 0; }
    uint32_t PendingEventCount() const { return m_eventCount; }
    // Whether the event PostEvent answered with that handle waits or runs still: events run
    // in the order of their handles.
    bool IsEventPending(uint32_t handle) const
    {
        return m_eventHead && static_cast<int32_t>(m_eventHead->handle - handle) <= 0;
    }

    // Errors.
    [[noreturn]] void RaiseError(int32_t code, int32_t extra = static_cast<int32_t>(0x80000000));
    [[noreturn]] void RaiseLastWindowsError(int32_t extra);
    void OnErrorRoute(CIError* error);

    // Tick and refresh lists. The add operations answer the handle that removes the entry.
    uint32_t AddInterrupt(CInterrupt* object);
    void RemoveInterrupt(uint32_t handle);
    uint32_t AddAnimatedObject(CAnimationTick* sequencer);
    void RemoveAnimatedObject(uint32_t handle);
    // The batched animations: the entries of the one kind that a scene has many of (the 3D
    // Objects' playing channels), stepped after the animated-object list by one call of step
    // over them all rather than a virtual call each. Every entry is added with the same step.
    // An entry added while the batch steps is first stepped at the next tick. Its record's
    // state starts zeroed.
    uint32_t AddBatchedAnimation(CAnimationTick* entry, AnimationBatchStep step);
    void RemoveBatchedAnimation(uint32_t handle);
    // The record of an entered entry, valid until the next add or remove; null for none.
    CBatchedAnimation* BatchedRecord(const CAnimationTick* entry);
    uint32_t AddMovement(CMovementTick* controller);
    void RemoveMovement(uint32_t handle);
    CMovementTick* GetMovement(uint32_t handle) const
    {
        return static_cast<CMovementTick*>(m_movements.GetData(handle));
    }
    // Destroys every movement controller whose owner or target is the object.
    void RemoveMovementsOf(const void* object);
    uint32_t GetTickEntryCount() const { return m_tickEntries; }
    // True when there is no current window, when it is the active window, or when the two
    // belong to the same thread.
    bool IsProgramWindowActive();
    void AddRefresh(CIRefresh* object, bool atHead);
    void RemoveRefresh(CIRefresh* object);

    // Arrays of the program.
    HandlePool& GetArrayPool() { return m_arrays; }
    // The array of a handle, null when the handle is not valid.
    ScriptArray* GetArray(uint32_t handle) const
    {
        return static_cast<ScriptArray*>(m_arrays.GetData(handle));
    }
    // Destroys every array and empties the pool.
    void ClearArrays();

    // The one constant text of an omitted text argument; methods compare its address.
    const char* DefaultString() const { return DefaultStringText; }
    static const char DefaultStringText[];
    CElement* FindAppElement(const CValue* value, uint32_t bankType, bool refuseSources);

    // Services.
    AppContainerReader* GetContainer() const { return m_container; }
    const CImageFltManager* GetImageFilters() const { return m_imageFilters; }
    // For hosts that set the interpreter up without Init: filters given back at shutdown
    // through the services' deleteImageFilters.
    void SetImageFilters(CImageFltManager* filters) { m_imageFilters = filters; }
    CSoundDeviceObject* GetSoundDevice() const { return m_soundDevice; }
    LorNetLibrary* GetNetLibrary() const { return m_netLibrary; }
    CIFontContainer* GetDefaultFontContainer() const { return m_fontContainer; }
    // The font state of the windows library: the default font (surfaces), the default window
    // font (windows and controls) and every live font container; the Font class keeps them.
    CIFont* GetDefaultFont() const { return m_defaultFont; }
    CIFont* GetDefaultWindowFont() const { return m_defaultWindowFont; }
    void SetDefaultFont(CIFont* font) { m_defaultFont = font; }
    void SetDefaultWindowFont(CIFont* font) { m_defaultWindowFont = font; }
    std::vector<CIFontContainer*>& FontContainers() { return m_fontContainers; }
    // The hidden window of MCI notifications, made on first use; null when it cannot be.
    void* GetMciNotifyWindow();
    // The Music object that plays (one at a time) and its MCI device; null and 0 when none.
    CIBaseClassImpl* GetCurrentMusic() const { return m_currentMusic; }
    uint32_t GetCurrentMidiDevice() const { return m_midiDevice; }
    void SetCurrentMusic(CIBaseClassImpl* music, uint32_t device)
    {
        m_currentMusic = music;
        m_midiDevice = device;
    }

    // Display interfaces, colour depths and the polygon-update batch.
    int32_t GetDisplayInterface();
    void SelectDisplayInterface(int32_t index, int32_t device, int32_t driver);
    LAPICLBK* GetRenderAPIDriver();
    LAPICLBK* GetSoftwareRenderAPIDriver();
    int32_t GetDisplayDeviceIndex() const;
    int32_t GetDisplayDriverIndex();
    void* GetDisplayDeviceInfo();
    void* GetDisplayDriverInfo();
    DisplayInterfaceInfo& GetDisplayInterfaceInfo(int index) { return m_displayInterfaces[index]; }
    int GetScreenDepth() const { return m_screenDepth; }
    int GetImageDepth() const { return m_imageDepth; }
    void SetDisplayDepth(int depth) { m_screenDepth = depth; }
    // Stores a new image depth; with reload, every image is unloaded and the image banks load
    // again at that depth.
    void SetImageDepth(int depth, bool reload);
    // Vertical-blank synchronisation: while on, the first surface refreshed in a refresh pass
    // waits for the vertical blank, and marks the wait done when it succeeds.
    void SetVerticalSync(bool on) { m_verticalSync = on; }
    bool IsVerticalSync() const { return m_verticalSync; }
    bool IsVerticalBlankWaitDue() const;
    void MarkVerticalBlankWaited() { m_verticalBlankDue = false; }
    void ChangePolygonBatch(bool open);
    bool IsPolygonBatchOpen() const { return m_polygonLevel > 0; }
    bool IsOutermostPolygonBatch() const { return m_polygonLevel == 1; }
    // Applies the update at once outside a batch; inside one, queues it (one record per
    // object, flags only ever added). -1 when the record cannot be queued.
    int QueuePolygonUpdate(CPolygonUpdateTarget* object, bool bounds, bool rebuild);
    void DropPolygonUpdates(CPolygonUpdateTarget* object);
    void RemovePolygonUpdateAt(uint32_t index);
    uint32_t GetPolygonUpdateCount() const { return m_polygonCount; }
    const PolygonUpdate& GetPolygonUpdate(uint32_t index) const { return m_polygonUpdates[index]; }
    void AddTemporaryFile(const char* path);

    // State the Program class reads and changes.
    CIProgram* GetProgramObject() const { return m_programObject; }
    const char* GetCommandLine() const { return m_commandLine ? m_commandLine : ""; }
    int GetArgumentCount() const { return m_commandLineArgs; }
    void SetFlushThreshold(int count) { m_collectThreshold = count; }
    bool IsReleaseBuild() const { return m_releaseFlag != 0; }
    // The background of script windows made without a colour (0x00BBGGRR).
    uint32_t GetWindowColour() const { return m_windowColour; }
    int m_ds3dWanted = 0;
    int m_ds3dUsed = 0;
    CIBaseClassImpl* m_defaultGameInput = nullptr;
    // The application section's game-input text and flags; null without a container.
    const ContainerFormat::GameInputSettings* GetGameInputSettings() const;
    CAppRunner* GetRunner() const { return m_runner; }
    bool IsShuttingDown() const { return m_shuttingDown; }
    uint32_t FunctionOfBlock(uint32_t blockIndex) const { return blockIndex + 1; }
    CValue* GetOmitted() { return &m_omitted; }
    uint32_t GetStatementCountdown() const { return static_cast<uint32_t>(m_countdown); }
    void SetIdleFactor(int s) { m_idleFactor = s; }
    // Ends the run with code 129 once about this many statements have run (0: no limit);
    // checked by the housekeeping, for test programs that must end.
    void SetStatementBudget(uint64_t statements) { m_statementBudget = statements; }
    // For tests only: with false, every name and member is looked up afresh and no short way
    // through the evaluator is taken, parameters go into their scope's table and a block's
    // variables go by the walk of theirs: the general way that the caches, slots and short ways
    // must match.
    void SetShortWays(bool on);
    bool ShortWaysOn() const { return m_shortWays; }

    // Singletons.
    CIBaseClassImpl* m_math = nullptr;
    CIBaseClassImpl* m_keyboard = nullptr;
    CIBaseClassImpl* m_disk = nullptr;
    CIBaseClassImpl* m_system = nullptr;
    CIBaseClassImpl* m_display = nullptr;
    CIBaseClassImpl* m_currentWindow = nullptr;

private:
    // Token stream access.
    const TokenHeader* Token() const { return reinterpret_cast<const TokenHeader*>(m_ip); }
    uint16_t Kind() const { return Token()->kind; }
    void Step() { m_ip += Token()->length; }
    uint8_t* At(uint32_t offset) const { return m_code + offset; }
    uint8_t* After(uint32_t offset) const { return m_code + offset + At(offset)[2]; }
    const BlockInfo* BlockOf(uint32_t index)
    {
        const BlockInfo* block = GetBlock(index);
        if (!block)
            RaiseError(16);
        return block;
    }
    const BlockInfo* FunctionBlock(uint32_t function);
    void PushBlock(const BlockInfo* block)
    {
        if (static_cast<size_t>(++m_depth) >= m_blockStack.size())
            GrowBlockStack();
        m_blockStack[m_depth] = block;
    }
    void GrowBlockStack();
    void PopBlock()
    {
        m_scope->RemoveVariablesFrom(m_depth);
        --m_depth;
    }
    // The blocks a Break leaves, the innermost one of them; ended behind its closing brace.
    static bool BreakLeaves(const BlockInfo* block)
    {
        return block->type == BLOCK_For || block->type == BLOCK_While || block->type == BLOCK_Switch;
    }
    void LeaveBlock(const BlockInfo* block)
    {
        m_ip = After(block->end);
        PopBlock();
    }
    uint32_t CallInNewScope(CIBaseClassImpl* thisObject, uint32_t function, uint32_t callStep = NoCallStep);
    // MakeScope, DestroyScope and MakeObjectVar's part, inline into the calls that make a scope.
    CIBaseObjectVar* TakeScope();
    void EndScope(CIBaseObjectVar* scope);
    CIBaseObjectVar* ReuseObjectVar();
    uint32_t CalledFunction();
    uint32_t CallFromForm(uint32_t callStep);
    uint32_t CallMethodFromForm(CIBaseObjectVar* object, uint32_t function, uint32_t callStep);
    uint32_t StepBehindArguments(uint32_t callStep) const;
    uint32_t ReadFormArguments(uint32_t callStep, int level);
    bool LoneFormArgument(const FormStep* step, CValue* const* temps, CValue* slot);
    bool FormInteger(uint8_t code, uint32_t word, int32_t* value, CValue** variable);

    struct RefIndices {
        int32_t indices[10];
        int count;
    };

    // Compiled forms of expressions: an expression made only of operands and operators whose
    // extent the tokens fix (names, elements, literals, brackets, unary and binary operators,
    // assignments) is turned on its first run into the steps the precedence loop would take,
    // with the temporaries and positions it would use; later runs take the steps without
    // decoding tokens. Anything else keeps the token walk.
    static constexpr uint32_t FormUnjudged = 0;
    static constexpr uint32_t FormNone = 1;
    uint32_t JudgeForm(uint32_t slot);
    CValue* RunForm(const ExpressionForm& form, int base);
    void HousekeepingOfRun(uint8_t* at, int base);
    bool AppendInPlace(int k);
    uint32_t JudgeRun(uint32_t slot);
    bool StatementRun();
    void ExpressionStatement();
    CValue* EvaluateTokens();
    void ResetForms();
    const CValue* LiteralText(const uint8_t* token);
    // A Switch whose labels are all integer literals, or all text literals, keeps them, judged
    // on its first run, in a table sorted by value: a selector of their type finds its label
    // without walking the labels.
    struct SwitchCase {
        int32_t value;  // an integer label's value; a text label's literal token
        uint32_t next;  // the statement behind the label's ';'
    };
    struct SwitchTable {
        uint32_t first;  // the cases in m_switchCases, sorted by value, the earlier label first
        uint32_t count;
        int32_t last;    // the last label's value, which a walk that matches none leaves
        bool text = false;  // text labels, sorted as strcmp orders them
        // Labels whose values lie close together: per value from low on, span of them, its
        // first case (index + 1, 0 for none) in m_switchDense from dense on; span 0 for others.
        int32_t low = 0;
        uint32_t span = 0;
        uint32_t dense = 0;
    };
    const SwitchTable* SwitchTableOf(uint32_t blockIndex, uint32_t label);
    uint32_t JudgeSwitch(uint32_t blockIndex, uint32_t label);
    const char* LabelText(const SwitchCase& label) const;
    const SwitchCase* FindCase(const SwitchTable& table, int32_t selector) const;
    const SwitchCase* MatchLabel(const SwitchTable& table, const CValue& chosen, bool* served);
    const SwitchCase* MatchTextLabel(const SwitchTable& table, const char* selector);
    uint32_t CaseOfRun(const FormStep& step, const CValue& chosen);
    uint32_t CaseOfRunByText(const SwitchTable& table, const uint32_t* jumps, uint32_t label, const CValue& chosen);
    uint32_t CaseJump(const SwitchTable& table, const uint32_t* jumps, const SwitchCase* found);
    void LeaveUnmatchedSwitch(const BlockInfo* block);
    void WalkLabels(const BlockInfo* block, uint32_t label, const CValue& chosen);
    void LeaveLiteralLabel(const uint8_t* literal);

    // Evaluation helpers.
    CValue* Temp(int k);
    void GrowTemporaries(int k);
    void Operand(int k);
    void WalkedOperand(int k);
    void ApplyOperator(int k);
    bool QuickOperand(int k);
    CValue* LoneOperand(uint16_t end, uint16_t otherEnd);
    uint8_t PassShape(const BlockInfo* block) const;
    bool QuickTest(const BlockInfo* block, uint8_t shape, VariableRecord* stepped, bool* more);
    bool LoopPass(const BlockInfo* block);
    const BlockInfo* LoopOfBrace() const;
    bool PassLoop(const BlockInfo* block);
    bool PassLoopOfRun(const BlockInfo* block);
    bool TestAnswer(const BlockInfo* block, CValue** temps, VariableRecord* tested, VariableRecord* against,
                    const uint8_t* right);
    bool GeneralPass(const BlockInfo* block);
    bool GeneralTest(const BlockInfo* block);
    void ReadArguments(int level);
    void BindParameters(CIBaseObjectVar* scope, int level);
    // The same, inlined into CallFunction: the calls cost a good part of a script call.
    void ReadArgumentList(int level);
    // A function as its calls take it, judged on its first call: its block, where its body's
    // statements start and what the first one is, and its parameter list as its tokens give it:
    // the names, when they are plain and few enough for a call scope's slots, the chains of their
    // keys and the token behind the list. Aligned to 64 bytes, so that finding a function's plan
    // takes no division.
    struct alignas(64) FunctionPlan {
        const BlockInfo* block;  // null until judged
        uint32_t body;
        uint32_t keys[CIBaseObjectVar::SlotCapacity];
        uint32_t after;
        uint8_t count;
        uint8_t chains;
        uint8_t state;  // FormNone (bound by the token walk) or ParametersJudged
        uint8_t opening;  // the body's first statement (see RunBody)
    };
    static constexpr uint8_t ParametersJudged = 2;
    static constexpr uint8_t OpensPlain = 0;   // left to the statement loop
    static constexpr uint8_t OpensReturn = 1;  // a Return
    static constexpr uint8_t OpensRun = 2;     // a statement that may start a run of statements
    FunctionPlan& PlanOf(uint32_t function);
    void RunBody(const FunctionPlan& plan, CValue* resultTarget);
    bool LoopEnds(uint32_t savedExit, CValue* savedTarget);
    void ResumeLoop(uint32_t savedExit, CValue* savedTarget);
    void JudgeFunction(FunctionPlan& plan, uint32_t function);
    bool BindListedParameters(CIBaseObjectVar* scope, const FunctionPlan& plan, int level);
    VariableRecord* LookupVariable(uint32_t symbol, bool declaring);
    VariableRecord* LookupOutsideScope(uint32_t symbol);
    VariableRecord* LookupName(NameRecord* record);
    VariableRecord* FindName(NameRecord* record);
    VariableRecord* ProvedName(const NameRecord* record);
    VariableRecord* StampedName(const NameRecord* record) const;
    VariableRecord* MemberOfStep(const FormStep& step, CIBaseObjectVar** holder, uint32_t* symbol);
    VariableRecord* ResolveName(NameRecord* record);
    struct NameCacheEntry;
    NameCacheEntry* ProvedEntry(const NameRecord* record, CIBaseObjectVar* scope);
    VariableRecord* CachedName(const NameRecord* record, CIBaseObjectVar* scope);
    void RememberName(NameRecord* record, VariableRecord* found, CIBaseObjectVar* scope);
    void RememberLocal(NameRecord* record, VariableRecord* local);
    NameCacheEntry* EntryToRemember(NameRecord* record);
    void OperandName(int k);
    void UnsetNameOperand(int k);
    void OperandIndexName(int k);
    void OperandAfterValue(int k, CValue* value);
    void ElementOperand(int k, CValue* arrayValue, const RefIndices& ref);
    ScriptArray* ArrayOfValue(const CValue& value);
    bool MemberChain(CIBaseClassImpl* object);
    uint32_t BuiltInMember(CIBaseClassImpl* object, uint32_t callStep);
    uint32_t BuiltInFromForm(CIBaseClassImpl* object, uint32_t callStep);
    uint32_t SingletonFromForm(uint32_t callStep);
    uint32_t TextMethodFromForm(CValue* value, uint32_t callStep);
    uint8_t* ArgumentsClose(uint32_t callStep) const;
    void ValueMember(CValue* value);
    const char* MemberText(const CValue* value);
    void StringMember(const char* text);
    CIBaseClassImpl* TemporaryString(const char* text);
    void EndTemporaryString(CIBaseClassImpl* string);
    CIBaseClassImpl* Singleton(uint16_t kind) const;
    bool Truth(const CValue* value) const
    {
        return value->GetType() == CValue::Int ? value->GetInt() != 0 : value->IsTrue();
    }
    int ReadIndices(int32_t* indices);
    void Assign(int k);
    VariableRecord* MakeVariable(CIBaseObjectVar* owner, uint32_t key, int depth);

    // Statements.
    void StatementIf();
    void StatementElse();
    void StatementWhile();
    void StatementFor();
    void StatementOpenBrace();
    void StatementCloseBrace();
    void StatementSwitch();
    void StatementCase();
    void StatementBreak();
    void StatementContinue();
    void StatementReturn();
    bool ReturnNumberName(NameRecord* record, CValue* out);
    void StatementDelete();
    void StatementCurWindow();
    void Housekeeping();
    void RunHousekeeping();
    bool MarkDependants(CIBaseClassImpl* object);
    void MakeSingletons();
    int LoadProgram(CTokenInfos* program);
    void AddProgramSources(CTokenInfos* program);
    int32_t RunOnce(CTokenInfos* program, uint8_t* start);
    void ApplySectionSettings();
    AppSection* SettingsSection() const;
    void DeleteTemporaryFiles();
    // True when the networking pass handled a message.
    bool ServicePeriodic();
    // At the end of a wait pass: what its event handlers queued leaves at once.
    void SendNetworkQueues();
    void BindDisplayInterfaces();
    bool TryDisplayInterface(int32_t index, int32_t device, int32_t driver);
    void SetImageBankDepths(int depth);
    uint32_t AddTickEntry(HandlePool& list, void* entry);
    void RemoveTickEntry(HandlePool& list, uint32_t handle);
    void StepBatch(uint32_t now);
    // Closes the holes the step left and enters the entries added meanwhile.
    void EndBatchStep();
    std::vector<CBatchedAnimation>::iterator FindAddedRecord(const CAnimationTick* entry);
    bool NeedsBusyPasses(void** signal) const;
    uint32_t Post(uint32_t function, CIBaseClassImpl* target, bool merge, const CValue* const* args);
    const char* SymbolName(uint32_t symbol);
    int ResolveMember(NameRecord* record, ClassInfo* info);
    void OfferMessage(const HostMessage& msg);

    CAppRunner* m_runner;
    ScriptCompiler* m_compiler = nullptr;

    // Program and position.
    uint8_t* m_code = nullptr;
    uint8_t* m_ip = nullptr;
    uint32_t m_section = 0;
    std::vector<const BlockInfo*> m_blockStack;
    int m_depth = 0;
    CIBaseObjectVar* m_scope;
    CIBaseClassImpl* m_this;
    int32_t m_endCode = -1;
    // What the statement loop looks at after a statement besides the countdown, in one word
    // so that one test passes an ordinary statement: a loop's exit (Return, a function's
    // closing brace), the run's end (m_endCode set) and waiting events (m_eventHead set).
    static constexpr uint32_t AttendLoopExit = 1;
    static constexpr uint32_t AttendEnd = 2;
    static constexpr uint32_t AttendEvents = 4;
    uint32_t m_attention = 0;
    CValue* m_resultTarget = nullptr;
    const uint8_t* m_declaring = nullptr;

    // Expression machinery.
    CValue** m_temps = nullptr;
    std::vector<uint16_t> m_pendingOps;
    std::vector<CIBaseObjectVar*> m_refOwners;  // where a name reference's variable is made
    std::vector<RefIndices> m_refIndices;       // indices of an array reference
    int m_tempCapacity = 0;
    int m_current = 0;
    CValue* m_args;
    int m_argCounts[ArgumentLevels] = {};
    int m_argLevel = 0;
    int m_argHigh = 0;
    int m_memberId = 0;
    CValue m_omitted;

    // Objects.
    CIBaseClassImpl* m_live[ObjectLists] = {};
    uint32_t m_instances[ObjectLists] = {};
    ClassInfo m_classInfos[ObjectLists];
    CIProgram* m_programObject = nullptr;
    int m_madeSinceCollect = 0;
    // Ended call scopes and script objects kept for reuse (see KeepForReuse).
    static constexpr size_t ObjectPoolSize = 1024;
    // A collection ends a thousand or so objects at once: their members' records are kept for
    // the objects made next.
    static constexpr size_t RecordPoolSize = 8192;
    std::vector<CIBaseObjectVar*> m_objectPool;
    // The scopes of the calls under way, the newest first, linked by their live-list links.
    CIBaseObjectVar* m_activeScopes = nullptr;
    // The String objects that member calls on texts ran on, out of the live lists, for the next
    // such calls (see TemporaryString).
    static constexpr size_t IdleStringCount = 4;
    std::vector<std::unique_ptr<CIBaseClassImpl>> m_idleStrings;
    std::vector<VariableRecord*> m_recordPool;
    // A variable a name token found, with what proves it still the one to find (see
    // CachedName): the scope and this-object searched, the count of changes to variables of
    // that name (and where that count is kept) and the look-up stamp when it was last proved
    // (0: to be proved again).
    struct NameCacheEntry {
        VariableRecord* record = nullptr;
        CIBaseObjectVar* scope = nullptr;
        CIBaseClassImpl* thisObject = nullptr;
        uint64_t changes = 0;
        const uint64_t* changesOfSlot = nullptr;
        uint64_t stamp = 0;
        uint32_t nextOfSlot = 0;  // the next entry of the same name change slot (0: none)
        bool pastThis = false;    // the look-up found nothing in the this-object, or skipped it
    };
    bool PastThisObject(uint32_t symbol, const CIBaseObjectVar* scope) const;
    bool ProvedForOthers(NameCacheEntry& entry, const NameRecord* record, CIBaseObjectVar* scope);
    // A name token's word A is the byte offset of its entry; entry 0, of the tokens without an
    // entry, never proves (its stamp stays 0) nor is of any slot.
    std::vector<NameCacheEntry> m_nameCache = std::vector<NameCacheEntry>(1);
    // The compiled forms, and per 4-byte slot of the token stream the form of the expression
    // that starts there (FormUnjudged, FormNone, or the form's index + 2).
    std::vector<FormStep> m_formSteps;
    std::vector<ExpressionForm> m_forms;
    std::vector<uint32_t> m_formOfSlot;
    // The Switch tables, and per block the table of its Switch (FormUnjudged, FormNone, or the
    // table's index + 2).
    std::vector<SwitchCase> m_switchCases;
    std::vector<SwitchTable> m_switchTables;
    std::vector<uint32_t> m_switchOfBlock;
    std::vector<uint32_t> m_switchDense;
    // Per function (its number - 1), how its calls take it.
    std::vector<FunctionPlan> m_functionPlans;
    // The same table as the evaluator reads it: empty while the short ways are off.
    uint32_t* m_formSlots = nullptr;
    size_t m_formSlotCount = 0;
    // Per slot, for the expression and If statements that start there, the form the statement
    // loop runs: the run of statements that starts with it, else an expression's own form (as
    // m_formOfSlot).
    std::vector<uint32_t> m_runOfSlot;
    // The steps that the Switch statements of runs go to (see FormCase).
    std::vector<uint32_t> m_runJumps;
    // Per slot, for the string literals read there, their value in m_literals (index + 1, 0
    // until first read): empty while the short ways are off (see LiteralText).
    std::vector<uint32_t> m_literalOfSlot;
    std::deque<CValue> m_literals;
    // How many variables of a name were made or destroyed, in any table, and the first cache
    // entry of the name's tokens (0: none), whose stamps such a change voids; names share a
    // slot when their hashes meet, which only voids more cache entries. The table never changes
    // its size: the cache entries keep the address of their slot's count.
    struct NameSlot {
        uint64_t changes = 0;
        uint32_t firstEntry = 0;
    };
    static constexpr uint32_t NameChangeSlots = 4096;
    static uint32_t NameChangeSlot(uint32_t key) { return ((key << 5) ^ (key >> 16)) & (NameChangeSlots - 1); }
    std::vector<NameSlot> m_nameSlots = std::vector<NameSlot>(NameChangeSlots);
    // The look-up period: a new one for every scope or this-object entered or left, but for a
    // call's return, which resumes its caller's (see CallFunction).
    uint64_t m_lookupStamp = 1;
    uint64_t m_stampsIssued = 1;
    int m_collectThreshold = 1000;

    // Events.
    ScriptEvent* m_eventHead = nullptr;
    ScriptEvent* m_eventTail = nullptr;
    uint32_t m_eventCount = 0;
    uint32_t m_eventHandles = 0;
    uint32_t m_eventLimit = 10000;
    int m_runningHandlers = 0;
    bool m_eventsEnabled = true;
    CIBaseMessages* m_hooks[MaxMessageHooks] = {};
    int m_hookCount = 0;

    // Housekeeping.
    int m_countdown = 0;
    int m_slice = 10;
    uint32_t m_lastPump = 0;
    HandlePool m_interrupts;
    HandlePool m_movements;
    HandlePool m_animated;
    // The batched animations: their handles, the compact array the step walks (holes while it
    // steps) and the entries added meanwhile.
    HandlePool m_batched;
    std::vector<CBatchedAnimation> m_batch;
    std::vector<CBatchedAnimation> m_batchAdded;
    AnimationBatchStep m_batchStep = nullptr;
    bool m_batchStepping = false;
    bool m_batchHoles = false;
    uint32_t m_tickEntries = 0;
    uint32_t m_lastTick = 0;
    uint32_t m_tickPeriod = 50;
    std::vector<CIRefresh*> m_refreshList;
    bool m_refreshPending = false;
    uint32_t m_lastRefresh = 0;
    uint32_t m_refreshPeriod = 50;
    bool m_inRefresh = false;
    // Scratch texts: small ones in fixed slots, larger ones from the heap.
    static constexpr size_t ScratchTextSize = 48;
    char m_scratchTexts[ScratchTextSlots][ScratchTextSize];
    char* m_scratchHeap[ScratchTextSlots] = {};
    int m_scratchCount = 0;
    void* m_tempBuffers[TempBufferSlots] = {};
    HandlePool m_arrays;

    // Settings.
    int m_idleFactor = 100;
    uint32_t m_windowColour = 0;
    int m_releaseFlag = 1;

    // Display.
    DisplayInterfaceInfo m_displayInterfaces[DisplayInterfaceCount];
    int32_t m_displayInterface = -1;
    int32_t m_displayDevice = -1;
    int32_t m_displayDriver = -1;
    LAPICLBK* m_renderDriver = nullptr;
    LAPICLBK* m_softwareDriver = nullptr;
    int m_screenDepth = 16;
    int m_imageDepth = 16;
    bool m_verticalSync = false;
    bool m_verticalBlankDue = false;
    int m_polygonLevel = 0;
    PolygonUpdate* m_polygonUpdates = nullptr;
    uint32_t m_polygonCount = 0;
    uint32_t m_polygonCapacity = 0;

    // Services.
    AppContainerReader* m_container = nullptr;
    // The section SelectProgramSection made current last (NoSection before the first).
    static constexpr uint32_t NoSection = 0xFFFFFFFFu;
    uint32_t m_selectedSection = NoSection;
    CImageFltManager* m_imageFilters = nullptr;
    CSoundDeviceObject* m_soundDevice = nullptr;
    LorNetLibrary* m_netLibrary = nullptr;
    CIFontContainer* m_fontContainer = nullptr;
    CIFont* m_defaultFont = nullptr;
    CIFont* m_defaultWindowFont = nullptr;
    std::vector<CIFontContainer*> m_fontContainers;
    void* m_mciWindow = nullptr;
    CIBaseClassImpl* m_currentMusic = nullptr;
    uint32_t m_midiDevice = 0;
    char* m_commandLine = nullptr;
    int m_commandLineArgs = 0;
    std::vector<char*> m_temporaryFiles;

    // State.
    bool m_initialised = false;
    int m_runState = 0;
    bool m_shuttingDown = false;
    int32_t m_exitCode = 0;
    uint64_t m_statementBudget = 0;
    uint64_t m_statementsRun = 0;
    bool m_shortWays = true;
    // Script calls nest native calls: deeper than this is refused before the stack runs out.
    static constexpr int MaxCallDepth = 1000;
    int m_callDepth = 0;
};

// The form of the expression at the instruction pointer when it has one (judged on its first
// run), else the token walk.
inline CValue* CInterpretor::EvaluateExpression()
{
    auto slot = static_cast<size_t>(reinterpret_cast<uintptr_t>(m_ip) - reinterpret_cast<uintptr_t>(m_code)) / 4;
    if (slot < m_formSlotCount) {
        uint32_t form = m_formSlots[slot];
        if (form > FormNone && m_ip != m_declaring)
            return RunForm(m_forms[form - 2], m_current);
        if (form == FormUnjudged && m_ip != m_declaring && JudgeForm(static_cast<uint32_t>(slot)) != FormNone)
            return RunForm(m_forms.back(), m_current);
    }
    return EvaluateTokens();
}

// The condition of an If, While or Switch, and the ')' behind it.
[[gnu::always_inline]] inline CValue* CInterpretor::EvaluateAndSkip()
{
    CValue* value = EvaluateExpression();
    Step();
    return value;
}

// Sets the DirectSound 3D used flag: wanted, and DirectX 6 or later reported by the probe.
void UpdateDirectSound3D(CInterpretor* interpretor);
// The DirectX version probe of the program (null: no DirectX, so no DirectSound 3D).
void SetDirectXVersionProbe(uint32_t (*probe)());

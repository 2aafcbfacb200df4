// The run: set-up, reset, start and restart, the main loop with its housekeeping, the message
// pump and the waits, the event queue and errors.
#include "core/Interpretor.h"

#include "core/AppContainer.h"
#include "core/ClassFactory.h"
#include "core/CommandLine.h"
#include "core/ErrorMessage.h"
#include "core/InterpretorServices.h"
#include "core/Memory.h"
#include "core/Program.h"
#include "core/Refresh.h"
#include "core/ScriptCompiler.h"
#include "core/ScriptEvent.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <cstring>

// ---- construction -------------------------------------------------------------------------

CInterpretor::CInterpretor(CAppRunner* runner)
    : CIBaseObjectVar(nullptr, nullptr, false), m_runner(runner), m_scope(this), m_this(this),
      m_omitted(this)
{
    m_tracksBlockMade = true;
    m_interpretor = this;
    // The slots of all argument levels lie in one flat array: level n starts at n *
    // ArgumentsPerLevel, which is how RunNextEvent finds its slots.
    m_args = new CValue[ArgumentLevels * ArgumentsPerLevel];
    for (int i = 0; i < ArgumentLevels * ArgumentsPerLevel; ++i) {
        m_args[i].SetInterpretor(this);
        m_args[i].SetInt(0);
    }
    m_omitted.SetDefault();
    m_classInfo = &m_classInfos[0];
    BindDisplayInterfaces();
    if (GetInterpretorServices().createNetLibrary)
        m_netLibrary = GetInterpretorServices().createNetLibrary(this);
}

// The argument is ignored. The interpreter deletes itself, so it must have been created with new
// and must not be touched after this call.
void CInterpretor::Destroy(int) { delete this; }

int CInterpretor::InitCore(const char* commandLine, const char* const* classNames,
                           size_t classCount)
{
    m_interpretor = this;
    if (!m_compiler)
        m_compiler = new ScriptCompiler(this);
    SetOwnedText(&m_commandLine, commandLine);
    // The registry is built before the loop below, which asks the compiler for the member index
    // and table of each class id.
    m_compiler->BuildClassRegistry(classNames, classCount);
    for (int id = 0; id < ClassCount; ++id) {
        ClassInfo& info = m_classInfos[id];
        info.interpretor = this;
        info.classId = id;
        info.index = m_compiler->GetMemberIndex(id);
        info.table = m_compiler->GetMemberTable(id);
        SetOwnedText(&info.name, info.table ? info.table->name : nullptr);
        info.constantBoundary = 0;
        if (info.table) {
            uint32_t highest = 0;
            uint32_t firstConstant = 0;
            // The first record of a table carries the class name, so members start at the second
            // one. A record with neither id nor name ends the table.
            for (const MemberRecord* r = info.table + 1; r->id || r->name; ++r) {
                if (r->id > highest)
                    highest = r->id;
                if ((r->flags & MemberIsConstant) && (!firstConstant || r->id < firstConstant))
                    firstConstant = r->id;
            }
            // The boundary is the id just below the lowest constant, or the highest id when the
            // class has no constants. With ids 1 to 5 where 4 and 5 are constants it is 3; with no
            // constants it would be 5.
            info.constantBoundary = static_cast<int>(firstConstant ? firstConstant - 1 : highest);
        }
        info.getters = ConstantGetters(id);
    }
    m_initialised = true;
    return 1;
}

void CInterpretor::Shutdown()
{
    if (m_initialised) {
        // The run state goes first, so script objects are destroyed while the sound device, the
        // image filters and the container still exist.
        ClearRunState();
        for (ClassInfo& info : m_classInfos)
            FreeMem(&info.name);
        FreeMem(&m_commandLine);
    }
    // What a failed Init made is freed too.
    const InterpretorServices& services = GetInterpretorServices();
    if (m_soundDevice)
        m_soundDevice->Delete(1);
    m_soundDevice = nullptr;
    if (m_imageFilters)
        services.deleteImageFilters(m_imageFilters);
    m_imageFilters = nullptr;
    if (m_mciWindow)
        services.destroyMciCallbackWindow(m_mciWindow);
    m_mciWindow = nullptr;
    delete m_container;
    m_container = nullptr;
    m_initialised = false;
}

// Drops the current window when that object dies, so no pointer to it is left behind, then leaves
// the rest and the result to the base class.
int CInterpretor::OnObjectDying(CIBaseClassImpl* dying)
{
    if (m_currentWindow == dying)
        m_currentWindow = nullptr;
    return CIBaseObjectVar::OnObjectDying(dying);
}

// ---- reset --------------------------------------------------------------------------------

void CInterpretor::ClearRunState()
{
    // The flag is up for the whole teardown and lowered at the end. ResetRuntime comes through
    // here too, so it is also set between two programs, not just when the interpreter closes.
    m_shuttingDown = true;
    FreeScratchTexts();
    if (m_fontContainer)
        GetInterpretorServices().deleteFontContainer(m_fontContainer);
    m_fontContainer = nullptr;
    // Temporaries and arguments are overwritten with 0 before the objects are destroyed, so they
    // no longer refer to anything from the ended run.
    for (int i = 0; i < m_tempCapacity; ++i)
        m_temps[i]->SetInt(0);
    for (int i = 0; i < ArgumentLevels * ArgumentsPerLevel; ++i)
        m_args[i].SetInt(0);
    m_argLevel = 0;
    for (int& count : m_argCounts)
        count = 0;
    m_argHigh = 0;
    m_current = 0;
    FreeTempBuffers();
    RemoveAllVariables();
    while (CIBaseObjectVar* scope = m_activeScopes) {
        // The head moves on and the scope is unlinked before Destroy, so the loop does not read a
        // scope that is gone.
        m_activeScopes = static_cast<CIBaseObjectVar*>(scope->m_liveNext);
        scope->m_liveNext = nullptr;
        scope->Destroy(1);
    }
    for (int id = 0; id < ObjectLists; ++id) {
        // The head is read afresh each time, so one object's destruction may take others with it.
        // The loop ends only because a destroyed object leaves its list.
        while (CIBaseClassImpl* object = m_live[id])
            object->Destroy(1);
    }
    m_idleStrings.clear();
    m_refreshList.clear();
    // Events still queued are deleted without running their handlers.
    while (m_eventHead) {
        ScriptEvent* next = m_eventHead->next;
        delete m_eventHead;
        m_eventHead = next;
    }
    m_attention &= ~AttendEvents;
    m_eventTail = nullptr;
    m_eventCount = 0;
    m_runningHandlers = 0;
    m_hookCount = 0;
    ClearArrays();
    m_interrupts.RemoveAll();
    m_movements.RemoveAll();
    m_animated.RemoveAll();
    m_batched.RemoveAll();
    m_batch.clear();
    m_batchAdded.clear();
    m_tickEntries = 0;
    m_blockStack.clear();
    m_depth = 0;
    DeleteTemporaryFiles();
    m_math = m_keyboard = m_disk = m_system = m_display = nullptr;
    m_programObject = nullptr;
    m_currentWindow = nullptr;
    m_defaultGameInput = nullptr;
    m_shuttingDown = false;
    m_runState = 0;
}

// Clears the previous run and sets the defaults for the next one. A null program is allowed and
// only skips the function variables.
void CInterpretor::ResetRuntime(CTokenInfos* program)
{
    ClearRunState();
    if (m_tempCapacity == 0)
        GrowTemporaries(0);
    m_argLevel = 0;
    const InterpretorServices& services = GetInterpretorServices();
    if (!m_fontContainer && services.createFontContainer)
        m_fontContainer = services.createFontContainer(this);
    m_classInfo = &m_classInfos[0];
    MakeSingletons();
    m_omitted.SetDefault();
    ApplySectionSettings();
    // Image depth starts out equal to the screen's colour depth, and the image banks are told the
    // same value.
    m_screenDepth = m_imageDepth = GetHostPlatform().GetScreenColourDepth();
    SetImageBankDepths(m_imageDepth);
    if (m_soundDevice)
        m_soundDevice->Reset(0);
    // Housekeeping reloads its countdown from m_slice. The two periods are milliseconds on the
    // host clock, so ticks and refreshes each come at most about 20 times a second.
    m_slice = 10;
    m_refreshPeriod = 50;
    m_tickPeriod = 50;
    m_madeSinceCollect = 0;
    m_collectThreshold = 1000;
    if (program) {
        for (uint32_t i = 0; i < program->GetBlockCount(); ++i) {
            const BlockInfo* block = program->GetBlock(i);
            if (block->type != BLOCK_Function)
                continue;
            // Each function block gets a variable holding its function value, so the functions
            // exist before the first statement runs.
            VariableRecord* record = AddVariable(block->third, 0);
            record->value.SetFunction(FunctionOfBlock(i));
        }
    }
    m_declaring = nullptr;
    m_commandLineArgs = CountCommandLineArguments(m_commandLine);
    // -1 means that no end was requested. Zero cannot serve for that, because RequestEnd uses it
    // as the code of a normal end.
    m_endCode = -1;
    m_attention &= ~AttendEnd;
    m_eventLimit = 10000;
}

void CInterpretor::MakeSingletons()
{
    m_math = CreateSingleton(this, CLASS_Math);
    m_keyboard = CreateSingleton(this, CLASS_Keyboard);
    m_disk = CreateSingleton(this, CLASS_Disk);
    m_programObject = new CIProgram(this);
    m_programObject->OnConstructed();
    m_system = CreateSingleton(this, CLASS_System);
    m_display = CreateSingleton(this, CLASS_Display);
    const ContainerFormat::GameInputSettings* gameInput = GetGameInputSettings();
    // The default game input is made only when the settings ask for it, and may still come back
    // null. The extra reference is the interpreter's own hold on it.
    if (gameInput && gameInput->create) {
        m_defaultGameInput = MakeDefaultGameInput(this);
        if (m_defaultGameInput)
            m_defaultGameInput->AddReference();
    }
}

// ---- start and restart --------------------------------------------------------------------

int CInterpretor::LoadProgram(CTokenInfos* program)
{
    // ResetRuntime reads the program's blocks, so it runs only after a successful link. A CIError
    // thrown by any of these steps ends up in the program, and the caller sees just the 0.
    try {
        AddProgramSources(program);
        if (!m_compiler->Link(*program))
            return 0;
        ResetRuntime(program);
        return 1;
    } catch (CIError* error) {
        m_runState = 3;
        program->SetError(error);
        return 0;
    }
}

int CInterpretor::LoadSources(CTokenInfos* program)
{
    if (!LoadProgram(program))
        return 0;
    return StartProgram(program, nullptr);
}

// Runs a program and whatever restarts follow it, leaving the final code in m_exitCode. A result
// of 0 means that the caller's own program failed and still holds its error; 1 means there is
// nothing left for the caller to report.
int CInterpretor::StartProgram(CTokenInfos* program, uint8_t* start)
{
    // A restart loads and runs the next program here, in a loop, instead of nesting a run in
    // the run that ended; each restarted program is freed when the next one replaces it.
    std::unique_ptr<CTokenInfos> restarted;
    for (;;) {
        // Code 0 is a normal end, 1 asks for a restart, and anything else is an error code.
        int32_t code = RunOnce(program, start);
        if (code == 0) {
            m_exitCode = 0;
            return 1;
        }
        if (code != 1) {
            m_exitCode = code;
            // The caller can read the error of the program it passed in, but a restarted program
            // dies with this function, so its error has to be shown here.
            if (!restarted)
                return 0;
            ShowProgramError(program);
            return 1;
        }
        auto next = std::make_unique<CTokenInfos>();
        restarted = std::move(next);
        program = restarted.get();
        // The start position belonged to the first program's stream; a restarted program begins at
        // its own first token.
        start = nullptr;
        if (!LoadProgram(program)) {
            ShowProgramError(program);
            m_exitCode = 1;
            return 1;
        }
    }
}

int32_t CInterpretor::RunOnce(CTokenInfos* program, uint8_t* start)
{
    // The interpreter holds the program's contents during the run and hands them back below, also
    // when a CIError ended the run.
    TakeFrom(*program);
    // The name cache words of a program's tokens are slots of this run's cache.
    if (m_nameCache.size() > 1) {
        // Entry 0 stays, because index 0 in a slot's firstEntry stands for an empty chain.
        m_nameCache.resize(1);
        for (NameSlot& slot : m_nameSlots)
            slot.firstEntry = 0;
    }
    m_phase = PHASE_Running;
    m_runState = 1;
    m_scope = this;
    m_this = this;
    m_lookupStamp = ++m_stampsIssued;
    m_current = 0;
    m_depth = 0;
    m_code = GetStream();
    ResetForms();
    uint32_t now = GetHostPlatform().Now();
    // Backdating by one period makes the first refresh and tick due at once: at time 1000 with a
    // period of 50 the stamp is 950, and 1000 - 950 already reaches the period.
    m_lastRefresh = now - m_refreshPeriod;
    m_lastTick = now - m_tickPeriod;
    m_lastPump = now;
    m_countdown = 0;
    m_statementsRun = 0;
    m_callDepth = 0;
    int32_t code = 0;
    try {
        RunLoop(start ? start : m_code, nullptr);
    } catch (CIError* error) {
        code = error->GetCode();
        // End and restart travel as errors only to unwind the run, so their objects are deleted. A
        // real error is kept and must be set before TakeFrom below gives the state back to the
        // program.
        if (code == 0 || code == 1)
            delete error;
        else
            SetError(error);
    }
    m_runState = 0;
    m_phase = PHASE_Idle;
    program->TakeFrom(*this);
    // The token stream has gone back to the program, so pointers into it must not stay here.
    m_code = m_ip = nullptr;
    ResetForms();
    return code;
}

void CInterpretor::ShowProgramError(CTokenInfos* program)
{
    CIError* error = program->GetError();
    // Code 129 is what Housekeeping raises when the statement budget is used up; such a run ends
    // without a message box.
    if (!error || error->GetCode() == 129)
        return;
    char text[256];
    char title[150];
    error->Format(text, 255, true);
    program->GetErrorSourceTitle(title, sizeof title);
    ShowErrorBox(text, title);
}

// ---- main loop ----------------------------------------------------------------------------

void CInterpretor::Housekeeping()
{
    // A budget of 0 means no limit. With events on, one call stands for m_slice + 1 statements, 11
    // for a slice of 10; with events off it stands for one. A budget of 100 is therefore passed at
    // the tenth call, at 110, not at exactly 101.
    if (m_statementBudget) {
        m_statementsRun += m_eventsEnabled ? static_cast<uint64_t>(m_slice) + 1 : 1;
        if (m_statementsRun > m_statementBudget)
            RaiseError(129);
    }
    if (!m_eventsEnabled) {
        // The scratch texts are still freed at this point, so conversions keep working; the
        // countdown stays negative so that housekeeping runs once events are on again.
        m_countdown = -1;
        FreeScratchTexts();
        return;
    }
    m_countdown = m_slice;
    if (m_scratchCount)
        FreeScratchTexts();
    // Elapsed times are unsigned differences, so they survive the clock's wrap: from 0xFFFFFFF0 to
    // 0x00000022 is still 50.
    uint32_t now = GetHostPlatform().Now();
    if (m_tickEntries && now - m_lastTick >= m_tickPeriod) {
        TickLists(now);
        // The stamp is the present time, not the old stamp plus a period, so a late tick is not
        // made up for by several quick ones.
        m_lastTick = now;
    }
    if (m_madeSinceCollect > m_collectThreshold)
        ReleaseTemporaries();
    if (m_refreshPending && now - m_lastRefresh >= m_refreshPeriod) {
        RefreshPass();
        m_lastRefresh = now;
    }
    PumpMessages(now);
}

// Offers a message to the hooks in the order they were added. An answer of 0 passes it to the next
// hook, 2 swallows it, and any other value skips the remaining hooks but still delivers it to the
// host.
void CInterpretor::OfferMessage(const HostMessage& msg)
{
    for (int i = 0; i < m_hookCount; ++i) {
        int answer = m_hooks[i]->OnMessage(msg);
        if (answer == 2)
            return;
        if (answer)
            break;
    }
    GetHostPlatform().DeliverMessage(msg);
    RethrowCallbackException();
}

void CInterpretor::PumpMessages(uint32_t now)
{
    // Messages are looked at only when more than 50 ms have gone by, which keeps the cost low for
    // a script that calls Housekeeping every few statements.
    if (now - m_lastPump <= 50)
        return;
    m_lastPump = now;
    IHostPlatform& platform = GetHostPlatform();
    if (m_idleFactor != 100 && !platform.IsMessageWaiting()) {
        // The pause shrinks as the idle factor grows towards 100: factor 0 waits 50 ms, 50 waits
        // 25 and 90 waits 5. At 100 this branch is not taken and the script runs without pausing.
        platform.WaitForInput(static_cast<uint32_t>(5000 - 50 * m_idleFactor) / 100, nullptr);
    } else {
        while (platform.IsMessageWaiting()) {
            HostMessage msg;
            if (platform.TakeMessage(msg))
                OfferMessage(msg);
        }
    }
    ServicePeriodic();
}

// Inside an event handler this returns at once without waiting.
int CInterpretor::Wait(uint32_t milliseconds)
{
    if (m_runningHandlers)
        return 0;
    return WaitPumping(milliseconds);
}

// Keeps messages, ticks, refreshes and events going until the time is up, then returns 0. It
// returns 1 early if TakeMessage fails although a message was waiting. At least one full pass is
// made, even for 0 milliseconds.
int CInterpretor::WaitPumping(uint32_t milliseconds)
{
    IHostPlatform& platform = GetHostPlatform();
    uint32_t end = platform.Now() + milliseconds;
    for (;;) {
        if (platform.IsMessageWaiting()) {
            HostMessage msg;
            if (!platform.TakeMessage(msg))
                return 1;
            OfferMessage(msg);
        }
        const bool handledTraffic = ServicePeriodic();
        DoIdleWork();
        SendNetworkQueues();
        uint32_t now = platform.Now();
        // The signed difference holds across a wrap of the clock. The end itself does not count as
        // past: with an end of 1000 the wait returns at 1001, which is why the sleep below is one
        // longer than end - now.
        if (static_cast<int32_t>(now - end) > 0)
            return 0;
        // The next pass comes at once while an event waits or the network had traffic (each
        // stream hands over one message a pass, and a handler's reply goes out at the next);
        // its own look at the message queue comes first, so none is taken here.
        if ((m_eventHead && !m_runningHandlers) || handledTraffic)
            continue;
        void* signal = nullptr;
        if (NeedsBusyPasses(&signal)) {
            platform.GiveUpTimeSlice();
            continue;
        }
        // A message may have come in during the work above, so the queue is checked once more
        // before sleeping.
        if (platform.IsMessageWaiting())
            continue;
        // Nothing to do before the next due time: sleep until then or until input comes.
        uint32_t wake = static_cast<uint32_t>(end - now) + 1;
        // The sleep is cut to the next tick: last tick 1000, period 50 and now 1030 leave 20 ms.
        // An overdue tick gives a negative value and a sleep of 0.
        if (m_tickEntries) {
            uint32_t due = m_lastTick + m_tickPeriod - now;
            if (static_cast<int32_t>(due) < static_cast<int32_t>(wake))
                wake = static_cast<int32_t>(due) > 0 ? due : 0;
        }
        if (m_refreshPending) {
            uint32_t due = m_lastRefresh + m_refreshPeriod - now;
            if (static_cast<int32_t>(due) < static_cast<int32_t>(wake))
                wake = static_cast<int32_t>(due) > 0 ? due : 0;
        }
        platform.WaitForInput(wake, signal);
    }
}

// Does the timed work of Housekeeping while a wait holds up the script, and in addition ends the
// program on request and runs a waiting event.
void CInterpretor::DoIdleWork()
{
    // The requested end is raised as an error, which unwinds to RunOnce; code 0 becomes a normal
    // end there.
    if (m_endCode >= 0)
        RaiseError(m_endCode);
    uint32_t now = GetHostPlatform().Now();
    if (m_tickEntries && now - m_lastTick >= m_tickPeriod) {
        TickLists(now);
        m_lastTick = now;
    }
    if (m_refreshPending && now - m_lastRefresh >= m_refreshPeriod) {
        RefreshPass();
        m_lastRefresh = now;
    }
    // One event at most is run per call, and none while a handler is running, so handlers do not
    // nest through here.
    if (!m_runningHandlers && m_eventHead)
        RunNextEvent();
}

void CInterpretor::TickLists(uint32_t now)
{
    // An entry may leave its list while it is ticked: the cursor already points past it.
    for (uint32_t cursor = m_interrupts.GetHead(); cursor;) {
        auto* interrupt = static_cast<CInterrupt*>(m_interrupts.Next(&cursor));
        interrupt->Tick(now);
        // The stamp is written after Tick, so Tick still sees the time of its previous call. An
        // interrupt may thus leave the list in its own Tick but must not be freed there.
        interrupt->m_lastTick = now;
    }
    for (uint32_t cursor = m_movements.GetHead(); cursor;)
        static_cast<CMovementTick*>(m_movements.Next(&cursor))->Tick(now);
    for (uint32_t cursor = m_animated.GetHead(); cursor;)
        static_cast<CAnimationTick*>(m_animated.Next(&cursor))->Advance(now);
    // The m_batched list only supplies handles; what gets stepped is the array in m_batch.
    if (!m_batch.empty())
        StepBatch(now);
}

void CInterpretor::StepBatch(uint32_t now)
{
    // The batch is whole again however the step ends.
    struct Stepping {
        CInterpretor* in;
        ~Stepping() { in->EndBatchStep(); }
    } stepping{this};
    // While this is set, additions go to m_batchAdded and removals leave holes, so the array
    // handed to the step function neither moves nor changes length.
    m_batchStepping = true;
    m_batchStep(m_batch.data(), m_batch.size(), now);
}

// Closes the holes without changing the order, then appends what was added during the step, and
// gives each record its new slot. With A, a hole and C, C moves to slot 1 and a newly added D gets
// slot 2.
void CInterpretor::EndBatchStep()
{
    m_batchStepping = false;
    if (m_batchHoles) {
        size_t kept = 0;
        for (const CBatchedAnimation& record : m_batch) {
            if (record.entry) {
                record.entry->m_batchSlot = uint32_t(kept);
                m_batch[kept++] = record;
            }
        }
        m_batch.resize(kept);
        m_batchHoles = false;
    }
    for (const CBatchedAnimation& record : m_batchAdded) {
        record.entry->m_batchSlot = uint32_t(m_batch.size());
        m_batch.push_back(record);
    }
    m_batchAdded.clear();
}

uint32_t CInterpretor::AddTickEntry(HandlePool& list, void* entry)
{
    uint32_t handle = list.AddHead(entry);
    // A failed add returns 0 and is not counted. The count spans all the tick lists, and while it
    // is zero the main loop and the waits skip ticking.
    if (handle)
        ++m_tickEntries;
    return handle;
}

void CInterpretor::RemoveTickEntry(HandlePool& list, uint32_t handle)
{
    // An unknown handle is ignored, so removing an entry twice does not lower the count twice.
    if (!list.GetData(handle))
        return;
    list.Remove(handle);
    --m_tickEntries;
}

uint32_t CInterpretor::AddInterrupt(CInterrupt* object)
{
    // The first interval is measured from the moment of adding.
    object->m_lastTick = GetHostPlatform().Now();
    return AddTickEntry(m_interrupts, object);
}

void CInterpretor::RemoveInterrupt(uint32_t handle) { RemoveTickEntry(m_interrupts, handle); }

uint32_t CInterpretor::AddAnimatedObject(CAnimationTick* sequencer)
{
    sequencer->m_stepTime = GetHostPlatform().Now();
    return AddTickEntry(m_animated, sequencer);
}

void CInterpretor::RemoveAnimatedObject(uint32_t handle) { RemoveTickEntry(m_animated, handle); }

uint32_t CInterpretor::AddBatchedAnimation(CAnimationTick* entry, AnimationBatchStep step)
{
    entry->m_stepTime = GetHostPlatform().Now();
    const uint32_t handle = AddTickEntry(m_batched, entry);
    if (!handle)
        return 0;
    // There is one step function for the whole batch and the latest addition sets it, so entries
    // in the batch at the same time must share it.
    m_batchStep = step;
    CBatchedAnimation record;
    record.entry = entry;
    if (m_batchStepping) {
        m_batchAdded.push_back(record);
    } else {
        entry->m_batchSlot = uint32_t(m_batch.size());
        m_batch.push_back(record);
    }
    return handle;
}

void CInterpretor::RemoveBatchedAnimation(uint32_t handle)
{
    // The entry is fetched first, because the handle no longer leads to it once it is removed.
    auto* entry = static_cast<CAnimationTick*>(m_batched.GetData(handle));
    if (!entry)
        return;
    RemoveTickEntry(m_batched, handle);
    // An entry added during the present step has no valid slot yet, so the pending records are
    // searched before m_batchSlot is used.
    const auto added = FindAddedRecord(entry);
    if (added != m_batchAdded.end()) {
        m_batchAdded.erase(added);
    } else if (m_batchStepping) {
        // The step walks the array: the slot becomes a hole, closed when the step ends.
        m_batch[entry->m_batchSlot] = CBatchedAnimation();
        m_batchHoles = true;
    } else {
        // The last record fills the gap, which avoids shifting the array: removing A from A, B, C
        // leaves C, B. If the entry is itself the last one, it is copied onto itself and then
        // dropped.
        const CBatchedAnimation& last = m_batch.back();
        last.entry->m_batchSlot = entry->m_batchSlot;
        m_batch[entry->m_batchSlot] = last;
        m_batch.pop_back();
    }
}

// Finds the entry's record, or null if it has none. The pointer leads into a vector, so it holds
// only until the batch next changes.
CBatchedAnimation* CInterpretor::BatchedRecord(const CAnimationTick* entry)
{
    const auto added = FindAddedRecord(entry);
    if (added != m_batchAdded.end())
        return &*added;
    const uint32_t slot = entry->m_batchSlot;
    // The stored slot may be out of date, so it counts only if the record there really belongs to
    // this entry.
    return slot < m_batch.size() && m_batch[slot].entry == entry ? &m_batch[slot] : nullptr;
}

std::vector<CBatchedAnimation>::iterator CInterpretor::FindAddedRecord(const CAnimationTick* entry)
{
    return std::find_if(m_batchAdded.begin(), m_batchAdded.end(),
                        [entry](const CBatchedAnimation& record) { return record.entry == entry; });
}

uint32_t CInterpretor::AddMovement(CMovementTick* controller)
{
    return AddTickEntry(m_movements, controller);
}

void CInterpretor::RemoveMovement(uint32_t handle) { RemoveTickEntry(m_movements, handle); }

void CInterpretor::RemoveMovementsOf(const void* object)
{
    for (uint32_t cursor = m_movements.GetHead(); cursor;) {
        // The cursor is past the controller before the delete, so the controller may take itself
        // off the list as it dies.
        auto* controller = static_cast<CMovementTick*>(m_movements.Next(&cursor));
        if (controller->IsTargetOrOwner(object))
            delete controller;
    }
}

// Objects are refreshed from the head of the list within each stage of RefreshPass. Duplicates are
// not filtered, and RemoveRefresh takes out just the first match.
void CInterpretor::AddRefresh(CIRefresh* object, bool atHead)
{
    if (atHead)
        m_refreshList.insert(m_refreshList.begin(), object);
    else
        m_refreshList.push_back(object);
    m_refreshPending = true;
}

void CInterpretor::RemoveRefresh(CIRefresh* object)
{
    for (size_t i = 0; i < m_refreshList.size(); ++i) {
        if (m_refreshList[i] == object) {
            m_refreshList.erase(m_refreshList.begin() + static_cast<long>(i));
            return;
        }
    }
}

void CInterpretor::RefreshPass()
{
    m_inRefresh = true;
    m_verticalBlankDue = true;
    // Lowered before each stage, so that afterwards the flag shows whether the refreshes of that
    // stage asked for more.
    m_refreshPending = false;
    // Objects without a window of their own first, then surfaces, then windowed objects.
    std::vector<CIRefresh*> waiting;
    // The list is walked by index because a Refresh may add to the vector, which would invalidate
    // iterators.
    for (size_t i = 0; i < m_refreshList.size(); ++i) {
        CIRefresh* object = m_refreshList[i];
        if (!object->HasWindow() && object->NeedsRefresh() && !object->IsSurface())
            object->Refresh();
    }
    m_refreshPending = false;
    for (size_t i = 0; i < m_refreshList.size(); ++i) {
        CIRefresh* object = m_refreshList[i];
        if (object->HasWindow() || !object->IsSurface())
            continue;
        if (object->NeedsRefresh())
            object->Refresh();
        else
            waiting.push_back(object);
    }
    // Refreshing one surface can make another one due, so those that had nothing to do are asked
    // again. Each is refreshed at most once here, and four rounds are the limit.
    for (int round = 0; round < 4 && m_refreshPending && !waiting.empty(); ++round) {
        m_refreshPending = false;
        for (size_t i = 0; i < waiting.size();) {
            if (waiting[i]->NeedsRefresh()) {
                waiting[i]->Refresh();
                waiting.erase(waiting.begin() + static_cast<long>(i));
            } else {
                ++i;
            }
        }
    }
    m_refreshPending = false;
    for (size_t i = 0; i < m_refreshList.size(); ++i) {
        CIRefresh* object = m_refreshList[i];
        if (object->HasWindow() && object->NeedsRefresh())
            object->Refresh();
    }
    m_refreshPending = false;
    RedrawStaticControls(this);
    m_inRefresh = false;
}

void CInterpretor::RequestEnd()
{
    // The request counts only when no window object is left; DoIdleWork then raises the code 0.
    if (!m_live[CLASS_Window]) {
        m_endCode = 0;
        m_attention |= AttendEnd;
    }
}

bool CInterpretor::AddMessageHook(CIBaseMessages* hook)
{
    if (m_hookCount >= MaxMessageHooks)
        return false;
    m_hooks[m_hookCount++] = hook;
    return true;
}

void CInterpretor::RemoveMessageHook(CIBaseMessages* hook)
{
    for (int i = 0; i < m_hookCount; ++i) {
        if (m_hooks[i] == hook) {
            // Later hooks move down one place, which keeps the order in which they are asked.
            for (int j = i + 1; j < m_hookCount; ++j)
                m_hooks[j - 1] = m_hooks[j];
            --m_hookCount;
            return;
        }
    }
}

// ---- events -------------------------------------------------------------------------------

uint32_t CInterpretor::Post(uint32_t function, CIBaseClassImpl* target, bool merge,
                            const CValue* const* args)
{
    // The check comes before the add and also applies to merged posts. With a limit of 10000 the
    // queue can reach 10001 events; the next post raises error 61.
    if (m_eventCount > m_eventLimit)
        RaiseError(61);
    if (merge) {
        for (ScriptEvent* event = m_eventHead; event; event = event->next) {
            if (event->function == function && event->target == target) {
                // A merged event keeps its place in the queue and its handle; only its arguments
                // are replaced by the newer ones.
                event->SetArguments(args);
                return event->handle;
            }
        }
    }
    auto* event = new (std::nothrow) ScriptEvent(this);
    // The lines below use the event unchecked, so they rely on RaiseError throwing instead of
    // returning.
    if (!event)
        RaiseError(15);
    event->function = function;
    event->target = target;
    event->handle = ++m_eventHandles;
    event->SetArguments(args);
    if (m_eventTail)
        m_eventTail->next = event;
    else
        m_eventHead = event;
    m_attention |= AttendEvents;
    m_eventTail = event;
    ++m_eventCount;
    return event->handle;
}

uint32_t CInterpretor::PostEvent(uint32_t function, const CValue* a1, const CValue* a2,
                                 const CValue* a3, const CValue* a4, const CValue* a5,
                                 const CValue* a6, const CValue* a7, const CValue* a8)
{
    const CValue* args[8] = {a1, a2, a3, a4, a5, a6, a7, a8};
    return Post(function, nullptr, false, args);
}

uint32_t CInterpretor::PostEventMerged(uint32_t function, CIBaseClassImpl* target,
                                       const CValue* a1, const CValue* a2, const CValue* a3,
                                       const CValue* a4, const CValue* a5, const CValue* a6,
                                       const CValue* a7, const CValue* a8)
{
    const CValue* args[8] = {a1, a2, a3, a4, a5, a6, a7, a8};
    return Post(function, target, true, args);
}

void CInterpretor::RunNextEvent()
{
    // The event stays at the head until its handler has finished. Its next pointer is read only
    // then, so events the handler posts are not lost.
    ScriptEvent* event = m_eventHead;
    if (!event)
        return;
    ++m_runningHandlers;
    // A function value is the block index plus one: 3 means block 2, and 0 is left free to mean no
    // handler.
    const BlockInfo* block = GetBlock(event->function - 1);
    int level = m_argLevel;
    CValue* slots = &m_args[level * ArgumentsPerLevel];
    for (int i = 0; i < event->count; ++i)
        slots[i].Assign(event->values[i]);
    m_argCounts[level] = event->count;
    // The handler runs in the middle of other code, whose depth, scope, position and current
    // temporary are put back afterwards.
    int savedDepth = m_depth;
    CIBaseObjectVar* savedScope = m_scope;
    uint8_t* savedIp = m_ip;
    int savedCurrent = m_current;
    // If the value does not lead to a function block, nothing runs and the event is simply taken
    // off the queue.
    if (block && block->type == BLOCK_Function) {
        PushBlock(block);
        m_scope = this;
        // Each change of scope comes with a fresh stamp, so a lookup remembered under the other
        // scope no longer matches.
        m_lookupStamp = ++m_stampsIssued;
        m_ip = After(block->fourth);
        BindParameters(this, level);
        CValue result(this);
        RunLoop(After(block->body), &result);
        // A return from nested blocks can leave the depth too high. With a saved depth of 2 and a
        // return at depth 5, it is set to 3, the function's own block, and PopBlock brings it back
        // to 2.
        m_depth = savedDepth + 1;
        PopBlock();
    }
    m_scope = savedScope;
    m_lookupStamp = ++m_stampsIssued;
    m_ip = savedIp;
    m_current = savedCurrent;
    m_eventHead = event->next;
    if (!m_eventHead) {
        m_eventTail = nullptr;
        m_attention &= ~AttendEvents;
    }
    --m_eventCount;
    delete event;
    --m_runningHandlers;
}

// Reads the value assigned to a handler property. A number or text whose integer value is 0 yields
// 0 and so clears the handler; other numbers and texts raise error 40, and the remaining types are
// asked for their function.
uint32_t CInterpretor::ParseHandlerAssignment()
{
    if (Kind() != TK_Assign)
        RaiseError(40);
    Step();
    CValue* value = EvaluateExpression();
    int type = value->GetType();
    if (type == CValue::Int || type == CValue::Double || type == CValue::Text) {
        if (value->GetInt() == 0)
            return 0;
        RaiseError(40);
    }
    return value->GetFunction();
}

// ---- errors -------------------------------------------------------------------------------

void CInterpretor::RaiseLastWindowsError(int32_t extra)
{
    // The top bit is set on the system code, so error 5 becomes 0x80000005, a negative number that
    // cannot collide with the interpreter's small positive codes.
    RaiseError(static_cast<int32_t>(GetHostPlatform().GetLastSystemError() | 0x80000000u), extra);
}

// Takes over the error: it is either thrown on to the caller or deleted after its details have
// been queued for the script's handler.
void CInterpretor::OnErrorRoute(CIError* error)
{
    int32_t code = error->GetCode();
    // The end and the restart of the program are never handled by OnError.
    if (code == 0 || code == 1 || !m_programObject)
        throw error;
    // The error is recorded before the handler is looked up, so the program object knows of it
    // even when no handler is set.
    m_programObject->RecordError(*error);
    uint32_t handler = m_programObject->GetErrorHandler();
    if (!handler)
        throw error;
    char message[256];
    error->Format(message, 255, false);
    // The arguments are built from the error and therefore have to be made before it is deleted.
    CValue a1(this, code);
    CValue a2(this, message, false);
    CValue a3(this, error->GetText(), false);
    CValue a4(this, error->GetColumn());
    CValue a5(this, error->GetLine());
    delete error;
    // The handler is not called here; it runs later, when RunNextEvent reaches the event.
    PostEvent(handler, &a1, &a2, &a3, &a4, &a5);
}

// The interpreter's services: errors, scratch texts, temporary buffers, the array pool, the
// application container, settings and temporary files.
#include "core/Interpretor.h"

#include "core/AppContainer.h"
#include "core/Bank.h"
#include "core/CIError.h"
#include "core/CommandLine.h"
#include "core/InterpretorServices.h"
#include "core/Memory.h"
#include "core/ScriptArray.h"
#include "core/ScriptCompiler.h"

#include <cstdio>
#include <cstring>

const char CInterpretor::DefaultStringText[] = "Default string";

// The order matters. Shutdown runs while everything still exists, then variables and arrays go,
// and only then the pools, because ending variables may hand objects and records back to them.
CInterpretor::~CInterpretor()
{
    Shutdown();
    m_shuttingDown = true;
    RemoveAllVariables();
    ClearArrays();
    FreeScratchTexts();
    FreeTempBuffers();
    for (CIBaseObjectVar* object : m_objectPool)
        delete object;
    for (VariableRecord* record : m_recordPool)
        delete record;
    delete[] m_args;
    // m_temps is a C-allocated array of values made with new, so the values are deleted one by one
    // before the array is freed.
    for (int i = 0; i < m_tempCapacity; ++i)
        delete m_temps[i];
    std::free(m_temps);
    delete m_container;
    delete m_compiler;
    FreeMem(&m_polygonUpdates);
    if (m_netLibrary)
        GetInterpretorServices().deleteNetLibrary(m_netLibrary);
}

// Does not return: it always ends in a throw, so callers need no code behind it for the failed
// case.
void CInterpretor::RaiseError(int32_t code, int32_t extra)
{
    if (m_runState == 1 && code != 0) {
        // The screen is brought up to date before the error goes out, but not from within a
        // refresh pass, which would start itself again.
        if (!m_inRefresh)
            RefreshPass();
        // The throw skips the FreeTempBuffer calls of the methods it leaves, so their buffers are
        // released here.
        FreeTempBuffers();
    }
    m_readPtr = m_ip;
    // Outside the running phase there is no code position to report. The error is thrown as a
    // pointer to a heap object, so it must be caught as CIError*.
    if (m_phase != PHASE_Running)
        throw new CIError(code, extra, nullptr, CIError::NoPosition, CIError::NoPosition);
    CTokenInfos::RaiseError(code, extra);
}

// A text takes one slot number whether it is small or large. Sizes 20, 100 and 48 use fixed slot
// 0, heap slot 1 and fixed slot 2.
char* CInterpretor::AllocScratchText(size_t size)
{
    if (m_scratchCount >= ScratchTextSlots)
        return nullptr;
    if (size <= ScratchTextSize)
        return m_scratchTexts[m_scratchCount++];
    char* block = nullptr;
    // The count has not moved yet, so a failed allocation uses up no slot.
    if (!AllocMem(size, &block))
        return nullptr;
    m_scratchHeap[m_scratchCount++] = block;
    return block;
}

void CInterpretor::FreeScratchTexts()
{
    // Slots that held small texts have a null heap pointer, so FreeMem is called on nulls here
    // too.
    for (int i = 0; i < m_scratchCount; ++i)
        FreeMem(&m_scratchHeap[i]);
    m_scratchCount = 0;
}

// Answers a slot number from 1 to 256, so 0 can mean no buffer. The table and the caller's holder
// share the block: release it with FreeTempBuffer, as freeing the holder would leave the table
// with a dead pointer.
int CInterpretor::AllocTempBuffer(size_t size, void** holder)
{
    if (!AllocMem(size, holder))
        RaiseError(15);
    for (int i = 0; i < TempBufferSlots; ++i) {
        if (m_tempBuffers[i] == nullptr) {
            m_tempBuffers[i] = *holder;
            return i + 1;
        }
    }
    // The block is in no slot yet, so nothing else would free it once the error is thrown.
    FreeMem(holder);
    RaiseError(44);
}

// Numbers out of range, 0 among them, are ignored. A freed slot can be taken again because
// AllocTempBuffer looks for a null entry, which FreeMem must leave behind.
void CInterpretor::FreeTempBuffer(int slot)
{
    if (slot >= 1 && slot <= TempBufferSlots)
        FreeMem(&m_tempBuffers[slot - 1]);
}

void CInterpretor::FreeTempBuffers()
{
    for (void*& buffer : m_tempBuffers)
        FreeMem(&buffer);
}

const char* CInterpretor::SymbolName(uint32_t symbol)
{
    const char* name = GetIdentifiers().GetName(symbol);
    // An unknown id gives an empty text, so callers can use the result without a null test.
    return name ? name : "";
}

// ---- container ----------------------------------------------------------------------------

int CInterpretor::Init(const char* commandLine, bool openContainer, const char* containerPath)
{
    // Set before the services are called, as they may reach back for the interpreter. Init answers
    // 0 on failure, else what InitCore answers.
    m_interpretor = this;
    m_screenDepth = m_imageDepth = GetHostPlatform().GetScreenColourDepth();
    const InterpretorServices& services = GetInterpretorServices();
    // Without a sound device the program still runs; the sound classes report its absence.
    if (services.createDefaultSoundDevice)
        m_soundDevice = services.createDefaultSoundDevice();
    // A host without this service runs without filters, but a service that is there and yields
    // none stops the set-up.
    if (services.createImageFilters) {
        m_imageFilters = services.createImageFilters();
        if (!m_imageFilters)
            return 0;
    }
    // The reader is made even when no container is opened, so m_container alone does not tell that
    // an application was loaded.
    m_container = new AppContainerReader(this);
    m_selectedSection = NoSection;
    if (openContainer && m_container->Open(nullptr, containerPath, false) != 0)
        return 0;
    // The array only borrows the text pointers of the class names, so it is good for the InitCore
    // call and not to be kept.
    std::vector<const char*> names;
    for (const std::string& name : m_container->GetClassNames())
        names.push_back(name.c_str());
    return InitCore(commandLine, names.data(), names.size());
}

void* CInterpretor::SelectProgramSection()
{
    if (!m_container)
        return nullptr;
    // Keeps the handle asked for, not the section found. KeepProgramSection compares against it,
    // so an unknown handle is not looked up again for each call.
    m_selectedSection = m_section;
    return m_container->SetCurrentSection(m_container->GetSectionByHandle(m_section));
}

// A text is looked up by name, a number by index, and other types find nothing. A negative number
// arrives as a large index, -1 as 0xFFFFFFFF.
CElement* CInterpretor::FindAppElement(const CValue* value, uint32_t bankType, bool refuseSources)
{
    if (!m_container)
        return nullptr;
    switch (value->GetType()) {
    case CValue::Text:
        return m_container->FindElementByName(value->GetString(), bankType, refuseSources);
    case CValue::Int:
    case CValue::Double:
        return m_container->FindElementByIndex(static_cast<uint32_t>(value->GetInt()), bankType,
                                               refuseSources);
    default:
        return nullptr;
    }
}

// Compiles the initial source first, with handle 0, then the binary elements of each section's
// bank 0 in container order.
void CInterpretor::AddProgramSources(CTokenInfos* program)
{
    if (!m_container)
        return;
    AppSection* current = m_container->GetCurrentSection();
    if (!current && !m_container->GetSections().empty())
        current = m_container->GetSections().front().get();
    if (current && !current->GetInitSource().empty()) {
        const std::string& text = current->GetInitSource();
        program->Compile(text.data(), text.size(), SOURCE_Copied | SOURCE_Initial, "InitSource", 0);
    }
    bool first = true;
    uint32_t handle = 0;
    for (const auto& section : m_container->GetSections()) {
        // Counted before the bank test, so sections without sources keep their number: if only the
        // first and third have a bank, their handles are 1 and 3.
        ++handle;
        CBank* bank = section->FindBank(0);
        if (!bank)
            continue;
        for (uint32_t i = 0; i < bank->GetCount(); ++i) {
            if (!bank->LoadElement(i, 0))
                continue;
            auto* element = dynamic_cast<CBinaryElement*>(bank->GetElement(i));
            // An element that does not load or holds no data is passed over and does not use up
            // the main-code mark.
            if (!element || !element->GetData()) {
                bank->UnloadElement(i);
                continue;
            }
            std::string name = element->FullName();
            // Only the first usable element of the whole container gets SOURCE_MainCode, not the
            // first of each section.
            uint32_t flags = first ? (SOURCE_Copied | SOURCE_MainCode) : SOURCE_Copied;
            first = false;
            int added = program->Compile(reinterpret_cast<const char*>(element->GetData()),
                                         element->GetSize(), flags, name.c_str(), handle);
            // The element's bytes may go away here, so the program must work on its own copy of
            // the text.
            bank->UnloadElement(i);
            if (added < 0)
                break;
        }
    }
}

// Falls back to the first section while none is current; null without a container or with an empty
// one.
AppSection* CInterpretor::SettingsSection() const
{
    AppSection* section = m_container ? m_container->GetCurrentSection() : nullptr;
    if (!section && m_container && !m_container->GetSections().empty())
        section = m_container->GetSections().front().get();
    return section;
}

const ContainerFormat::GameInputSettings* CInterpretor::GetGameInputSettings() const
{
    AppSection* section = SettingsSection();
    // Points into the section, so the result must not outlive it.
    return section ? &section->GetGameInput() : nullptr;
}

// Without a section the settings keep their earlier values, and only the DirectSound 3D flag is
// worked out again.
void CInterpretor::ApplySectionSettings()
{
    if (AppSection* section = SettingsSection()) {
        const auto& settings = section->GetSettings();
        // Limited to 100 at the top: 250 becomes 100, 40 stays 40.
        m_idleFactor = settings.idleFactor > 100 ? 100 : settings.idleFactor;
        m_windowColour = settings.windowColour;
        m_releaseFlag = settings.release;
        m_ds3dWanted = settings.directSound3D;
    }
    UpdateDirectSound3D(this);
}

// ---- temporary files ----------------------------------------------------------------------

void CInterpretor::AddTemporaryFile(const char* path)
{
    // The list owns a copy of the path, so the caller may reuse its text. A path that yields no
    // copy is not listed.
    char* copy = nullptr;
    if (SetOwnedText(&copy, path) && copy)
        m_temporaryFiles.push_back(copy);
}

// Each path is freed right after its file was handled, and the list is emptied so that a second
// call finds nothing to do.
void CInterpretor::DeleteTemporaryFiles()
{
    for (char*& path : m_temporaryFiles) {
        GetHostPlatform().DeleteTemporaryFile(path);
        FreeMem(&path);
    }
    m_temporaryFiles.clear();
}

// ---- neighbours serviced by every pump and wait pass ---------------------------------------

bool CInterpretor::ServicePeriodic()
{
    // Every service pointer may be null and is tested before use. The last argument false asks for
    // a full networking pass, whose answer is returned; SendNetworkQueues passes true.
    const InterpretorServices& services = GetInterpretorServices();
    if (services.refreshOpenVideos)
        services.refreshOpenVideos(this);
    return services.serviceNetworking && services.serviceNetworking(this, false);
}

void CInterpretor::SendNetworkQueues()
{
    const InterpretorServices& services = GetInterpretorServices();
    if (services.serviceNetworking)
        services.serviceNetworking(this, true);
}

bool CInterpretor::NeedsBusyPasses(void** signal) const
{
    // Passes run back to back while the network has work or no signal to wait on, or a video
    // plays in surface mode; otherwise an idle wait blocks until the next due time, input or
    // the network's signal.
    *signal = nullptr;
    const InterpretorServices& services = GetInterpretorServices();
    CInterpretor* self = const_cast<CInterpretor*>(this);
    // The network is asked first, so signal is filled before a playing video can decide the
    // answer.
    return (services.networkingNeedsPasses && services.networkingNeedsPasses(self, signal)) ||
           (services.isVideoPlayingInSurface && services.isVideoPlayingInSurface(self));
}

void* CInterpretor::GetMciNotifyWindow()
{
    const InterpretorServices& services = GetInterpretorServices();
    // A window that could not be made leaves the member null, so the next call tries again.
    if (!m_mciWindow && services.createMciCallbackWindow)
        m_mciWindow = services.createMciCallbackWindow(this);
    return m_mciWindow;
}

bool CInterpretor::IsProgramWindowActive()
{
    const InterpretorServices& services = GetInterpretorServices();
    void* window = m_currentWindow && services.windowHandleOf
                       ? services.windowHandleOf(m_currentWindow)
                       : nullptr;
    if (!window)
        return true;
    IHostPlatform& platform = GetHostPlatform();
    void* active = platform.GetActiveWindow();
    // With no active window the answer is false, and the thread test is not reached with a null
    // handle.
    return active == window || (active && platform.WindowsShareThread(active, window));
}

namespace {

uint32_t (*g_directXVersion)() = nullptr;

}  // namespace

void SetDirectXVersionProbe(uint32_t (*probe)()) { g_directXVersion = probe; }

void UpdateDirectSound3D(CInterpretor* interpretor)
{
    // The tests run left to right: the probe is called only when 3D sound is wanted and a probe is
    // set. A reported 0x500 fails, 0x600 and 0x700 pass.
    interpretor->m_ds3dUsed = interpretor->m_ds3dWanted && g_directXVersion && g_directXVersion() >= 0x600;
}

// Library start-up and stop per thread, the prototype surfaces and the default palettes.
#include "surface/SurfaceLibrary.h"

#include "surface/PixelOps.h"
#include "surface/SurfaceKinds.h"
#include "surface/SurfacePlatform.h"
#include "surface/SurfaceRef.h"

#include <atomic>
#include <map>
#include <new>

namespace {

// Entries R, G, B in palette order.
constexpr uint8_t kDefault16[16][3] = {
    {0, 0, 0},     {128, 0, 0},   {0, 128, 0},   {128, 128, 0}, {0, 0, 128},   {128, 0, 128},
    {0, 128, 128}, {192, 192, 192}, {128, 128, 128}, {255, 0, 0}, {0, 255, 0},   {255, 255, 0},
    {0, 0, 255},   {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};

// The default 256-colour palette, entries 0 to 255 (R, G, B).
constexpr uint8_t kDefault256[256][3] = {
    {0,0,0},{128,0,0},{0,128,0},{128,128,0},{0,0,128},{128,0,128},{0,128,128},{192,192,192},
    {192,220,192},{166,202,240},{255,167,0},{215,135,0},{179,107,7},{139,79,7},{103,55,7},{67,35,7},
    {39,0,47},{59,0,63},{79,0,79},{99,0,87},{115,0,87},{131,0,91},{151,0,87},{167,0,79},
    {183,0,71},{203,0,59},{207,0,47},{211,0,31},{219,0,19},{223,0,7},{227,0,0},{231,19,0},
    {239,35,0},{243,51,0},{247,67,0},{255,87,0},{255,99,0},{255,111,0},{255,127,0},{255,139,0},
    {255,151,0},{255,163,0},{255,175,0},{255,191,0},{255,203,0},{255,215,0},{255,227,0},{255,239,0},
    {255,255,1},{239,255,0},{223,255,0},{207,255,0},{191,255,0},{175,255,0},{159,255,0},{143,255,0},
    {127,255,0},{111,255,0},{95,255,0},{79,255,0},{63,255,0},{47,255,0},{31,255,0},{15,255,0},
    {1,255,0},{0,243,0},{0,231,0},{0,223,0},{0,211,0},{0,199,0},{0,191,0},{0,179,0},
    {0,167,0},{0,155,0},{0,143,0},{0,131,0},{0,123,0},{0,111,0},{0,99,0},{0,91,0},
    {0,83,0},{0,91,7},{0,103,11},{0,115,19},{0,123,31},{0,135,39},{0,147,55},{0,155,67},
    {0,167,83},{0,179,99},{0,187,115},{0,199,135},{0,211,159},{0,223,179},{0,231,203},{0,243,227},
    {1,255,255},{0,231,251},{0,211,247},{0,187,243},{0,167,239},{0,147,231},{0,127,227},{0,111,223},
    {0,91,219},{0,75,215},{0,55,211},{0,39,207},{0,23,203},{0,7,199},{0,0,195},{15,0,191},
    {27,0,187},{51,0,179},{75,0,171},{95,0,163},{111,0,155},{127,0,147},{139,0,135},{131,0,107},
    {123,0,83},{139,0,99},{155,0,115},{171,0,135},{187,0,155},{203,0,179},{219,0,203},{235,0,227},
    {255,1,255},{255,0,243},{255,0,231},{255,0,219},{255,0,207},{255,0,199},{255,0,187},{255,0,175},
    {255,0,163},{255,0,155},{255,0,143},{255,0,131},{255,0,119},{255,0,107},{255,0,99},{255,0,87},
    {255,0,75},{255,0,63},{255,0,55},{255,0,43},{255,0,31},{255,0,19},{255,0,7},{255,0,1},
    {254,254,254},{239,239,239},{223,223,223},{207,207,207},{191,191,191},{175,175,175},{159,159,159},{143,143,143},
    {127,127,127},{111,111,111},{95,95,95},{79,79,79},{63,63,63},{47,47,47},{31,31,31},{15,15,15},
    {8,0,0},{255,243,231},{247,227,211},{239,215,191},{231,199,171},{223,187,155},{215,175,139},{207,163,123},
    {199,151,107},{191,139,95},{183,127,79},{175,119,67},{167,107,55},{159,99,47},{151,87,35},{143,79,27},
    {135,71,19},{8,0,0},{251,0,0},{239,0,7},{227,0,15},{215,0,23},{207,0,27},{195,0,35},
    {183,0,39},{171,0,43},{163,0,47},{151,0,47},{139,0,51},{131,0,51},{119,0,51},{107,0,51},
    {95,0,47},{87,0,47},{0,0,191},{0,0,151},{0,0,115},{0,0,91},{0,0,63},{8,0,0},
    {255,0,59},{255,31,99},{255,67,143},{255,99,159},{255,135,191},{255,167,207},{255,203,255},{135,71,19},
    {115,59,15},{99,51,11},{83,43,11},{67,35,7},{51,27,7},{31,15,0},{15,7,0},{8,0,0},
    {135,195,211},{103,171,191},{75,155,175},{47,135,155},{27,115,139},{11,99,119},{0,83,103},{0,63,79},
    {0,47,59},{255,1,255},{8,0,0},{8,0,0},{8,0,0},{8,0,0},{8,0,0},{8,0,0},
    {8,0,0},{8,0,0},{8,0,0},{8,0,0},{8,0,0},{8,0,0},{255,251,240},{160,160,164},
    {128,128,128},{255,0,0},{0,255,0},{255,255,0},{0,0,255},{255,0,255},{0,255,255},{255,255,255}};

LogPalette MakeDefault16()
{
    LogPalette lp;
    lp.count = 16;
    for (int i = 0; i < 16; ++i) lp.entries[i] = {kDefault16[i][0], kDefault16[i][1], kDefault16[i][2], 0};
    return lp;
}

// Entries 10 to 245 get flags 4; the first ten and the last ten, 0 to 9 and 246 to 255, get 0.
LogPalette MakeDefault256()
{
    LogPalette lp;
    for (int i = 0; i < 256; ++i) {
        const uint8_t flags = (i >= 10 && i <= 245) ? 4 : 0;
        lp.entries[i] = {kDefault256[i][0], kDefault256[i][1], kDefault256[i][2], flags};
    }
    return lp;
}

// Kept in the order of FormatIndexOfDepth, so that a format index picks the matching prototype:
// kDepths[3] is 24 and FormatIndexOfDepth(24) is 3.
constexpr int kDepths[5] = {8, 15, 16, 24, 32};

// Read by every surface constructor, so kept apart from the state that holds surfaces.
std::atomic<bool> g_mmx{false};

// The thread map and the user count change only under the library lock. The count is of registered
// threads, not of calls: after two starts on one thread and one on another, the map holds 2 and 1
// while users is 2.
struct LibraryState {
    std::map<uint32_t, uint32_t> threads;  // thread id -> registration count
    int users = 0;
    LogPalette palette16 = MakeDefault16();
    LogPalette palette256 = MakeDefault256();
    cSurfaceRef memory[5], dib[5], display[5], directDraw, directDrawAlt;
};

LibraryState& State()
{
    // Built on first use and never torn down: handles in static storage may outlive main.
    static LibraryState* state = new LibraryState;
    return *state;
}

// Numbers the threads from 1 in the order of their first call and keeps the number per thread.
// Unlike system thread ids, a number is not handed out again when a thread ends, so a new thread
// does not inherit the registration of one that never called ExitSurfaceLibrary.
uint32_t CurrentThreadId()
{
    static std::atomic<uint32_t> next{1};
    thread_local uint32_t id = next++;
    return id;
}

// Takes ownership of s in every case. A surface whose Init refuses the depth is deleted, and the
// handle then holds the null surface, just as it does when s is null from the start.
void InstallPrototype(cSurfaceRef& ref, cSurface* s, int depth)
{
    if (s && !s->Init(depth)) {
        delete s;
        s = nullptr;
    }
    cSurfaceRef::TakeSurface(&ref, s);
}

// Runs under the library lock when the first thread registers. A platform kind that does not exist
// comes back null, so its handles stay on the null surface and can still be called.
void BuildPrototypes(LibraryState& st)
{
    using namespace SurfacePlatform;
    for (int i = 0; i < 5; ++i) InstallPrototype(st.memory[i], new (std::nothrow) cMemSurface, kDepths[i]);
    for (int i = 0; i < 5; ++i) InstallPrototype(st.dib[i], NewPrototype(kDIB), kDepths[i]);
    for (int i = 0; i < 5; ++i) InstallPrototype(st.display[i], NewPrototype(kDisplay), kDepths[i]);
    InstallPrototype(st.directDraw, NewPrototype(kDirectDraw), 8);
    InstallPrototype(st.directDrawAlt, NewPrototype(kDirectDrawAlt), 8);
}

void ReleasePrototypes(LibraryState& st)
{
    // The braced list holds pointers to the three arrays, not copies, so Release reaches the
    // handles in st itself.
    for (auto* set : {st.memory, st.dib, st.display})
        for (int i = 0; i < 5; ++i) set[i].Release();
    st.directDrawAlt.Release();
    st.directDraw.Release();
}

// Ties the lock to a scope, so the early returns in the start and stop functions give it back too.
struct LibraryLock {
    LibraryLock() { SurfacePlatform::LockLibrary(); }
    ~LibraryLock() { SurfacePlatform::UnlockLibrary(); }
};

} // namespace

void LockSurfaceLibrary() { SurfacePlatform::LockLibrary(); }
void UnlockSurfaceLibrary() { SurfacePlatform::UnlockLibrary(); }

// Works in two locked steps: the first registers the thread, the second counts it as a user and
// builds the prototypes if it is the first. The set-up between them runs once per registration and
// outside the lock.
void InitSurfaceLibrary()
{
    LibraryState& st = State();
    const uint32_t id = CurrentThreadId();
    {
        LibraryLock lock;
        auto it = st.threads.find(id);
        if (it != st.threads.end()) {
            // A nested start only raises this thread's own count; users and the prototypes are
            // untouched.
            ++it->second;
            return;
        }
        try {
            st.threads.emplace(id, 1);
        } catch (const std::bad_alloc&) {
            // Not registered: the thread gets neither a user count nor prototypes, which a later
            // ExitSurfaceLibrary of this thread could never release.
            return;
        }
    }
    // Must come before BuildPrototypes, because the surfaces built there read the flag in their
    // constructors.
    g_mmx = HasMMX(SurfacePlatform::ProcessorLevel());
    SurfacePlatform::CompleteDefaultPalettes(&st.palette16, &st.palette256);
    AddThreadPaletteRecord();
    LibraryLock lock;
    if (st.users++ == 0) BuildPrototypes(st);
}

// Undoes one InitSurfaceLibrary of the same thread. A thread that is not registered returns at
// once, so a surplus call cannot lower the count of the others.
void ExitSurfaceLibrary()
{
    LibraryState& st = State();
    {
        LibraryLock lock;
        auto it = st.threads.find(CurrentThreadId());
        if (it == st.threads.end()) return;
        if (it->second != 0 && --it->second != 0) return;
        st.threads.erase(it);
        // Prototypes go with the last registered thread; a later start finds users at 0 and builds
        // them anew.
        if (--st.users == 0) ReleasePrototypes(st);
    }
    // Reached only when the thread's registration has ended, and after the prototypes are gone if
    // it was the last one.
    SurfacePlatform::ReleaseThreadDirectDraw();
    ReleaseThreadPaletteRecord();
}

// Rounds the depth up to one that has a prototype and points out at the library's own handle,
// which the caller must not free. Depth 12 gives the 15-bit memory handle and false; depth 15
// gives the same handle and true. So false with a non-null out means a near match, not a failure.
bool GetPrototypeSurface(cSurfaceRef** out, int depth, int kind, int device)
{
    LibraryState& st = State();
    const int rounded = depth <= 8 ? 8 : depth <= 15 ? 15 : depth == 16 ? 16 : depth <= 24 ? 24 : 32;
    const int format = FormatIndexOfDepth(rounded);
    *out = nullptr;
    int compared = rounded;
    if (kind == 0) {
        *out = &st.memory[format];
    } else if (kind < 0 || kind > 3) {
        // An unknown kind is the one case that leaves out null.
        return false;
    } else if (device == 0) {
        *out = kind == 2 ? &st.display[format] : &st.dib[format];
    } else if (device == 2 && SurfacePlatform::IsDirectDrawUsable()) {
        *out = kind == 3 ? &st.directDrawAlt : &st.directDraw;
        // The DirectDraw prototypes are set up with depth 8 only, so a request for 16 gets the
        // handle but the answer false.
        compared = 8;
    } else {
        *out = &st.display[format];
    }
    return compared == depth;
}

// Drops the exact-depth answer, so depth 12 yields the 15-bit display handle. Kind 2 with device 0
// is a valid pair, so the result is not null.
cSurfaceRef* GetDisplayPrototype(int depth)
{
    cSurfaceRef* out = nullptr;
    GetPrototypeSurface(&out, depth, 2, 0);
    return out;
}


// Empty handles are recognised by comparing with this one pointer, so it must stay unique and is
// not deleted. It is kept out of State(), whose handles call here while that state is still being
// built.
cSurface* GetNullSurface()
{
    static cNullSurface* null = new cNullSurface;
    return null;
}

bool SurfaceLibraryHasMMX() { return g_mmx; }
const LogPalette& GetDefaultPalette16() { return State().palette16; }
const LogPalette& GetDefaultPalette256() { return State().palette256; }

int SurfaceLibraryUserCount()
{
    // The count is copied into the return value before the lock's destructor runs.
    LibraryLock lock;
    return State().users;
}

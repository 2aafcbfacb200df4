// Shared palettes, per-thread palette lists and the reservation of the static colours.
#include "surface/Palette.h"

#include "core/Memory.h"
#include "surface/PixelOps.h"
#include "surface/SurfaceLibrary.h"
#include "surface/SurfacePlatform.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint32_t kFreeSlot = 0x000008;  // RGB(8, 0, 0): black in entries 1 to 255
constexpr uint8_t kNoCollapse = 4;        // PC_NOCOLLAPSE

// The calling thread's palette list; the first palette is the thread's default palette.
struct ThreadPaletteRecord {
    // Nested registrations of the thread; the record goes when the last one is released.
    uint32_t registrations = 0;
    std::vector<cPalette*> palettes;
};
// Null until AddThreadPaletteRecord runs on this thread, so each use tests it first.
thread_local ThreadPaletteRecord* t_record = nullptr;

uint32_t Rgb(const PaletteEntry& e) { return e.Color(); }
// FindOrCreate stores black in entries 1 to 255 as RGB(8, 0, 0), so a candidate's plain black has
// to compare equal to that.
uint32_t NormalBlack(uint32_t c) { return c == 0 ? kFreeSlot : c; }

bool SameColors(const PaletteEntry* a, const PaletteEntry* b)
{
    for (int i = 0; i < 256; ++i)
        if (Rgb(a[i]) != Rgb(b[i])) return false;
    return true;
}

int AbsDistance(const PaletteEntry& a, const PaletteEntry& b)
{
    return std::abs(a.red - b.red) + std::abs(a.green - b.green) + std::abs(a.blue - b.blue);
}

// Swaps colours only; the flags belong to the slot and stay where they are.
void SwapRgb(PaletteEntry& a, PaletteEntry& b)
{
    std::swap(a.red, b.red);
    std::swap(a.green, b.green);
    std::swap(a.blue, b.blue);
}

} // namespace

cPalette::~cPalette()
{
    FreeMem(&inverse);
    if (gdiPalette) SurfacePlatform::DeleteGdiPalette(gdiPalette);
}

bool cPalette::Matches(const cPalette* p, const LogPalette* lp)
{
    if (Rgb(p->entries[10]) != Rgb(lp->entries[10])) return false;
    // Compared exactly, because FindOrCreate leaves black in entry 0 as it is.
    if (Rgb(p->entries[0]) != Rgb(lp->entries[0])) return false;
    for (int i = 1; i < 256; ++i)
        if (NormalBlack(Rgb(p->entries[i])) != NormalBlack(Rgb(lp->entries[i]))) return false;
    return true;
}

// Adds no reference: a caller that keeps the answer must add one, as FindOrCreate does. Flags,
// version and count play no part in the match.
cPalette* cPalette::Find(const LogPalette* lp)
{
    if (!t_record || !lp) return nullptr;
    for (cPalette* p : t_record->palettes)
        if (Matches(p, lp)) return p;
    return nullptr;
}

cPalette* cPalette::FindOrCreate(const LogPalette* lp)
{
    if (!lp) return nullptr;
    if (cPalette* found = Find(lp)) {
        AddRef(found);
        return found;
    }
    // A new palette must have a list to live in, so an unregistered thread gets null.
    if (!t_record) return nullptr;
    cPalette* p = new (std::nothrow) cPalette;
    if (!p) return nullptr;
    p->version = lp->version;
    p->count = lp->count;
    std::memcpy(p->entries, lp->entries, sizeof p->entries);
    p->entries[0].flags = 0;
    for (int i = 1; i < 256; ++i) {
        PaletteEntry& e = p->entries[i];
        e.flags = 0;
        // Keeps pure black out of entries 1 to 255, which leaves index 0 as the only one that can
        // hold it.
        if (Rgb(e) == 0) e.red = 8;
    }
    p->refCount = 1;
    const int count = p->count > 256 ? 256 : p->count;
    // Searching 255 entries from entry 1 avoids the special case NearestColor has for 256, which
    // would answer 0 for black; the 1 added turns the result back into a palette index.
    p->darkestIndex = count > 1 ? 1 + NearestColor(p->entries + 1, count - 1, 0) : 1;
    try {
        // Appending keeps the first palette at the front, where GetThreadDefaultPalette looks for
        // it.
        t_record->palettes.push_back(p);
    } catch (const std::bad_alloc&) {
        delete p;
        return nullptr;
    }
    return p;
}

void cPalette::AddRef(cPalette* p)
{
    if (p) ++p->refCount;
}

void cPalette::Release(cPalette* p)
{
    if (p && --p->refCount == 0) Destroy(p);
}

// Takes the palette off the calling thread's list before deleting it, so that Find cannot meet
// freed memory. Without a record it does nothing.
void cPalette::Destroy(cPalette* p)
{
    if (!t_record || !p) return;
    auto& list = t_record->palettes;
    for (auto it = list.begin(); it != list.end(); ++it)
        if (*it == p) {
            list.erase(it);
            break;
        }
    delete p;
}

void* cPalette::GetHPalette(cPalette* p)
{
    if (!p) return nullptr;
    if (!p->gdiPalette) {
        LogPalette copy;
        copy.version = p->version;
        copy.count = p->count;
        std::memcpy(copy.entries, p->entries, sizeof copy.entries);
        // Flags go into the copy only, for entries between the ten static colours at each end; the
        // shared entries keep flags of 0.
        for (int i = 10; i <= 245; ++i) copy.entries[i].flags = kNoCollapse;
        p->gdiPalette = SurfacePlatform::CreateGdiPalette(&copy);
    }
    return p->gdiPalette;
}

bool cPalette::BuildInverseTable(cPalette* p)
{
    if (!p) return false;
    if (p->inverse) return true;
    if (!AllocZeroed(32768, &p->inverse)) return false;
    // When two entries share a key the higher index wins: RGB(255, 0, 0) and RGB(250, 0, 0) both
    // have key 31 << 10 = 31744. Entry 0 writes a 0, which reads as not yet known.
    for (int i = 0; i < 256; ++i) p->inverse[ColorKey15(Rgb(p->entries[i]))] = static_cast<uint8_t>(i);
    return true;
}

// Needs the inverse table. The first colour asked for in an empty cell decides the answer for the
// other colours of that cell, which differ only in the low three bits of each component.
uint32_t cPalette::ColorToIndex(cPalette* p, uint32_t color)
{
    uint8_t& cell = p->inverse[ColorKey15(color)];
    if (cell) return cell;
    const int count = p->count > 256 ? 256 : p->count;
    cell = static_cast<uint8_t>(NearestColor(p->entries, count, color));
    return cell;
}

uint32_t cPalette::MatchColor(cPalette* p, uint32_t color)
{
    // Black maps to 0 without a search, whatever colour entry 0 holds.
    if (!p || (color & 0xFFFFFF) == 0) return 0;
    if (p->inverse) return ColorToIndex(p, color);
    return NearestColor(p->entries, p->count > 256 ? 256 : p->count, color);
}

// The caller owns the added reference and must release it.
cPalette* GetThreadDefaultPalette()
{
    if (!t_record || t_record->palettes.empty()) return nullptr;
    cPalette* p = t_record->palettes.front();
    cPalette::AddRef(p);
    return p;
}

int ThreadPaletteCount() { return t_record ? static_cast<int>(t_record->palettes.size()) : 0; }

// Brings the colours closest to the statics into slots 0 to 9 and 246 to 255 by swapping, then
// overwrites those slots with the exact statics. The displaced colours stay in the palette; dst
// may be src.
bool ReserveSystemColors(PaletteEntry* dst, const PaletteEntry* src)
{
    const PaletteEntry* statics = GetDefaultPalette256().entries;
    if (dst != src) std::memcpy(dst, src, 256 * sizeof(PaletteEntry));
    bool changed = false;
    auto nearest = [&](int i, int from, int to, int best, int bestDistance, bool strict) {
        for (int j = from; j <= to && bestDistance != 0; ++j) {
            const int d = AbsDistance(dst[j], statics[i]);
            if (strict ? d < bestDistance : (best < 0 || d < bestDistance)) {
                best = j;
                bestDistance = d;
            }
        }
        return std::pair<int, int>(best, bestDistance);
    };
    for (int i = 0; i <= 9; ++i) {
        // The search starts at i, so slots already settled are not disturbed.
        const int best = nearest(i, i, 255, -1, 0x7FFFFFFF, false).first;
        if (best != i) {
            SwapRgb(dst[i], dst[best]);
            changed = true;
        }
    }
    for (int i = 246; i <= 255; ++i) {
        auto [best, distance] = nearest(i, i, 255, -1, 0x7FFFFFFF, false);
        // Colours from the middle must be strictly closer than the best of the top slots, so a tie
        // moves nothing out of the middle.
        if (distance != 0) best = nearest(i, 10, 245, best, distance, true).first;
        if (best != i) {
            SwapRgb(dst[i], dst[best]);
            changed = true;
        }
    }
    for (int i = 0; i < 256; ++i) {
        if (i <= 9 || i >= 246) {
            dst[i] = statics[i];
            dst[i].flags = 0;
        } else {
            // Colours with each component below 8, such as RGB(7, 7, 7), have key 0 like black and
            // are raised out of that cell.
            if (ColorKey15(Rgb(dst[i])) == 0) {
                dst[i].red = 8;
                dst[i].green = 0;
                dst[i].blue = 0;
            }
            dst[i].flags = kNoCollapse;
        }
    }
    // Tells only whether colours were swapped. Overwriting with the statics can change colours
    // without it, which is why MakeSystemPalette compares the entries itself.
    return changed;
}

// The answer carries a reference to release in every case. It is p itself when nothing changed or
// no new palette could be had, so p must not be null.
cPalette* MakeSystemPalette(cPalette* p)
{
    LogPalette* lp = new (std::nothrow) LogPalette;
    cPalette* answer = nullptr;
    if (lp) {
        ReserveSystemColors(lp->entries, p->entries);
        if (!SameColors(lp->entries, p->entries)) answer = cPalette::FindOrCreate(lp);
        delete lp;
    }
    if (!answer) {
        answer = p;
        cPalette::AddRef(p);
    }
    return answer;
}

// A DIB table holds blue, green, red and a zero byte, the reverse of the component order in
// PaletteEntry.
void PaletteEntriesToRGBQuads(uint8_t* dst, const PaletteEntry* src, int count)
{
    for (int i = 0; i < count; ++i, dst += 4) {
        dst[0] = src[i].blue;
        dst[1] = src[i].green;
        dst[2] = src[i].red;
        dst[3] = 0;
    }
}

void RGBQuadsToPaletteEntries(PaletteEntry* dst, const uint8_t* src, int count)
{
    for (int i = 0; i < count; ++i, src += 4) dst[i] = PaletteEntry{src[2], src[1], src[0], 0};
}

void AddThreadPaletteRecord()
{
    if (t_record) {
        ++t_record->registrations;
        return;
    }
    // The record must be in place before FindOrCreate, which appends to its list.
    t_record = new (std::nothrow) ThreadPaletteRecord;
    if (!t_record) return;
    t_record->registrations = 1;
    // The record holds this reference to the thread's default palette.
    cPalette::FindOrCreate(&GetDefaultPalette256());
}

void ReleaseThreadPaletteRecord()
{
    if (!t_record || --t_record->registrations != 0) return;
    // The palettes go whatever their reference counts, so no pointer to one may be used after the
    // last release.
    for (cPalette* p : t_record->palettes) delete p;
    delete t_record;
    t_record = nullptr;
}

// The program's memcpy. The C runtime's copy under Wine moves 16 bytes a step; on processors
// with fast string moves, one string move copies a long block faster. Short copies, the most
// frequent, still go to the C runtime's memmove, which copies as memcpy does.
#include <cpuid.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// From this many bytes a string move outruns the runtime's copy.
constexpr size_t StringMoveFrom = 2048;

// Whether the processor has enhanced string moves (CPUID leaf 7, EBX bit 9).
bool HasFastStringMoves()
{
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid_count(7, 0, &a, &b, &c, &d) && (b & (1u << 9));
}

// 0 while not asked yet, then 1 (fast string moves) or 2; memcpy runs before any constructor.
std::atomic<int> g_stringMoves{0};

bool UsesStringMoves()
{
    int known = g_stringMoves.load(std::memory_order_relaxed);
    if (known == 0) {
        known = HasFastStringMoves() ? 1 : 2;
        g_stringMoves.store(known, std::memory_order_relaxed);
    }
    return known == 1;
}

} // namespace

extern "C" void* memcpy(void* to, const void* from, size_t bytes)
{
    // Blocks that overlap, which the runtime's copy has always moved as memmove does, still go
    // to memmove: a forward string move would overwrite the source before reading it.
    const auto t = reinterpret_cast<uintptr_t>(to), f = reinterpret_cast<uintptr_t>(from);
    const bool overlapping = t - f < bytes || f - t < bytes;
    if (bytes < StringMoveFrom || overlapping || !UsesStringMoves())
        return std::memmove(to, from, bytes);
    void* d = to;
    const void* s = from;
    asm volatile("rep movsb" : "+D"(d), "+S"(s), "+c"(bytes) : : "memory");
    return to;
}

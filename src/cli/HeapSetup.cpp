#include "HeapSetup.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>  // also tells whether this is glibc

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace orvo {

#if defined(__GLIBC__)
namespace {

// Grows the calling thread's heap by allocating `bytes` and giving them back at once.
void GrowHeapBy(std::size_t bytes) {
    auto* block = static_cast<volatile char*>(std::malloc(bytes));
    if (!block) return;
    block[0] = 0;  // kept: an unused block may be left out by the compiler
    std::free(const_cast<char*>(block));
}

constexpr std::uintptr_t kHugePage = 2 << 20;

// The blocks SkipPartialHugePage holds for the process's lifetime, one per heap at most
// (volatile: a block never used may otherwise be left out by the compiler).
constexpr int kMaxHeldBlocks = 16;
void* volatile g_untouched[kMaxHeldBlocks] = {};
std::atomic<int> g_heldBlocks{0};

// Fills the rest of a heap's first huge page (at `firstHugePage`) with a block that is never
// touched nor freed, when the heap's top still lies in it. The pages of that huge page below
// the top are already mapped one by one (start-up's allocations, the heap's own header), which
// keeps it from ever becoming a huge page: every later allocation in it would fault page by
// page. Once a heap's top is past its first huge page, nothing is done.
void SkipPartialHugePage(std::uintptr_t firstHugePage) {
    constexpr std::size_t kProbe = 64 << 10;  // larger than any free block this early
    void* probe = std::malloc(kProbe);
    if (!probe) return;
    const auto at = reinterpret_cast<std::uintptr_t>(probe);
    std::free(probe);  // back into the top: the next block starts here again
    if (at < firstHugePage || at - firstHugePage >= kHugePage) return;
    const std::uintptr_t boundary = firstHugePage + kHugePage;
    constexpr std::size_t kHeader = 2 * sizeof(std::size_t);  // before each block
    if (boundary - at <= 2 * kHeader) return;
    const int slot = g_heldBlocks.fetch_add(1);
    if (slot < kMaxHeldBlocks) g_untouched[slot] = std::malloc(boundary - at - kHeader);
}

}  // namespace
#endif

void SetUpHeapForLargeMedia() {
#if defined(__GLIBC__)
    constexpr int kStep = 64 << 20;
    mallopt(M_MMAP_THRESHOLD, kStep / 2);  // parsed files and their copies stay on the heap
    mallopt(M_TRIM_THRESHOLD, 2 * kStep);  // nothing is given back during a run
    mallopt(M_TOP_PAD, kStep);

    // Grow the heap now (a block larger than its free top, plus the pad) and advise huge
    // pages for what it grew by.
    const auto start = reinterpret_cast<std::uintptr_t>(sbrk(0));
    GrowHeapBy(kStep / 4);
    const auto end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t from = (start + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t to = end & ~(kHugePage - 1);
    if (start != static_cast<std::uintptr_t>(-1) && to > from)
        madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    SkipPartialHugePage(start & ~(kHugePage - 1));
#endif
}

void SetUpWorkerHeapForLargeMedia() noexcept {
#if defined(__GLIBC__)
    // glibc gives a thread an arena of its own at its first allocation, in a heap reserved at
    // 64 MiB and aligned to that size, made writable as it grows. Growing it page by page
    // rules out huge pages, so advise them for the whole reservation, then grow it at once
    // by allocating two blocks (each below the mmap threshold) and freeing them.
    constexpr std::uintptr_t kArenaHeap = 64 << 20;
    constexpr std::size_t kBlock = 28 << 20;
    void* first = std::malloc(1);
    if (!first) return;
    const std::uintptr_t heap = reinterpret_cast<std::uintptr_t>(first) & ~(kArenaHeap - 1);
    madvise(reinterpret_cast<void*>(heap), kArenaHeap, MADV_HUGEPAGE);
    SkipPartialHugePage(heap);
    // Both blocks are held at once, so the second lies above the first.
    auto* low = static_cast<volatile char*>(std::malloc(kBlock));
    GrowHeapBy(kBlock);
    if (low) low[0] = 0;
    std::free(const_cast<char*>(low));
    std::free(first);
#endif
}

}  // namespace orvo

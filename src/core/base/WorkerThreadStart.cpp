/*
 * Holds one process-wide hook in an atomic pointer; the release store pairs with the acquire load,
 * so a thread that sees the hook also sees what was written before it was set.
 */
#include "core/base/WorkerThreadStart.h"

#include <atomic>

namespace orvo {

namespace {
std::atomic<WorkerThreadStart> g_hook{nullptr};
}  // namespace

void SetWorkerThreadStart(WorkerThreadStart hook) noexcept {
    g_hook.store(hook, std::memory_order_release);
}

void RunWorkerThreadStart() noexcept {
    if (const WorkerThreadStart hook = g_hook.load(std::memory_order_acquire)) hook();
}

}  // namespace orvo

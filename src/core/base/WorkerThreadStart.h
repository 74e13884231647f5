// What every worker thread of the core runs first, before its own work.
//
// The core's threads (the write-behind lanes, an XML update worked out ahead) call
// RunWorkerThreadStart as their first step. A program sets the hook once, before any such
// thread starts; the command-line tool prepares the thread's heap with it. Without a hook
// nothing runs. The hook must not throw.
#pragma once

namespace orvo {

using WorkerThreadStart = void (*)() noexcept;

void SetWorkerThreadStart(WorkerThreadStart hook) noexcept;
void RunWorkerThreadStart() noexcept;

}  // namespace orvo

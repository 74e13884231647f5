// What a worker thread of the core that builds large structures runs first.
//
// The thread that works out an XML update ahead (a tree of tens of megabytes for a large
// SURV_TSK.XML) calls RunWorkerThreadStart as its first step; the write-behind lanes, which
// allocate little, do not. A program sets the hook once, before any such thread starts; the
// command-line tool prepares the thread's heap with it. Without a hook nothing runs. The hook
// must not throw.
#pragma once

namespace orvo {

using WorkerThreadStart = void (*)() noexcept;

void SetWorkerThreadStart(WorkerThreadStart hook) noexcept;
void RunWorkerThreadStart() noexcept;

}  // namespace orvo

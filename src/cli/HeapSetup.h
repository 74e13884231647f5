// How the command-line tool's heap grows.
//
// A run over a large medium allocates tens of megabytes within a fraction of a second: the
// parsed management files, the deliverable list, the listings of the record folders. Where
// every fresh page costs a page fault (on virtual machines they are dear), the faults
// outweigh the work. SetUpHeapForLargeMedia makes the heap grow in steps of 64 MiB, keeps
// large buffers on the heap and freed memory in the process so later phases reuse pages
// already mapped, and asks the kernel to back the first step with transparent huge pages
// (honoured when the kernel's policy is "madvise" or "always"). Memory is only committed
// as it is touched. Call it once at the start of main, before any thread starts; it does
// nothing outside glibc.
//
// SetUpWorkerHeapForLargeMedia does the same for the calling thread's own heap: the worker
// that writes the new SURV_TSK.XML builds a tree of tens of megabytes there. It is the
// core's worker-thread start hook in the command-line tool.
#pragma once

namespace orvo {

void SetUpHeapForLargeMedia();
void SetUpWorkerHeapForLargeMedia() noexcept;

}  // namespace orvo

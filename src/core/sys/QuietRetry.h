// The quiet retry of work-folder operations: a fixed number of attempts with a pause after
// each failure and no message. The pause is a function so tests need not wait.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "core/sys/FileSystem.h"

namespace orvo {

using SleepFunction = std::function<void(std::chrono::milliseconds)>;

// Blocks the calling thread for `pause`.
void SleepFor(std::chrono::milliseconds pause);

inline constexpr int kQuietAttempts = 5;
inline constexpr std::chrono::milliseconds kQuietPause{100};

// Calls `attempt` (returning 0 or an errno) until it succeeds, at most kQuietAttempts times,
// calling `sleep(kQuietPause)` after each failed attempt. Returns 0 or the last errno.
int TryQuietly(const std::function<int()>& attempt, const SleepFunction& sleep);

// Deletes the file (or symbolic link, never what it points to) at `path` without a message.
// True when nothing exists at the path afterwards, also when nothing was there; false for a
// folder, or when the entry is still there after kQuietAttempts attempts.
bool DeleteFileQuiet(IFileSystem& fs, const std::string& path, const SleepFunction& sleep);

}  // namespace orvo

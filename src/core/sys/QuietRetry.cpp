#include "core/sys/QuietRetry.h"

#include <cerrno>
#include <thread>

namespace orvo {
void SleepFor(std::chrono::milliseconds pause) {
    std::this_thread::sleep_for(pause);
}

int TryQuietly(const std::function<int()>& attempt, const SleepFunction& sleep) {
    int err = 0;
    for (int i = 0; i < kQuietAttempts; ++i) {
        if ((err = attempt()) == 0) return 0;
        if (sleep) sleep(kQuietPause);
    }
    return err;
}

bool DeleteFileQuiet(IFileSystem& fs, const std::string& path, const SleepFunction& sleep) {
    FileStat st;
    const int err = fs.Lstat(path, st);
    if (IsMissing(err)) return true;
    if (err == 0 && st.type == FileType::Folder) return false;
    // Unix file modes do not guard deletion (the folder's do), so there is no read-only
    // attribute to clear first.
    TryQuietly(
        [&] {
            const int e = fs.Unlink(path);
            return IsMissing(e) ? 0 : e;
        },
        sleep);
    return IsMissing(fs.Lstat(path, st));
}

}  // namespace orvo

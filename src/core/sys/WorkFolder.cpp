#include "core/sys/WorkFolder.h"

#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "core/base/PathOps.h"

namespace orvo {
namespace {

// mkdir with the quiet retry; a folder that appeared meanwhile counts as made.
bool MakeFolderQuietly(IFileSystem& fs, const std::string& path, mode_t mode,
                       const SleepFunction& sleep) {
    return TryQuietly(
               [&] {
                   const int err = fs.MakeFolder(path, mode);
                   FileStat st;
                   if (err == EEXIST && fs.Stat(path, st) == 0 && st.type == FileType::Folder)
                       return 0;
                   return err;
               },
               sleep) == 0;
}

// A real folder (not a link) of this user that group and others cannot write into.
bool IsOwnPrivateFolder(IFileSystem& fs, const std::string& path, mode_t forbidden) {
    FileStat st;
    return fs.Lstat(path, st) == 0 && st.type == FileType::Folder && st.uid == ::geteuid() &&
           (st.mode & forbidden) == 0;
}

}  // namespace

std::string UserRuntimeFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return NormalizeFolderPath(runtime);
    return {};
}

std::string PrepareUserFolder(IFileSystem& fs, const std::string& runtimeFolder,
                              const std::string& tempFolder, const SleepFunction& sleep) {
    if (!runtimeFolder.empty()) {
        const std::string runtime = NormalizeFolderPath(runtimeFolder);
        const std::string path = runtime + kWorkBaseName;
        if (IsOwnPrivateFolder(fs, runtime.substr(0, runtime.size() - 1), 077) &&
            MakeFolderQuietly(fs, path, 0700, sleep) && IsOwnPrivateFolder(fs, path, 022))
            return NormalizeFolderPath(path);
    }
    return PrepareWorkFolder(fs, tempFolder, sleep);
}

std::string SystemTempFolder() {
    const char* tmpdir = std::getenv("TMPDIR");
    if (tmpdir && tmpdir[0] == '/') return NormalizeFolderPath(tmpdir);
    return "/tmp/";
}

std::string PrepareWorkFolder(IFileSystem& fs, const std::string& tempFolder,
                              const SleepFunction& sleep) {
    if (tempFolder.empty()) return {};
    const std::string path =
        NormalizeFolderPath(tempFolder) + kWorkBaseName + "-" + std::to_string(::geteuid());
    if (!CreateFolderPath(fs, path, 0700, sleep)) return {};
    if (!IsOwnPrivateFolder(fs, path, 022)) return {};
    return NormalizeFolderPath(path);
}

std::string CreateUniqueWorkFolder(IFileSystem& fs, const std::string& base) {
    static constexpr char kChars[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device random;
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kChars - 2);
    const std::string folder = NormalizeFolderPath(base);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string path = folder + kWorkBaseName + "-";
        for (int i = 0; i < 6; ++i) path += kChars[pick(random)];
        const int err = fs.MakeFolder(path, 0700);
        if (err == 0) return path + "/";
        if (err != EEXIST) return {};
    }
    return {};
}

bool CreateFolderPath(IFileSystem& fs, const std::string& path, mode_t mode,
                      const SleepFunction& sleep) {
    if (path.empty() || path.size() >= PATH_MAX) return false;
    FileStat st;
    if (fs.Stat(path, st) == 0) return st.type == FileType::Folder;

    // Each prefix ending before a "/" (the root is passed over) that does not exist yet.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        if (path[slash - 1] == '/') continue;
        const std::string prefix = path.substr(0, slash);
        const int err = fs.Stat(prefix, st);
        if (err == 0 && st.type != FileType::Folder) return false;  // a file in the way
        if (!IsMissing(err)) continue;
        if (!MakeFolderQuietly(fs, prefix, mode, sleep)) return false;
    }
    if (fs.Stat(path, st) == 0) return st.type == FileType::Folder;
    return MakeFolderQuietly(fs, path, mode, sleep);
}

namespace {

// A removal tried quietly; what is gone meanwhile counts as removed.
int RemoveQuietly(const std::function<int()>& remove, const SleepFunction& sleep) {
    const int err = TryQuietly(remove, sleep);
    return IsMissing(err) ? 0 : err;
}

// How a removal of a tree treats a folder that stays (unlistable, or refusing its removal).
enum class Folders {
    MustGo,   // it stops the removal with its errno
    MayStay,  // it is left; only the files beneath it must go
};

int RemoveEntry(IFileSystem& fs, const std::string& path, FileType type, const SleepFunction& sleep,
                Folders folders);

// Removes what `folder` (ending in "/") holds: 0, or the errno that stopped it.
int RemoveContents(IFileSystem& fs, const std::string& folder, const SleepFunction& sleep,
                   Folders folders) {
    std::vector<FolderEntry> entries;
    if (int err = fs.ListFolder(folder, entries))
        return IsMissing(err) || folders == Folders::MayStay ? 0 : err;
    // The listing reports a link as a link, so a link to a folder is unlinked and never
    // descended into.
    for (const FolderEntry& entry : entries)
        if (int err = RemoveEntry(fs, folder + entry.name, entry.type, sleep, folders)) return err;
    return 0;
}

// Removes the entry at `path`, of type `type`, with everything beneath it.
int RemoveEntry(IFileSystem& fs, const std::string& path, FileType type, const SleepFunction& sleep,
                Folders folders) {
    if (type != FileType::Folder) return RemoveQuietly([&] { return fs.Unlink(path); }, sleep);
    const std::string folder = NormalizeFolderPath(path);
    if (int err = RemoveContents(fs, folder, sleep, folders)) return err;
    const int err = RemoveQuietly([&] { return fs.RemoveFolder(folder); }, sleep);
    return folders == Folders::MayStay ? 0 : err;
}

}  // namespace

int RemoveTree(IFileSystem& fs, const std::string& path, const SleepFunction& sleep) {
    FileStat st;
    const int err = fs.Lstat(path, st);
    if (IsMissing(err)) return 0;
    return err ? err : RemoveEntry(fs, path, st.type, sleep, Folders::MustGo);
}

bool RemoveFolderTree(IFileSystem& fs, const std::string& path, const SleepFunction& sleep) {
    FileStat st;
    const int err = fs.Lstat(path, st);
    if (IsMissing(err)) return true;
    if (err != 0 || st.type != FileType::Folder) return false;
    // A folder refusing to go (this one included) still counts as done.
    return RemoveEntry(fs, path, st.type, sleep, Folders::MayStay) == 0;
}

}  // namespace orvo

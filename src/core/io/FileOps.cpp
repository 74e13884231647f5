/*
 * Carries out file operations for a conversion and, in the WithRetry methods, asks the user on
 * failure and starts again until the work succeeds or the user cancels. Names are resolved anew on
 * each attempt, through the folder cache when one is set and directly on the file system
 * otherwise. A success is noted in the cache, while a failure clears it before the question, so
 * the next attempt sees the folder as it is then. The rename, copy and delete loops also store
 * their error in lastError_, which supplies the system's text for the message.
 */
#include "core/io/FileOps.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <optional>

#include "core/base/ErrorText.h"
#include "core/base/PathOps.h"
#include "core/io/CopyFile.h"
#include "core/io/FolderNameCache.h"
#include "core/io/MediaPath.h"

namespace orvo {
namespace {

// ENOTDIR means a parent in the path is no folder, so nothing can exist at the path either.
bool IsMissing(int err) {
    return err == ENOENT || err == ENOTDIR;
}

// Stat follows links, so a link to a regular file counts; an error of any kind gives false.
bool IsFile(IFileSystem& fs, const std::string& path) {
    FileStat st;
    return fs.Stat(path, st) == 0 && st.type == FileType::File;
}

// Fills the %s of a message template in order.
std::string Format(const char* pattern, std::initializer_list<std::string> args) {
    std::string out;
    auto arg = args.begin();
    for (const char* p = pattern; *p; ++p) {
        // Inserted text is not scanned again, so a path that itself contains "%s" is shown as it
        // is. A "%s" with no argument left is copied literally.
        if (p[0] == '%' && p[1] == 's' && arg != args.end()) {
            out += *arg++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

constexpr const char* kNotFound = "ファイルが見つかりません。\n\nファイル:\n%s";
constexpr const char* kCannotRename =
    "ファイルを名称変更できません。\n\n変更元ファイル:\n%s\n変更先ファイル:\n%s\n\n%s";
constexpr const char* kCannotCopy =
    "ファイルをコピーできません。\n\nコピー元ファイル:\n%s\nコピー先ファイル:\n%s\n\n%s";
constexpr const char* kCannotDelete = "ファイルを削除できません。\n\nファイル:\n%s\n\n%s";

}  // namespace

CFileOps::CFileOps(IFileSystem& fs, IPrompt& prompt, std::string workFolder)
    : fs_(&fs), prompt_(prompt) {
    SetWorkFolder(workFolder);
}

void CFileOps::SetWorkFolder(const std::string& folder) {
    workFolder_ = NormalizeFolderPath(folder);
}

std::string CFileOps::ResolveName(const std::string& path) {
    return cache_ ? cache_->ResolveFileName(path) : ResolveFileName(*fs_, path);
}

void CFileOps::NoteCreated(const std::string& path) {
    if (cache_) cache_->Created(path);
}

void CFileOps::NoteRemoved(const std::string& path) {
    if (cache_) cache_->Removed(path);
}

void CFileOps::NoteUnknown() {
    if (cache_) cache_->Clear();
}

// The cache can only rule a file out early; a possible hit is still confirmed on the file system.
bool CFileOps::IsExistingFile(const std::string& path) {
    if (cache_ && !cache_->MayExist(path)) return false;
    return IsFile(*fs_, ResolveName(path));
}

bool CFileOps::AskRetry(const std::string& text) {
    return prompt_.Ask(text, MsgIcon::Warning, MsgButtons::RetryCancel) == MsgAnswer::Retry;
}

std::string CFileOps::GetLastErrorText() const {
    return SystemErrorText(lastError_);
}

bool CFileOps::IsFolderWritable(const std::string& folder) {
    FileStat st;
    if (fs_->Stat(folder, st) != 0 || st.type != FileType::Folder) return false;
    const std::string dir = NormalizeFolderPath(folder);

    // One byte written, flushed and closed: a full or failing medium shows here.
    const auto writeAndClose = [this](int fd) {
        bool written = fs_->Write(fd, "1", 1) == 0;
        // Sync is skipped after a failed write, but Close below stands first in its condition so
        // that the descriptor is released either way.
        written = written && fs_->Sync(fd) == 0;
        return fs_->Close(fd) == 0 && written;
    };

    // An unnamed file leaves nothing behind, even when the process dies while it is open.
    int fd = -1;
    int err = fs_->OpenFile(dir, kOpenWrite | kOpenUnnamed | kOpenNoFollow, 0600, fd);
    if (err == 0) return writeAndClose(fd);
    // Only these two errors mean that unnamed files are not supported. Others, such as EACCES or
    // EROFS, are the answer itself: the folder cannot be written to.
    if (err != EOPNOTSUPP && err != EISDIR) return false;

    // File systems without unnamed files (FAT, exFAT): CHKxxxx.TMP with four hex digits,
    // stepping past names that exist, removed again.
    static std::atomic<unsigned> counter{0};
    // Only the low 16 bits reach the name, and the loop wraps: starting from FFFF, the next name
    // tried is CHK0000.TMP. With 0x10000 steps each name is tried at most once.
    unsigned unique = static_cast<unsigned>(::getpid()) * 7919u +
                      static_cast<unsigned>(std::time(nullptr)) + counter++;
    std::string probe;
    err = EEXIST;
    for (unsigned i = 0; i < 0x10000 && err == EEXIST; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "CHK%04X.TMP", (unique + i) & 0xFFFFu);
        probe = dir + name;
        err = fs_->OpenFile(probe, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, 0600,
                            fd);
    }
    if (err) return false;

    // The result is held back until the probe has been unlinked, so a failed write does not leave
    // the file behind.
    const bool written = writeAndClose(fd);
    // A folder where our own file cannot be removed again is no place to convert in.
    const bool removed = fs_->Unlink(probe) == 0;
    return written && removed;
}

bool CFileOps::ConfirmFileExists(const std::string& path, std::string* actualPath) {
    for (;;) {
        // A regular file in the cached listing needs no stat; else the exact name first: one
        // stat when the file is where the medium says.
        if (cache_ && cache_->IsListedFile(path)) {
            if (actualPath) *actualPath = path;
            return true;
        }
        std::string found = path;
        // The lookup under another letter case runs only when the exact name is no file, and the
        // second stat only when that lookup gave a different name.
        if (IsFile(*fs_, found) || ((found = ResolveName(path)) != path && IsFile(*fs_, found))) {
            if (actualPath) *actualPath = found;
            return true;
        }
        NoteUnknown();  // the folder may change before the answer
        if (!AskRetry(Format(kNotFound, {path}))) return false;
    }
}

// The orvo:: qualifier selects the free function; without it the name would find this method.
bool CFileOps::DeleteFileQuiet(const std::string& path) {
    return orvo::DeleteFileQuiet(*fs_, path, sleep_);
}

bool CFileOps::RenameFileWithRetry(const std::string& from, const std::string& to) {
    for (;;) {
        const std::string source = ResolveName(from);
        // When `to` exists exactly as written, target equals `to` and it is RenameNoReplace that
        // reports EEXIST. For a change of case only, a.jpg to A.JPG, target resolves to the source
        // and the rename goes ahead.
        const std::string target = ResolveName(to);
        // A target existing under another case is taken, unless it is the source itself
        // (a change of letter case only).
        int err = (target != to && target != source) ? EEXIST : fs_->RenameNoReplace(source, to);
        if (err == 0) {
            NoteRemoved(source);
            // The new entry bears the name `to` itself, not a resolved spelling.
            NoteCreated(to);
            return true;
        }
        lastError_ = err;
        NoteUnknown();
        // Source gone and target present counts as done, so a file moved by other means does not
        // lead to a question. This relies on the cache having just been cleared.
        if (!IsFile(*fs_, ResolveName(from)) && IsFile(*fs_, ResolveName(to)))
            return true;  // moved already
        if (!AskRetry(Format(kCannotRename, {from, to, GetLastErrorText()}))) return false;
    }
}

bool CFileOps::CopyFileWithRetry(const std::string& from, const std::string& to,
                                 std::optional<mode_t> mode) {
    for (;;) {
        const std::string target = ResolveName(to);
        const int err = CopyFileReplacing(*fs_, ResolveName(from), target, mode);
        if (err == 0) {
            // The copy was written to the resolved name, so that spelling is what the cache
            // learns.
            NoteCreated(target);
            return true;
        }
        lastError_ = err;
        NoteUnknown();
        if (!AskRetry(Format(kCannotCopy, {from, to, GetLastErrorText()}))) return false;
    }
}

bool CFileOps::DeleteFileWithRetry(const std::string& path) {
    for (;;) {
        const std::string target = ResolveName(path);
        FileStat st;
        // Lstat looks at the entry itself, so a link whose target is gone is still found and
        // deleted.
        const int statErr = fs_->Lstat(target, st);
        if (IsMissing(statErr)) return true;
        // A folder at the path is left in place and counts as success, since there is no file to
        // delete.
        if (statErr == 0 && st.type == FileType::Folder) return true;

        int err = TryQuietly(
            [&] {
                const int e = fs_->Unlink(target);
                return IsMissing(e) ? 0 : e;
            },
            sleep_);
        // This second look decides, not the result of Unlink: the file is deleted only when its
        // name is gone.
        const int afterErr = fs_->Lstat(target, st);
        if (IsMissing(afterErr)) {
            NoteRemoved(target);
            return true;
        }
        lastError_ = err ? err : afterErr;
        NoteUnknown();
        if (!AskRetry(Format(kCannotDelete, {path, GetLastErrorText()}))) return false;
    }
}

// Returns an empty string when there is no work folder, the name is unsafe or all candidates are
// taken. The name is not reserved, so a second call before the file is created can return the same
// one.
std::string CFileOps::MakeWorkFileName(const std::string& path) {
    if (workFolder_.empty()) return {};
    const std::string name = SplitFileName(path);
    if (!IsSafeFileName(name)) return {};

    // Holds the listing made without a cache; `index` points into it, so it must live as long as
    // isFree is used.
    std::optional<CFolderIndex> own;
    const CFolderIndex* index = nullptr;
    if (cache_) {
        index = cache_->Index(workFolder_);
    } else if (own.emplace(*fs_, workFolder_).error() == 0) {
        index = &*own;
    }
    auto isFree = [&](const std::string& candidate) {
        if (index) return index->Find(candidate).empty();
        FileStat st;
        // Reached when the folder could not be listed. An error other than a missing entry counts
        // as taken.
        return IsMissing(fs_->Lstat(workFolder_ + candidate, st));
    };
    if (isFree(name)) return workFolder_ + name;
    const std::string base = SplitBaseName(name), ext = SplitExt(name);
    for (int i = 1; i <= 999; ++i) {
        const std::string candidate = base + "_" + std::to_string(i) + ext;
        if (isFree(candidate)) return workFolder_ + candidate;
    }
    return {};
}

}  // namespace orvo

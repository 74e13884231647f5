#include "core/fileops/FileOps.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <future>
#include <optional>

#include "core/base/ErrorText.h"
#include "core/base/PathOps.h"
#include "core/names/FolderNameCache.h"
#include "core/names/MediaPath.h"
#include "core/sys/CopyFile.h"

namespace orvo {
namespace {

bool IsFile(IFileSystem& fs, const std::string& path) {
    FileStat st;
    return fs.Stat(path, st) == 0 && st.type == FileType::File;
}

// Fills the %s of a message template in order.
std::string Format(const char* pattern, std::initializer_list<std::string> args) {
    std::string out;
    auto arg = args.begin();
    for (const char* p = pattern; *p; ++p) {
        if (p[0] == '%' && p[1] == 's' && arg != args.end()) {
            out += *arg++;
            ++p;
        } else {
            out += *p;
        }
    }
    return out;
}

// Changes are recorded ahead in batches that grow from the first to the last size: the lanes
// start soon, and a long run costs a flush of the log every few thousand changes, while the
// lanes work on the batch before.
constexpr std::size_t kFirstRecordedBatch = 64, kLastRecordedBatch = 4096;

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
    if (writeBehind_ && !(cache_ && cache_->Holds(path))) Settle();
    return ResolveNameNow(path);
}

std::string CFileOps::ResolveNameNow(const std::string& path) {
    if (exact_) return path;
    return cache_ ? cache_->ResolveFileName(path) : ResolveFileName(*fs_, path);
}

bool CFileOps::MayBeThere(const std::string& path) {
    if (!exact_ || !cache_) return true;
    const std::string_view name = FileNameOf(path);
    const CFolderIndex* index = cache_->Index(std::string(FolderPartOf(path)));
    return name.empty() || !index || index->HasExactly(name);
}

void CFileOps::BeginWriteBehind() {
    if (writeBehind_ || writeBehindLanes_ <= 0) return;
    cancelled_ = false;
    batch_ = kFirstRecordedBatch;
    writeBehind_ = std::make_unique<CWriteBehind>(
        [this](const PendingChange& c) { return MakeChange(c); }, writeBehindLanes_);
}

bool CFileOps::EndWriteBehind() {
    if (!writeBehind_) return true;
    const bool ok = Settle();
    writeBehind_.reset();
    held_.clear();
    brought_.clear();
    cancelled_ = false;
    return ok;
}

// On a write-behind lane, beside the other lanes; the caller waits in Settle before it uses the
// file system itself.
int CFileOps::MakeChange(const PendingChange& change) {
    if (change.kind == PendingChange::Kind::Rename)
        return change.recorded ? recorder_->MakeRecorded(change)
                               : fs_->RenameNoReplace(change.path, change.to);
    bool removed = false;
    return DeleteOnce(change.path, removed, change.recorded ? &change : nullptr);
}

void CFileOps::Push(PendingChange change) {
    if (!recorder_) {
        writeBehind_->Push(std::move(change));
        return;
    }
    if (change.kind == PendingChange::Kind::Rename) brought_.insert(change.to);
    held_.push_back(std::move(change));
    if (held_.size() >= batch_) {
        Release();
        batch_ = std::min(2 * batch_, kLastRecordedBatch);
    }
}

void CFileOps::Release() {
    if (held_.empty()) return;
    // Unrecorded (a full medium, a failing disk), each change is recorded as it is made, and
    // fails there.
    recorder_->RecordAhead(held_);
    for (PendingChange& change : held_) writeBehind_->Push(std::move(change));
    held_.clear();
}

bool CFileOps::Settle() {
    if (!writeBehind_) return true;
    if (cancelled_) return false;
    Release();
    bool failed = false;
    while (const auto failure = writeBehind_->Wait()) {
        failed = true;
        if (!Recover(*failure)) {
            writeBehind_->Drop();
            cancelled_ = true;
            break;
        }
    }
    brought_.clear();
    // The listings were taken again while later changes still waited.
    if (failed) NoteUnknown();
    return !cancelled_;
}

bool CFileOps::Recover(const CWriteBehind::Failure& failure) {
    const PendingChange& change = failure.change;
    if (change.kind == PendingChange::Kind::Rename)
        return RenameNow(change.NamedPath(), change.to, failure.error);
    return DeleteNow(change.NamedPath(), failure.error);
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

bool CFileOps::IsExistingFile(const std::string& path) {
    if (cache_ && !(exact_ ? cache_->MayExistExactly(path) : cache_->MayExist(path))) return false;
    if (!Settle() || !MayBeThere(path)) return false;
    return IsFile(*fs_, ResolveNameNow(path));
}

bool CFileOps::AskRetry(const std::string& text) {
    return prompt_.Ask(text, MsgIcon::Warning, MsgButtons::RetryCancel) == MsgAnswer::Retry;
}

std::string CFileOps::RenameFailedText(const std::string& from, const std::string& to, int err) {
    return Format(kCannotRename, {from, to, SystemErrorText(err)});
}

std::string CFileOps::GetLastErrorText() const {
    return SystemErrorText(lastError_);
}

bool CFileOps::IsFolderWritable(const std::string& folder) {
    return StartFolderWritableCheck(folder).Finish();
}

CFileOps::WritableCheck CFileOps::StartFolderWritableCheck(const std::string& folder,
                                                           const std::string& probeName) {
    WritableCheck check;
    if (!Settle()) return check;
    FileStat st;
    if (fs_->Stat(folder, st) != 0 || st.type != FileType::Folder) return check;
    const std::string dir = NormalizeFolderPath(folder);

    // An unnamed file leaves nothing behind, even when the process dies while it is open.
    int fd = -1;
    int err = fs_->OpenFile(dir, kOpenWrite | kOpenUnnamed | kOpenNoFollow, 0600, fd);
    std::string probe;
    if ((err == EOPNOTSUPP || err == EISDIR) && !probeName.empty()) {
        probe = dir + probeName;
        err = fs_->OpenFile(probe, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow, 0600,
                            fd);
    }
    if (err == EOPNOTSUPP || err == EISDIR || (err == EEXIST && !probeName.empty())) {
        // File systems without unnamed files (FAT, exFAT): CHKxxxx.TMP with four hex digits,
        // stepping past names that exist, removed again.
        static std::atomic<unsigned> counter{0};
        unsigned unique = static_cast<unsigned>(::getpid()) * 7919u +
                          static_cast<unsigned>(std::time(nullptr)) + counter++;
        err = EEXIST;
        for (unsigned i = 0; i < 0x10000 && err == EEXIST; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "CHK%04X.TMP", (unique + i) & 0xFFFFu);
            probe = dir + name;
            err = fs_->OpenFile(probe, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow,
                                0600, fd);
        }
    }
    if (err) return check;

    // One byte written, flushed and closed: a full or failing medium shows here. The flush
    // waits for the disk, so it runs on a thread of its own when one can be started.
    const bool written = fs_->Write(fd, "1", 1) == 0;
    IFileSystem* fs = fs_;
    auto finish = [fs, fd, probe, written] {
        const bool synced = written && fs->Sync(fd) == 0;
        const bool closed = fs->Close(fd) == 0;
        // A folder where our own file cannot be removed again is no place to convert in.
        const bool removed = probe.empty() || fs->Unlink(probe) == 0;
        return synced && closed && removed;
    };
    if (!written) {
        finish();  // a full medium is known now
        return check;
    }
    check.started_ = true;
    try {
        check.answer_ = std::async(std::launch::async, finish);
    } catch (...) {
        check.ready_ = finish();
    }
    return check;
}

bool CFileOps::WritableCheck::Finish() {
    if (answer_.valid()) {
        ready_ = answer_.get();
    }
    return ready_;
}

CFileOps::WritableCheck::~WritableCheck() {
    if (answer_.valid()) answer_.wait();
}

bool CFileOps::ConfirmFileExists(const std::string& path, std::string* actualPath) {
    if (!Settle()) return false;
    for (;;) {
        // A regular file in the cached listing needs no stat; else the exact name first: one
        // stat when the file is where the medium says.
        if (cache_ && cache_->IsListedFile(path)) {
            if (actualPath) *actualPath = path;
            return true;
        }
        std::string found = path;
        if (IsFile(*fs_, found) ||
            ((found = ResolveNameNow(path)) != path && IsFile(*fs_, found))) {
            if (actualPath) *actualPath = found;
            return true;
        }
        NoteUnknown();  // the folder may change before the answer
        if (!AskRetry(Format(kNotFound, {path}))) return false;
    }
}

bool CFileOps::DeleteFileQuiet(const std::string& path) {
    if (!Settle()) return false;
    return orvo::DeleteFileQuiet(*fs_, path, sleep_);
}

bool CFileOps::RenameFileWithRetry(const std::string& from, const std::string& to) {
    if (writeBehind_ && !cancelled_ && cache_ && cache_->Holds(from) && cache_->Holds(to)) {
        std::string source = exact_ ? from : cache_->ResolveFileName(from);
        const std::string target = exact_ ? to : cache_->ResolveFileName(to);
        // A folder's changes keep their order on its lane; one between folders is made here.
        if ((target == to || target == source) && FolderPartOf(source) == FolderPartOf(to)) {
            if (recorder_ && brought_.count(source) && !Settle()) return false;
            NoteRemoved(source);
            NoteCreated(to);
            Push(PendingChange::Of(PendingChange::Kind::Rename, std::move(source), to, from));
            return true;
        }
    }
    if (!Settle()) return false;
    return RenameNow(from, to);
}

bool CFileOps::RenameNow(const std::string& from, const std::string& to, int failed) {
    for (;; failed = 0) {
        int err = failed;
        if (!err) {
            const std::string source = ResolveNameNow(from);
            const std::string target = ResolveNameNow(to);
            // A target existing under another case is taken, unless it is the source itself
            // (a change of letter case only).
            err = (target != to && target != source) ? EEXIST : fs_->RenameNoReplace(source, to);
            if (err == 0) {
                NoteRemoved(source);
                NoteCreated(to);
                return true;
            }
        }
        lastError_ = err;
        NoteUnknown();
        if (!IsFile(*fs_, ResolveNameNow(from)) && IsFile(*fs_, ResolveNameNow(to)))
            return true;  // moved already
        if (!AskRetry(RenameFailedText(from, to, err))) return false;
    }
}

bool CFileOps::CopyFileWithRetry(const std::string& from, const std::string& to,
                                 std::optional<mode_t> mode) {
    if (!Settle()) return false;
    for (;;) {
        const std::string target = ResolveNameNow(to);
        const int err = CopyFileReplacing(*fs_, ResolveNameNow(from), target, mode);
        if (err == 0) {
            NoteCreated(target);
            return true;
        }
        lastError_ = err;
        NoteUnknown();
        if (!AskRetry(Format(kCannotCopy, {from, to, GetLastErrorText()}))) return false;
    }
}

bool CFileOps::DeleteFileWithRetry(const std::string& path) {
    if (writeBehind_ && !cancelled_ && cache_ && cache_->Holds(path)) {
        if (!(exact_ ? cache_->MayExistExactly(path) : cache_->MayExist(path))) return true;
        const std::string target = exact_ ? path : cache_->ResolveFileName(path);
        const CFolderIndex* index = cache_->Index(std::string(FolderPartOf(target)));
        if (index && index->TypeOf(FileNameOf(target)) == FileType::File) {
            NoteRemoved(target);
            Push(PendingChange::Of(PendingChange::Kind::Delete, target, {}, path));
            return true;
        }
    }
    if (!Settle()) return false;
    if (!MayBeThere(path)) return true;
    return DeleteNow(path);
}

bool CFileOps::DeleteNow(const std::string& path, int failed) {
    for (;; failed = 0) {
        int err = failed;
        if (!err) {
            const std::string target = ResolveNameNow(path);
            bool removed = false;
            err = DeleteOnce(target, removed);
            if (err == 0) {
                if (removed) NoteRemoved(target);
                return true;
            }
        }
        lastError_ = err;
        NoteUnknown();
        if (!AskRetry(Format(kCannotDelete, {path, GetLastErrorText()}))) return false;
    }
}

int CFileOps::DeleteOnce(const std::string& target, bool& removed, const PendingChange* recorded) {
    removed = false;
    FileStat st;
    const int statErr = fs_->Lstat(target, st);
    if (IsMissing(statErr)) return 0;
    if (statErr == 0 && st.type == FileType::Folder) return 0;

    const int err = TryQuietly(
        [&] {
            const int e = recorded ? recorder_->MakeRecorded(*recorded) : fs_->Unlink(target);
            return IsMissing(e) ? 0 : e;
        },
        sleep_);
    const int afterErr = fs_->Lstat(target, st);
    if (IsMissing(afterErr)) {
        removed = true;
        return 0;
    }
    // Still there though every unlink said it went: no errno says why.
    return err ? err : afterErr ? afterErr : EEXIST;
}

std::string CFileOps::MakeWorkFileName(const std::string& path) {
    if (workFolder_.empty() || !Settle()) return {};
    const std::string name = SplitFileName(path);
    if (!IsSafeFileName(name)) return {};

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

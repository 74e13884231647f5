#include "core/io/Journal.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <thread>
#include <vector>

#include "core/base/PathOps.h"
#include "core/io/FileModes.h"
#include "core/io/WorkFolder.h"

namespace orvo {
namespace {

constexpr std::string_view kHeader = "ORVO-JOURNAL 1\n";

// The renames a thread announced to a journal and recorded ahead, and how many it has made.
struct Announced {
    const CJournal* journal = nullptr;
    std::span<const RenameAhead> renames;
    std::size_t made = 0;
};
thread_local Announced t_announced;

// Record kinds. Each record is the kind, then its fields as "<length>:<bytes>", then "\n".
enum : char {
    kCreated = 'C',        // path: a new file
    kRenamed = 'R',        // from, to
    kKept = 'K',           // path, name in kept/: the file was moved into the journal
    kFolderMade = 'D',     // path
    kFolderRemoved = 'E',  // path, mode (octal)
    kMode = 'M',           // path, mode (octal) it had
    kTime = 'T',           // path, seconds, nanoseconds it had
    kCommitted = 'X',
};

// Appends one record to `out`.
void AppendRecord(std::string& out, char op, std::initializer_list<std::string_view> fields) {
    out += op;
    for (std::string_view f : fields) {
        out += std::to_string(f.size());
        out += ':';
        out += f;
    }
    out += '\n';
}

// The number of fields of each kind of record; -1 for a kind no journal writes.
int FieldCount(char kind) {
    switch (kind) {
        case kCreated:
        case kFolderMade:
            return 1;
        case kRenamed:
        case kKept:
        case kFolderRemoved:
        case kMode:
            return 2;
        case kTime:
            return 3;
        case kCommitted:
            return 0;
        default:
            return -1;
    }
}

// One record, its fields pointing into the log.
struct Record {
    char kind = 0;
    std::array<std::string_view, 3> fields;
};

bool IsMissing(int err) {
    return err == ENOENT || err == ENOTDIR;
}

// True for a log that holds no record: a journal whose log is only this far was never used.
bool IsUnused(std::string_view log) {
    return kHeader.starts_with(log);
}

// Whether anything is at `path`: 0 with `present` set, or the errno that leaves it unknown
// (an unreadable folder, a failing disk), which must not pass for "nothing there".
int Look(IFileSystem& fs, const std::string& path, bool& present) {
    FileStat st;
    const int err = fs.Lstat(path, st);
    present = err == 0;
    return IsMissing(err) ? 0 : err;
}

bool Exists(IFileSystem& fs, const std::string& path) {
    bool present = false;
    return Look(fs, path, present) == 0 && present;
}

// Reads the record starting at `at` and moves `at` past it. Returns 1 for a whole record, 0
// for one cut short at the end of the log (the process died while writing it: its change was
// never made) and -1 for a whole record that no journal writes (an unknown kind, a wrong
// number of fields).
int ReadRecord(std::string_view log, std::size_t& at, Record& out) {
    out.kind = log[at++];
    const int count = FieldCount(out.kind);
    int fields = 0;
    while (at < log.size()) {
        if (log[at] == '\n') {
            ++at;
            return fields == count ? 1 : -1;
        }
        std::size_t length = 0;
        const auto [end, ec] = std::from_chars(log.data() + at, log.data() + log.size(), length);
        const std::size_t colon = static_cast<std::size_t>(end - log.data());
        if (ec != std::errc() || colon >= log.size() || log[colon] != ':' ||
            length > log.size() - colon - 1)
            return 0;
        if (count < 0 || fields == count) return -1;
        out.fields[static_cast<std::size_t>(fields++)] = log.substr(colon + 1, length);
        at = colon + 1 + length;
    }
    return 0;
}

// Where each whole record of a log starts; the records are read again from there, so a log
// costs four bytes per record however it is made. False when the log is not a journal log.
bool ParseLog(std::string_view log, std::vector<std::uint32_t>& out) {
    if (!log.starts_with(kHeader)) return false;
    std::size_t at = kHeader.size();
    while (at < log.size()) {
        const std::size_t start = at;
        Record record;
        const int read = ReadRecord(log, at, record);
        if (read < 0) return false;
        if (read == 0) break;
        out.push_back(static_cast<std::uint32_t>(start));
    }
    return true;
}

// The record at `start`, which ParseLog found whole.
Record RecordAt(std::string_view log, std::uint32_t start) {
    std::size_t at = start;
    Record record;
    ReadRecord(log, at, record);
    return record;
}

bool IsCommitted(std::string_view log, const std::vector<std::uint32_t>& records) {
    for (std::uint32_t start : records)
        if (log[start] == kCommitted) return true;
    return false;
}

mode_t ParseMode(std::string_view text) {
    unsigned mode = 0;
    std::from_chars(text.data(), text.data() + text.size(), mode, 8);
    return static_cast<mode_t>(mode);
}

// A log longer than this was not written by a conversion (one record per change: about 2 MB
// for 20,000 photographs).
constexpr std::size_t kMaxLogBytes = std::size_t{64} << 20;

// Reads the log of the journal `folder`. It lies on the medium like everything else: anything
// but a regular file (a FIFO would block the read for ever) is EINVAL, a log above
// kMaxLogBytes (a sparse file of gigabytes) is EFBIG, and neither is read.
int ReadLog(IFileSystem& fs, const std::string& folder, std::string& log) {
    const std::string path = folder + "log";
    FileStat st;
    if (int err = fs.Lstat(path, st)) return err;
    if (st.type != FileType::File) return EINVAL;
    return ReadFileUpTo(fs, path, kMaxLogBytes, log);
}

// Flushes everything written to the medium's file system (one flush, where the system has
// it, instead of one per changed folder).
int SyncMedium(IFileSystem& fs, const std::string& root) {
    return WithOpenFolder(fs, root, [&](int fd) { return fs.SyncFileSystemOf(fd); });
}

// Flushes the entries of `folder`.
int SyncFolder(IFileSystem& fs, const std::string& folder) {
    return WithOpenFolder(fs, folder, [&](int fd) { return fs.Sync(fd); });
}

// True when both paths name one file: a rename made as a link and an unlink (ntfs-3g renames
// so, as does RenameNoReplace without RENAME_NOREPLACE) cut short between the two.
bool OneFileUnderTwoNames(IFileSystem& fs, const std::string& a, const std::string& b) {
    FileStat sa, sb;
    return fs.Lstat(a, sa) == 0 && fs.Lstat(b, sb) == 0 && sa.type == FileType::File &&
           sb.type == FileType::File && sa.device == sb.device && sa.inode == sb.inode;
}

// Undoes such a rename: the name it added goes.
int DropAddedName(IFileSystem& fs, const std::string& added) {
    const int err = fs.Unlink(added);
    return IsMissing(err) ? 0 : err;
}

// Undoes one record; the medium is looked at first, so a change that never happened or was
// undone already is left alone. `root` and `keptFolder` end in "/".
int Undo(IFileSystem& fs, const std::string& root, const std::string& keptFolder, const Record& r) {
    const auto path = [&](std::size_t i) { return root + std::string(r.fields[i]); };
    // A commit mark whose flush failed: the run is rolled back all the same.
    if (r.kind == kCommitted) return 0;
    // The log lies on the medium like everything else: a path that could leave the medium is
    // not followed.
    if (!IsSafeRelativePath(r.fields[0])) return EINVAL;
    if (r.kind == kRenamed && !IsSafeRelativePath(r.fields[1])) return EINVAL;
    if (r.kind == kKept && !IsSafeFileName(r.fields[1])) return EINVAL;
    FileStat st;
    bool present = false;
    switch (r.kind) {
        case kCreated: {
            const int err = fs.Lstat(path(0), st);
            if (IsMissing(err)) return 0;
            if (err) return err;
            if (st.type == FileType::Folder) return EISDIR;
            const int unlinkErr = fs.Unlink(path(0));
            return IsMissing(unlinkErr) ? 0 : unlinkErr;
        }
        case kRenamed: {
            const std::string from = path(0), to = path(1);
            if (int err = Look(fs, to, present)) return err;
            if (!present) return 0;
            if (int err = Look(fs, from, present)) return err;
            if (present) return OneFileUnderTwoNames(fs, from, to) ? DropAddedName(fs, to) : 0;
            return fs.RenameNoReplace(to, from);
        }
        case kKept: {
            const std::string original = path(0), kept = keptFolder + std::string(r.fields[1]);
            if (int err = Look(fs, kept, present)) return err;
            if (!present) return 0;
            if (int err = Look(fs, original, present)) return err;
            if (present)
                return OneFileUnderTwoNames(fs, original, kept) ? DropAddedName(fs, kept) : EEXIST;
            return fs.RenameNoReplace(kept, original);
        }
        case kFolderMade: {
            const int err = fs.RemoveFolder(path(0));
            return IsMissing(err) ? 0 : err;
        }
        case kFolderRemoved:
            if (int err = Look(fs, path(0), present)) return err;
            if (present) return 0;
            return fs.MakeFolder(path(0), ParseMode(r.fields[1]) & 0777);
        case kMode: {
            // Only files have their mode changed, and a mode comes back as a new file's would
            // (permission bits under the umask): a log from the medium never opens a folder or
            // a file to other users, nor makes a file set-user-ID.
            const int err = fs.Lstat(path(0), st);
            if (IsMissing(err)) return 0;
            if (err) return err;
            if (st.type != FileType::File) return EINVAL;
            const int modeErr = fs.ChangeMode(path(0), NewFileMode(ParseMode(r.fields[1])));
            return IsMissing(modeErr) ? 0 : modeErr;
        }
        case kTime: {
            timespec time{};
            std::from_chars(r.fields[1].data(), r.fields[1].data() + r.fields[1].size(),
                            time.tv_sec);
            std::from_chars(r.fields[2].data(), r.fields[2].data() + r.fields[2].size(),
                            time.tv_nsec);
            const int err = fs.SetModifiedTime(path(0), time);
            return IsMissing(err) ? 0 : err;
        }
        default:
            return EINVAL;
    }
}

// The journal's own files are removed with the quiet retry but no pause between attempts.
void NoPause(std::chrono::milliseconds) {}

// Removes the journal folder: what it keeps and its scratch files first, the log only once
// they are gone (kept files without the log would belong nowhere), so a removal cut short
// still leaves a log that says what to do.
int RemoveJournal(IFileSystem& fs, const std::string& folder) {
    for (const char* sub : {"kept", "work"})
        if (int err = RemoveTree(fs, folder + sub, NoPause)) return err;
    if (int err = RemoveTree(fs, folder + "log", NoPause)) return err;
    return RemoveTree(fs, folder, NoPause);
}

// kept/ or work/ in a journal folder without a log: left by a Begin of an earlier version, which
// made the folder in place (the removal after the commit takes them before the log). What
// cannot be looked at counts as there.
bool HasScratchFolders(IFileSystem& fs, const std::string& folder) {
    for (const char* sub : {"kept", "work"}) {
        bool present = false;
        if (Look(fs, folder + sub, present) != 0 || present) return true;
    }
    return false;
}

// Reads the journal folder `folder`, which is there: its log, the starts of its records and
// what it holds (`state`). 0, or why it cannot be read: the log's errno, EINVAL for a log no
// journal writes (`state` is then left as it was). A journal with no record made no change:
// Unfinished, unless it has neither log nor scratch folder, the end of the removal after the
// commit.
int ReadJournal(IFileSystem& fs, const std::string& folder, std::string& log,
                std::vector<std::uint32_t>& records, JournalState& state) {
    const int err = ReadLog(fs, folder, log);
    if (err && !IsMissing(err)) return err;
    if (err || IsUnused(log)) {
        state = !err || HasScratchFolders(fs, folder) ? JournalState::Unfinished
                                                      : JournalState::Committed;
        return 0;
    }
    if (!ParseLog(log, records)) return EINVAL;
    state = IsCommitted(log, records) ? JournalState::Committed : JournalState::Unfinished;
    return 0;
}

// Undoes the records in reverse order, makes the undo durable and removes the journal.
int UndoAll(IFileSystem& fs, const std::string& root, const std::string& folder,
            std::string_view log, const std::vector<std::uint32_t>& records) {
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (int err = Undo(fs, root, folder + "kept/", RecordAt(log, *it))) return err;
    }
    if (int err = SyncMedium(fs, root)) return err;
    return RemoveJournal(fs, folder);
}

// Rolls back or finishes the journal folder of `medium` and removes it; `state` receives what it
// held, `hadRecords` whether its log held any record.
int RecoverJournalFolder(IFileSystem& fs, const std::string& medium, JournalState& state,
                         bool& hadRecords) {
    const std::string folder = medium + kJournalFolderName + "/";
    FileStat st;
    const int err = fs.Lstat(folder, st);
    state = err == 0 ? JournalState::Committed : JournalState::None;
    if (IsMissing(err)) return 0;
    if (err) return err;
    if (st.type != FileType::Folder) return ENOTDIR;

    std::string log;
    std::vector<std::uint32_t> records;
    // A log that cannot be read, or is not ours, is left alone.
    if (int readErr = ReadJournal(fs, folder, log, records, state)) return readErr;
    hadRecords = !records.empty();
    if (state == JournalState::Committed || records.empty()) return RemoveJournal(fs, folder);
    return UndoAll(fs, medium, folder, log, records);
}

}  // namespace

JournalState FindJournal(IFileSystem& fs, const std::string& root) {
    const std::string medium = NormalizeFolderPath(root);
    const std::string folder = medium + kJournalFolderName + "/";
    // A draft: a Begin that did not finish, before any change.
    const bool draft = Exists(fs, medium + kJournalDraftName);
    if (!Exists(fs, folder)) return draft ? JournalState::Unfinished : JournalState::None;
    std::string log;
    std::vector<std::uint32_t> records;
    // A log that cannot be read still marks a journal, one recovery will not apply.
    JournalState state = JournalState::Committed;
    ReadJournal(fs, folder, log, records, state);
    return draft && records.empty() ? JournalState::Unfinished : state;
}

int RecoverJournal(IFileSystem& fs, const std::string& root, JournalState* found) {
    const std::string medium = NormalizeFolderPath(root);
    JournalState ignored;
    JournalState& state = found ? *found : ignored;
    const std::string draft = medium + kJournalDraftName;
    bool draftPresent = false;
    if (int err = Look(fs, draft, draftPresent)) return err;
    bool hadRecords = false;
    if (int err = RecoverJournalFolder(fs, medium, state, hadRecords)) return err;
    if (!draftPresent) return 0;
    // A draft holds no change: the Begin that made it never finished, and a journal folder
    // without records beside it was part of that Begin.
    if (!hadRecords) state = JournalState::Unfinished;
    return RemoveTree(fs, draft, NoPause);
}

CJournal::CJournal(IFileSystem& fs, std::string root)
    : fs_(fs), root_(NormalizeFolderPath(root)), folder_(root_ + kJournalFolderName + "/") {}

CJournal::~CJournal() {
    CloseLog();
}

int CJournal::CloseLog() {
    if (log_ < 0) return 0;
    const int err = fs_.Close(log_);
    log_ = -1;
    return err;
}

int CJournal::Begin() {
    // The log is made whole under another name at the root and moved into the journal folder
    // last: while the draft is there, the journal folder is a Begin that did not finish. No
    // folder is renamed (a folder renamed on FAT through FUSE loses its entries).
    bool present = false;
    if (int err = Look(fs_, folder_, present)) return err;
    if (present) return EEXIST;
    const std::string draft = root_ + kJournalDraftName;
    if (int err = RemoveTree(fs_, draft, NoPause))
        return err;  // left by a Begin that did not finish
    bool madeFolder = false;
    int err = MakeDraft(draft);
    if (!err) err = fs_.MakeFolder(folder_, 0700);
    madeFolder = err == 0;
    for (const char* sub : {"kept", "work"})
        if (!err) err = fs_.MakeFolder(folder_ + sub, 0700);
    if (!err) err = SyncFolder(fs_, folder_);
    if (!err) err = fs_.RenameNoReplace(draft, folder_ + "log");
    if (!err) err = SyncFolder(fs_, folder_);
    if (!err) err = SyncFolder(fs_, root_);
    if (!err) err = ReopenLog();
    FileSystemSpace space;
    flushEachRecord_ = !err && fs_.SpaceOf(log_, space) == 0 && space.servedByFuse;
    if (err) {
        CloseLog();
        if (madeFolder) RemoveJournal(fs_, folder_);
        RemoveTree(fs_, draft, NoPause);
        return err;
    }
    begun_ = true;
    return 0;
}

int CJournal::MakeDraft(const std::string& draft) {
    if (int err = fs_.OpenFile(draft, kOpenWrite | kOpenCreate | kOpenExclusive | kOpenNoFollow,
                               0600, log_)) {
        log_ = -1;
        return err;
    }
    int err = fs_.Write(log_, kHeader.data(), kHeader.size());
    if (!err) err = fs_.Sync(log_);
    const int closeErr = CloseLog();
    return err ? err : closeErr;
}

int CJournal::ReopenLog() {
    // The records are written through a descriptor opened under the log's final name: FAT
    // through FUSE writes a file's size into the folder entry it was opened under, which would
    // bring the draft's entry back at the root. No O_APPEND (refused there): the header is
    // written again, the same bytes, and the records follow it.
    if (int err = fs_.OpenFile(folder_ + "log", kOpenWrite | kOpenNoFollow, 0, log_)) {
        log_ = -1;
        return err;
    }
    return fs_.Write(log_, kHeader.data(), kHeader.size());
}

bool CJournal::Owns(std::string_view path) const {
    return path.starts_with(folder_) ||
           path == std::string_view(folder_).substr(0, folder_.size() - 1);
}

bool CJournal::Covers(std::string_view path) const {
    return path.starts_with(root_) && !Owns(path);
}

std::string_view CJournal::Relative(std::string_view path) const {
    return path.substr(root_.size());
}

int CJournal::Append(char op, std::initializer_list<std::string_view> fields) {
    std::string record;
    AppendRecord(record, op, fields);
    return WriteRecords(record);
}

int CJournal::WriteRecords(const std::string& records) {
    t_announced = Announced{};  // a record of another change ends an announcement
    if (log_ < 0) return EBADF;
    std::lock_guard lock(mutex_);
    if (appendError_) return appendError_;
    appendError_ = fs_.Write(log_, records.data(), records.size());
    // Through FUSE the log's new length may stay in the program's memory while the change after
    // the record reaches the device: a stick pulled out would keep the change and lose the record.
    if (!appendError_ && flushEachRecord_) appendError_ = fs_.Sync(log_);
    return appendError_;
}

int CJournal::NoteRenamedAhead(std::span<const RenameAhead> renames) {
    t_announced = Announced{};
    // A rename recorded ahead must undo nothing until it has been made, however many of the
    // ones before it have been. Its undo moves a file back only when the source is gone, so
    // the source must stay in place all along: the records stop before a rename whose source
    // an earlier one brings (a name moved to and away again, as through a temporary name).
    std::unordered_set<std::string_view> brought;
    std::string records;
    std::size_t count = 0;
    for (; count < renames.size() && !brought.count(renames[count].from); ++count) {
        const RenameAhead& r = renames[count];
        brought.insert(r.to);
        AppendRecord(records, kRenamed, {Relative(r.from), Relative(r.to)});
    }
    if (count == 0) return 0;
    if (int err = WriteRecords(records)) return err;
    t_announced = Announced{this, renames.first(count), 0};
    return 0;
}

bool CJournal::TakeAnnounced(std::string_view from, std::string_view to) {
    Announced& announced = t_announced;
    if (announced.journal != this || announced.made == announced.renames.size() ||
        announced.renames[announced.made].from != from ||
        announced.renames[announced.made].to != to) {
        announced = Announced{};
        return false;
    }
    ++announced.made;
    ForgetCreated(from);
    return true;
}

bool CJournal::WasCreated(const std::string& path) const {
    std::lock_guard lock(mutex_);
    return created_.count(path) != 0;
}

namespace {

// The bit of CJournal::createdBits_ that a created `path` sets.
std::uint64_t CreatedBit(std::string_view path) {
    return std::uint64_t{1} << (std::hash<std::string_view>{}(path) % 64);
}

}  // namespace

void CJournal::ForgetCreated(std::string_view path) {
    if ((createdBits_.load(std::memory_order_relaxed) & CreatedBit(path)) == 0) return;
    std::lock_guard lock(mutex_);
    created_.erase(std::string(path));
}

int CJournal::NoteCreated(const std::string& path) {
    const int err = Append(kCreated, {Relative(path)});
    if (!err) {
        std::lock_guard lock(mutex_);
        created_.insert(path);
        createdBits_.fetch_or(CreatedBit(path), std::memory_order_relaxed);
    }
    return err;
}

int CJournal::NoteRenamed(const std::string& from, const std::string& to) {
    ForgetCreated(from);
    return Append(kRenamed, {Relative(from), Relative(to)});
}

int CJournal::NoteFolderMade(const std::string& path) {
    return Append(kFolderMade, {Relative(path)});
}

int CJournal::NoteFolderRemoved(const std::string& path) {
    FileStat st;
    const mode_t mode = fs_.Lstat(path, st) == 0 ? st.mode : 0777;
    char octal[16];
    const auto end = std::to_chars(octal, octal + sizeof octal, static_cast<unsigned>(mode), 8).ptr;
    return Append(kFolderRemoved, {Relative(path), std::string_view(octal, end - octal)});
}

int CJournal::NoteMode(const std::string& path, mode_t mode) {
    char octal[16];
    const auto end = std::to_chars(octal, octal + sizeof octal, static_cast<unsigned>(mode), 8).ptr;
    return Append(kMode, {Relative(path), std::string_view(octal, end - octal)});
}

int CJournal::NoteTime(const std::string& path, const timespec& time) {
    return Append(kTime,
                  {Relative(path), std::to_string(time.tv_sec), std::to_string(time.tv_nsec)});
}

int CJournal::Keep(const std::string& path) {
    FileStat st;
    if (int err = fs_.Lstat(path, st)) return err;
    if (st.type == FileType::Folder) return EISDIR;
    const std::string name = std::to_string(kept_.fetch_add(1, std::memory_order_relaxed));
    if (int err = Append(kKept, {Relative(path), name})) return err;
    ForgetCreated(path);
    return fs_.RenameNoReplace(path, folder_ + "kept/" + name);
}

int CJournal::Commit() {
    if (int err = SyncMedium(fs_, root_)) return err;
    if (int err = Append(kCommitted, {})) return err;
    if (int err = fs_.Sync(log_)) return err;
    CloseLog();
    begun_ = false;
    // Past the commit point: a journal that cannot be removed now is finished by the next
    // recovery.
    DeleteKeptFiles();
    RemoveJournal(fs_, folder_);
    return 0;
}

void CJournal::DeleteKeptFiles() noexcept {
    // Freeing a file's blocks may wait for the device (a discard per file on some mounts):
    // two deletions at a time halve that wait.
    constexpr unsigned kWorthASecondThread = 16;
    const unsigned kept = kept_.load();
    if (kept < kWorthASecondThread) return;
    try {
        std::vector<std::string> paths;
        paths.reserve(kept);
        for (unsigned i = 0; i < kept; ++i) paths.push_back(folder_ + "kept/" + std::to_string(i));
        std::atomic<std::size_t> next{0};
        const auto work = [&]() noexcept {
            for (std::size_t i; (i = next.fetch_add(1)) < paths.size();) {
                try {
                    fs_.Unlink(paths[i]);
                } catch (...) {
                    // Left for the journal's removal.
                }
            }
        };
        std::thread helper;
        try {
            helper = std::thread(work);
        } catch (...) {
            // No second thread: this one deletes them all.
        }
        work();
        if (helper.joinable()) helper.join();
    } catch (...) {
        // No memory for the paths: the journal's removal deletes the files.
    }
}

int CJournal::RollBack() {
    if (!begun_) return 0;
    CloseLog();
    std::string log;
    std::vector<std::uint32_t> records;
    JournalState state = JournalState::Unfinished;
    // Every record is undone, a commit mark whose flush failed included.
    int err = ReadJournal(fs_, folder_, log, records, state);
    if (!err)
        err = records.empty() ? RemoveJournal(fs_, folder_)
                              : UndoAll(fs_, root_, folder_, log, records);
    if (!err) begun_ = false;
    return err;
}

}  // namespace orvo

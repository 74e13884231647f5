#include "core/journal/Journal.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <thread>
#include <unordered_set>
#include <vector>

#include "core/base/PathOps.h"
#include "core/sys/FileModes.h"
#include "core/sys/WorkFolder.h"

namespace orvo {
namespace {

constexpr std::string_view kHeader = "ORVO-JOURNAL 2\n";
// The log of an earlier version: records without checksums or contents.
constexpr std::string_view kHeaderV1 = "ORVO-JOURNAL 1\n";

// Record kinds. Each record is the kind, then its fields as "<length>:<bytes>", then (from
// version 2) "#" and the CRC-32 of the record so far in eight hexadecimal digits, then "\n".
enum : char {
    kCreated = 'C',        // path: a new file
    kRenamed = 'R',        // from, to, and (version 2) the content of a created `from`
                           // ("<size>:<crc>", or empty)
    kKept = 'K',           // path, name in kept/: the file was moved into the journal
    kFolderMade = 'D',     // path
    kFolderRemoved = 'E',  // path, mode (octal)
    kMode = 'M',           // path, mode (octal) it had
    kTime = 'T',           // path, seconds, nanoseconds it had
    kCommitted = 'X',
};

unsigned long Crc(std::string_view bytes, unsigned long crc = 0) {
    while (!bytes.empty()) {
        const auto chunk = static_cast<uInt>(std::min<std::size_t>(bytes.size(), 1u << 30));
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), chunk);
        bytes.remove_prefix(chunk);
    }
    return crc;
}

// Appends one record to `out`.
void AppendRecord(std::string& out, char op, std::initializer_list<std::string_view> fields) {
    const std::size_t start = out.size();
    out += op;
    for (std::string_view f : fields) {
        out += std::to_string(f.size());
        out += ':';
        out += f;
    }
    char sum[12];
    std::snprintf(sum, sizeof sum, "#%08lx\n",
                  Crc(std::string_view(out).substr(start)) & 0xFFFFFFFFul);
    out += sum;
}

// The number of fields of each kind of record; -1 for a kind no journal writes.
int FieldCount(char kind, int version) {
    switch (kind) {
        case kCreated:
        case kFolderMade:
            return 1;
        case kRenamed:
            return version >= 2 ? 3 : 2;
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

// The version of a log, from its header; 0 when it is not a journal log.
int VersionOf(std::string_view log) {
    if (log.starts_with(kHeader)) return 2;
    if (log.starts_with(kHeaderV1)) return 1;
    return 0;
}

// True for a log that holds no record: a journal whose log is only this far was never used.
bool IsUnused(std::string_view log) {
    return kHeader.starts_with(log) || kHeaderV1.starts_with(log);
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
// for one cut short or (version 2) failing its checksum: the process died or the power went
// while it was written, and no change was made after it. -1 for a whole record of version 1
// that no journal writes (an unknown kind, a wrong number of fields).
int ReadRecord(std::string_view log, int version, std::size_t& at, Record& out) {
    const std::size_t start = at;
    out.kind = log[at++];
    const int count = FieldCount(out.kind, version);
    int fields = 0;
    while (at < log.size()) {
        if (version >= 2 && log[at] == '#') {
            const std::size_t end = at + 10;  // '#', eight digits, '\n'
            if (end > log.size() || log[end - 1] != '\n') return 0;
            unsigned long sum = 0;
            const char* digits = log.data() + at + 1;
            const auto [p, ec] = std::from_chars(digits, digits + 8, sum, 16);
            if (ec != std::errc() || p != digits + 8 ||
                sum != (Crc(log.substr(start, at - start)) & 0xFFFFFFFFul))
                return 0;
            at = end;
            // A whole record no journal writes: the log is not ours.
            return fields == count ? 1 : -1;
        }
        if (version < 2 && log[at] == '\n') {
            ++at;
            return fields == count ? 1 : -1;
        }
        std::size_t length = 0;
        const auto [end, ec] = std::from_chars(log.data() + at, log.data() + log.size(), length);
        const std::size_t colon = static_cast<std::size_t>(end - log.data());
        if (ec != std::errc() || colon >= log.size() || log[colon] != ':' ||
            length > log.size() - colon - 1)
            return 0;
        if (count < 0 || fields == count) return version >= 2 ? 0 : -1;
        out.fields[static_cast<std::size_t>(fields++)] = log.substr(colon + 1, length);
        at = colon + 1 + length;
    }
    return 0;
}

// Where each whole record of a log starts; the records are read again from there, so a log
// costs four bytes per record however it is made. False when the log is not a journal log.
bool ParseLog(std::string_view log, std::vector<std::uint32_t>& out) {
    const int version = VersionOf(log);
    if (version == 0) return false;
    std::size_t at = kHeader.size();
    while (at < log.size()) {
        const std::size_t start = at;
        Record record;
        const int read = ReadRecord(log, version, at, record);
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
    ReadRecord(log, VersionOf(log), at, record);
    return record;
}

bool IsCommitted(std::string_view log, const std::vector<std::uint32_t>& records) {
    for (std::uint32_t start : records)
        if (log[start] == kCommitted) return true;
    return false;
}

// "<size>:<crc>" of created content.
std::string ContentField(std::uint64_t size, unsigned long crc) {
    char text[40];
    std::snprintf(text, sizeof text, "%llu:%08lx", static_cast<unsigned long long>(size),
                  crc & 0xFFFFFFFFul);
    return text;
}

// True when the regular file at `path` holds the content `field` describes.
bool HoldsContent(IFileSystem& fs, const std::string& path, std::string_view field) {
    FileStat st;
    if (fs.Lstat(path, st) != 0 || st.type != FileType::File) return false;
    int fd = -1;
    if (fs.OpenFile(path, kOpenRead | kOpenNoFollow, 0, fd) != 0) return false;
    unsigned long crc = 0;
    std::uint64_t size = 0;
    std::string buffer(std::size_t{64} << 10, '\0');
    int err = 0;
    for (;;) {
        std::size_t got = 0;
        if ((err = fs.Read(fd, buffer.data(), buffer.size(), got)) != 0 || got == 0) break;
        crc = Crc(std::string_view(buffer.data(), got), crc);
        size += got;
    }
    fs.Close(fd);
    return err == 0 && field == ContentField(size, crc);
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
// undone already is left alone. `root` and `keptFolder` end in "/". What recovery must be
// told goes into `report`.
int Undo(IFileSystem& fs, const std::string& root, const std::string& keptFolder, const Record& r,
         JournalRecovery& report) {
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
            // Created files lie under names of their own (temporary names, the work folder);
            // one that took a name of the medium was renamed there and came back with its
            // rename's undo, or was found not to be the run's and left where it was.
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
            // A file the run made goes back only while it holds what the run wrote: another
            // one there is the user's.
            const std::string_view content = r.fields[2];
            if (!content.empty() && !HoldsContent(fs, to, content)) {
                report.leftAlone.push_back(to);
                return 0;
            }
            return fs.RenameNoReplace(to, from);
        }
        case kKept: {
            const std::string original = path(0), kept = keptFolder + std::string(r.fields[1]);
            if (int err = Look(fs, kept, present)) return err;
            if (!present) return 0;
            if (int err = Look(fs, original, present)) return err;
            if (present) {
                if (OneFileUnderTwoNames(fs, original, kept)) return DropAddedName(fs, kept);
                report.keptFile = kept;
                report.takenName = original;
                return EEXIST;
            }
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

// The files in the journal's kept/ that the records do not account for: those left after a
// roll back put back everything it keeps, or (committed) those no kept record names. 0, or
// the errno of listing it; a missing kept/ holds nothing.
int FindUnaccounted(IFileSystem& fs, const std::string& folder, std::string_view log,
                    const std::vector<std::uint32_t>& records, bool committed,
                    std::vector<std::string>& out) {
    std::vector<FolderEntry> entries;
    const int err = fs.ListFolder(folder + "kept", entries);
    if (IsMissing(err)) return 0;
    if (err) return err;
    std::unordered_set<std::string_view> named;
    if (committed) {
        for (std::uint32_t start : records) {
            const Record r = RecordAt(log, start);
            if (r.kind == kKept) named.insert(r.fields[1]);
        }
    }
    for (const FolderEntry& e : entries)
        if (!named.count(e.name)) out.push_back(folder + "kept/" + e.name);
    return 0;
}

// Removes the journal `folder` once it keeps nothing unaccounted for (EEXIST otherwise, with
// the files in `report`).
int RemoveAccountedJournal(IFileSystem& fs, const std::string& folder, std::string_view log,
                           const std::vector<std::uint32_t>& records, bool committed,
                           JournalRecovery& report) {
    if (int err = FindUnaccounted(fs, folder, log, records, committed, report.unaccounted))
        return err;
    if (!report.unaccounted.empty()) return EEXIST;
    return RemoveJournal(fs, folder);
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
            std::string_view log, const std::vector<std::uint32_t>& records,
            JournalRecovery& report) {
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (int err = Undo(fs, root, folder + "kept/", RecordAt(log, *it), report)) return err;
    }
    if (int err = SyncMedium(fs, root)) return err;
    return RemoveAccountedJournal(fs, folder, log, records, false, report);
}

// Rolls back or finishes the journal folder of `medium` and removes it; `report.found`
// receives what it held, `hadRecords` whether its log held any record.
int RecoverJournalFolder(IFileSystem& fs, const std::string& medium, JournalRecovery& report,
                         bool& hadRecords) {
    JournalState& state = report.found;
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
    if (state == JournalState::Committed)
        return RemoveAccountedJournal(fs, folder, log, records, true, report);
    return UndoAll(fs, medium, folder, log, records, report);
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

int RecoverJournal(IFileSystem& fs, const std::string& root, JournalRecovery& report) {
    report = JournalRecovery{};
    const std::string medium = NormalizeFolderPath(root);
    const std::string draft = medium + kJournalDraftName;
    bool draftPresent = false;
    if (int err = Look(fs, draft, draftPresent)) return err;
    bool hadRecords = false;
    if (int err = RecoverJournalFolder(fs, medium, report, hadRecords)) return err;
    if (!draftPresent) return 0;
    // A draft holds no change: the Begin that made it never finished, and a journal folder
    // without records beside it was part of that Begin.
    if (!hadRecords) report.found = JournalState::Unfinished;
    return RemoveTree(fs, draft, NoPause);
}

int RecoverJournal(IFileSystem& fs, const std::string& root, JournalState* found) {
    JournalRecovery report;
    const int err = RecoverJournal(fs, root, report);
    if (found) *found = report.found;
    return err;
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
    // Each step is durable before the next: whatever part of a step a power cut keeps, the
    // draft is there until the log is in a journal folder with its scratch folders.
    bool madeFolder = false;
    int err = MakeDraft(draft);
    if (!err) err = SyncFolder(fs_, root_);
    if (!err) err = fs_.MakeFolder(folder_, 0700);
    madeFolder = err == 0;
    for (const char* sub : {"kept", "work"})
        if (!err) err = fs_.MakeFolder(folder_ + sub, 0700);
    if (!err) err = SyncFolder(fs_, folder_);
    if (!err) err = SyncFolder(fs_, root_);
    if (!err) err = fs_.RenameNoReplace(draft, folder_ + "log");
    if (!err) err = SyncFolder(fs_, folder_);
    if (!err) err = SyncFolder(fs_, root_);
    if (!err) err = ReopenLog();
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

int CJournal::WriteRecords(const std::string& records, bool flush) {
    if (log_ < 0) return EBADF;
    std::lock_guard lock(mutex_);
    if (appendError_) return appendError_;
    appendError_ = fs_.Write(log_, records.data(), records.size());
    unflushed_ = true;
    if (!appendError_ && flush) appendError_ = Flush();
    return appendError_;
}

int CJournal::Flush() {
    if (!unflushed_) return 0;
    // The log's data and size: its folder entry is durable since Begin.
    if (int err = fs_.Sync(log_)) return err;
    unflushed_ = false;
    return 0;
}

std::string CJournal::NewKeptName() {
    return std::to_string(kept_.fetch_add(1, std::memory_order_relaxed));
}

int CJournal::RecordAhead(std::span<PendingChange> changes) {
    std::string records;
    for (PendingChange& c : changes) {
        if (c.kind == PendingChange::Kind::Rename) {
            c.recorded = Covers(c.path) && Covers(c.to);
            if (c.recorded) AppendRecord(records, kRenamed, {Relative(c.path), Relative(c.to), {}});
        } else if ((c.recorded = Covers(c.path))) {
            std::string kept = NewKeptName();
            AppendRecord(records, kKept, {Relative(c.path), kept});
            c.kept = folder_ + "kept/" + kept;
        }
    }
    if (records.empty()) return 0;
    const int err = WriteRecords(records, true);
    // Unrecorded, each is recorded as it is made.
    if (err)
        for (PendingChange& c : changes) c.recorded = false;
    return err;
}

int CJournal::MakeRecorded(const PendingChange& change) {
    ForgetCreated(change.path);
    return fs_.RenameNoReplace(
        change.path, change.kind == PendingChange::Kind::Rename ? change.to : change.kept);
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
    const std::string key(path);
    created_.erase(key);
}

int CJournal::NoteCreated(const std::string& path) {
    std::string record;
    AppendRecord(record, kCreated, {Relative(path)});
    const int err = WriteRecords(record, true);
    if (!err) {
        std::lock_guard lock(mutex_);
        created_[path] = Content{};
        createdBits_.fetch_or(CreatedBit(path), std::memory_order_relaxed);
    }
    return err;
}

void CJournal::NoteWritten(const std::string& path, const void* data, std::size_t size) {
    std::lock_guard lock(mutex_);
    const auto it = created_.find(path);
    if (it == created_.end()) return;
    it->second.crc = Crc(std::string_view(static_cast<const char*>(data), size), it->second.crc);
    it->second.size += size;
}

int CJournal::NoteRenamed(const std::string& from, const std::string& to) {
    return KeepAndNoteRenamed(from, to, false);
}

int CJournal::KeepAndNoteRenamed(const std::string& from, const std::string& to, bool keepTarget) {
    std::string content;
    {
        std::lock_guard lock(mutex_);
        if (const auto it = created_.find(from); it != created_.end())
            content = ContentField(it->second.size, it->second.crc);
    }
    std::string records, kept;
    if (keepTarget) {
        FileStat st;
        if (int err = fs_.Lstat(to, st)) return err;
        if (st.type == FileType::Folder) return EISDIR;
        kept = NewKeptName();
        AppendRecord(records, kKept, {Relative(to), kept});
    }
    AppendRecord(records, kRenamed, {Relative(from), Relative(to), content});
    if (int err = WriteRecords(records, true)) return err;
    if (keepTarget) {
        ForgetCreated(to);
        if (int err = fs_.RenameNoReplace(to, folder_ + "kept/" + kept)) return err;
    }
    ForgetCreated(from);
    return 0;
}

int CJournal::NoteFolderMade(const std::string& path) {
    std::string record;
    AppendRecord(record, kFolderMade, {Relative(path)});
    return WriteRecords(record, true);
}

int CJournal::NoteFolderRemoved(const std::string& path) {
    FileStat st;
    const mode_t mode = fs_.Lstat(path, st) == 0 ? st.mode : 0777;
    char octal[16];
    const auto end = std::to_chars(octal, octal + sizeof octal, static_cast<unsigned>(mode), 8).ptr;
    std::string record;
    AppendRecord(record, kFolderRemoved, {Relative(path), std::string_view(octal, end - octal)});
    return WriteRecords(record, true);
}

int CJournal::NoteMode(const std::string& path, mode_t mode) {
    char octal[16];
    const auto end = std::to_chars(octal, octal + sizeof octal, static_cast<unsigned>(mode), 8).ptr;
    std::string record;
    AppendRecord(record, kMode, {Relative(path), std::string_view(octal, end - octal)});
    return WriteRecords(record, true);
}

int CJournal::NoteTime(const std::string& path, const timespec& time) {
    std::string record;
    AppendRecord(record, kTime,
                 {Relative(path), std::to_string(time.tv_sec), std::to_string(time.tv_nsec)});
    return WriteRecords(record, true);
}

int CJournal::Keep(const std::string& path) {
    FileStat st;
    if (int err = fs_.Lstat(path, st)) return err;
    if (st.type == FileType::Folder) return EISDIR;
    const std::string name = NewKeptName();
    std::string record;
    AppendRecord(record, kKept, {Relative(path), name});
    if (int err = WriteRecords(record, true)) return err;
    ForgetCreated(path);
    return fs_.RenameNoReplace(path, folder_ + "kept/" + name);
}

int CJournal::Commit() {
    if (int err = SyncMedium(fs_, root_)) return err;
    std::string record;
    AppendRecord(record, kCommitted, {});
    if (int err = WriteRecords(record, true)) return err;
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
    JournalRecovery report;
    if (!err) err = UndoAll(fs_, root_, folder_, log, records, report);
    if (!err) begun_ = false;
    return err;
}

}  // namespace orvo

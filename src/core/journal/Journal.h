// A rollback journal for many changes to one folder tree (a delivery medium), so that they
// happen all together or not at all.
//
// The journal is a hidden folder at the medium root, on the medium's own file system:
//
//   .orvo-journal/log      one record per change, durable before the change is made
//   .orvo-journal/kept/N   files replaced or deleted, moved here instead (a rename)
//   .orvo-journal/work/    scratch files of the run (copies, temporaries)
//
// Invariants, which recovery relies on after a killed process or a power cut:
//  1. Begin makes the journal durable before the first change: the log is written and flushed
//     as .orvo-journal-new at the root, the folders are made, and the log is moved into them
//     last. A draft beside a journal folder without records is a Begin that did not finish.
//  2. A change is made only once its record is durable. The records of a batch of renames and
//     deletions worked out ahead (RecordAhead) are written in one go with one flush; any other
//     record is flushed before its change.
//  3. Every record ends in a checksum. Reading stops at the first record that is cut short or
//     fails it: by 2 no change was made after it.
//  4. Undo decides by what it finds, so an undo interrupted at any step may simply be run
//     again: a change that never happened undoes nothing; a file the run made goes back only
//     when it is still the file made (its size and checksum); anything else there is the
//     user's and is left alone, and recovery says so.
//  5. A kept file goes back only to a free name: one taken again stops recovery, which keeps
//     the journal and names both. A kept file that no record accounts for is never deleted.
//  6. Commit flushes the medium's file system, then writes and flushes the commit mark: the
//     commit point. After it only the kept files and the journal are deleted.
//
// Paths in records are relative to the medium root, so a medium mounted elsewhere later is
// still recovered.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/sys/FileSystem.h"
#include "core/sys/PendingChange.h"

namespace orvo {

inline constexpr const char* kJournalFolderName = ".orvo-journal";
// The log while Begin makes the journal.
inline constexpr const char* kJournalDraftName = ".orvo-journal-new";

enum class JournalState {
    None,        // no journal on the medium
    Unfinished,  // changes may have been made; the commit point was not reached
    Committed,   // every change is in place; only the journal's removal is left
};

// What a medium holds. A journal with no record, or only a draft, is Unfinished: the medium is
// as it was. A journal folder without a log is the end of the removal after the commit, and
// counts as committed (one of an earlier version's Begin, with kept/ or work/ but no log, as
// Unfinished).
JournalState FindJournal(IFileSystem& fs, const std::string& root);

// What a recovery found beyond its outcome. Paths are those of the medium.
struct JournalRecovery {
    JournalState found = JournalState::None;
    // A kept original whose name was taken again after the interruption (EEXIST): neither is
    // moved, and the journal stays.
    std::string keptFile;   // the original, in the journal
    std::string takenName;  // where it goes back, now held by another file
    // Files in the journal that no record accounts for (EEXIST): the journal stays with them.
    std::vector<std::string> unaccounted;
    // Files found where the run had put one of its own, which the run did not make: left as
    // they are.
    std::vector<std::string> leftAlone;
};

// Rolls back an unfinished journal or finishes a committed one, then removes it and any draft.
// 0 when the medium holds no journal afterwards; otherwise the errno that stopped it (the journal
// stays, with every file it keeps), and `report` says more.
int RecoverJournal(IFileSystem& fs, const std::string& root, JournalRecovery& report);
// The same; `found`, when given, receives what the medium held.
int RecoverJournal(IFileSystem& fs, const std::string& root, JournalState* found = nullptr);

class CJournal final : public IChangeRecorder {
public:
    // `root`: the medium folder. Nothing is touched before Begin.
    CJournal(IFileSystem& fs, std::string root);
    ~CJournal();
    CJournal(const CJournal&) = delete;
    CJournal& operator=(const CJournal&) = delete;

    // Creates the journal (EEXIST when one is there already) and makes it durable: the log
    // made as a draft (kJournalDraftName), flushed, then moved into the new journal folder. A
    // draft left by a Begin that did not finish is removed first.
    int Begin();

    const std::string& root() const { return root_; }
    // The journal folder and its scratch folder, ending in "/".
    const std::string& folder() const { return folder_; }
    std::string workFolder() const { return folder_ + "work/"; }
    // True for a path inside the journal folder (its own files are not journaled).
    bool Owns(std::string_view path) const;
    // True for a path of the medium outside the journal: the changes that are journaled.
    bool Covers(std::string_view path) const;

    // Records, each written and flushed before the change it describes. 0 or the errno of the
    // write; on an error the change must not be made. After a failed write every further record
    // fails with the same errno: the run can only be rolled back.
    int NoteCreated(const std::string& path);
    // `from` is a file this run created: its content is recorded with the rename, so an undo
    // moves back only that content.
    int NoteRenamed(const std::string& from, const std::string& to);
    int NoteFolderMade(const std::string& path);
    int NoteFolderRemoved(const std::string& path);
    int NoteMode(const std::string& path, mode_t mode);
    int NoteTime(const std::string& path, const timespec& time);
    // Moves the file at `path` into the journal (recorded first), in place of replacing or
    // deleting it.
    int Keep(const std::string& path);
    // Keeps the file at `to` (when `keepTarget`) and records the rename from -> to that takes
    // its place, with one flush for both.
    int KeepAndNoteRenamed(const std::string& from, const std::string& to, bool keepTarget);

    // The renames and deletions of a batch, recorded in one write and one flush before any of
    // them is made (IChangeRecorder); each is then made with MakeRecorded, on any thread. No
    // change's source may be a name that a change recorded ahead and not yet made brings: the
    // caller waits for those first.
    int RecordAhead(std::span<PendingChange> changes) override;
    int MakeRecorded(const PendingChange& change) override;

    // What a created file holds so far, taken from what is written to it (OpenFile to Close
    // on a journaled file system): recorded with its rename (NoteRenamed).
    void NoteWritten(const std::string& path, const void* data, std::size_t size);

    // Makes the changes durable, marks the log committed and removes the journal.
    int Commit();
    // Undoes every change in reverse order and removes the journal. 0, or the errno of the
    // first undo that failed: the journal then stays with everything it keeps.
    int RollBack();

    // Paths created by this run and not yet recorded elsewhere.
    bool WasCreated(const std::string& path) const;

private:
    // Writes and flushes the draft log and closes it; ReopenLog opens it again once moved.
    int MakeDraft(const std::string& draft);
    int ReopenLog();
    // Appends records (AppendRecord) to the log; `flush`: made durable before returning.
    int WriteRecords(const std::string& records, bool flush);
    int Flush();  // caller holds mutex_
    void ForgetCreated(std::string_view path);
    std::string_view Relative(std::string_view path) const;
    std::string NewKeptName();
    int CloseLog();
    // Deletes the kept files, two at a time; what is left is removed with the journal.
    void DeleteKeptFiles() noexcept;

    IFileSystem& fs_;
    std::string root_;
    std::string folder_;
    int log_ = -1;
    bool begun_ = false;
    std::atomic<unsigned> kept_ = 0;
    // The records and changes of different folders may be made on several threads at once
    // (write-behind lanes); the log and the sets below are theirs in turn.
    mutable std::mutex mutex_;
    // The errno of a record write that failed: part of the record may be in the log, and a
    // record after it would be read back wrongly, so no record (and no change) follows.
    int appendError_ = 0;
    bool unflushed_ = false;  // records written since the last flush
    // The files this run created and that still hold their paths, with what each holds so far:
    // its size and CRC-32.
    struct Content {
        std::uint64_t size = 0;
        unsigned long crc = 0;
    };
    std::unordered_map<std::string, Content> created_;
    // A bit for each path ever put in created_ (CreatedBit): a path whose bit is clear was not,
    // which renames on several threads find out without the lock.
    std::atomic<std::uint64_t> createdBits_ = 0;
};

}  // namespace orvo

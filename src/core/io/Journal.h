// A rollback journal for many changes to one folder tree (a delivery medium), so that they
// happen all together or not at all.
//
// The journal is a hidden folder at the medium root, on the medium's own file system:
//
//   .orvo-journal/log      one record per change, appended before the change is made
//   .orvo-journal/kept/N   files replaced or deleted, moved here instead (a rename)
//   .orvo-journal/work/    scratch files of the run (copies, temporaries)
//
// Begin makes the journal durable before the first change: the log is written and flushed as
// .orvo-journal-new at the root, the folders are made, and the log is moved into them last, so
// a journal folder without records beside a draft is a Begin that did not finish. Each record is
// written before its change without a flush of its own (a run of renames may be recorded in one
// write before the first of them, NoteRenamedAhead): a process that dies leaves every record of
// what it did. Commit makes the changes durable, marks the log committed and removes the journal
// (the commit point is the flushed mark). RollBack undoes the changes in reverse order. Every undo
// checks the medium first, so an undo interrupted at any step may simply be run again, and a
// record whose change never happened undoes nothing.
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
#include <unordered_set>

#include "core/io/FileSystem.h"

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

// Rolls back an unfinished journal or finishes a committed one, then removes it and any draft.
// 0 when the medium holds no journal afterwards; otherwise the errno that stopped it (the journal
// stays, with every file it keeps). `found`, when given, receives what the medium held.
int RecoverJournal(IFileSystem& fs, const std::string& root, JournalState* found = nullptr);

class CJournal {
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

    // Records, each written before the change it describes. 0 or the errno of the write; on
    // an error the change must not be made. After a failed write every further record fails
    // with the same errno: the run can only be rolled back.
    int NoteCreated(const std::string& path);
    int NoteRenamed(const std::string& from, const std::string& to);
    // Records the renames the calling thread makes next (renames within the medium), in one
    // write instead of one each: each is then claimed with TakeAnnounced as it is made. Any
    // other record the thread writes ends the announcement, so the log keeps the order of the
    // changes. Only a leading part may be recorded (see .cpp); the rest are recorded as usual.
    int NoteRenamedAhead(std::span<const RenameAhead> renames);
    // True when `from` -> `to` is the next rename this thread announced: it is recorded, and
    // counts as made.
    bool TakeAnnounced(std::string_view from, std::string_view to);
    int NoteFolderMade(const std::string& path);
    int NoteFolderRemoved(const std::string& path);
    int NoteMode(const std::string& path, mode_t mode);
    int NoteTime(const std::string& path, const timespec& time);
    // Moves the file at `path` into the journal (recorded first), in place of replacing or
    // deleting it.
    int Keep(const std::string& path);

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
    int Append(char op, std::initializer_list<std::string_view> fields);
    // Writes whole records to the log; one that fails stops every later one.
    int WriteRecords(const std::string& records);
    void ForgetCreated(std::string_view path);
    std::string_view Relative(std::string_view path) const;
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
    // (write-behind lanes); the log and the set below are theirs in turn.
    mutable std::mutex mutex_;
    // The errno of a record write that failed: part of the record may be in the log, and a
    // record after it would be read back wrongly, so no record (and no change) follows.
    int appendError_ = 0;
    // Each record flushed before its change (a medium served by a FUSE program).
    bool flushEachRecord_ = false;
    std::unordered_set<std::string> created_;
    // A bit for each path ever put in created_ (CreatedBit): a path whose bit is clear was not,
    // which renames on several threads find out without the lock.
    std::atomic<std::uint64_t> createdBits_ = 0;
};

}  // namespace orvo

// File operations on delivery media that report failures to the user.
//
// The operations that change the medium do not give up on the first error: they show the
// file names and the system's error text with Retry and Cancel (warning icon) and fail only
// on Cancel. Quiet operations serve the work folder. Names resolve as on the media's own
// file system: a file name that exists in another ASCII letter case is that file.
//
// CFileOps holds the context: the file system and prompt (both borrowed; they must outlive
// it) and the work folder path. Nothing here throws.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/fileops/Prompt.h"
#include "core/fileops/WriteBehind.h"
#include "core/sys/FileSystem.h"
#include "core/sys/QuietRetry.h"

namespace orvo {

class CFolderNameCache;

class CFileOps {
public:
    CFileOps(IFileSystem& fs, IPrompt& prompt, std::string workFolder = {});

    // The work folder ("" while there is none); stored normalised to end in "/".
    void SetWorkFolder(const std::string& folder);
    const std::string& workFolder() const { return workFolder_; }
    // The file system and prompt these operations use.
    IFileSystem& fs() const { return *fs_; }
    // Replaces the file system (a conversion runs its changes through a journal).
    void SetFileSystem(IFileSystem& fs) { fs_ = &fs; }
    IPrompt& prompt() const { return prompt_; }
    // Replaces the pause of the quiet retries (tests).
    void SetSleep(SleepFunction sleep) { sleep_ = std::move(sleep); }
    // Resolves names through `cache` (borrowed; null: none) and keeps it up to date with the
    // changes made here, for a run of many operations in the same folders.
    void SetNameCache(CFolderNameCache* cache) { cache_ = cache; }
    CFolderNameCache* nameCache() const { return cache_; }
    // Exact names: every path is taken as spelled, never resolved ignoring letter case, for a
    // run whose paths are the exact names on disk (the placement of the deliverable files). A
    // name then exists only when a file of exactly that name is there: in a folder the name
    // cache holds, only when its listing holds that name, so that a file system that ignores
    // case never hands over a file of another spelling.
    void SetExactNames(bool exact) { exact_ = exact; }
    bool exactNames() const { return exact_; }

    // Write-behind: from BeginWriteBehind to EndWriteBehind, a rename within a folder or a
    // deletion, in folders the name cache holds, is made on a lane of its own (CWriteBehind;
    // each folder's changes in order, different folders' side by side on `lanes` threads)
    // while the caller goes on as if it had been made. A change that fails shows its
    // Retry/Cancel message when the caller next needs the disk (any other operation here) or at
    // EndWriteBehind; after Cancel every operation fails until EndWriteBehind. The file system
    // must then be used only through these operations, and be thread-safe. Needs a name cache
    // for the whole time. With no lanes set (the default) BeginWriteBehind does nothing and
    // every change is made where it is asked for.
    void SetWriteBehindLanes(int lanes) { writeBehindLanes_ = lanes; }
    int writeBehindLanes() const { return writeBehindLanes_; }
    void BeginWriteBehind();
    // The changes pushed to the lanes are recorded ahead by `recorder` (borrowed; null: none)
    // in batches, each batch before its first change is made.
    void SetChangeRecorder(IChangeRecorder* recorder) { recorder_ = recorder; }
    // Waits for the pending changes. False when one failed and the user chose Cancel.
    bool EndWriteBehind();

    // `path` with its file name resolved as on the media's file system (ResolveFileName).
    std::string ResolveName(const std::string& path);

    // True when a file (not a folder) is at `path`, its name in any letter case. With a name
    // cache, a name its listing lacks costs no system call.
    bool IsExistingFile(const std::string& path);

    // True when a test file can be created exclusively in `folder`, written ("1"), synced,
    // closed and removed again. False when `folder` is missing or not a folder, or any of
    // those steps fails. The test file never stays behind unless its removal fails.
    bool IsFolderWritable(const std::string& folder);

    // IsFolderWritable in two halves: the test file is created and written now, and flushed,
    // closed and removed on a thread of its own while the caller goes on; Finish waits for
    // that and gives the answer. The file system must be thread-safe meanwhile.
    class WritableCheck {
    public:
        WritableCheck() = default;
        WritableCheck(WritableCheck&&) = default;
        WritableCheck& operator=(WritableCheck&&) = delete;
        ~WritableCheck();  // waits for the flush
        // False when the test file could not be created or written: the answer is no already.
        bool Started() const { return started_; }
        bool Finish();

    private:
        friend class CFileOps;
        std::future<bool> answer_;
        bool started_ = false;
        bool ready_ = false;
    };
    // Where the file system has no unnamed files, the test file is `probeName` when given and
    // free (a name whose leftover someone removes after a power cut), else CHKxxxx.TMP.
    WritableCheck StartFolderWritableCheck(const std::string& folder,
                                           const std::string& probeName = {});

    // True when a file (not a folder) exists at `path`, in any letter case of its name;
    // otherwise asks with Retry/Cancel and returns false on Cancel. `actualPath`, when given,
    // receives the path of the file found.
    bool ConfirmFileExists(const std::string& path, std::string* actualPath = nullptr);

    // Deletes a file without a message, trying five times 100 ms apart. True when nothing
    // exists at `path` afterwards; false for a folder.
    bool DeleteFileQuiet(const std::string& path);

    // Moves `from` to `to` without ever replacing an existing `to` (a name existing in another
    // case counts). True on success, and also when `from` is gone and a file is at `to` (the
    // move already happened); otherwise asks with Retry/Cancel, false on Cancel.
    bool RenameFileWithRetry(const std::string& from, const std::string& to);

    // Copies `from` to `to`, replacing an existing `to` (see CopyFileReplacing: a failed copy
    // leaves `to` as it was). Asks with Retry/Cancel on failure, false on Cancel. `mode`: the
    // copy's permission bits, when not those CopyFileReplacing gives it.
    bool CopyFileWithRetry(const std::string& from, const std::string& to,
                           std::optional<mode_t> mode = std::nullopt);

    // Deletes the file at `path`. True when nothing (or a folder) is there, or once the file
    // is gone after five attempts 100 ms apart; otherwise asks with Retry/Cancel, false on
    // Cancel.
    bool DeleteFileWithRetry(const std::string& path);

    // A free path in the work folder for the file name of `path`: the name itself, else
    // base_1.ext ... base_999.ext. Free means no entry of that name in any case (a folder
    // blocks it too). Empty without a work folder, when all are taken, or when `path` has no
    // usable file name.
    std::string MakeWorkFileName(const std::string& path);

    // The message of a rename of `from` to `to` that failed with `err`, as its Retry/Cancel
    // question shows it.
    static std::string RenameFailedText(const std::string& from, const std::string& to, int err);

    // The system's text for the errno of the last failing call, ending in a line break.
    std::string GetLastErrorText() const;
    int lastError() const { return lastError_; }

private:
    bool AskRetry(const std::string& text);
    // Waits for the write-behind changes and asks about a failed one as its operation would
    // have. False after Cancel.
    bool Settle();
    bool Recover(const CWriteBehind::Failure& failure);
    // The operations made at once, without the write-behind. A `failed` errno stands for a
    // first attempt that failed with it (on a lane): its Retry/Cancel message comes first.
    std::string ResolveNameNow(const std::string& path);
    bool RenameNow(const std::string& from, const std::string& to, int failed = 0);
    bool DeleteNow(const std::string& path, int failed = 0);
    // False when `path` surely names no entry: in exact names, a listing of its folder (the
    // cached one, else taken now) lacks that exact name.
    bool MayBeThere(const std::string& path);
    // One attempt to delete the file at the resolved `target` (quiet retries included): 0 when
    // nothing but perhaps a folder is there afterwards; `removed` tells whether a file went.
    // `recorded`: a deletion the recorder recorded ahead, which it makes.
    int DeleteOnce(const std::string& target, bool& removed,
                   const PendingChange* recorded = nullptr);
    // A change for the lanes: held until its batch is recorded ahead (with a recorder), else
    // pushed at once.
    void Push(PendingChange change);
    // Records the held changes ahead and hands them to the lanes.
    void Release();
    int MakeChange(const PendingChange& change);
    // Tell the name cache, when there is one, of a created or removed file, or that the
    // outcome of a change is unknown.
    void NoteCreated(const std::string& path);
    void NoteRemoved(const std::string& path);
    void NoteUnknown();

    IFileSystem* fs_;
    CFolderNameCache* cache_ = nullptr;
    IPrompt& prompt_;
    std::string workFolder_;
    SleepFunction sleep_ = SleepFor;
    int lastError_ = 0;
    std::unique_ptr<CWriteBehind> writeBehind_;
    int writeBehindLanes_ = 0;
    bool cancelled_ = false;  // a write-behind change failed and the user chose Cancel
    IChangeRecorder* recorder_ = nullptr;
    std::vector<PendingChange> held_;
    std::size_t batch_ = 0;  // the size at which held_ is released next (grows)
    // The names that renames pushed since the lanes last settled bring: a rename from one of
    // them waits for the lanes, so nothing recorded ahead can look made before it is.
    std::unordered_set<std::string> brought_;
    bool exact_ = false;  // SetExactNames
};

// Exact names (CFileOps::SetExactNames) on `ops` for the lifetime of this object.
class CExactNamesScope {
public:
    explicit CExactNamesScope(CFileOps& ops) : ops_(ops), was_(ops.exactNames()) {
        ops_.SetExactNames(true);
    }
    ~CExactNamesScope() { ops_.SetExactNames(was_); }
    CExactNamesScope(const CExactNamesScope&) = delete;
    CExactNamesScope& operator=(const CExactNamesScope&) = delete;

private:
    CFileOps& ops_;
    bool was_;
};

}  // namespace orvo

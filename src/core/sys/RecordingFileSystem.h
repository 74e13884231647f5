// A file system that records changes instead of making them: an overlay in memory over an
// inner file system, which it only reads. A dry run of a conversion runs on it to work out
// every change the conversion would make, and in what order, without touching anything.
//
// Reads, stats and listings see the overlay's changes: files created and written (their bytes
// are kept in memory), renames (a renamed file that was not written is still read from its old
// place on the inner file system), deletions, folders made and removed, modes and times. Sync
// and Close succeed. Errors are the ones the system would give for the same sequence (ENOENT,
// EEXIST, ENOTDIR, EISDIR, ENOTEMPTY, EXDEV between devices, EACCES where the permission
// bits forbid a change; a read-only mount is not seen).
//
// Descriptors: a read-only open of a file the overlay has not changed is passed to the inner
// file system (its descriptor is returned as is); every other open gets a number from a
// private range starting at kFirstOverlayFd, far above any descriptor the system hands out.
//
// Memory: a file written is kept in memory, except a whole copy of an inner file, which is
// read from that file once the copy is closed (it then reports that file's identity).
//
// The changes are also kept as a plan (Plan()), in the order they were made, folded into what
// they mean for the medium:
//
// - Temporary files are those named ".orvo-*.tmp" (AtomicReplace). A temporary file renamed
//   over a path is one "write" of that path, or one "copy" from→to when it was announced as a
//   copy of that file (AnnounceCopy, as CopyFileReplacing does).
// - The scratch folder (SetScratchFolder: the work folder) holds scratch files. Changes inside
//   it are left out, except a copy or rename into it whose result later reaches the medium
//   (copied or renamed out of it), which then stands in the plan where it happened. A file
//   whose bytes the program wrote there and that is then copied out is a "write" of the copy's
//   target. A file moved from the medium into the scratch folder is a "rename" at once.
// - A file created and deleted again by the run at one path, with nothing made of it (a
//   probe of whether a folder is writable), leaves nothing; likewise an empty folder made and
//   removed again.
// - A "copy" or "rename" onto a file of the medium destroys that file: a "delete" of it comes
//   first, as its own step. A "write" replaces the bytes of the file at its path and is the
//   only step for it.
// - Anything else: "write" (a file opened for writing at its final path), "rename", "delete"
//   (a file or folder), "create" (a folder). Writes of one path that follow each other in the
//   plan are one "write". Modes and times are not part of the plan.
//
// Thread-safe: calls are serialised.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/sys/FileSystem.h"

namespace orvo {

// One change of a plan. `op`: "write", "rename", "copy", "delete" or "create"; `from` is
// what was there before, `to` what is there after, "" where there is none: "write" and
// "create" name their path in `to`, "delete" in `from`.
struct PlannedOp {
    std::string op;
    std::string from;
    std::string to;
    bool operator==(const PlannedOp&) const = default;
};

class CRecordingFileSystem final : public IFileSystem {
public:
    static constexpr int kFirstOverlayFd = 0x40000000;

    // `inner` must outlive this object; it is only read.
    explicit CRecordingFileSystem(IFileSystem& inner);
    ~CRecordingFileSystem() override;  // closes inner descriptors still open
    CRecordingFileSystem(const CRecordingFileSystem&) = delete;
    CRecordingFileSystem& operator=(const CRecordingFileSystem&) = delete;

    // Makes `folder` an empty folder of the overlay (whatever is on the inner file system
    // there), whose files are scratch. Its parent must exist.
    int SetScratchFolder(const std::string& folder);

    // The changes so far, folded (see above).
    std::vector<PlannedOp> Plan() const;

    int Stat(const std::string& path, FileStat& out) override;
    int Lstat(const std::string& path, FileStat& out) override;
    int OpenFile(const std::string& path, unsigned flags, mode_t mode, int& fd) override;
    int Read(int fd, void* buffer, std::size_t size, std::size_t& got) override;
    int Write(int fd, const void* data, std::size_t size) override;
    int Sync(int fd) override;
    int Close(int fd) override;
    int Rename(const std::string& from, const std::string& to) override;
    int RenameNoReplace(const std::string& from, const std::string& to) override;
    int Unlink(const std::string& path) override;
    int MakeFolder(const std::string& path, mode_t mode) override;
    int RemoveFolder(const std::string& path) override;
    int ListFolder(const std::string& path, std::vector<FolderEntry>& out) override;
    int ChangeMode(const std::string& path, mode_t mode) override;
    int SetModifiedTime(const std::string& path, const timespec& time) override;
    void AnnounceCopy(const std::string& from, const std::string& copy) override;
    void BeginRun() override { inner_.BeginRun(); }
    void EndRun() override { inner_.EndRun(); }
    int SetMediumRoot(const std::string& folder) override { return inner_.SetMediumRoot(folder); }

private:
    // Where the bytes copied into a file came from, as the plan names it.
    struct Source {
        bool written = false;  // bytes the program wrote into a scratch file: a copy is a write
        std::string from;
        int dependsOn = -1;  // the event that made `from`, kept when this copy is
    };
    // A file of the overlay.
    struct Node {
        bool loaded = false;  // `data` holds the bytes; else they are at `realPath`
        std::string data;
        std::string realPath;  // on the inner file system, while not loaded
        bool hasStat = false;  // `stat` is the whole answer (loaded nodes)
        FileStat stat;         // of a loaded node; overrides below apply to both kinds
        bool hasMode = false, hasTime = false;
        mode_t mode = 0;
        timespec modified{};
        bool created = false;  // created by the run
        bool copied = false;   // announced as a copy of `source`
        bool anyWrite = false;
        Source source;
        int pending = -1;      // a scratch file: the unkept event that made it
        int createEvent = -1;  // the "write" of its creation at a kept path
        // Written so far only with the bytes of the inner file `copyOf`, read in order: once
        // closed as a whole copy, its bytes are read from there instead of kept in memory.
        std::string copyOf;
        bool exactCopy = false;
    };
    enum class Kind { Gone, File, Folder };
    struct Entry {
        Kind kind = Kind::Gone;
        std::shared_ptr<Node> node;  // File
        // Folder: the inner folder whose entries it shows ("": none, a folder made here).
        std::string realPath;
        bool hasStat = false;  // a folder made here: `stat` is its answer
        FileStat stat;
        bool hasMode = false, hasTime = false;
        mode_t mode = 0;
        timespec modified{};
        int createEvent = -1;
    };
    // What a path names: an entry of the overlay, or the inner path (entry null), or an error.
    struct Where {
        int err = 0;
        Entry* entry = nullptr;
        std::string real;
    };
    struct OpenFd {
        bool inner = false;  // an inner descriptor (read-only)
        std::shared_ptr<Node> node;
        std::size_t position = 0;
        bool read = false, write = false;
        const void* lastBuffer = nullptr;
        std::size_t lastGot = 0;
        std::string realPath;        // an inner descriptor: the file it reads
        std::size_t lastOffset = 0;  // where the last read began
    };
    enum class Class { Kept, Scratch, Temporary };
    struct Event {
        PlannedOp op;
        bool kept = false;
        bool dropped = false;
        int dependsOn = -1;
    };

    Where Find(const std::string& key);
    int StatWhere(const Where& w, bool follow, FileStat& out);
    int ParentFolder(const std::string& key, FileStat* parent = nullptr);
    int RenameLocked(const std::string& from, const std::string& to, bool noReplace);
    int ListLocked(const std::string& key, std::vector<FolderEntry>& out);
    Entry& Materialize(const std::string& key, Where& w, const FileStat& st);
    std::shared_ptr<Node> NodeOf(const Where& w);
    int LoadNode(Node& node);
    // A closed whole copy of an inner file: let its bytes go, read them from that file.
    void ReleaseCopy(Node& node);
    void EraseBelow(const std::string& key);
    Class ClassOf(const std::string& key) const;
    Source SourceOf(const std::string& key, const Node* node) const;
    static bool IsFresh(const Node& node);
    int AddEvent(const char* op, std::string from, std::string to, bool kept, int dependsOn = -1);
    void Keep(int event);
    bool MentionedSince(int event, const std::string& key) const;
    // `replaces`: an entry was at `to` (the rename replaces it).
    void NoteRename(const std::string& from, const std::string& to, bool folder, Node* node,
                    bool replaces);
    std::uint64_t NewInode() { return ++lastInode_; }

    IFileSystem& inner_;
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;  // by lexically normal path
    std::map<int, OpenFd> fds_;
    int nextFd_ = kFirstOverlayFd;
    std::uint64_t lastInode_ = 0;
    std::string scratch_;  // the scratch folder's key ("" none)
    std::vector<Event> events_;
};

}  // namespace orvo

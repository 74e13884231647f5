/*
 * Plays file changes in memory over an inner file system that it only reads, and collects the
 * steps that Plan() returns. Paths become normalised keys; Find walks a key through the overlay
 * `entries_` to an overlay entry or an inner path, and StatWhere turns that into metadata. A
 * change first makes the checks the kernel would make, then updates the overlay and the events.
 * Steps between scratch and temporary names stay out of the plan until the file reaches a kept
 * path, when Keep pulls in the steps it depends on. The interface methods take mutex_, and the
 * helpers expect it to be held.
 */
#include "core/sys/RecordingFileSystem.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "core/base/PathOps.h"

namespace orvo {
namespace {

// The process's file mode creation mask, read without changing it (umask(2) can only set it).
mode_t CreationMask() {
    // Read once, so a later umask(2) call is not noticed. 022 stands in when the file cannot be
    // opened or has no such line. The blank in the scan format also matches the tab after
    // "Umask:".
    static const mode_t mask = [] {
        mode_t value = 022;
        if (std::FILE* f = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, f)) {
                unsigned parsed = 0;
                if (std::sscanf(line, "Umask: %o", &parsed) == 1) {
                    value = static_cast<mode_t>(parsed);
                    break;
                }
            }
            std::fclose(f);
        }
        return value;
    }();
    return mask;
}

// Whether this process may write the file, or change the entries of the folder, that `st`
// describes, as far as its permission bits tell: root may; the owner as the owner's bits say;
// anyone else as the group's or the others' bits say (the entry's group is not known here, so
// this errs towards allowing).
bool MayWrite(const FileStat& st) {
    static const uid_t euid = ::geteuid();
    if (euid == 0) return true;
    // For a folder of mode 0750 the owner's digit gives 7 & 3 = 3, allowed. Anyone else gets 5 & 3
    // = 1 from the group and 0 from the others, refused.
    const mode_t need = st.type == FileType::Folder ? 03 : 02;  // write, and search a folder
    // The owner is judged by the owner's bits alone, even where the group's or the others' bits
    // would allow more.
    if (st.uid == euid) return ((st.mode >> 6) & need) == need;
    return ((st.mode >> 3) & need) == need || (st.mode & need) == need;
}

timespec Now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return now;
}

// The key of a path: lexically normal, without a trailing "/" (except the root).
std::string Key(const std::string& path) {
    // An empty path stays empty, and Find answers it with ENOENT.
    if (path.empty()) return {};
    std::string key = LexicallyNormal(path);
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

// "/a/b" gives "/a", "/a" gives "/", and a bare "a" gives ".". Find passes the last two straight
// on to the inner file system.
std::string ParentKey(const std::string& key) {
    const std::size_t slash = key.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return key.substr(0, slash);
}

// The prefix of every key below `key`.
std::string BelowPrefix(const std::string& key) {
    // The closing "/" keeps "/ab" from counting as below "/a". The root already ends in one, and
    // "//" would match no key.
    return key == "/" ? key : key + "/";
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// `inner` is kept by reference and must outlive this object, whose destructor still uses it.
CRecordingFileSystem::CRecordingFileSystem(IFileSystem& inner) : inner_(inner) {}

CRecordingFileSystem::~CRecordingFileSystem() {
    // Descriptors the caller left open on the inner file system are closed here; those on memory
    // nodes have nothing to close.
    for (const auto& [fd, open] : fds_)
        if (open.inner) inner_.Close(fd);
}

// Walks the key part by part and keeps in `real` the inner path that the parts so far stand for.
// An overlay entry replaces that path: after /a is renamed to /b, /b/x resolves to the inner /a/x
// without an entry of its own. The result is an errno, an overlay entry, or an inner path that has
// not been checked for existence.
CRecordingFileSystem::Where CRecordingFileSystem::Find(const std::string& key) {
    Where w;
    if (key.empty()) {
        w.err = ENOENT;
        return w;
    }
    if (key == "/" || key == ".") {
        w.real = key;
        return w;
    }
    const bool absolute = key[0] == '/';
    std::string real;
    bool hasReal = true;
    std::size_t pos = absolute ? 1 : 0;
    for (;;) {
        const std::size_t slash = key.find('/', pos);
        const bool last = slash == std::string::npos;
        const std::string prefix = last ? key : key.substr(0, slash);
        // On the last part `slash` is npos, the count becomes huge, and substr stops at the end of
        // the key.
        const std::string_view name = std::string_view(key).substr(pos, slash - pos);
        const auto it = entries_.find(prefix);
        if (it != entries_.end()) {
            Entry& entry = it->second;
            // A gone folder hides everything below it, so its contents need no marks of their own.
            if (entry.kind == Kind::Gone) {
                w.err = ENOENT;
                return w;
            }
            if (entry.kind == Kind::File && !last) {
                w.err = ENOTDIR;
                return w;
            }
            if (last) {
                w.entry = &entry;
                return w;
            }
            // A folder made in the overlay has no inner path. Nothing below it can come from the
            // inner file system, so a part without an entry is missing.
            hasReal = !entry.realPath.empty();
            real = entry.realPath;
        } else {
            if (!hasReal) {
                w.err = ENOENT;
                return w;
            }
            // A relative key gets no "/" before its first part: "a/b" stays "a/b", while "/a/b"
            // grows from "" to "/a" and then "/a/b".
            if (absolute || !real.empty()) real += '/';
            real += name;
            if (last) {
                w.real = real;
                return w;
            }
        }
        pos = slash + 1;
    }
}

// Takes the base metadata from memory or from the inner file system, then lays a changed mode and
// time over it. `follow` matters only where the inner file system is asked.
int CRecordingFileSystem::StatWhere(const Where& w, bool follow, FileStat& out) {
    if (w.err) return w.err;
    if (!w.entry) return follow ? inner_.Stat(w.real, out) : inner_.Lstat(w.real, out);
    const Entry& entry = *w.entry;
    bool hasMode = entry.hasMode, hasTime = entry.hasTime;
    mode_t mode = entry.mode;
    timespec modified = entry.modified;
    if (entry.kind == Kind::File) {
        const Node& node = *entry.node;
        if (node.hasStat) {
            out = node.stat;
            // Writes change `data` alone, so the size is taken from there and not from the stored
            // stat.
            out.size = static_cast<std::int64_t>(node.data.size());
        } else if (int err = follow ? inner_.Stat(node.realPath, out)
                                    : inner_.Lstat(node.realPath, out)) {
            return err;
        }
        // A file's changed mode and time live in its node and so travel with it through renames; a
        // folder's live in its entry.
        hasMode = node.hasMode, hasTime = node.hasTime;
        mode = node.mode, modified = node.modified;
    } else if (entry.hasStat) {
        out = entry.stat;
    } else if (int err =
                   follow ? inner_.Stat(entry.realPath, out) : inner_.Lstat(entry.realPath, out)) {
        return err;
    }
    if (hasMode) out.mode = mode;
    if (hasTime) out.modified = modified;
    return 0;
}

int CRecordingFileSystem::ParentFolder(const std::string& key, FileStat* parent) {
    FileStat st;
    // Links are followed here, so a link to a folder is accepted as a parent.
    if (int err = StatWhere(Find(ParentKey(key)), true, st)) return err;
    if (st.type != FileType::Folder) return ENOTDIR;
    if (parent) *parent = st;
    return 0;
}

// For files only: a folder's entry has no node. A node made here for an inner path belongs to no
// entry yet, and the caller must place it in `entries_` or what is set on it is lost.
std::shared_ptr<CRecordingFileSystem::Node> CRecordingFileSystem::NodeOf(const Where& w) {
    if (w.entry) return w.entry->node;
    auto node = std::make_shared<Node>();
    node->realPath = w.real;
    return node;
}

int CRecordingFileSystem::LoadNode(Node& node) {
    if (node.loaded) return 0;
    FileStat st;
    if (int err = inner_.Stat(node.realPath, st)) return err;
    if (int err = ReadWholeFile(inner_, node.realPath, node.data)) return err;
    node.stat = st;
    node.hasStat = true;
    // Set after both calls succeeded, so after a failed read the node still refers to its inner
    // file and the next call tries again.
    node.loaded = true;
    return 0;
}

// Gives an inner path an entry of its own, so that a mode or time can be stored for it. A folder
// keeps its inner path there, and its contents go on showing through.
CRecordingFileSystem::Entry& CRecordingFileSystem::Materialize(const std::string& key, Where& w,
                                                               const FileStat& st) {
    Entry entry;
    if (st.type == FileType::Folder) {
        entry.kind = Kind::Folder;
        entry.realPath = w.real;
    } else {
        entry.kind = Kind::File;
        entry.node = NodeOf(w);
    }
    Entry& placed = entries_[key] = std::move(entry);
    w.entry = &placed;
    return placed;
}

// Keys are sorted, so those with the prefix form one block. For "/a" it removes "/a/x" and
// "/a/x/y" but neither "/a" nor "/a.b". Without it, entries of an earlier folder would reappear
// under a new one of that name.
void CRecordingFileSystem::EraseBelow(const std::string& key) {
    const std::string prefix = BelowPrefix(key);
    auto it = entries_.lower_bound(prefix);
    while (it != entries_.end() && StartsWith(it->first, prefix)) it = entries_.erase(it);
}

CRecordingFileSystem::Class CRecordingFileSystem::ClassOf(const std::string& key) const {
    const std::string_view name = FileNameOf(key);
    // The fixed parts take 6 and 4 characters, so more than 10 means at least one between them:
    // ".orvo-1.tmp" is temporary, ".orvo-.tmp" is not. This test comes first, so such a name is
    // temporary inside the scratch folder too.
    if (name.size() > 10 && name.starts_with(".orvo-") && name.ends_with(".tmp"))
        return Class::Temporary;
    if (!scratch_.empty() && (key == scratch_ || StartsWith(key, BelowPrefix(scratch_))))
        return Class::Scratch;
    return Class::Kept;
}

// True when the content came into being during the recording. A copy counts as fresh only when its
// source was itself freshly written.
bool CRecordingFileSystem::IsFresh(const Node& node) {
    return node.created && !(node.copied && !node.source.written);
}

CRecordingFileSystem::Source CRecordingFileSystem::SourceOf(const std::string& key,
                                                            const Node* node) const {
    Source source;
    // A fresh scratch or temporary file has no place on the medium that a copy step could name, so
    // it is marked as written. Otherwise the step names the key and depends on the pending step
    // that brought the file there.
    if (ClassOf(key) != Class::Kept && node && IsFresh(*node)) {
        source.written = true;
    } else {
        source.from = key;
        source.dependsOn = node ? node->pending : -1;
    }
    return source;
}

// Returns the index of the event. Indexes serve as references between events, so an event is never
// removed, only marked `dropped`.
int CRecordingFileSystem::AddEvent(const char* op, std::string from, std::string to, bool kept,
                                   int dependsOn) {
    Event event;
    event.op = PlannedOp{op, std::move(from), std::move(to)};
    event.dependsOn = dependsOn;
    events_.push_back(std::move(event));
    const int index = static_cast<int>(events_.size()) - 1;
    if (kept) Keep(index);
    return index;
}

// Follows dependsOn backwards and stops at the first event already kept, whose own dependencies
// were kept with it. If event 5 depends on 3 and 3 on 1, keeping 5 keeps all three. Dependencies
// have lower indexes, so the plan lists them first.
void CRecordingFileSystem::Keep(int event) {
    while (event >= 0 && !events_[static_cast<std::size_t>(event)].kept) {
        Event& e = events_[static_cast<std::size_t>(event)];
        e.kept = true;
        event = e.dependsOn;
    }
}

// Tells whether a step after `event` names the key or something below it. Steps not kept count
// too, as they may still be kept later.
bool CRecordingFileSystem::MentionedSince(int event, const std::string& key) const {
    const std::string below = BelowPrefix(key);
    const auto names = [&](const std::string& path) {
        return path == key || StartsWith(path, below);
    };
    for (std::size_t i = static_cast<std::size_t>(event) + 1; i < events_.size(); ++i) {
        const Event& e = events_[i];
        if (!e.dropped && (names(e.op.from) || names(e.op.to))) return true;
    }
    return false;
}

// Derives the steps from the class of both names. A folder is a step when either end is kept. A
// file leaving a kept name is a rename; one arriving at a kept name is a write, a copy or a
// rename, depending on where its content came from.
void CRecordingFileSystem::NoteRename(const std::string& from, const std::string& to, bool folder,
                                      Node* node, bool replaces) {
    const Class source = ClassOf(from), target = ClassOf(to);
    if (folder) {
        if (source == Class::Kept || target == Class::Kept) AddEvent("rename", from, to, true);
        return;
    }
    // The creating step names the old path. After the rename, dropping it can no longer undo the
    // file, so Unlink must not find it.
    node->createEvent = -1;
    // The file a copy or a rename lands on is destroyed by it: a step of its own, first.
    const auto deleteReplaced = [&] {
        if (replaces && target == Class::Kept) AddEvent("delete", to, {}, true);
    };
    if (source == Class::Kept) {
        // A file of the medium leaves it: that is a change of the medium whatever follows.
        deleteReplaced();
        AddEvent("rename", from, to, true);
        node->created = false;
        node->pending = -1;
        return;
    }
    if (target == Class::Kept) {
        if (source == Class::Temporary) {
            if (node->copied && !node->source.written) {
                // The source of the copy may itself be in place only through earlier steps, so
                // these are kept first.
                Keep(node->source.dependsOn);
                deleteReplaced();
                AddEvent("copy", node->source.from, to, true);
            } else {
                // Content written to a temporary file and renamed to "/m/a" is planned as one
                // "write" of "/m/a". The temporary name does not appear, and the write stands for
                // the replacement as well.
                AddEvent("write", {}, to, true);
            }
        } else if (IsFresh(*node)) {
            AddEvent("write", {}, to, true);
        } else {
            // The content comes from the medium: the steps that brought the file to scratch are
            // kept, then the file is moved out.
            Keep(node->pending);
            deleteReplaced();
            AddEvent("rename", from, to, true);
        }
        // From here on it is a file of the medium like the others, and its earlier steps must not
        // be tied to later ones.
        node->created = false;
        node->pending = -1;
        return;
    }
    // Between scratch and temporary files: planned only if the file reaches the medium.
    if (source == Class::Temporary && target == Class::Scratch) {
        // A copy of /m/a moved to scratch s1 becomes, say, event 4, not kept. Renaming s1 to s2
        // adds event 5, which depends on 4. A later rename of s2 to /m/b keeps 4 and 5 and adds
        // its own step.
        if (node->copied && !node->source.written)
            node->pending = AddEvent("copy", node->source.from, to, false, node->source.dependsOn);
    } else if (node->pending >= 0) {
        node->pending = AddEvent("rename", from, to, false, node->pending);
    }
}

// Creates the folder in memory only and without an event. Having no inner path, it starts empty
// even if the inner file system has something at that place.
int CRecordingFileSystem::SetScratchFolder(const std::string& folder) {
    std::lock_guard lock(mutex_);
    const std::string key = Key(folder);
    FileStat parent;
    if (key.empty()) return ENOENT;
    if (int err = ParentFolder(key, &parent)) return err;
    EraseBelow(key);
    Entry entry;
    entry.kind = Kind::Folder;
    entry.hasStat = true;
    entry.stat.type = FileType::Folder;
    entry.stat.mode = 0700;
    entry.stat.uid = ::geteuid();
    entry.stat.size = 4096;
    entry.stat.modified = Now();
    // RenameLocked compares devices, so the scratch folder takes its parent's; renames between the
    // two are then not refused with EXDEV.
    entry.stat.device = parent.device;
    entry.stat.inode = NewInode();
    entries_[key] = std::move(entry);
    scratch_ = key;
    return 0;
}

std::vector<PlannedOp> CRecordingFileSystem::Plan() const {
    std::lock_guard lock(mutex_);
    std::vector<PlannedOp> plan;
    for (const Event& e : events_) {
        if (!e.kept || e.dropped) continue;
        // Neighbouring writes of one path become one step, as when a file is created, closed and
        // opened again for writing. With another planned step between them both remain.
        if (e.op.op == "write" && !plan.empty() && plan.back().op == "write" &&
            plan.back().to == e.op.to)
            continue;
        plan.push_back(e.op);
    }
    return plan;
}

int CRecordingFileSystem::Stat(const std::string& path, FileStat& out) {
    std::lock_guard lock(mutex_);
    return StatWhere(Find(Key(path)), true, out);
}

int CRecordingFileSystem::Lstat(const std::string& path, FileStat& out) {
    std::lock_guard lock(mutex_);
    return StatWhere(Find(Key(path)), false, out);
}

// A file opened for reading whose bytes are not in memory gets a descriptor of the inner file
// system. One opened for writing is brought into memory first, and a new one exists in memory
// only.
int CRecordingFileSystem::OpenFile(const std::string& path, unsigned flags, mode_t mode, int& fd) {
    std::lock_guard lock(mutex_);
    const std::string key = Key(path);
    Where w = Find(key);
    FileStat st;
    // Examined without following links, so an exclusive create also fails on a dangling link, as
    // with open(2).
    const int statErr = StatWhere(w, false, st);
    if (statErr && statErr != ENOENT) return statErr;
    const bool write = flags & kOpenWrite;
    std::shared_ptr<Node> node;

    if (statErr == 0) {
        if ((flags & kOpenCreate) && (flags & kOpenExclusive)) return EEXIST;
        if (st.type == FileType::Link) {
            if (flags & kOpenNoFollow) return ELOOP;
            if (int err = StatWhere(w, true, st)) return err;
        }
        if (st.type == FileType::Folder) return EISDIR;
        if (write && !MayWrite(st)) return EACCES;
        if (!write && (!w.entry || !w.entry->node->loaded)) {
            // Bytes the overlay has not changed are read from the inner file system.
            const std::string real = w.entry ? w.entry->node->realPath : w.real;
            int innerFd = -1;
            if (int err = inner_.OpenFile(real, flags & (kOpenRead | kOpenNoFollow), 0, innerFd))
                return err;
            OpenFd& open = fds_[innerFd];
            open = OpenFd{};
            open.inner = true;
            open.read = true;
            open.realPath = real;
            fd = innerFd;
            return 0;
        }
        if (write) {
            // The node gets its entry before it is changed. If loading then fails, the entry still
            // leads to the same inner file, so the file looks as before.
            node = NodeOf(w);
            if (!w.entry) {
                Entry entry;
                entry.kind = Kind::File;
                entry.node = node;
                entries_[key] = std::move(entry);
            }
            if (flags & kOpenTruncate) {
                // Truncating drops the bytes anyway, so only the metadata is fetched and the
                // content is not read.
                if (!node->loaded) {
                    if (int err = inner_.Stat(node->realPath, node->stat)) return err;
                    node->hasStat = node->loaded = true;
                }
                node->data.clear();
                node->hasTime = true;
                node->modified = Now();
            } else if (int err = LoadNode(*node)) {
                return err;
            }
            // Opened for writing again, the file may stop matching the source it was copied from.
            node->exactCopy = false;
            // The step is recorded at opening, whether or not bytes are written afterwards.
            if (ClassOf(key) == Class::Kept) AddEvent("write", {}, key, true);
        } else {
            node = w.entry->node;
        }
    } else {
        if (!(flags & kOpenCreate)) return ENOENT;
        FileStat parent;
        if (int err = ParentFolder(key, &parent)) return err;
        if (!MayWrite(parent)) return EACCES;
        node = std::make_shared<Node>();
        node->loaded = node->hasStat = node->created = true;
        node->stat.type = FileType::File;
        // A requested 0666 under the mask 022 gives 0644, as open(2) would.
        node->stat.mode = mode & 07777 & ~CreationMask();
        node->stat.uid = ::geteuid();
        node->stat.modified = Now();
        node->stat.device = parent.device;
        node->stat.inode = NewInode();
        // A folder may have stood at this name before; its leftover entries must not lie below a
        // file.
        EraseBelow(key);
        Entry entry;
        entry.kind = Kind::File;
        entry.node = node;
        entries_[key] = std::move(entry);
        // Remembered so that Unlink can cancel the creation instead of planning a write and a
        // delete. Scratch and temporary files get no event here.
        if (ClassOf(key) == Class::Kept) node->createEvent = AddEvent("write", {}, key, true);
    }

    // One map holds both kinds of descriptor, and inner ones are entered under their own number,
    // so numbers from nextFd_ must not meet those.
    fd = nextFd_++;
    OpenFd& open = fds_[fd];
    open.node = node;
    open.read = flags & kOpenRead;
    open.write = write;
    return 0;
}

int CRecordingFileSystem::Read(int fd, void* buffer, std::size_t size, std::size_t& got) {
    std::lock_guard lock(mutex_);
    got = 0;
    const auto it = fds_.find(fd);
    if (it == fds_.end() || !it->second.read) return EBADF;
    OpenFd& open = it->second;
    // The offset, buffer and length of the latest read are kept for Write, which uses them to
    // recognise a copy in progress.
    open.lastOffset = open.position;
    if (open.inner) {
        if (int err = inner_.Read(fd, buffer, size, got)) return err;
        open.position += got;
    } else {
        const std::string& data = open.node->data;
        // At or beyond the end the call succeeds with `got` 0.
        if (open.position < data.size()) {
            got = std::min(size, data.size() - open.position);
            std::memcpy(buffer, data.data() + open.position, got);
            open.position += got;
        }
    }
    open.lastBuffer = buffer;
    open.lastGot = got;
    return 0;
}

int CRecordingFileSystem::Write(int fd, const void* data, std::size_t size) {
    std::lock_guard lock(mutex_);
    const auto it = fds_.find(fd);
    if (it == fds_.end() || it->second.inner || !it->second.write) return EBADF;
    OpenFd& open = it->second;
    // An empty write leaves the modified time and the copy tracking as they were.
    if (size == 0) return 0;
    Node& node = *open.node;

    // Bytes just read from an inner file, in order, and written here unchanged: while the
    // whole file is made of them, it can be read from there once closed.
    const OpenFd* from = nullptr;
    for (const auto& [number, other] : fds_)
        if (number != fd && other.read && other.lastBuffer == data && other.lastGot == size)
            from = &other;
    // A copy in pieces of 4096: the bytes read at 0 are written at 0 into an empty file, those
    // read at 4096 are written at 4096 when the file holds 4096 bytes. Each piece must come from
    // the same offset and extend the file exactly at its end.
    const bool inOrder = from && from->inner && from->lastOffset == open.position &&
                         node.data.size() == open.position;
    // The first write decides whether the file can be a copy. As anyWrite stays set, one piece out
    // of order or from another file ends that for good.
    if (open.position == 0 && !node.anyWrite) {
        node.exactCopy = inOrder;
        node.copyOf = inOrder ? from->realPath : std::string();
    } else if (!inOrder || from->realPath != node.copyOf) {
        node.exactCopy = false;
    }
    node.anyWrite = true;

    // Grows the file only when the write passes its end; a gap before the write position is filled
    // with zero bytes, as in a sparse file.
    if (node.data.size() < open.position + size) node.data.resize(open.position + size);
    std::memcpy(node.data.data() + open.position, data, size);
    open.position += size;
    node.hasTime = true;
    node.modified = Now();
    return 0;
}

// Notes that `copy` was filled from `from`, so that its later move to a kept name is planned as a
// copy instead of a write. The source is settled now, by its present name and pending step. The
// call has no effect unless `copy` is a file in the overlay.
void CRecordingFileSystem::AnnounceCopy(const std::string& from, const std::string& copy) {
    std::lock_guard lock(mutex_);
    const Where at = Find(Key(copy));
    if (at.err || !at.entry || at.entry->kind != Kind::File) return;
    const std::string source = Key(from);
    const Where of = Find(source);
    const Node* sourceNode =
        !of.err && of.entry && of.entry->kind == Kind::File ? of.entry->node.get() : nullptr;
    Node& node = *at.entry->node;
    node.copied = true;
    node.source = SourceOf(source, sourceNode);
}

// Memory has nothing to flush; only the descriptor is checked.
int CRecordingFileSystem::Sync(int fd) {
    std::lock_guard lock(mutex_);
    return fds_.count(fd) ? 0 : EBADF;
}

int CRecordingFileSystem::Close(int fd) {
    std::lock_guard lock(mutex_);
    const auto it = fds_.find(fd);
    if (it == fds_.end()) return EBADF;
    const bool inner = it->second.inner;
    // Holding the node here keeps it alive even if the file was unlinked while open.
    const std::shared_ptr<Node> node = it->second.write ? it->second.node : nullptr;
    // Removed before ReleaseCopy runs, which would otherwise find this descriptor still writing
    // and give up.
    fds_.erase(it);
    if (inner) return inner_.Close(fd);
    if (node && node->exactCopy && node->loaded) ReleaseCopy(*node);
    return 0;
}

// Drops the bytes of a finished copy and reads them from its source from now on, so copying large
// files does not fill the memory.
void CRecordingFileSystem::ReleaseCopy(Node& node) {
    for (const auto& [number, open] : fds_)
        if (open.node.get() == &node && open.write) return;
    FileStat st;
    // A source that is gone, or whose size differs as after a partial copy, leaves the bytes in
    // memory.
    if (inner_.Stat(node.copyOf, st) != 0 || st.type != FileType::File ||
        st.size != static_cast<std::int64_t>(node.data.size()))
        return;
    // Metadata will next come from the source file, so the copy's own mode and time are first
    // fixed as overrides. Otherwise it would show the source's.
    if (!node.hasMode) {
        node.hasMode = true;
        node.mode = node.stat.mode;
    }
    if (!node.hasTime) {
        node.hasTime = true;
        node.modified = node.stat.modified;
    }
    node.loaded = node.hasStat = false;
    node.realPath = node.copyOf;
    // Swapping with an empty string gives the memory back; clear() may keep it reserved.
    std::string().swap(node.data);
}

int CRecordingFileSystem::Rename(const std::string& from, const std::string& to) {
    std::lock_guard lock(mutex_);
    return RenameLocked(from, to, false);
}

int CRecordingFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
    std::lock_guard lock(mutex_);
    return RenameLocked(from, to, true);
}

// All checks come before the first change, so a refused rename leaves neither an event nor an
// overlay entry behind.
int CRecordingFileSystem::RenameLocked(const std::string& from, const std::string& to,
                                       bool noReplace) {
    const std::string source = Key(from), target = Key(to);
    const Where ws = Find(source);
    FileStat ss;
    if (int err = StatWhere(ws, false, ss)) return err;
    if (target.empty()) return ENOENT;
    // rename(2) treats equal names as done, while a rename that must not replace finds the target
    // taken.
    if (source == target) return noReplace ? EEXIST : 0;
    // A folder cannot move below itself, as "/a" to "/a/b".
    if (StartsWith(target, BelowPrefix(source))) return EINVAL;
    FileStat sourceParent, targetParent;
    if (int err = ParentFolder(target, &targetParent)) return err;
    if (int err = ParentFolder(source, &sourceParent)) return err;

    const Where wt = Find(target);
    FileStat ts;
    const int targetErr = StatWhere(wt, false, ts);
    if (targetErr && targetErr != ENOENT) return targetErr;
    if (!MayWrite(sourceParent) || !MayWrite(targetParent)) return EACCES;
    if (sourceParent.device != targetParent.device) return EXDEV;
    const bool folder = ss.type == FileType::Folder;
    if (targetErr == 0) {
        if (noReplace) return EEXIST;
        const bool targetFolder = ts.type == FileType::Folder;
        if (folder && !targetFolder) return ENOTDIR;
        if (!folder && targetFolder) return EISDIR;
        if (targetFolder) {
            // A folder may replace another only if that one is empty, counting inner and overlay
            // entries together.
            std::vector<FolderEntry> entries;
            if (int err = ListLocked(target, entries)) return err;
            if (!entries.empty()) return ENOTEMPTY;
        }
    }

    if (!folder) {
        // The node moves to the new key and keeps its inner path, so the bytes are still read from
        // where they really are.
        std::shared_ptr<Node> node = NodeOf(ws);
        NoteRename(source, target, false, node.get(), targetErr == 0);
        EraseBelow(target);
        Entry moved;
        moved.kind = Kind::File;
        moved.node = std::move(node);
        entries_[target] = std::move(moved);
        // The blank entry marks the old name as gone. Merely erasing it would let the inner file
        // show through again.
        entries_[source] = Entry{};
        return 0;
    }

    NoteRename(source, target, true, nullptr, targetErr == 0);
    Entry moved;
    if (ws.entry) {
        moved = *ws.entry;
    } else {
        moved.kind = Kind::Folder;
        // The folder remembers its inner place, so contents without entries are found under the
        // new name.
        moved.realPath = ws.real;
    }
    // Entries below are taken out first, then the target is cleared, then they are placed, so the
    // clearing cannot remove what was just moved. From "/a" to "/b", "/a/x/y" loses "/a/" and
    // becomes "/b/x/y". Marks of gone files move along and keep hiding them.
    std::vector<std::pair<std::string, Entry>> below;
    const std::string prefix = BelowPrefix(source);
    for (auto it = entries_.lower_bound(prefix);
         it != entries_.end() && StartsWith(it->first, prefix);) {
        below.emplace_back(BelowPrefix(target) + it->first.substr(prefix.size()),
                           std::move(it->second));
        it = entries_.erase(it);
    }
    EraseBelow(target);
    entries_[target] = std::move(moved);
    entries_[source] = Entry{};
    for (auto& [key, entry] : below) entries_[key] = std::move(entry);
    return 0;
}

int CRecordingFileSystem::Unlink(const std::string& path) {
    std::lock_guard lock(mutex_);
    const std::string key = Key(path);
    const Where w = Find(key);
    FileStat st;
    if (int err = StatWhere(w, false, st)) return err;
    if (st.type == FileType::Folder) return EISDIR;
    FileStat parent;
    if (int err = ParentFolder(key, &parent)) return err;
    if (!MayWrite(parent)) return EACCES;
    if (ClassOf(key) == Class::Kept) {
        const Node* node = w.entry ? w.entry->node.get() : nullptr;
        // A file created during the recording and not named by a later step leaves no trace in the
        // plan: its creating step is dropped. Otherwise that step stays and a deletion follows.
        if (node && node->createEvent >= 0 && !MentionedSince(node->createEvent, key))
            events_[static_cast<std::size_t>(node->createEvent)].dropped = true;
        else
            AddEvent("delete", key, {}, true);
    }
    // Open descriptors share the node and can still use the content, as after unlink(2).
    entries_[key] = Entry{};
    return 0;
}

int CRecordingFileSystem::MakeFolder(const std::string& path, mode_t mode) {
    std::lock_guard lock(mutex_);
    const std::string key = Key(path);
    FileStat st;
    const int statErr = StatWhere(Find(key), false, st);
    if (statErr == 0) return EEXIST;
    if (statErr != ENOENT) return statErr;
    FileStat parent;
    if (int err = ParentFolder(key, &parent)) return err;
    if (!MayWrite(parent)) return EACCES;
    // Entries left from an earlier folder of this name would otherwise show up in the new one.
    EraseBelow(key);
    Entry entry;
    entry.kind = Kind::Folder;
    entry.hasStat = true;
    entry.stat.type = FileType::Folder;
    entry.stat.mode = mode & 07777 & ~CreationMask();
    entry.stat.uid = ::geteuid();
    entry.stat.size = 4096;
    entry.stat.modified = Now();
    entry.stat.device = parent.device;
    entry.stat.inode = NewInode();
    // The entry has no inner path, so lookups below it stay in the overlay. The event is
    // remembered so that RemoveFolder can cancel it.
    if (ClassOf(key) == Class::Kept) entry.createEvent = AddEvent("create", {}, key, true);
    entries_[key] = std::move(entry);
    return 0;
}

int CRecordingFileSystem::RemoveFolder(const std::string& path) {
    std::lock_guard lock(mutex_);
    const std::string key = Key(path);
    const Where w = Find(key);
    FileStat st;
    if (int err = StatWhere(w, false, st)) return err;
    if (st.type != FileType::Folder) return ENOTDIR;
    std::vector<FolderEntry> entries;
    // Lists the merged view: a folder whose inner files were all unlinked here counts as empty.
    if (int err = ListLocked(key, entries)) return err;
    if (!entries.empty()) return ENOTEMPTY;
    FileStat parent;
    if (int err = ParentFolder(key, &parent)) return err;
    if (!MayWrite(parent)) return EACCES;
    if (ClassOf(key) == Class::Kept) {
        const int made = w.entry ? w.entry->createEvent : -1;
        if (made >= 0 && !MentionedSince(made, key))
            events_[static_cast<std::size_t>(made)].dropped = true;
        else
            AddEvent("delete", key, {}, true);
    }
    // The mark on the folder itself hides everything below, so single entries there are no longer
    // needed.
    EraseBelow(key);
    entries_[key] = Entry{};
    return 0;
}

int CRecordingFileSystem::ListFolder(const std::string& path, std::vector<FolderEntry>& out) {
    std::lock_guard lock(mutex_);
    return ListLocked(Key(path), out);
}

// Lists the inner folder first, leaving out gone names and correcting types, then adds the names
// that exist in the overlay alone. The order is not sorted across the two parts.
int CRecordingFileSystem::ListLocked(const std::string& key, std::vector<FolderEntry>& out) {
    out.clear();
    const Where w = Find(key);
    FileStat st;
    if (int err = StatWhere(w, true, st)) return err;
    if (st.type != FileType::Folder) return ENOTDIR;
    std::vector<FolderEntry> real;
    const std::string realPath = w.entry ? w.entry->realPath : w.real;
    if (!realPath.empty())
        if (int err = inner_.ListFolder(realPath, real)) return err;

    const std::string prefix = BelowPrefix(key);
    // Types an overlay entry without following links; `fallback` is used when its inner file
    // cannot be examined.
    const auto typeOf = [&](Entry& entry, FileType fallback) {
        if (entry.kind == Kind::Folder) return FileType::Folder;
        Where at;
        at.entry = &entry;
        FileStat entrySt;
        return StatWhere(at, false, entrySt) == 0 ? entrySt.type : fallback;
    };
    std::unordered_set<std::string> realNames;
    realNames.reserve(real.size());
    for (FolderEntry& e : real) {
        // Remembered so that the second pass does not list an entry twice when it lies over an
        // inner one.
        realNames.insert(e.name);
        const auto it = entries_.find(prefix + e.name);
        if (it != entries_.end()) {
            if (it->second.kind == Kind::Gone) continue;
            e.type = typeOf(it->second, FileType::File);
        }
        out.push_back(std::move(e));
    }
    for (auto it = entries_.lower_bound(prefix);
         it != entries_.end() && StartsWith(it->first, prefix); ++it) {
        const std::string name = it->first.substr(prefix.size());
        // Only direct children belong to the list: below "/a", the key "/a/x/y" leaves "x/y",
        // whose slash shows that it lies deeper.
        if (name.find('/') != std::string::npos || it->second.kind == Kind::Gone ||
            realNames.count(name))
            continue;
        out.push_back(FolderEntry{name, typeOf(it->second, FileType::File)});
    }
    return 0;
}

int CRecordingFileSystem::ChangeMode(const std::string& path, mode_t mode) {
    std::lock_guard lock(mutex_);
    const std::string key = Key(path);
    Where w = Find(key);
    FileStat st;
    if (int err = StatWhere(w, false, st)) return err;
    // An inner path without an entry gets one here. The new mode is stored in the overlay alone,
    // and no step is added to the plan.
    Entry& entry = w.entry ? *w.entry : Materialize(key, w, st);
    if (entry.kind == Kind::File) {
        entry.node->hasMode = true;
        entry.node->mode = mode & 07777;
    } else {
        entry.hasMode = true;
        entry.mode = mode & 07777;
    }
    return 0;
}

int CRecordingFileSystem::SetModifiedTime(const std::string& path, const timespec& time) {
    std::lock_guard lock(mutex_);
    const std::string key = Key(path);
    Where w = Find(key);
    FileStat st;
    if (int err = StatWhere(w, false, st)) return err;
    // Works as in ChangeMode: the time goes to the node of a file, so it survives renames, or to
    // the entry of a folder.
    Entry& entry = w.entry ? *w.entry : Materialize(key, w, st);
    if (entry.kind == Kind::File) {
        entry.node->hasTime = true;
        entry.node->modified = time;
    } else {
        entry.hasTime = true;
        entry.modified = time;
    }
    return 0;
}

}  // namespace orvo

/*
 * Keeps a whole file system in one sorted map, nodes_, from normalised absolute path to node, and
 * answers with errno values. A file operation takes the lock, passes Fault, which counts it and
 * may fail it, and, when given a path, finds its node through Resolve. While tracking is on,
 * Changed queues new, moved and removed names; Sync and SyncFileSystemOf bring them into durable_
 * and save file bytes in synced_. PowerCut rebuilds the tree from those two and a random part of
 * what was still pending. Helpers such as AddFile are neither counted nor queued, so they belong
 * before StartTracking.
 */
#include "MemoryFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>
#include <set>

#include "core/base/PathOps.h"

namespace orvo::test {
namespace {

// True when the normalised `path` is `folder` or lies below it (exact letter case).
bool AtOrBelow(const std::string& path, const std::string& folder) {
    // The test below would fail for the root, whose name already ends in the slash it looks for.
    if (folder == "/") return true;
    // The character after the match decides, so "/ab" isn't below "/a".
    return path.compare(0, folder.size(), folder) == 0 &&
           (path.size() == folder.size() || path[folder.size()] == '/');
}

}  // namespace

MemoryFileSystem::MemoryFileSystem() {
    // Walk starts from this node with at(), which throws without it, so the root must stay: Rename
    // and RemoveFolder answer EBUSY for it, and RemoveTree ignores it.
    nodes_["/"] = MakeNode(Kind::Folder, 0755);
}

std::string MemoryFileSystem::Normal(const std::string& path) {
    // An empty result marks a path that can't be used: empty, relative or with a NUL byte inside.
    // Resolve turns it into ENOENT; the setup helpers do nothing.
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return {};
    std::string normal = LexicallyNormal(path);
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

std::string MemoryFileSystem::ParentOf(const std::string& normal) {
    const auto slash = normal.rfind('/');
    // "/a/b" gives "/a", and "/a" gives "/" where a plain cut would leave an empty string.
    return slash == 0 ? std::string("/") : normal.substr(0, slash);
}

MemoryFileSystem::Node MemoryFileSystem::MakeNode(Kind kind, mode_t mode) {
    Node node;
    node.kind = kind;
    node.mode = mode & 07777;
    // The number ties synced bytes to a file whatever its path: Rename carries it along with the
    // node, while a new file under an old name starts with no synced bytes.
    node.inode = nextInode_++;
    // Only files get a buffer; Read and Sync take a null one as the mark of a folder. Copies of a
    // node share the buffer.
    if (kind == Kind::File) node.data = std::make_shared<std::string>();
    return node;
}

bool MemoryFileSystem::Confined(const std::string& normal) const {
    return !root_.empty() && AtOrBelow(normal, root_);
}

bool MemoryFileSystem::HasChildren(const std::string& normal) const {
    // The closing slash matters in the sorted map: "/a-b" sorts before "/a/", so the first key
    // after the prefix is either below "/a" or proves that nothing is.
    const std::string prefix = normal == "/" ? normal : normal + "/";
    const auto below = nodes_.upper_bound(prefix);
    return below != nodes_.end() && below->first.compare(0, prefix.size(), prefix) == 0;
}

// Gives the real path and node for a path, or an errno. A missing last name is no error: err is 0,
// node is null and real is the place where OpenFile or MakeFolder puts the new entry. A missing
// earlier name gives ENOENT. Paths at or below the medium root take the stricter loop here, others
// go to Walk.
MemoryFileSystem::Found MemoryFileSystem::Resolve(const std::string& path, bool followLast) {
    const std::string normal = Normal(path);
    if (normal.empty()) return Failure(ENOENT);
    // Noted from the raw path because Normal drops the slash: "/f/" on a file has to give ENOTDIR,
    // and "/l/" asks for what the link leads to.
    const bool trailingSlash = path.back() == '/' && normal != "/";
    if (!Confined(normal)) return Walk(normal, followLast, trailingSlash);

    // The root is reached as it is (through links too); nothing below it follows a link.
    Found found = Walk(root_, true, false);
    if (found.err) return found;
    if (!found.node) return Failure(ENOENT);
    if (found.node->kind != Kind::Folder) return Failure(ENOTDIR);
    found.lastWasLink = false;
    // Starts just after the root's own name. Names are then added to found.real, which differs
    // from root_ when a link led there. For the root itself the loop finds no name and the root's
    // node is returned.
    std::size_t at = root_ == "/" ? 1 : root_.size() + 1;
    while (at <= normal.size()) {
        const std::size_t slash = std::min(normal.find('/', at), normal.size());
        const std::string name = normal.substr(at, slash - at);
        const bool last = slash == normal.size();
        at = slash + 1;
        if (name.empty()) break;
        const std::string next = (found.real == "/" ? "" : found.real) + "/" + name;
        const auto it = nodes_.find(next);
        if (it == nodes_.end()) {
            if (!last) return Failure(ENOENT);
            return {0, next, nullptr, false};
        }
        // A last link fails too if the call would follow it. Lstat and Unlink, which pass
        // followLast as false, get the link itself.
        if (it->second.kind == Kind::Link && (!last || followLast || trailingSlash))
            return Failure(ELOOP);
        if (it->second.kind == Kind::File && (!last || trailingSlash)) return Failure(ENOTDIR);
        found.real = next;
        found.node = &it->second;
    }
    return found;
}

// Follows a link by rewriting the path and starting again at the root: with /a/l linking to ../b,
// /a/l/x becomes /a/../b/x, which is normalised and walked afresh. hops stands before the restart
// label and keeps counting, so links in a circle end in ELOOP.
MemoryFileSystem::Found MemoryFileSystem::Walk(std::string normal, bool followLast,
                                               bool trailingSlash) {
    int hops = 0;
    bool lastWasLink = false;
restart:
    std::string current = "/";
    Node* node = &nodes_.at("/");
    for (std::size_t at = 1; at <= normal.size();) {
        const std::size_t slash = std::min(normal.find('/', at), normal.size());
        const std::string name = normal.substr(at, slash - at);
        const bool last = slash >= normal.size();
        at = slash + 1;
        if (name.empty()) break;
        const std::string next = (current == "/" ? "" : current) + "/" + name;
        const auto it = nodes_.find(next);
        if (it == nodes_.end()) {
            if (!last) return Failure(ENOENT);
            return {0, next, nullptr, lastWasLink};
        }
        if (it->second.kind == Kind::Link && (!last || followLast || trailingSlash)) {
            if (++hops > kMaxLinkHops) return Failure(ELOOP);
            const std::string& target = it->second.target;
            // A relative target counts from the folder that holds the link, which is current; an
            // absolute one replaces the path so far.
            std::string joined = target.empty() || target.front() != '/'
                                     ? (current == "/" ? "" : current) + "/" + target
                                     : target;
            // Puts the names after the link back behind its target.
            if (!last) joined += "/" + normal.substr(at);
            normal = Normal(joined);
            if (normal.empty()) return Failure(ENOENT);
            lastWasLink = last;
            goto restart;
        }
        if (it->second.kind == Kind::File && (!last || trailingSlash)) return Failure(ENOTDIR);
        current = next;
        node = &it->second;
    }
    return {0, current, node, lastWasLink};
}

// Makes the parents first by calling itself up to the root. The lock is taken again in each call,
// so mutex_ has to allow that. A file or link met on the way is replaced by a folder.
void MemoryFileSystem::AddFolder(const std::string& path) {
    std::lock_guard lock(mutex_);
    const std::string normal = Normal(path);
    if (normal.empty() || normal == "/") return;
    AddFolder(ParentOf(normal));
    const auto it = nodes_.find(normal);
    if (it != nodes_.end() && it->second.kind == Kind::Folder) return;
    nodes_[normal] = MakeNode(Kind::Folder, 0755);
}

void MemoryFileSystem::AddFile(const std::string& path, std::string bytes) {
    std::lock_guard lock(mutex_);
    const std::string normal = Normal(path);
    if (normal.empty() || normal == "/") return;
    // Clears a folder of that name with all its entries; replacing the node alone would leave
    // entries below a file.
    RemoveTree(normal);
    AddFolder(ParentOf(normal));
    Node node = MakeNode(Kind::File, 0644);
    *node.data = std::move(bytes);
    nodes_[normal] = std::move(node);
}

void MemoryFileSystem::AddLink(const std::string& path, std::string target) {
    std::lock_guard lock(mutex_);
    const std::string normal = Normal(path);
    if (normal.empty() || normal == "/") return;
    RemoveTree(normal);
    AddFolder(ParentOf(normal));
    Node node = MakeNode(Kind::Link, 0777);
    node.target = std::move(target);
    nodes_[normal] = std::move(node);
}

void MemoryFileSystem::RemoveTree(const std::string& path) {
    std::lock_guard lock(mutex_);
    const std::string normal = Normal(path);
    if (normal.empty() || normal == "/") return;
    const std::string prefix = normal + "/";
    for (auto it = nodes_.lower_bound(prefix);
         it != nodes_.end() && it->first.compare(0, prefix.size(), prefix) == 0;)
        it = nodes_.erase(it);
    nodes_.erase(normal);
}

bool MemoryFileSystem::Get(const std::string& path, std::string& out) const {
    std::lock_guard lock(mutex_);
    // The path is looked up as a key, so no link is followed, unlike in Stat or OpenFile.
    const auto it = nodes_.find(Normal(path));
    if (it == nodes_.end() || it->second.kind != Kind::File) return false;
    out = *it->second.data;
    return true;
}

std::vector<std::string> MemoryFileSystem::Listing() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [path, node] : nodes_) {
        switch (node.kind) {
            case Kind::File:
                out.push_back(path);
                break;
            case Kind::Folder:
                out.push_back(path + "/");
                break;
            case Kind::Link:
                out.push_back(path + " -> " + node.target);
                break;
        }
    }
    return out;
}

std::map<std::string, std::string> MemoryFileSystem::Tree() const {
    std::lock_guard lock(mutex_);
    std::map<std::string, std::string> out;
    for (const auto& [path, node] : nodes_) {
        switch (node.kind) {
            case Kind::File:
                // The letter keeps the kinds apart: a file holding "D" gives "FD", a folder just
                // "D".
                out[path] = "F" + *node.data;
                break;
            case Kind::Folder:
                out[path] = "D";
                break;
            case Kind::Link:
                out[path] = "L" + node.target;
                break;
        }
    }
    return out;
}

bool MemoryFileSystem::PassesLink(const std::string& path) const {
    std::lock_guard lock(mutex_);
    const std::string normal = Normal(path);
    // For /a/b this tests "/a" and then "/a/b", so a link in the last place counts as well. A
    // missing name ends the search with false.
    for (std::size_t at = 1; at <= normal.size() && !normal.empty();) {
        const std::size_t slash = std::min(normal.find('/', at), normal.size());
        const auto it = nodes_.find(normal.substr(0, slash));
        if (it == nodes_.end()) return false;
        if (it->second.kind == Kind::Link) return true;
        at = slash + 1;
    }
    return false;
}

// The call numbered cutAt_ and those after it fail with EIO, as if the machine had stopped, until
// PowerCut or StartTracking clears dead_. The call numbered failAt_ fails alone, with failError_.
// Calls made while dead aren't counted.
int MemoryFileSystem::Fault() {
    if (dead_) return EIO;
    ++calls_;
    if (calls_ == cutAt_) {
        dead_ = true;
        return EIO;
    }
    if (calls_ != failAt_) return 0;
    failed_ = true;
    return failError_;
}

// Queues the new state of one path; a null node means the path is gone. The effects of one call
// share a group number, which rises unless sameCall is set, so that PowerCut can keep or drop them
// together. The queued node is a copy, but a file's copy still shares the byte buffer.
void MemoryFileSystem::Changed(const std::string& path, const Node* node, bool sameCall) {
    if (!tracking_) return;
    if (!sameCall) ++groups_;
    pending_.push_back(Effect{path, node != nullptr, node ? *node : Node{}, groups_});
}

// Returns false and changes nothing when a new entry's folder isn't in the tree, or when a folder
// to be removed still has entries. Removing a path that isn't there counts as done.
bool MemoryFileSystem::Apply(std::map<std::string, Node>& tree, const Effect& effect) {
    if (effect.present) {
        const auto parent = tree.find(ParentOf(effect.path));
        if (parent == tree.end() || parent->second.kind != Kind::Folder) return false;
        tree[effect.path] = effect.node;
        return true;
    }
    // A folder goes only without entries; its entries' own effects come first.
    const auto it = tree.find(effect.path);
    if (it == tree.end()) return true;
    const std::string prefix = effect.path + "/";
    const auto below = tree.upper_bound(prefix);
    if (it->second.kind == Kind::Folder && below != tree.end() &&
        below->first.compare(0, prefix.size(), prefix) == 0)
        return false;
    tree.erase(it);
    return true;
}

void MemoryFileSystem::StartTracking() {
    std::lock_guard lock(mutex_);
    tracking_ = true;
    dead_ = false;
    cutAt_ = 0;
    pending_.clear();
    // These copies share their buffers with nodes_, so durable_ can only vouch for names. The
    // bytes that survive a cut are therefore held by value in synced_.
    durable_ = nodes_;
    synced_.clear();
    for (const auto& [path, node] : nodes_)
        if (node.kind == Kind::File) synced_[node.inode] = *node.data;
}

// Seed 0 is the harshest cut: no pending change and no unsynced byte survives. Any other seed
// feeds the generator, so the same seed on the same state gives the same outcome and a failing
// case can be repeated.
void MemoryFileSystem::PowerCut(std::uint32_t seed) {
    std::lock_guard lock(mutex_);
    std::mt19937 draw(seed);
    std::map<std::string, Node> tree = durable_;
    // The changes not yet durable survive up to a call drawn at random, each call whole.
    std::set<std::uint64_t> calls;
    for (const Effect& effect : pending_) calls.insert(effect.group);
    // Draws from 0 up to the number of calls. With groups 4, 5 and 7 pending and a draw of 2,
    // groups 4 and 5 survive and 7 is lost, so a later change isn't kept without the earlier ones.
    std::size_t surviving = seed == 0 ? 0 : draw() % (calls.size() + 1);
    std::set<std::uint64_t> kept(calls.begin(),
                                 std::next(calls.begin(), static_cast<std::ptrdiff_t>(surviving)));
    for (const Effect& effect : pending_)
        if (kept.count(effect.group)) Apply(tree, effect);
    // Every entry has its folder.
    for (auto it = tree.begin(); it != tree.end();) {
        // A folder sorts before the paths below it, so a single pass also removes what hung under
        // a folder just dropped.
        const bool orphan = it->first != "/" && !tree.count(ParentOf(it->first));
        it = orphan ? tree.erase(it) : std::next(it);
    }
    // The bytes each file held last, where the process still had them.
    std::map<std::uint64_t, std::shared_ptr<std::string>> current;
    for (const auto& [path, node] : nodes_)
        if (node.kind == Kind::File) current[node.inode] = node.data;
    // A file unlinked while open is no longer in nodes_, yet its name can come back if the removal
    // wasn't durable; its latest bytes are then found through the handle. emplace leaves the
    // entries made from nodes_ alone.
    for (const auto& [fd, handle] : open_)
        if (handle.data) current.emplace(handle.inode, handle.data);
    for (auto& [path, node] : tree) {
        if (node.kind != Kind::File) continue;
        const auto synced = synced_.find(node.inode);
        // A file that was never synced starts out empty here, even if its name survived.
        std::string bytes = synced == synced_.end() ? std::string() : synced->second;
        const auto now = current.find(node.inode);
        if (seed != 0 && now != current.end() && *now->second != bytes) {
            const std::string& latest = *now->second;
            switch (draw() % 3) {
                case 0:
                    break;  // lost
                case 1:
                    bytes = latest;
                    break;
                default:  // an append cut short
                    // Cuts only where the latest bytes begin with the synced ones; otherwise the
                    // synced ones stay. With "ab" synced and "abcd" latest, the length is 2 plus a
                    // draw from 0 to 2.
                    if (latest.compare(0, bytes.size(), bytes) == 0)
                        bytes = latest.substr(
                            0, bytes.size() + draw() % (latest.size() - bytes.size() + 1));
            }
        }
        node.data = std::make_shared<std::string>(std::move(bytes));
    }
    nodes_ = std::move(tree);
    open_.clear();
    dead_ = false;
    cutAt_ = 0;
    tracking_ = false;
    // What came through is the new durable state, so the power can be cut again later.
    StartTracking();
}

void MemoryFileSystem::Fill(const Node& node, FileStat& out) {
    out = FileStat{};
    switch (node.kind) {
        case Kind::File:
            out.type = FileType::File;
            out.size = static_cast<std::int64_t>(node.data->size());
            break;
        case Kind::Folder:
            out.type = FileType::Folder;
            break;
        case Kind::Link:
            out.type = FileType::Link;
            out.size = static_cast<std::int64_t>(node.target.size());
            break;
    }
    out.mode = node.mode;
    out.modified = node.modified;
    out.device = 1;
    out.inode = node.inode;
}

int MemoryFileSystem::Stat(const std::string& path, FileStat& out) {
    std::lock_guard lock(mutex_);
    out = FileStat{};
    if (const int err = Fault()) return err;
    const Found found = Resolve(path, true);
    if (found.err) return found.err;
    if (!found.node) return ENOENT;
    Fill(*found.node, out);
    return 0;
}

int MemoryFileSystem::Lstat(const std::string& path, FileStat& out) {
    std::lock_guard lock(mutex_);
    out = FileStat{};
    if (const int err = Fault()) return err;
    const Found found = Resolve(path, false);
    if (found.err) return found.err;
    if (!found.node) return ENOENT;
    Fill(*found.node, out);
    return 0;
}

int MemoryFileSystem::OpenFile(const std::string& path, unsigned flags, mode_t mode, int& fd) {
    std::lock_guard lock(mutex_);
    fd = -1;
    if (const int err = Fault()) return err;
    const bool create = (flags & kOpenCreate) != 0;
    const bool exclusive = create && (flags & kOpenExclusive);
    // O_CREAT | O_EXCL never follows a link in the last component.
    const Found found = Resolve(path, !(flags & kOpenNoFollow) && !exclusive);
    if (found.err) return found.err;
    Node* node = found.node;
    // Reached only for a link that Resolve was told not to follow: exclusive creation finds the
    // name taken, a no-follow open gets ELOOP.
    if (node && node->kind == Kind::Link) return exclusive ? EEXIST : ELOOP;
    if (!node) {
        if (!create) return ENOENT;
        if (path.back() == '/') return EISDIR;
        // Created at found.real, not at path: opening a link to a missing file creates the link's
        // target. The pointer stays valid because std::map doesn't move its nodes.
        node = &(nodes_[found.real] = MakeNode(Kind::File, mode));
        Changed(found.real, node);
    } else {
        if (exclusive) return EEXIST;
        if (node->kind == Kind::Folder) {
            if (flags & kOpenWrite) return EISDIR;
        } else if (flags & kOpenTruncate && flags & kOpenWrite) {
            // Empties the shared buffer in place, so other open descriptors see it at once. While
            // tracking, synced_ keeps the old bytes until the next sync.
            node->data->clear();
        }
    }
    Handle handle{node->data,  0,         (flags & kOpenRead) != 0, (flags & kOpenWrite) != 0,
                  node->inode, found.real};
    if (!handle.read && !handle.write) handle.read = true;
    // Numbers aren't reused, so a closed descriptor gives EBADF and can't reach a file opened
    // later.
    fd = nextFd_++;
    open_[fd] = std::move(handle);
    return 0;
}

int MemoryFileSystem::Read(int fd, void* buffer, std::size_t size, std::size_t& got) {
    std::lock_guard lock(mutex_);
    got = 0;
    if (const int err = Fault()) return err;
    got = 0;
    const auto it = open_.find(fd);
    if (it == open_.end() || !it->second.read) return EBADF;
    Handle& h = it->second;
    if (!h.data) return EISDIR;
    // At the end of the file got stays 0 and the call succeeds, which is how a reader learns that
    // nothing is left.
    if (h.pos < h.data->size()) {
        got = std::min(size, h.data->size() - h.pos);
        std::memcpy(buffer, h.data->data() + h.pos, got);
        h.pos += got;
    }
    return 0;
}

int MemoryFileSystem::Write(int fd, const void* data, std::size_t size) {
    std::lock_guard lock(mutex_);
    if (const int err = Fault()) return err;
    const auto it = open_.find(fd);
    if (it == open_.end() || !it->second.write || !it->second.data) return EBADF;
    Handle& h = it->second;
    // Grows the file only when needed; bytes beyond the written range stay. If another descriptor
    // emptied the file while pos was 4, writing 3 bytes makes it 7 long, with four zero bytes in
    // front.
    if (h.data->size() < h.pos + size) h.data->resize(h.pos + size);
    if (size > 0) std::memcpy(h.data->data() + h.pos, data, size);
    h.pos += size;
    return 0;
}

int MemoryFileSystem::Sync(int fd) {
    std::lock_guard lock(mutex_);
    if (const int err = Fault()) return err;
    const auto it = open_.find(fd);
    if (it == open_.end()) return EBADF;
    if (!tracking_) return 0;
    const Handle& h = it->second;
    // Saves the bytes only. The name of a new file stays pending until its folder is synced, so a
    // cut can still lose the file.
    if (h.data) {
        synced_[h.inode] = *h.data;
        return 0;
    }
    // A folder: its entries' changes are durable, and with them every change made before
    // (the file system commits its changes in order, as a journaling one does).
    std::size_t last = 0;
    // With changes pending in /a, /b and /a, syncing /b applies the first two and syncing /a all
    // three. If none is in this folder, last stays 0 and the queue is left alone.
    for (std::size_t i = 0; i < pending_.size(); ++i)
        if (ParentOf(pending_[i].path) == h.path) last = i + 1;
    for (std::size_t i = 0; i < last; ++i) Apply(durable_, pending_[i]);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(last));
    return 0;
}

int MemoryFileSystem::SyncFileSystemOf(int fd) {
    std::lock_guard lock(mutex_);
    if (const int err = Fault()) return err;
    if (!open_.count(fd)) return EBADF;
    if (!tracking_) return 0;
    for (const Effect& e : pending_) Apply(durable_, e);
    pending_.clear();
    for (const auto& [path, node] : nodes_)
        if (node.kind == Kind::File) synced_[node.inode] = *node.data;
    // Covers files that were unlinked while open and so are no longer in nodes_.
    for (const auto& [open, handle] : open_)
        if (handle.data) synced_[handle.inode] = *handle.data;
    return 0;
}

int MemoryFileSystem::Close(int fd) {
    std::lock_guard lock(mutex_);
    if (const int err = Fault()) {
        // The descriptor is gone even when Close fails, as on Linux, so a caller must not close it
        // a second time.
        open_.erase(fd);
        return err;
    }
    return open_.erase(fd) ? 0 : EBADF;
}

int MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
    std::lock_guard lock(mutex_);
    if (const int err = Fault()) return err;
    const std::string na = Normal(from), nb = Normal(to);
    if (na.empty() || nb.empty()) return ENOENT;
    // The border of the medium root acts like one between two file systems.
    if (Confined(na) != Confined(nb)) return EXDEV;
    const Found src = Resolve(from, false);
    if (src.err) return src.err;
    if (!src.node) return ENOENT;
    const Found dst = Resolve(to, false);
    if (dst.err) return dst.err;
    const std::string a = src.real, b = dst.real;
    if (a == "/" || b == "/") return EBUSY;
    // Compared after Resolve, so two spellings of the same entry count as one and nothing changes.
    if (a == b) return 0;
    const bool folder = src.node->kind == Kind::Folder;
    // Moving /a to /a/b would cut the folder off from the root. Equal paths have already returned
    // above.
    if (folder && AtOrBelow(b, a)) return EINVAL;
    if (dst.node) {
        const bool dstFolder = dst.node->kind == Kind::Folder;
        if (folder != dstFolder) return folder ? ENOTDIR : EISDIR;
        if (folder && HasChildren(b)) return ENOTEMPTY;
    }
    // Move the node and, for a folder, everything below it.
    std::vector<std::pair<std::string, Node>> moved;
    // Copied out first, since src.node points into nodes_ and its entry is erased below.
    moved.emplace_back(b, *src.node);
    if (folder) {
        for (auto it = nodes_.lower_bound(a + "/");
             it != nodes_.end() && it->first.compare(0, a.size() + 1, a + "/") == 0;) {
            // Swaps the front of the path: moving /a to /b turns /a/x into /b/x.
            moved.emplace_back(b + it->first.substr(a.size()), it->second);
            it = nodes_.erase(it);
        }
    }
    nodes_.erase(a);
    // One rename is one change of the file system, whole or not at all, as journaling file
    // systems make it.
    Changed(a, nullptr);
    for (std::size_t i = 1; i < moved.size(); ++i)
        Changed(a + moved[i].first.substr(b.size()), nullptr, true);
    for (auto& [path, node] : moved) {
        // Has to come before the move on the next line, which takes the node's contents.
        Changed(path, &node, true);
        nodes_[path] = std::move(node);
    }
    return 0;
}

int MemoryFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
    std::lock_guard lock(mutex_);
    if (const int err = Fault()) return err;
    const Found dst = Resolve(to, false);
    // The lock is held from this test through the rename, so no other thread can take the name in
    // between. An error in resolving the target is left for Rename to report.
    if (dst.err == 0 && dst.node) return EEXIST;
    --calls_;  // one call of the seam, not two
    return Rename(from, to);
}

int MemoryFileSystem::Unlink(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (const int err = Fault()) return err;
    const Found found = Resolve(path, false);
    if (found.err) return found.err;
    if (!found.node) return ENOENT;
    if (found.node->kind == Kind::Folder) return EISDIR;
    // Only the name goes. An open handle shares the buffer, so the file can still be read and
    // written through it.
    nodes_.erase(found.real);
    Changed(found.real, nullptr);
    return 0;
}

int MemoryFileSystem::MakeFolder(const std::string& path, mode_t mode) {
    std::lock_guard lock(mutex_);
    if (const int err = Fault()) return err;
    const Found found = Resolve(path, false);
    if (found.err) return found.err;
    if (found.node) return EEXIST;
    const Node& made = nodes_[found.real] = MakeNode(Kind::Folder, mode);
    Changed(found.real, &made);
    return 0;
}

int MemoryFileSystem::RemoveFolder(const std::string& path) {
    std::lock_guard lock(mutex_);
    if (const int err = Fault()) return err;
    const Found found = Resolve(path, false);
    if (found.err) return found.err;
    if (!found.node) return ENOENT;
    if (found.node->kind != Kind::Folder) return ENOTDIR;
    if (found.real == "/") return EBUSY;
    if (HasChildren(found.real)) return ENOTEMPTY;
    nodes_.erase(found.real);
    Changed(found.real, nullptr);
    return 0;
}

int MemoryFileSystem::ListFolder(const std::string& path, std::vector<FolderEntry>& out) {
    std::lock_guard lock(mutex_);
    out.clear();
    if (const int err = Fault()) return err;
    const Found found = Resolve(path, true);
    if (found.err) return found.err;
    if (!found.node) return ENOENT;
    if (found.node->kind != Kind::Folder) return ENOTDIR;
    const std::string prefix = found.real == "/" ? found.real : found.real + "/";
    for (auto child = nodes_.upper_bound(prefix);
         child != nodes_.end() && child->first.compare(0, prefix.size(), prefix) == 0; ++child) {
        const std::string rest = child->first.substr(prefix.size());
        // Keeps direct entries only: below /a, the key /a/x leaves "x", while /a/x/y leaves "x/y"
        // and is skipped.
        if (rest.find('/') != std::string::npos) continue;
        const Kind kind = child->second.kind;
        out.push_back(FolderEntry{rest, kind == Kind::File     ? FileType::File
                                        : kind == Kind::Folder ? FileType::Folder
                                                               : FileType::Link});
    }
    return 0;
}

int MemoryFileSystem::ChangeMode(const std::string& path, mode_t mode) {
    std::lock_guard lock(mutex_);
    if (const int err = Fault()) return err;
    // Confined, the mode of the entry itself is changed, and a link has none to change.
    const Found found = Resolve(path, !Confined(Normal(path)));
    if (found.err) return found.err;
    if (!found.node) return ENOENT;
    if (found.node->kind == Kind::Link) return EOPNOTSUPP;
    found.node->mode = mode & 07777;
    return 0;
}

int MemoryFileSystem::SetModifiedTime(const std::string& path, const timespec& time) {
    std::lock_guard lock(mutex_);
    if (const int err = Fault()) return err;
    // Below the medium root a link gets the time itself; elsewhere the link is followed and its
    // target gets it.
    const Found found = Resolve(path, !Confined(Normal(path)));
    if (found.err) return found.err;
    if (!found.node) return ENOENT;
    found.node->modified = time;
    return 0;
}

int MemoryFileSystem::SetMediumRoot(const std::string& folder) {
    std::lock_guard lock(mutex_);
    // An empty folder lifts the limit. With a root set, links on the way to it are still followed,
    // but Resolve refuses to follow those below it.
    root_.clear();
    if (folder.empty()) return 0;
    root_ = Normal(folder);
    if (root_.empty()) return ENOENT;
    const Found found = Walk(root_, true, false);
    if (found.err) return found.err;
    if (!found.node) return ENOENT;
    return found.node->kind == Kind::Folder ? 0 : ENOTDIR;
}

}  // namespace orvo::test

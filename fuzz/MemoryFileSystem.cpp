/*
 * Keeps a folder tree as one flat sorted map from normalised path to node, so a folder's contents
 * are the keys that begin with its path and a "/". Paths go through Normal before a lookup, and
 * creating or moving a node first needs CheckParent to find a folder above it. Nodes and open
 * handles share a file's bytes through a shared_ptr. The seam calls pass Fault before they touch a
 * node, so an injected error leaves the tree unchanged; the set-up and checking helpers skip it
 * and are not counted.
 */
#include "MemoryFileSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/base/PathOps.h"

namespace orvo::fuzz {

MemoryFileSystem::MemoryFileSystem() {
    nodes_["/"] = Node{nullptr, 0755, {}};
}

// The result carries no trailing "/" except for the root itself, so "/m/" and "/m" find the same
// node. An empty, relative or NUL-holding path gives "", which is never a key: a lookup with it
// simply misses and the caller reports ENOENT.
std::string MemoryFileSystem::Normal(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return {};
    std::string normal = LexicallyNormal(path);
    while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
    return normal;
}

// Expects a normalised path: "/m/A" gives "/m", while "/m" and "/" both give "/".
std::string MemoryFileSystem::ParentOf(const std::string& normal) {
    const auto slash = normal.rfind('/');
    return slash == 0 ? std::string("/") : normal.substr(0, slash);
}

bool MemoryFileSystem::IsFolder(const std::string& normal) const {
    const auto it = nodes_.find(normal);
    return it != nodes_.end() && !it->second.data;
}

// Returns 0 when a node may be placed at the path. The root has no parent to look up and is there
// already, hence EEXIST.
int MemoryFileSystem::CheckParent(const std::string& normal) const {
    if (normal == "/") return EEXIST;
    const auto it = nodes_.find(ParentOf(normal));
    if (it == nodes_.end()) return ENOENT;
    return it->second.data ? ENOTDIR : 0;
}

void MemoryFileSystem::AddFolder(const std::string& path) {
    const std::string normal = Normal(path);
    if (normal.empty() || normal == "/") return;
    // Recurses up to the root, so parents exist before their children; try_emplace then leaves a
    // node that is already there with its mode and time.
    AddFolder(ParentOf(normal));
    nodes_.try_emplace(normal, Node{nullptr, 0755, {}});
}

void MemoryFileSystem::AddFile(const std::string& path, std::string bytes) {
    const std::string normal = Normal(path);
    if (normal.empty() || normal == "/") return;
    AddFolder(ParentOf(normal));
    // Replaces the node with a new string instead of changing the old one, so a handle opened
    // earlier keeps reading the former bytes.
    nodes_[normal] = Node{std::make_shared<std::string>(std::move(bytes)), 0644, {}};
}

bool MemoryFileSystem::Get(const std::string& path, std::string& out) const {
    const auto it = nodes_.find(Normal(path));
    if (it == nodes_.end() || !it->second.data) return false;
    out = *it->second.data;
    return true;
}

std::vector<std::string> MemoryFileSystem::Listing() const {
    std::vector<std::string> out;
    for (const auto& [path, node] : nodes_) out.push_back(node.data ? path : path + "/");
    return out;
}

int MemoryFileSystem::Fault() {
    // Counts first, then compares: after 4 calls FailCall(1, e) sets failAt_ to 5, and the next
    // call becomes number 5 and fails. The count is at least 1 here, so a failAt_ of 0 matches
    // nothing. Later calls work again, as the number has passed.
    if (++calls_ != failAt_) return 0;
    failed_ = true;
    return failError_;
}

int MemoryFileSystem::Fill(const std::string& path, FileStat& out) const {
    out = FileStat{};
    const std::string normal = Normal(path);
    if (normal.empty()) return ENOENT;
    // A trailing "/" on a file name is an error, as on POSIX.
    const auto it = nodes_.find(normal);
    // A path directly below a file gives ENOTDIR, any other miss ENOENT.
    if (it == nodes_.end()) return CheckParent(normal) == ENOTDIR ? ENOTDIR : ENOENT;
    // Looks at the path as given, because Normal has already dropped the slash.
    if (it->second.data && path.back() == '/') return ENOTDIR;
    out.type = it->second.data ? FileType::File : FileType::Folder;
    out.mode = it->second.mode;
    out.size = it->second.data ? static_cast<std::int64_t>(it->second.data->size()) : 0;
    out.modified = it->second.modified;
    return 0;
}

int MemoryFileSystem::Stat(const std::string& path, FileStat& out) {
    out = FileStat{};
    if (const int err = Fault()) return err;
    return Fill(path, out);
}

int MemoryFileSystem::Lstat(const std::string& path, FileStat& out) {
    out = FileStat{};
    if (const int err = Fault()) return err;
    return Fill(path, out);
}

int MemoryFileSystem::OpenFile(const std::string& path, unsigned flags, mode_t mode, int& fd) {
    fd = -1;
    if (const int err = Fault()) return err;
    fd = -1;
    const std::string normal = Normal(path);
    if (normal.empty()) return ENOENT;
    auto it = nodes_.find(normal);
    if (it == nodes_.end()) {
        if (!(flags & kOpenCreate)) return ENOENT;
        if (const int err = CheckParent(normal)) return err;
        // Nothing may be created under a name with a trailing "/"; the check comes before the
        // emplace so that no node is left behind.
        if (path.back() == '/') return EISDIR;
        it = nodes_.emplace(normal, Node{std::make_shared<std::string>(), mode & 07777, {}}).first;
    } else {
        if ((flags & kOpenCreate) && (flags & kOpenExclusive)) return EEXIST;
        if (!it->second.data) {
            if (flags & kOpenWrite) return EISDIR;
        } else if (flags & kOpenTruncate && flags & kOpenWrite) {
            // Clears the shared string in place, so handles already open on this file see it empty
            // too.
            it->second.data->clear();
        }
    }
    Handle handle{it->second.data, 0, (flags & kOpenRead) != 0, (flags & kOpenWrite) != 0};
    // A call with neither access flag opens for reading.
    if (!handle.read && !handle.write) handle.read = true;
    // Numbers only go up and are not reused, so a descriptor used after its close gives EBADF
    // instead of reaching another file.
    fd = nextFd_++;
    open_[fd] = std::move(handle);
    return 0;
}

int MemoryFileSystem::Read(int fd, void* buffer, std::size_t size, std::size_t& got) {
    got = 0;
    if (const int err = Fault()) return err;
    got = 0;
    const auto it = open_.find(fd);
    if (it == open_.end() || !it->second.read) return EBADF;
    Handle& h = it->second;
    if (!h.data) return EISDIR;
    // Guards the unsigned subtraction below: another open may have truncated the file to less than
    // this handle's position. At or past the end the call succeeds with got at 0.
    if (h.pos < h.data->size()) {
        got = std::min(size, h.data->size() - h.pos);
        std::memcpy(buffer, h.data->data() + h.pos, got);
        h.pos += got;
    }
    return 0;
}

int MemoryFileSystem::Write(int fd, const void* data, std::size_t size) {
    if (const int err = Fault()) return err;
    const auto it = open_.find(fd);
    if (it == open_.end() || !it->second.write || !it->second.data) return EBADF;
    Handle& h = it->second;
    // Grows the file only when the write passes its end. If the bytes were truncated under a
    // handle at position 10, writing 4 bytes gives 14, the first 10 of them zero.
    if (h.data->size() < h.pos + size) h.data->resize(h.pos + size);
    if (size > 0) std::memcpy(h.data->data() + h.pos, data, size);
    h.pos += size;
    return 0;
}

int MemoryFileSystem::Sync(int fd) {
    if (const int err = Fault()) return err;
    return open_.count(fd) ? 0 : EBADF;
}

int MemoryFileSystem::Close(int fd) {
    if (const int err = Fault()) {
        // Even a failing close releases the descriptor, so openCount() does not report a leak for
        // an injected error and a second close gives EBADF.
        open_.erase(fd);
        return err;
    }
    return open_.erase(fd) ? 0 : EBADF;
}

int MemoryFileSystem::Rename(const std::string& from, const std::string& to) {
    if (const int err = Fault()) return err;
    const std::string a = Normal(from), b = Normal(to);
    if (a.empty() || b.empty()) return ENOENT;
    const auto src = nodes_.find(a);
    if (src == nodes_.end()) return ENOENT;
    if (const int err = CheckParent(b)) return err;
    if (a == b) return 0;
    const bool folder = !src->second.data;
    // A folder cannot move into itself. The added "/" keeps siblings apart: "/m/A" to "/m/A/B" is
    // refused, "/m/A" to "/m/AB" is not.
    if (folder && (b.size() > a.size() && b.compare(0, a.size() + 1, a + "/") == 0)) return EINVAL;
    const auto dst = nodes_.find(b);
    if (dst != nodes_.end()) {
        // Only like replaces like, and a folder only an empty one. All these checks come before
        // the first change, so a refused rename leaves the map as it was.
        if (folder != !dst->second.data) return folder ? ENOTDIR : EISDIR;
        if (folder) {
            const auto below = nodes_.lower_bound(b + "/");
            if (below != nodes_.end() && below->first.compare(0, b.size() + 1, b + "/") == 0)
                return ENOTEMPTY;
        }
    }
    // Move the node and, for a folder, everything below it.
    std::vector<std::pair<std::string, Node>> moved;
    moved.emplace_back(b, src->second);
    if (folder) {
        // Starts at a + "/" and not at the key after a, since "/m/A.JPG" sorts between "/m/A" and
        // "/m/A/1.JPG" and would end the walk too early.
        for (auto it = nodes_.lower_bound(a + "/");
             it != nodes_.end() && it->first.compare(0, a.size() + 1, a + "/") == 0;) {
            // Swaps the leading part of the path: moving "/m/A" to "/m/B" turns "/m/A/1.JPG" into
            // "/m/B" + "/1.JPG".
            moved.emplace_back(b + it->first.substr(a.size()), it->second);
            it = nodes_.erase(it);
        }
    }
    nodes_.erase(a);
    for (auto& [path, node] : moved) nodes_[path] = std::move(node);
    return 0;
}

int MemoryFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
    if (const int err = Fault()) return err;
    const std::string b = Normal(to);
    if (!b.empty() && nodes_.count(b)) return EEXIST;
    // Rename counts again through Fault. Stepping back gives it the same number, which has just
    // been found not to be the failing one, so it cannot fail there either.
    --calls_;  // one call of the seam, not two
    return Rename(from, to);
}

int MemoryFileSystem::Unlink(const std::string& path) {
    if (const int err = Fault()) return err;
    const auto it = nodes_.find(Normal(path));
    if (it == nodes_.end()) return ENOENT;
    if (!it->second.data) return EISDIR;
    // Drops only the node; an open handle still holds the bytes through its own pointer.
    nodes_.erase(it);
    return 0;
}

int MemoryFileSystem::MakeFolder(const std::string& path, mode_t mode) {
    if (const int err = Fault()) return err;
    const std::string normal = Normal(path);
    if (normal.empty()) return ENOENT;
    if (nodes_.count(normal)) return EEXIST;
    if (const int err = CheckParent(normal)) return err;
    nodes_.emplace(normal, Node{nullptr, mode & 07777, {}});
    return 0;
}

int MemoryFileSystem::RemoveFolder(const std::string& path) {
    if (const int err = Fault()) return err;
    const std::string normal = Normal(path);
    const auto it = nodes_.find(normal);
    if (it == nodes_.end()) return ENOENT;
    if (it->second.data) return ENOTDIR;
    if (normal == "/") return EBUSY;
    // The first key at or after the prefix is enough to tell whether the folder has contents,
    // because keys sharing a prefix stand together.
    const auto below = nodes_.lower_bound(normal + "/");
    if (below != nodes_.end() && below->first.compare(0, normal.size() + 1, normal + "/") == 0)
        return ENOTEMPTY;
    nodes_.erase(it);
    return 0;
}

int MemoryFileSystem::ListFolder(const std::string& path, std::vector<FolderEntry>& out) {
    out.clear();
    if (const int err = Fault()) return err;
    const std::string normal = Normal(path);
    const auto it = nodes_.find(normal);
    if (it == nodes_.end()) return ENOENT;
    if (it->second.data) return ENOTDIR;
    const std::string prefix = normal == "/" ? normal : normal + "/";
    // For the root the prefix "/" is itself a key, and upper_bound steps over it so that the root
    // does not list itself.
    for (auto child = nodes_.upper_bound(prefix);
         child != nodes_.end() && child->first.compare(0, prefix.size(), prefix) == 0; ++child) {
        const std::string rest = child->first.substr(prefix.size());
        // Skips deeper descendants: listing "/m" keeps "SURVEY" but not "SURVEY/SURVEY.XML".
        if (rest.find('/') != std::string::npos) continue;
        out.push_back(FolderEntry{rest, child->second.data ? FileType::File : FileType::Folder});
    }
    return 0;
}

int MemoryFileSystem::ChangeMode(const std::string& path, mode_t mode) {
    if (const int err = Fault()) return err;
    const auto it = nodes_.find(Normal(path));
    if (it == nodes_.end()) return ENOENT;
    it->second.mode = mode & 07777;
    return 0;
}

int MemoryFileSystem::SetModifiedTime(const std::string& path, const timespec& time) {
    if (const int err = Fault()) return err;
    const auto it = nodes_.find(Normal(path));
    if (it == nodes_.end()) return ENOENT;
    // Writes do not touch this time, so it stays zero until set here; a rename carries it along
    // with the node.
    it->second.modified = time;
    return 0;
}

}  // namespace orvo::fuzz

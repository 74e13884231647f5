/*
 * Confines file operations to a root folder held open as a descriptor, and hands the rest to an
 * outer file system. A path operation first asks Below whether its path is under the root; if so,
 * the entry is reached either by opening it beneath the root or through its parent folder and last
 * name. Folder lookup, the root and the held folders are guarded by mutex_, which is let go before
 * the final system call on an entry. Descriptors opened below the root are remembered under
 * fdMutex_, so that later reads, writes and the close go to the side that opened them. BeginRun
 * and EndRun bracket the time in which parent folders are kept open for reuse.
 */
#include "core/sys/MediumFileSystem.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <utility>

#include "core/base/PathOps.h"
#include "core/sys/PosixCalls.h"

namespace orvo {
namespace {

// Cleared on the first ENOSYS: the kernel has no openat2.
std::atomic<bool> haveOpenat2{true};

// `path` lexically normal, without a trailing "/" (the root "/" keeps it).
std::string KeyOf(std::string_view path) {
    std::string key = LexicallyNormal(path);
    while (key.size() > 1 && key.back() == '/') key.pop_back();
    return key;
}

// openat2 confined beneath `dir`, no link followed on the way or (without O_PATH|O_NOFOLLOW)
// at the end. The descriptor or -errno.
int OpenResolvedBeneath(int dir, const char* path, int flags, mode_t mode) {
    open_how how{};
    how.flags = static_cast<__u64>(flags);
    // openat2 answers EINVAL to a mode given without O_CREAT, where plain open ignores it.
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS;
    // Four tries in all (attempts 0 to 3); an EAGAIN on the last one is returned to the caller.
    for (int attempt = 0;; ++attempt) {
        const long fd = ::syscall(SYS_openat2, dir, path, &how, sizeof how);
        if (fd >= 0) return static_cast<int>(fd);
        // EAGAIN: a rename elsewhere kept the kernel from vouching for the walk.
        if (errno != EAGAIN || attempt == 3) return -errno;
    }
}

// An entry that cannot be examined counts as no link, so the caller keeps its first error. The
// call may change errno, which therefore has to be saved beforehand.
bool IsLinkAt(int dir, const char* name) {
    struct stat st;
    return ::fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
}

// True when `path` is `folder` or lies below it (both relative to the root).
bool AtOrBelow(std::string_view path, std::string_view folder) {
    // The empty path is the root itself, and every relative path lies below that.
    if (folder.empty()) return true;
    // The character after the prefix has to end a component: for the folder "a/b", "a/b/c"
    // matches, while "a/bc" does not.
    return path.starts_with(folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

// Reads errno, so it must wrap the system call directly, with no other call in between.
int Result(int status) {
    return status == 0 ? 0 : errno;
}

}  // namespace

// An open folder below the root: owned, or shared with the root or the held list; a negative
// descriptor is -errno of opening it.
class CMediumFileSystem::Folder {
public:
    Folder(int fd, bool owned) : fd_(fd), owned_(owned) {}
    // fd_ is declared before held_ and so is initialised first: the descriptor is read before the
    // pointer is moved away.
    explicit Folder(std::shared_ptr<OpenFolder> held)
        : fd_(held->fd), owned_(false), held_(std::move(held)) {}
    // The moved-from object is left with a negative descriptor, so its destructor closes nothing
    // and the descriptor is closed once.
    Folder(Folder&& other) noexcept
        : fd_(std::exchange(other.fd_, -EBADF)),
          owned_(other.owned_),
          held_(std::move(other.held_)) {}
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
    ~Folder() {
        if (owned_ && fd_ >= 0) ::close(fd_);
    }
    int fd() const { return fd_; }
    int error() const { return fd_ < 0 ? -fd_ : 0; }

private:
    int fd_;
    bool owned_;
    std::shared_ptr<OpenFolder> held_;
};

CMediumFileSystem::OpenFolder::~OpenFolder() {
    if (fd >= 0) ::close(fd);
}

CMediumFileSystem::CMediumFileSystem(IFileSystem& outside, Resolution resolution)
    : outside_(outside), resolution_(resolution) {}

CMediumFileSystem::~CMediumFileSystem() {
    LetHeldGo();
}

// After a failed open rootKey_ stays set while rootFd_ is -1. Below therefore still claims the
// paths under the root, and they fail with rootError_ instead of slipping through to the outer
// file system.
int CMediumFileSystem::SetMediumRoot(const std::string& folder) {
    std::lock_guard lock(mutex_);
    LetHeldGo();
    root_.reset();  // closed when no operation uses it any more
    rootFd_ = -1;
    rootError_ = 0;
    rootFolder_ = NormalizeFolderPath(folder);
    // The new root may lie on another file system, so what was learnt about the old one no longer
    // counts.
    noReplace_.store(posix::NoReplaceRename::Unknown);
    // An empty folder bypasses KeyOf so that the key stays empty, which is how Below knows that
    // nothing is confined.
    rootKey_ = folder.empty() ? std::string() : KeyOf(folder);
    if (rootKey_.empty()) return 0;
    // The folder the user named, reached through links or not.
    const int fd = ::open(rootFolder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return rootError_ = errno;
    try {
        root_ = std::make_shared<OpenFolder>(fd);
    } catch (...) {
        ::close(fd);
        return rootError_ = ENOMEM;
    }
    rootFd_ = fd;
    return 0;
}

// Purely lexical, with no system call. With the root "/mnt/a", the path "/mnt/a/b/c" gives "b/c",
// "/mnt/a/" gives "" and "/mnt/ab" is outside. `relative` is left untouched when the result is
// false.
bool CMediumFileSystem::Below(const std::string& path, std::string& relative) const {
    if (rootKey_.empty() || path.empty()) return false;
    const std::string key = KeyOf(path);
    std::string_view rest;
    // This root already ends in the separator, so the general test below would look one character
    // too far: for "/x" it would find "x" where it wants "/".
    if (rootKey_ == "/") {
        if (key.front() != '/') return false;
        rest = std::string_view(key).substr(1);
    } else if (rootKey_ == ".") {
        // Normal relative paths carry no "./" prefix to compare, so what leaves the current folder
        // is ruled out instead: "../x" is outside, "..x" is an ordinary name inside.
        if (key.front() == '/' || key == ".." || key.starts_with("../")) return false;
        if (key != ".") rest = key;
    } else if (key.starts_with(rootKey_) &&
               (key.size() == rootKey_.size() || key[rootKey_.size()] == '/')) {
        // For the root itself the position would be one past the end, and substr throws for that;
        // min turns it into an empty rest.
        rest = std::string_view(key).substr(std::min(key.size(), rootKey_.size() + 1));
    } else {
        return false;
    }
    relative.assign(rest);
    return true;
}

int CMediumFileSystem::OpenBeneath(std::string_view relative, int flags, mode_t mode) {
    if (rootFd_ < 0) return -rootError_;
    // An empty path would fail with ENOENT; "." opens the root folder itself.
    const std::string path = relative.empty() ? std::string(".") : std::string(relative);
    flags |= O_CLOEXEC;
    if (resolution_ == Resolution::Auto && haveOpenat2.load(std::memory_order_relaxed)) {
        const int fd = OpenResolvedBeneath(rootFd_, path.c_str(), flags, mode);
        if (fd != -ENOSYS) return fd;
        // The flag is shared by all instances. Relaxed order is enough: a thread that still sees
        // the old value gets ENOSYS too and falls back in the same way.
        haveOpenat2.store(false, std::memory_order_relaxed);
    }
    return OpenStepwise(rootFd_, path, flags, mode);
}

// For "a/b/c" it opens "a", then "b" in it, and then "c" with the caller's flags. Each
// intermediate descriptor is closed once the next step is done, but `dir` stays the caller's.
int CMediumFileSystem::OpenStepwise(int dir, std::string_view relative, int flags, mode_t mode) {
    int current = dir;
    for (std::size_t start = 0;;) {
        const std::size_t slash = relative.find('/', start);
        const bool last = slash == std::string_view::npos;
        const std::string name(relative.substr(start, last ? slash : slash - start));
        // O_NOFOLLOW does not stop "..", which is no link, so each one is refused here, with the
        // error RESOLVE_BENEATH gives for an escape.
        if (name == "..") {
            if (current != dir) ::close(current);
            return -EXDEV;
        }
        const int fd =
            last ? ::openat(current, name.c_str(), flags | O_NOFOLLOW, mode)
                 : ::openat(current, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved at once, since IsLinkAt and close may overwrite errno.
        int err = fd < 0 ? errno : 0;
        // O_NOFOLLOW with O_DIRECTORY meets a link as "not a folder"; openat2 says ELOOP.
        if (err == ENOTDIR && IsLinkAt(current, name.c_str())) err = ELOOP;
        if (current != dir) ::close(current);
        if (err) return -err;
        if (last) return fd;
        current = fd;
        start = slash + 1;
    }
}

CMediumFileSystem::Folder CMediumFileSystem::ParentOf(std::string_view relative,
                                                      const char*& name) {
    // For "a/b/c.txt" the slash is at 3, the parent is "a/b" and the name starts at 4. `name`
    // points into the caller's string, which has to outlive its use.
    const std::size_t slash = relative.rfind('/');
    const std::string_view parent =
        slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
    // Views into a null-terminated string end where it ends.
    name = relative.empty() ? "." : relative.data() + (parent.empty() ? 0 : slash + 1);
    if (rootFd_ < 0) return Folder(-rootError_, false);
    // Sharing root_ keeps the descriptor open for this operation even if SetMediumRoot replaces
    // the root meanwhile.
    if (parent.empty()) return Folder(root_);
    // A free slot has `used` 0 and a filled one at least 1, so free slots are taken before any
    // held folder is dropped.
    Held* oldest = &held_[0];
    for (Held& held : held_) {
        if (held.folder && held.path == parent) {
            held.used = ++uses_;
            return Folder(held.folder);
        }
        if (held.used < oldest->used) oldest = &held;
    }
    // O_PATH is enough for the calls that take a folder descriptor and a name, and needs no read
    // permission on the folder.
    const int fd = OpenBeneath(parent, O_PATH | O_DIRECTORY);
    if (fd < 0 || runs_ == 0) return Folder(fd, true);
    // The folder used longest ago makes room: never the one an operation asked for just
    // before (a rename asks for two). An operation still using it keeps it open.
    std::shared_ptr<OpenFolder> opened;
    std::string path;
    // Whatever can throw happens before the slot is touched, so running out of memory leaves the
    // held list as it was and merely costs the reuse.
    try {
        opened = std::make_shared<OpenFolder>(fd);
        path.assign(parent);
    } catch (...) {
        // Once `opened` exists it owns the descriptor; an owning Folder made from `fd` as well
        // would close it twice.
        return opened ? Folder(std::move(opened)) : Folder(fd, true);
    }
    oldest->folder = opened;
    oldest->path.swap(path);
    oldest->used = ++uses_;
    return Folder(std::move(opened));
}

// Needed because the held list is searched by path: after a rename or removal the old path may
// name another folder, and a stale entry would send operations to the wrong one.
void CMediumFileSystem::Forget(std::string_view relative) {
    for (Held& held : held_) {
        if (held.folder && AtOrBelow(held.path, relative)) held = Held{};
    }
}

// Drops the list's references only; a folder that an operation still shares is closed when that
// operation ends. Outside the destructor, mutex_ must be held.
void CMediumFileSystem::LetHeldGo() {
    for (Held& held : held_) held = Held{};
}

// Has a mutex of its own, so reads and writes do not wait while another thread opens folders under
// mutex_.
bool CMediumFileSystem::IsOwn(int fd) {
    std::lock_guard lock(fdMutex_);
    return ownFds_.count(fd) != 0;
}

int CMediumFileSystem::StatBelow(const std::string& relative, FileStat& out,
                                 std::unique_lock<std::mutex>& lock) {
    struct stat st;
    if (runs_ > 0) {
        // In a run the folder stays open for the operations that follow.
        const char* name = nullptr;
        const Folder parent = ParentOf(relative, name);
        lock.unlock();
        if (parent.error()) return parent.error();
        if (::fstatat(parent.fd(), name, &st, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    } else {
        // Together these flags open a link itself instead of failing on it, so fstat can report it
        // as a link.
        const int fd = OpenBeneath(relative, O_PATH | O_NOFOLLOW);
        lock.unlock();
        if (fd < 0) return -fd;
        // The error is taken before the close below can change errno.
        const int err = Result(::fstat(fd, &st));
        ::close(fd);
        if (err) return err;
    }
    posix::Fill(st, out);
    return 0;
}

int CMediumFileSystem::Stat(const std::string& path, FileStat& out) {
    out = FileStat{};
    std::string relative;
    {
        std::unique_lock lock(mutex_);
        if (Below(path, relative)) {
            const int err = StatBelow(relative, out, lock);
            // StatBelow reports a link as a success, so Stat has to turn it into ELOOP here, and
            // clears `out` so that the link's own data does not reach the caller.
            if (err == 0 && out.type != FileType::Link) return 0;
            out = FileStat{};
            return err ? err : ELOOP;  // a link of the medium leads nowhere
        }
    }
    return outside_.Stat(path, out);
}

int CMediumFileSystem::Lstat(const std::string& path, FileStat& out) {
    out = FileStat{};
    std::string relative;
    {
        std::unique_lock lock(mutex_);
        if (Below(path, relative)) {
            const int err = StatBelow(relative, out, lock);
            if (err) out = FileStat{};
            return err;
        }
    }
    return outside_.Lstat(path, out);
}

int CMediumFileSystem::OpenFile(const std::string& path, unsigned flags, mode_t mode, int& fd) {
    fd = -1;
    std::string relative;
    {
        std::unique_lock lock(mutex_);
        if (Below(path, relative)) {
            // The openat in a run goes straight to the system, without OpenBeneath, so this flag
            // is what stops it from following a link in the last component.
            const int oflags = posix::OpenFlagsOf(flags) | O_NOFOLLOW;
            int opened = -1;
            if (runs_ > 0) {
                const char* name = nullptr;
                const Folder parent = ParentOf(relative, name);
                lock.unlock();
                if (parent.error()) return parent.error();
                opened = ::openat(parent.fd(), name, oflags, mode);
                if (opened < 0) return errno;
            } else {
                opened = OpenBeneath(relative, oflags, mode);
                lock.unlock();
                if (opened < 0) return -opened;
            }
            // Registered before the caller gets the number, as Read or Close would otherwise send
            // it to outside_. If that fails, the file is closed and `fd` stays -1.
            try {
                std::lock_guard fdLock(fdMutex_);
                ownFds_.insert(opened);
            } catch (...) {
                ::close(opened);
                return ENOMEM;
            }
            fd = opened;
            return 0;
        }
    }
    return outside_.OpenFile(path, flags, mode, fd);
}

int CMediumFileSystem::Read(int fd, void* buffer, std::size_t size, std::size_t& got) {
    return (IsOwn(fd) ? RealFileSystem() : outside_).Read(fd, buffer, size, got);
}

int CMediumFileSystem::Write(int fd, const void* data, std::size_t size) {
    return (IsOwn(fd) ? RealFileSystem() : outside_).Write(fd, data, size);
}

int CMediumFileSystem::Sync(int fd) {
    return (IsOwn(fd) ? RealFileSystem() : outside_).Sync(fd);
}

int CMediumFileSystem::SyncFileSystemOf(int fd) {
    return (IsOwn(fd) ? RealFileSystem() : outside_).SyncFileSystemOf(fd);
}

int CMediumFileSystem::SpaceOf(int fd, FileSystemSpace& out) {
    return (IsOwn(fd) ? RealFileSystem() : outside_).SpaceOf(fd, out);
}

// The number is removed from the set before the close. The system may reuse it at once, and
// erasing afterwards could remove the entry that another thread's OpenFile had just added.
int CMediumFileSystem::Close(int fd) {
    bool own = false;
    {
        std::lock_guard lock(fdMutex_);
        own = ownFds_.erase(fd) != 0;
    }
    return (own ? RealFileSystem() : outside_).Close(fd);
}

int CMediumFileSystem::RenameBelow(const std::string& from, const std::string& to, bool replace,
                                   std::unique_lock<std::mutex>& lock) {
    const char* fromName = nullptr;
    const char* toName = nullptr;
    // Both parents are looked up under the same hold of the lock, and the two objects keep them
    // open after it is let go.
    const Folder fromFolder = ParentOf(from, fromName);
    if (fromFolder.error()) return fromFolder.error();
    const Folder toFolder = ParentOf(to, toName);
    if (toFolder.error()) return toFolder.error();
    lock.unlock();
    const int err = replace ? Result(::renameat(fromFolder.fd(), fromName, toFolder.fd(), toName))
                            : posix::RenameNoReplaceAt(fromFolder.fd(), fromName, toFolder.fd(),
                                                       toName, noReplace_);
    if (err == 0) {
        // Taken again because Forget changes the held list; the caller's unique_lock releases it
        // on return.
        lock.lock();
        Forget(from);
        // A replaced target may have been an empty folder that is still held. Without replacing,
        // success means that nothing stood there.
        if (replace) Forget(to);
    }
    return err;
}

int CMediumFileSystem::Rename(const std::string& from, const std::string& to) {
    std::string source, target;
    {
        std::unique_lock lock(mutex_);
        const bool inside = Below(from, source);
        // Exactly one path below the root gives EXDEV without a system call, even if both lie on
        // the same file system. With neither below, the call goes to outside_ after the lock is
        // released.
        if (inside != Below(to, target)) return EXDEV;
        if (inside) return RenameBelow(source, target, true, lock);
    }
    return outside_.Rename(from, to);
}

int CMediumFileSystem::RenameNoReplace(const std::string& from, const std::string& to) {
    std::string source, target;
    {
        std::unique_lock lock(mutex_);
        const bool inside = Below(from, source);
        if (inside != Below(to, target)) return EXDEV;
        if (inside) return RenameBelow(source, target, false, lock);
    }
    return outside_.RenameNoReplace(from, to);
}

// `name` points into `relative`, which the caller owns, so it stays valid during `inside`. The
// lock is released before either callable runs, so RemoveFolder can take it again afterwards.
template <class InsideCall, class OutsideCall>
int CMediumFileSystem::OnEntry(const std::string& path, std::string& relative, InsideCall inside,
                               OutsideCall outside) {
    {
        std::unique_lock lock(mutex_);
        if (Below(path, relative)) {
            const char* name = nullptr;
            const Folder parent = ParentOf(relative, name);
            lock.unlock();
            if (parent.error()) return parent.error();
            return inside(parent.fd(), name);
        }
    }
    return outside();
}

int CMediumFileSystem::Unlink(const std::string& path) {
    std::string relative;
    // With flags 0 unlinkat refuses folders; those go through RemoveFolder.
    return OnEntry(
        path, relative,
        [](int parent, const char* name) { return Result(::unlinkat(parent, name, 0)); },
        [&] { return outside_.Unlink(path); });
}

int CMediumFileSystem::MakeFolder(const std::string& path, mode_t mode) {
    std::string relative;
    return OnEntry(
        path, relative,
        [mode](int parent, const char* name) { return Result(::mkdirat(parent, name, mode)); },
        [&] { return outside_.MakeFolder(path, mode); });
}

int CMediumFileSystem::RemoveFolder(const std::string& path) {
    std::string relative;
    // Set only for a removal below the root. After one outside it `relative` is still empty, which
    // Forget would read as the root and so drop every held folder.
    bool removedBelow = false;
    const int err = OnEntry(
        path, relative,
        [&removedBelow](int parent, const char* name) {
            // For the root itself the name is ".", which the system refuses to remove with EINVAL.
            const int e = Result(::unlinkat(parent, name, AT_REMOVEDIR));
            removedBelow = e == 0;
            return e;
        },
        [&] { return outside_.RemoveFolder(path); });
    if (removedBelow) {
        std::lock_guard lock(mutex_);
        Forget(relative);
    }
    return err;
}

int CMediumFileSystem::ListFolder(const std::string& path, std::vector<FolderEntry>& out) {
    out.clear();
    std::string relative;
    bool inside = false;
    int fd = -1;
    {
        std::lock_guard lock(mutex_);
        inside = Below(path, relative);
        // Opened afresh even in a run: the held folders are O_PATH descriptors, which cannot be
        // read for a listing.
        if (inside) fd = OpenBeneath(relative, O_RDONLY | O_DIRECTORY);
    }
    if (!inside) return outside_.ListFolder(path, out);
    // The descriptor is this call's own: the listing needs no lock.
    return fd < 0 ? -fd : posix::ListOpenFolder(fd, out);
}

int CMediumFileSystem::ChangeMode(const std::string& path, mode_t mode) {
    std::string relative;
    return OnEntry(
        path, relative,
        [mode](int parent, const char* name) {
            // Refused (EOPNOTSUPP) for a link, never passed on to its target.
            return Result(::fchmodat(parent, name, mode, AT_SYMLINK_NOFOLLOW));
        },
        [&] { return outside_.ChangeMode(path, mode); });
}

int CMediumFileSystem::SetModifiedTime(const std::string& path, const timespec& time) {
    std::string relative;
    return OnEntry(
        path, relative,
        [&time](int parent, const char* name) {
            // The first entry is the access time, left as it is by UTIME_OMIT; the second is the
            // modification time.
            const timespec times[2] = {{0, UTIME_OMIT}, time};
            return Result(::utimensat(parent, name, times, AT_SYMLINK_NOFOLLOW));
        },
        [&] { return outside_.SetModifiedTime(path, time); });
}

void CMediumFileSystem::BeginRun() {
    {
        std::lock_guard lock(mutex_);
        ++runs_;
    }
    outside_.BeginRun();
}

void CMediumFileSystem::EndRun() {
    {
        std::lock_guard lock(mutex_);
        // Runs nest: with two open, the first EndRun goes from 2 to 1 and keeps the folders, the
        // second reaches 0 and lets them go. A surplus EndRun leaves the count at 0, but is still
        // passed on to outside_.
        if (runs_ > 0 && --runs_ == 0) LetHeldGo();
    }
    outside_.EndRun();
}

}  // namespace orvo

// The deletions and renames of `rename_floor` (the first file of each record folder deleted,
// every later one moved down one name), each record folder's as one linked io_uring chain.
// The kernel runs a chain's operations in order and different chains side by side on its
// own worker threads, while the calling thread only submits and waits. With --records, every
// change is preceded in its chain by the write of a journal record (one log per record
// folder, in MEDIUM/.rename-chains/), as a journaled conversion would write it. With
// --durable as well, each deleted file is moved into MEDIUM/.rename-chains/kept/ instead, and
// after the last chain the file system is flushed (syncfs) and the kept files are deleted, as a
// journaled conversion commits.
//
//   rename_chains MEDIUM [--records [--durable]]
#include <fcntl.h>
#include <linux/io_uring.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "SortedNames.h"

namespace {

using orvo::bench::SortedNames;

// One record folder's changes, in order; every buffer lives until the chain completes.
struct Chain {
    int folder = -1;                   // O_PATH descriptor of the record folder
    std::vector<std::string> names;    // names[0] is deleted, names[i] becomes names[i - 1]
    int log = -1;                      // with --records
    int kept = -1;                     // with --durable: the folder deleted files move to,
    std::string keptName;              // under the record folder's name
    std::vector<std::string> records;  // one per change
    unsigned size() const { return static_cast<unsigned>(names.size() * (log < 0 ? 1 : 2)); }
};

// A submission and a completion ring, mapped from the kernel.
class Ring {
public:
    bool Open(unsigned entries) {
        io_uring_params p{};
        fd_ = static_cast<int>(::syscall(__NR_io_uring_setup, entries, &p));
        if (fd_ < 0) return false;
        const std::size_t sqBytes = p.sq_off.array + p.sq_entries * sizeof(unsigned);
        const std::size_t cqBytes = p.cq_off.cqes + p.cq_entries * sizeof(io_uring_cqe);
        const bool single = p.features & IORING_FEAT_SINGLE_MMAP;
        char* sq = Map(single ? std::max(sqBytes, cqBytes) : sqBytes, IORING_OFF_SQ_RING);
        char* cq = single ? sq : Map(cqBytes, IORING_OFF_CQ_RING);
        sqes_ = reinterpret_cast<io_uring_sqe*>(
            Map(p.sq_entries * sizeof(io_uring_sqe), IORING_OFF_SQES));
        if (!sq || !cq || !sqes_) return false;
        sqHead_ = reinterpret_cast<unsigned*>(sq + p.sq_off.head);
        sqTail_ = reinterpret_cast<unsigned*>(sq + p.sq_off.tail);
        sqMask_ = *reinterpret_cast<unsigned*>(sq + p.sq_off.ring_mask);
        sqArray_ = reinterpret_cast<unsigned*>(sq + p.sq_off.array);
        cqHead_ = reinterpret_cast<unsigned*>(cq + p.cq_off.head);
        cqTail_ = reinterpret_cast<unsigned*>(cq + p.cq_off.tail);
        cqMask_ = *reinterpret_cast<unsigned*>(cq + p.cq_off.ring_mask);
        cqes_ = reinterpret_cast<io_uring_cqe*>(cq + p.cq_off.cqes);
        sqEntries_ = p.sq_entries;
        cqEntries_ = p.cq_entries;
        tail_ = *sqTail_;
        return true;
    }

    // Room for `n` more operations, counting those submitted and not yet reaped.
    bool HasRoomFor(unsigned n) const {
        const unsigned head = std::atomic_ref<unsigned>(*sqHead_).load(std::memory_order_acquire);
        return tail_ - head + n <= sqEntries_ && inFlight_ + queued_ + n <= cqEntries_;
    }
    // A zeroed entry, queued; `link` runs the next one only after this one succeeded.
    io_uring_sqe& Queue(bool link) {
        const unsigned index = tail_++ & sqMask_;
        io_uring_sqe& sqe = sqes_[index];
        std::memset(&sqe, 0, sizeof sqe);
        if (link) sqe.flags = IOSQE_IO_LINK;
        sqArray_[index] = index;
        ++queued_;
        return sqe;
    }
    bool idle() const { return inFlight_ == 0 && queued_ == 0; }

    // Submits what is queued, waits for at least one completion and reaps them all. False when
    // the kernel refused or an operation failed (`failure` holds its -errno).
    bool SubmitAndReap(int& failure) {
        std::atomic_ref<unsigned>(*sqTail_).store(tail_, std::memory_order_release);
        if (::syscall(__NR_io_uring_enter, fd_, queued_, 1, IORING_ENTER_GETEVENTS, nullptr, 0) <
            0) {
            failure = -errno;
            return false;
        }
        inFlight_ += queued_;
        queued_ = 0;
        unsigned head = *cqHead_;
        const unsigned tail = std::atomic_ref<unsigned>(*cqTail_).load(std::memory_order_acquire);
        bool ok = true;
        for (; head != tail; ++head, --inFlight_) {
            const int result = cqes_[head & cqMask_].res;
            if (result < 0 && ok) failure = result, ok = false;
        }
        std::atomic_ref<unsigned>(*cqHead_).store(head, std::memory_order_release);
        return ok;
    }

private:
    char* Map(std::size_t bytes, off_t what) {
        void* p =
            ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_POPULATE, fd_, what);
        return p == MAP_FAILED ? nullptr : static_cast<char*>(p);
    }

    int fd_ = -1;
    io_uring_sqe* sqes_ = nullptr;
    io_uring_cqe* cqes_ = nullptr;
    unsigned *sqHead_ = nullptr, *sqTail_ = nullptr, *sqArray_ = nullptr;
    unsigned *cqHead_ = nullptr, *cqTail_ = nullptr;
    unsigned sqMask_ = 0, cqMask_ = 0, sqEntries_ = 0, cqEntries_ = 0;
    unsigned tail_ = 0, queued_ = 0, inFlight_ = 0;
};

// Queues the chain of one record folder: [record,] unlink, then [record,] rename each.
void QueueChain(Ring& ring, const Chain& chain) {
    const std::size_t count = chain.names.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (chain.log >= 0) {
            io_uring_sqe& write = ring.Queue(true);
            write.opcode = IORING_OP_WRITE;
            write.fd = chain.log;
            write.addr = reinterpret_cast<__u64>(chain.records[i].data());
            write.len = static_cast<__u32>(chain.records[i].size());
            write.off = static_cast<__u64>(-1);  // at the file's position
        }
        io_uring_sqe& change = ring.Queue(i + 1 < count);
        change.fd = chain.folder;
        change.addr = reinterpret_cast<__u64>(chain.names[i].c_str());
        if (i == 0 && chain.kept >= 0) {
            change.opcode = IORING_OP_RENAMEAT;
            change.len = static_cast<__u32>(chain.kept);
            change.addr2 = reinterpret_cast<__u64>(chain.keptName.c_str());
        } else if (i == 0) {
            change.opcode = IORING_OP_UNLINKAT;
        } else {
            change.opcode = IORING_OP_RENAMEAT;
            change.len = static_cast<__u32>(chain.folder);
            change.addr2 = reinterpret_cast<__u64>(chain.names[i - 1].c_str());
        }
    }
}

// A record as the journal writes it: the kind, then each field as "<length>:<bytes>".
std::string Record(const std::string& from, const std::string& to) {
    return "R" + std::to_string(from.size()) + ":" + from + std::to_string(to.size()) + ":" + to +
           "\n";
}

}  // namespace

int main(int argc, char** argv) {
    const bool records = argc >= 3 && std::strcmp(argv[2], "--records") == 0;
    const bool durable = argc == 4 && std::strcmp(argv[3], "--durable") == 0;
    if (argc < 2 || argc > 4 || (argc >= 3 && !records) || (argc == 4 && !durable)) {
        std::fprintf(stderr, "usage: rename_chains MEDIUM [--records [--durable]]\n");
        return 2;
    }
    const std::string medium = std::string(argv[1]) + "/";
    const std::string work = "SURVEY/TISEKI/WORK/";
    const std::string logs = medium + ".rename-chains/";
    const std::string keptPath = logs + "kept/";
    if (records && ::mkdir(logs.c_str(), 0700) != 0) {
        std::perror(logs.c_str());
        return 1;
    }
    int kept = -1;
    if (durable) {
        if (::mkdir(keptPath.c_str(), 0700) != 0) {
            std::perror(keptPath.c_str());
            return 1;
        }
        kept = ::open(keptPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (kept < 0) return 1;
    }
    std::vector<Chain> chains;
    for (const std::string& area : SortedNames(medium + work)) {
        Chain chain;
        chain.names = SortedNames(medium + work + area + "/");
        if (chain.names.empty()) continue;
        chain.folder = ::open((medium + work + area).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (chain.folder < 0) return 1;
        chain.kept = kept;
        chain.keptName = area;
        if (records) {
            chain.log =
                ::open((logs + area).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (chain.log < 0) return 1;
            const std::string folder = work + area + "/";
            chain.records.push_back(Record(folder + chain.names[0], ""));
            for (std::size_t i = 1; i < chain.names.size(); ++i)
                chain.records.push_back(
                    Record(folder + chain.names[i], folder + chain.names[i - 1]));
        }
        chains.push_back(std::move(chain));
    }

    Ring ring;
    if (!ring.Open(4096)) {
        std::perror("io_uring_setup");
        return 1;
    }
    std::size_t next = 0;
    int failure = 0;
    while (next < chains.size() || !ring.idle()) {
        while (next < chains.size() && ring.HasRoomFor(chains[next].size()))
            QueueChain(ring, chains[next++]);
        if (ring.idle()) {
            std::fprintf(stderr, "rename_chains: a record folder too large for one chain\n");
            return 1;
        }
        if (!ring.SubmitAndReap(failure)) {
            std::fprintf(stderr, "rename_chains: %s\n", std::strerror(-failure));
            return 1;
        }
    }
    if (durable) {
        // The commit: everything flushed, then what the journal kept deleted.
        const int root = ::open(medium.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (root < 0 || ::syncfs(root) != 0) {
            std::perror("syncfs");
            return 1;
        }
        for (const std::string& name : SortedNames(keptPath))
            if (::unlink((keptPath + name).c_str()) != 0) return 1;
    }
    return 0;
}

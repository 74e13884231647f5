#include "core/sys/StatBehind.h"

#include <memory>
#include <utility>

namespace orvo {
namespace {

// About two milliseconds of stats: a thread's start is small beside it, and the last batch,
// which the caller waits for, is short.
constexpr std::size_t kBatchFiles = 2048;

}  // namespace

CStatBehind::~CStatBehind() {
    for (auto& batch : sent_) {
        if (batch.valid()) batch.wait();
    }
}

void CStatBehind::Add(std::string_view path, const FileStat& known) {
    if (batch_.ends.empty()) {
        batch_.names.reserve(kBatchFiles * 64);
        batch_.ends.reserve(kBatchFiles);
        batch_.stats.reserve(kBatchFiles);
    }
    batch_.names.append(path);
    batch_.ends.push_back(batch_.names.size());
    batch_.stats.push_back(known);
    if (batch_.ends.size() >= kBatchFiles) Send();
}

std::vector<FileStat> CStatBehind::LookAt(IFileSystem& fs, Batch& batch) {
    std::string path;  // one buffer for every name of the batch
    std::size_t begin = 0;
    for (std::size_t i = 0; i < batch.ends.size(); ++i) {
        FileStat& st = batch.stats[i];
        if (st.type == FileType::None) {
            path.assign(batch.names, begin, batch.ends[i] - begin);
            if (fs.Stat(path, st) != 0) st = FileStat{};
        }
        begin = batch.ends[i];
    }
    return std::move(batch.stats);
}

void CStatBehind::Send() {
    // Shared with the task, so that a task that cannot be started leaves the batch here.
    auto batch = std::make_shared<Batch>(std::move(batch_));
    batch_ = Batch{};
    sent_.emplace_back();
    try {
        sent_.back() =
            std::async(std::launch::async, [&fs = fs_, batch] { return LookAt(fs, *batch); });
        return;
    } catch (...) {
        // No thread for it: the batch is looked at here.
    }
    std::promise<std::vector<FileStat>> looked;
    looked.set_value(LookAt(fs_, *batch));
    sent_.back() = looked.get_future();
}

std::vector<FileStat> CStatBehind::Take() {
    // The batch not sent is looked at here while the threads finish theirs.
    const std::vector<FileStat> last = LookAt(fs_, batch_);
    batch_ = Batch{};
    std::vector<FileStat> stats;
    for (auto& batch : sent_) {
        std::vector<FileStat> looked = batch.get();
        if (stats.empty()) {
            stats = std::move(looked);
        } else {
            stats.insert(stats.end(), looked.begin(), looked.end());
        }
    }
    sent_.clear();
    stats.insert(stats.end(), last.begin(), last.end());
    return stats;
}

}  // namespace orvo

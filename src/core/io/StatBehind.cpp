#include "core/io/StatBehind.h"

#include <memory>
#include <utility>

namespace orvo {
namespace {

// About two milliseconds of stats: a thread's start is small beside it, and the last batch,
// which the caller waits for, is short.
constexpr std::size_t kBatchFiles = 2048;

void LookAt(IFileSystem& fs, std::vector<StatOfFile>& files) {
    for (StatOfFile& file : files) {
        if (file.stat.type != FileType::None) continue;
        if (fs.Stat(file.path, file.stat) != 0) file.stat = FileStat{};
    }
}

}  // namespace

CStatBehind::~CStatBehind() {
    for (auto& batch : sent_) {
        if (batch.valid()) batch.wait();
    }
}

void CStatBehind::Add(std::string path, const FileStat& known) {
    if (batch_.empty()) batch_.reserve(kBatchFiles);
    batch_.push_back({std::move(path), known});
    if (batch_.size() >= kBatchFiles) Send();
}

void CStatBehind::Send() {
    // Shared with the task, so that a task that cannot be started leaves the batch here.
    auto files = std::make_shared<std::vector<StatOfFile>>(std::move(batch_));
    batch_.clear();
    sent_.emplace_back();
    try {
        sent_.back() = std::async(std::launch::async, [&fs = fs_, files] {
            LookAt(fs, *files);
            return std::move(*files);
        });
        return;
    } catch (...) {
        // No thread for it: the batch is looked at here.
    }
    LookAt(fs_, *files);
    std::promise<std::vector<StatOfFile>> looked;
    looked.set_value(std::move(*files));
    sent_.back() = looked.get_future();
}

std::vector<StatOfFile> CStatBehind::Take() {
    std::vector<StatOfFile> files;
    for (auto& batch : sent_) {
        std::vector<StatOfFile> looked = batch.get();
        if (files.empty()) {
            files = std::move(looked);
        } else {
            files.insert(files.end(), std::make_move_iterator(looked.begin()),
                         std::make_move_iterator(looked.end()));
        }
    }
    sent_.clear();
    LookAt(fs_, batch_);
    files.insert(files.end(), std::make_move_iterator(batch_.begin()),
                 std::make_move_iterator(batch_.end()));
    batch_.clear();
    return files;
}

}  // namespace orvo

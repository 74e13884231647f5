#include "core/operations/LoadedMediumCheck.h"

#include <algorithm>
#include <utility>

#include "core/base/PathOps.h"
#include "core/fileops/Prompt.h"
#include "core/model/MediaSession.h"
#include "core/names/MediaPath.h"
#include "core/sys/FileSystem.h"
#include "core/sys/StatBehind.h"

namespace orvo {
namespace {

constexpr std::size_t kLinesShown = 5;

FileStat StatNow(IFileSystem& fs, const std::string& path) {
    FileStat st;
    if (fs.Stat(path, st) != 0) st = FileStat{};
    return st;
}

// The same entry with the same content as far as the file system tells: a file written in
// place gets another size or modification time, a file put in its place another inode.
bool SameAsLoaded(const FileStat& now, const FileStat& then) {
    return now.type == then.type && now.device == then.device && now.inode == then.inode &&
           now.size == then.size && now.modified.tv_sec == then.modified.tv_sec &&
           now.modified.tv_nsec == then.modified.tv_nsec;
}

}  // namespace

std::vector<std::string> FindChangesSinceLoad(CMediaSession& session) {
    IFileSystem& fs = session.fs();
    const std::string media = NormalizeFolderPath(session.folderPath());
    const LoadedFiles& loaded = session.loadedFiles();
    std::vector<std::string> changed;
    // The folder is opened again by its name, as the lock was taken: another medium mounted in
    // the place of the one loaded holds other entries.
    fs.SetMediumRoot(media);
    CFileSystemRun run(fs);

    // A management file is found by its fixed name, ignoring case: one made in another case
    // after loading is what the conversion would now rewrite.
    const std::pair<const LoadedFile*, const char*> management[] = {
        {&loaded.index, "INDEX_D.XML"},
        {&loaded.survey, "SURVEY/SURVEY.XML"},
        {&loaded.survTsk, "SURVEY/TISEKI/SURV_TSK.XML"},
    };
    for (const auto& [file, name] : management) {
        if (file->path.empty()) continue;
        const std::string now = ResolveMediaPath(fs, media, name);
        if (now != file->path || !SameAsLoaded(StatNow(fs, now), file->stat))
            changed.push_back(file->path);
    }

    // The rows loading added keep their source paths until a conversion places them.
    const std::size_t rows = std::min(loaded.deliverables.size(),
                                      static_cast<std::size_t>(session.GetDeliverableCount()));
    CStatBehind looking(fs);
    for (std::size_t row = 0; row < rows; ++row)
        looking.Add(session.GetDeliverable(static_cast<int>(row)).sourcePath);
    const std::vector<FileStat> now = looking.Take();
    for (std::size_t row = 0; row < rows; ++row) {
        if (!SameAsLoaded(now[row], loaded.deliverables[row]))
            changed.push_back(session.GetDeliverable(static_cast<int>(row)).sourcePath);
    }
    return changed;
}

std::string DescribeChangesSinceLoad(const std::string& mediaFolder,
                                     const std::vector<std::string>& changed) {
    const std::string media = NormalizeFolderPath(mediaFolder);
    std::string text = kMediumChangedSinceLoad;
    text += "\n次のファイルが読み込んだときと違います。\n";
    for (std::size_t i = 0; i < changed.size() && i < kLinesShown; ++i) {
        const std::string& path = changed[i];
        const bool inside = IsInsideFolder(path, media) && path.size() > media.size();
        text += "・" + (inside ? path.substr(media.size()) : path) + "\n";
    }
    if (changed.size() > kLinesShown)
        text += "ほか" + std::to_string(changed.size() - kLinesShown) + "件\n";
    text += "読み込み直した内容を確かめてから、もう一度変換してください。";
    return text;
}

bool CheckUnchangedSinceLoad(CMediaSession& session) {
    const std::vector<std::string> changed = FindChangesSinceLoad(session);
    if (changed.empty()) return true;
    session.prompt().Show(DescribeChangesSinceLoad(session.folderPath(), changed), MsgIcon::Error);
    return false;
}

}  // namespace orvo

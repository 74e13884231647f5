#include "media/DeliverablePlacement.h"

#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/AsciiCase.h"
#include "app/FolderNameCache.h"
#include "app/MediaPath.h"
#include "app/MediaSession.h"
#include "app/PathOps.h"
#include "app/Prompt.h"

namespace orvo {
namespace {

constexpr const char* kAborted =
    "変換を中止しました。納品媒体フォルダ内が不適切な状態になっている可能性があります。";

// Paths of the medium are equal when they name the same entry ignoring ASCII case.
std::string PathKey(std::string_view path) {
    std::string key = LexicallyNormal(path);
    for (char& c : key) c = ToLowerAscii(c);
    return key;
}

// The record folder of one area.
struct AreaFolder {
    std::string path;                      // as it exists on disk, ending in "/"
    std::string key;                       // PathKey(path)
    bool checked = false, inside = false;  // whether its files lie inside the medium
};

// Where one entry belongs on the medium.
struct Slot {
    const AreaFolder* folder = nullptr;  // null: the entry's area is not in the area list
    std::string destination;             // folder + registered name; empty for an entry not placed
    std::string destinationKey;
};

// One run over the deliverable list. Invariant: before a file is overwritten, moved or deleted,
// every later marked entry that still reads it is pointed at a file with the same content
// (the new place of a moved file, or a copy in the work folder), so no row order loses a file.
class CPlacement {
public:
    // The file operations resolve names through one cache of the folders' listings for the
    // whole run: each rename to a free serial would otherwise list its folder again.
    explicit CPlacement(CMediaSession& session)
        : session_(session),
          ops_(session.fileOps()),
          fs_(session.fs()),
          scope_(ops_),
          names_(scope_.cache()) {}
    CPlacement(const CPlacement&) = delete;
    CPlacement& operator=(const CPlacement&) = delete;

    bool Run() {
        if (!Prepare()) return false;
        for (int row = 0; row < session_.GetDeliverableCount(); ++row) {
            const Slot& slot = slots_[static_cast<std::size_t>(row)];
            if (!slot.folder) continue;
            const SEIKAITEM& item = session_.GetDeliverable(row);
            if (!slot.destination.empty()) {
                if (!Place(row, slot)) return false;
            } else if (!item.toRegister) {
                if (!Remove(row, *slot.folder)) return false;
            }
            // A marked entry without a name is left alone: its file is never deleted.
        }
        return true;
    }

private:
    // Derives every slot and indexes the sources of marked entries. False when an area's
    // record folder (also one reached through a symbolic link) or a registered name cannot be
    // used on the medium, or when two entries would be placed at one path; nothing has been
    // touched then.
    bool Prepare() {
        const std::string media = NormalizeFolderPath(session_.folderPath());
        const int count = session_.GetDeliverableCount();
        std::unordered_set<std::string> destinations;
        destinations.reserve(static_cast<std::size_t>(count));
        sourceRows_.reserve(static_cast<std::size_t>(count));
        placed_.reserve(static_cast<std::size_t>(count));
        slots_.assign(static_cast<std::size_t>(count), Slot{});
        for (int row = 0; row < count; ++row) {
            const SEIKAITEM& item = session_.GetDeliverable(row);
            const CAreaData* area = session_.areas().FindArea(item.areaNo);
            if (!area) continue;

            auto [it, added] = folders_.try_emplace(item.areaNo);
            AreaFolder& folder = it->second;
            if (added) {
                if (media.empty() || !IsSafeRelativePath(area->recordFolderPath)) return false;
                folder.path =
                    NormalizeFolderPath(ResolveMediaPath(fs_, media, area->recordFolderPath));
                folder.key = PathKey(folder.path);
                // A record folder reached through a link lies elsewhere: never written.
                if (LeadsThroughLink(fs_, media, folder.path)) return false;
                names_.Index(folder.path);  // one listing answers every name asked in it
            }
            Slot& slot = slots_[static_cast<std::size_t>(row)];
            slot.folder = &folder;
            if (!item.toRegister) continue;

            sourceRows_[PathKey(item.sourcePath)].insert(row);
            if (item.registeredName.empty()) continue;
            if (!IsSafeFileName(item.registeredName)) return false;
            slot.destination = folder.path + item.registeredName;
            // A file name adds no "." or "..": the folder decides for all its files.
            if (!folder.checked) {
                folder.inside = IsInsideFolder(slot.destination, media);
                folder.checked = true;
            }
            if (!folder.inside) return false;
            slot.destinationKey = PathKey(slot.destination);
            if (!destinations.insert(slot.destinationKey).second) return false;
        }
        return true;
    }

    // Brings the file of a marked entry to its destination.
    bool Place(int row, const Slot& slot) {
        const std::string& destination = slot.destination;
        const std::string source = session_.GetDeliverable(row).sourcePath;
        const std::string sourceKey = PathKey(source);
        if (sourceKey == slot.destinationKey) return MarkPlaced(slot.destinationKey);

        if (PathKey(SplitFolder(source)) != slot.folder->key) {
            // From another folder: copy, overwriting what is there; the source stays.
            if (!SaveForLaterEntries(row, destination)) return false;
            if (!ops_.CopyFileWithRetry(source, destination)) return false;
            return MarkPlaced(slot.destinationKey);
        }

        // A file placed for an earlier entry must stay where it is: copy it instead of
        // moving it.
        const bool keepSource = placed_.count(sourceKey) != 0;
        if (!IsFile(destination)) {
            if (keepSource) {
                if (!ops_.CopyFileWithRetry(source, destination)) return false;
            } else {
                if (!ops_.RenameFileWithRetry(source, destination)) return false;
                RedirectLaterEntries(row, sourceKey, destination);
            }
            return MarkPlaced(slot.destinationKey);
        }

        // Another file holds the name: keep it for any later entry, then take its place.
        if (!SaveForLaterEntries(row, destination)) return false;
        if (!ops_.CopyFileWithRetry(source, destination)) return false;
        if (!keepSource) {
            RedirectLaterEntries(row, sourceKey, destination);
            if (!ops_.DeleteFileWithRetry(source)) return false;
        }
        return MarkPlaced(slot.destinationKey);
    }

    // Deletes the file of an unmarked entry when it lies in its area's record folder, unless
    // an earlier entry has been placed at that very path.
    bool Remove(int row, const AreaFolder& recordFolder) {
        const std::string source = session_.GetDeliverable(row).sourcePath;
        if (PathKey(SplitFolder(source)) != recordFolder.key) return true;
        if (placed_.count(PathKey(source)) != 0) return true;
        if (!SaveForLaterEntries(row, source)) return false;
        return ops_.DeleteFileWithRetry(source);
    }

    // Later marked rows whose source has the key `key`, in row order.
    std::vector<int> LaterReaders(int row, const std::string& key) const {
        const auto it = sourceRows_.find(key);
        if (it == sourceRows_.end()) return {};
        return {it->second.upper_bound(row), it->second.end()};
    }

    // Before `path` is overwritten or deleted: copies it to the work folder and points every
    // later marked entry that reads it at the copy. False when no work file name is free or
    // the copy was cancelled.
    bool SaveForLaterEntries(int row, const std::string& path) {
        const std::vector<int> readers = LaterReaders(row, PathKey(path));
        if (readers.empty() || !IsFile(path)) return true;
        const std::string copy = ops_.MakeWorkFileName(path);
        if (copy.empty()) return false;
        if (!ops_.CopyFileWithRetry(path, copy)) return false;
        for (int reader : readers) Repoint(reader, copy);
        return true;
    }

    // After the file with the key `fromKey` has moved to `to`: later marked entries read it
    // at `to`.
    void RedirectLaterEntries(int row, const std::string& fromKey, const std::string& to) {
        for (int reader : LaterReaders(row, fromKey)) Repoint(reader, to);
    }

    void Repoint(int row, const std::string& path) {
        const std::string oldKey = PathKey(session_.GetDeliverable(row).sourcePath);
        const auto it = sourceRows_.find(oldKey);
        if (it != sourceRows_.end()) {
            it->second.erase(row);
            if (it->second.empty()) sourceRows_.erase(it);
        }
        session_.SetDeliverableSourcePath(row, path);
        sourceRows_[PathKey(path)].insert(row);
    }

    bool MarkPlaced(const std::string& destinationKey) {
        placed_.insert(destinationKey);
        return true;
    }

    // A file (not a folder) at `path`, its name in any letter case.
    bool IsFile(const std::string& path) const { return ops_.IsExistingFile(path); }

    CMediaSession& session_;
    CFileOps& ops_;
    IFileSystem& fs_;
    CNameCacheScope scope_;
    CFolderNameCache& names_;
    std::unordered_map<int, AreaFolder> folders_;  // by area number; nodes stay put
    std::vector<Slot> slots_;
    // Marked rows by the key of their current source path.
    std::unordered_map<std::string, std::set<int>> sourceRows_;
    // Keys of the destinations filled so far.
    std::unordered_set<std::string> placed_;
};

}  // namespace

bool PlaceDeliverableFiles(CMediaSession& session) {
    if (session.GetDeliverableCount() == 0) return true;
    if (CPlacement(session).Run()) return true;
    session.prompt().Show(kAborted, MsgIcon::Warning);
    return false;
}

}  // namespace orvo

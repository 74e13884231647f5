#include "core/operations/DeliverablePlacement.h"

#include <algorithm>
#include <cerrno>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/base/AsciiCase.h"
#include "core/base/PathOps.h"
#include "core/fileops/NameCacheScope.h"
#include "core/fileops/Prompt.h"
#include "core/model/MediaSession.h"
#include "core/names/FolderNameCache.h"
#include "core/names/MediaPath.h"

namespace orvo {
namespace {

// File names in the placement are the exact names on disk: a source's as loading found it, a
// destination's as registered. Two paths name one entry when their file names are equal as
// spelled and their folders ignoring ASCII case (where case is ignored, a folder of the medium
// is reached in the spelling of whichever management file names it).
std::string PathKey(std::string_view path) {
    std::string key = LexicallyNormal(path);
    const std::size_t name = key.rfind('/') + 1;  // 0 without a "/"; the size for a folder
    for (std::size_t i = 0; i < name; ++i) key[i] = ToLowerAscii(key[i]);
    return key;
}

// Two new names that differ in letter case only would be one file where case is ignored.
std::string FoldedKey(std::string_view path) {
    std::string key = LexicallyNormal(path);
    for (char& c : key) c = ToLowerAscii(c);
    return key;
}

// The suffix of the temporary name a change of letter case only goes through.
constexpr std::string_view kCaseChangeSuffix = ".orvo-case";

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
    int destinationId = -1;              // the key of `destination`, interned
};

// The links in the listings of some record folders, and the entries listed without a type.
struct FolderLinks {
    std::unordered_set<std::string> links, untyped;
    int error = 0;                       // of the first listing that failed
    const AreaFolder* failed = nullptr;  // its folder

    void Add(IFileSystem& fs, const AreaFolder& folder) {
        std::vector<FolderEntry> entries;
        if (const int err = fs.ListFolder(folder.path, entries)) {
            if (!error) {
                error = err;
                failed = &folder;
            }
            return;
        }
        for (const FolderEntry& entry : entries) {
            if (entry.type == FileType::Link) links.insert(folder.path + entry.name);
            if (entry.type == FileType::None) untyped.insert(folder.path + entry.name);
        }
    }
    void Take(FolderLinks& other) {
        links.merge(other.links);
        untyped.merge(other.untyped);
        if (!error) {
            error = other.error;
            failed = other.failed;
        }
    }
};

// The folder of the entry files checked one after another; the entries of one folder follow
// each other, so what is worked out from the folder is kept for the next file.
struct SourceFolder {
    std::string path;     // ending in "/"
    std::string key;      // PathKey(path)
    bool inside = false;  // files in it lie inside the medium
    bool known = false;   // `inside` holds for every plain name in `path`

    // Takes the folder of `file`.
    void Take(const std::string& file, const std::string& media) {
        const std::size_t cut = file.rfind('/') + 1;  // 0 without a "/"
        const std::string_view name = std::string_view(file).substr(cut);
        // A name that is a plain file name lies where its folder lies.
        const bool plain = !name.empty() && name != "." && name != "..";
        if (plain && known && std::string_view(file).substr(0, cut) == path) return;
        path.assign(file, 0, cut);
        key = PathKey(path);
        inside = IsInsideFolder(file, media);
        known = plain;
    }
};

}  // namespace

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

    CMediaSession& session() const { return session_; }

    bool Run() {
        if (!prepared_ && !Prepare()) return false;
        prepared_ = false;  // the run changes what was worked out
        moved_.clear();
        // Nothing is looked up ignoring letter case while the files are placed.
        CExactNamesScope exact(ops_);
        // The renames and deletions in the record folders go on while the next rows are
        // worked out.
        ops_.BeginWriteBehind();
        const bool placed = PlaceRows();
        if (!ops_.EndWriteBehind() || !placed) return false;
        return ConfirmNoLinkMoved();
    }

    bool PlaceRows() {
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

    // Checks every entry against the medium as it is (see CheckDeliverablePlacement).
    std::uint64_t Check(std::uint64_t nameMax, std::vector<ConversionObstacle>& obstacles) {
        if (!Prepare()) {
            if (obstacle_) obstacles.push_back(std::move(*obstacle_));
            return 0;
        }
        const std::string media = NormalizeFolderPath(session_.folderPath());
        std::uint64_t copied = 0;
        std::vector<bool> read(keyIds_.size(), false);  // a source read by an earlier row
        SourceFolder sourceFolder;
        for (int row = 0; row < session_.GetDeliverableCount(); ++row) {
            const Slot& slot = slots_[static_cast<std::size_t>(row)];
            const SEIKAITEM& item = session_.GetDeliverable(row);
            if (!slot.folder || !item.toRegister) continue;

            sourceFolder.Take(item.sourcePath, media);
            if (!CheckSource(item.sourcePath, sourceFolder, obstacles)) continue;
            // A file that leaves its folder or is read twice is copied.
            const auto sourceId =
                static_cast<std::size_t>(sourceIds_[static_cast<std::size_t>(row)]);
            const bool copy = read[sourceId] || sourceFolder.key != slot.folder->key;
            read[sourceId] = true;
            FileStat st;
            if (copy && sourceId != static_cast<std::size_t>(slot.destinationId) &&
                fs_.Stat(item.sourcePath, st) == 0)
                copied += static_cast<std::uint64_t>(std::max<std::int64_t>(st.size, 0));
            // A file already under its name stays as it is.
            if (!slot.destination.empty() &&
                sourceId != static_cast<std::size_t>(slot.destinationId))
                CheckDestination(item.registeredName, *slot.folder, item.sourcePath, nameMax,
                                 obstacles);
        }
        return copied;
    }

private:
    // The file of a marked entry: a regular file, on the medium not reached through a link
    // (one the user added from elsewhere may be).
    bool CheckSource(const std::string& source, const SourceFolder& folder,
                     std::vector<ConversionObstacle>& obstacles) {
        using Kind = ConversionObstacle::Kind;
        FileStat st;
        FileType type = FileType::None;
        if (folder.inside) {
            const CFolderIndex* index = names_.Index(folder.path);
            type = index ? index->TypeOf(std::string_view(source).substr(folder.path.size()))
                         : FileType::None;
            if (type == FileType::None && fs_.Lstat(source, st) == 0) type = st.type;
        } else if (fs_.Stat(source, st) == 0) {
            type = st.type;
        }
        switch (type) {
            case FileType::File:
                break;
            case FileType::None:
                obstacles.push_back({Kind::SourceMissing, source});
                return false;
            case FileType::Link:
                obstacles.push_back({Kind::Link, source});
                return false;
            default:
                obstacles.push_back({Kind::SourceNotRegular, source});
                return false;
        }
        return true;
    }

    // The name an entry is to be given in its record folder, in any letter case (a file
    // system that ignores case has one entry for all spellings): free, the entry's own file
    // (`source`), or held by a file that an entry reads (and that the placement therefore saves
    // or deletes first).
    void CheckDestination(const std::string& name, const AreaFolder& folder,
                          const std::string& source, std::uint64_t nameMax,
                          std::vector<ConversionObstacle>& obstacles) {
        using Kind = ConversionObstacle::Kind;
        if (nameMax != 0 && name.size() > nameMax) {
            obstacles.push_back({Kind::NameTooLong, folder.path + name});
            return;
        }
        const CFolderIndex* index = names_.Index(folder.path);
        if (!index) return;     // the placement's own operations report it
        std::string sourceKey;  // PathKey(source), once a name is found
        index->ForEachCaseVariant(name, [&](std::string_view entry, FileType type) {
            std::string path = folder.path;
            path += entry;
            if (sourceKey.empty()) sourceKey = PathKey(source);
            if (PathKey(path) == sourceKey) return;
            if (type == FileType::Link)
                obstacles.push_back({Kind::Link, std::move(path)});
            else if (type == FileType::Folder || type == FileType::Other)
                obstacles.push_back({Kind::FolderInTheWay, std::move(path)});
            else if (!IsEntryFile(path))
                obstacles.push_back(
                    {entry == name ? Kind::StrayFile : Kind::NameTaken, std::move(path)});
        });
    }

    // True when an entry of the list, marked or not, reads the file at `path`.
    bool IsEntryFile(const std::string& path) const {
        const int id = FindKeyId(PathKey(path));
        return id >= 0 && listed_[static_cast<std::size_t>(id)];
    }

    // Derives every slot and indexes the sources of marked entries. False when an area's
    // record folder (also one reached through a symbolic link) or a registered name cannot be
    // used on the medium, or when two entries would be placed at one path (obstacle_ says
    // which); nothing has been touched then.
    bool Prepare() {
        prepared_ = false;
        folders_.clear();
        keyIds_.clear();
        readers_.clear();
        placed_.clear();
        listed_.clear();
        const std::string media = NormalizeFolderPath(session_.folderPath());
        const int count = session_.GetDeliverableCount();
        std::unordered_set<std::string> destinationsTaken;  // FoldedKey of each destination
        // A source and a destination per row at most.
        keyIds_.reserve(2 * static_cast<std::size_t>(count));
        readers_.reserve(2 * static_cast<std::size_t>(count));
        placed_.reserve(2 * static_cast<std::size_t>(count));
        listed_.reserve(2 * static_cast<std::size_t>(count));
        slots_.assign(static_cast<std::size_t>(count), Slot{});
        sourceIds_.assign(static_cast<std::size_t>(count), -1);
        for (int row = 0; row < count; ++row) {
            const SEIKAITEM& item = session_.GetDeliverable(row);
            const CAreaData* area = session_.areas().FindArea(item.areaNo);
            // The files of unmarked entries, and of entries of an area not in the list, have no
            // readers: they are known as entry files all the same.
            if (!area || !item.toRegister) {
                const int id = KeyId(PathKey(item.sourcePath));
                listed_[static_cast<std::size_t>(id)] = true;
            }
            if (!area) continue;

            auto [it, added] = folders_.try_emplace(item.areaNo);
            AreaFolder& folder = it->second;
            if (added) {
                if (media.empty() || !IsSafeRelativePath(area->recordFolderPath))
                    return Refuse(ConversionObstacle::Kind::UnusableName,
                                  media + area->recordFolderPath);
                folder.path =
                    NormalizeFolderPath(ResolveMediaPath(fs_, media, area->recordFolderPath));
                folder.key = PathKey(folder.path);
                // A record folder reached through a link lies elsewhere: never written.
                if (std::string link = FindLinkOnTheWay(fs_, media, folder.path); !link.empty())
                    return Refuse(ConversionObstacle::Kind::Link, std::move(link));
                names_.Index(folder.path);  // one listing answers every name asked in it
            }
            Slot& slot = slots_[static_cast<std::size_t>(row)];
            slot.folder = &folder;
            if (!item.toRegister) continue;

            const int sourceId = KeyId(PathKey(item.sourcePath));
            listed_[static_cast<std::size_t>(sourceId)] = true;
            sourceIds_[static_cast<std::size_t>(row)] = sourceId;
            readers_[static_cast<std::size_t>(sourceId)].push_back(row);  // rows ascend
            if (item.registeredName.empty()) continue;
            if (!IsSafeFileName(item.registeredName))
                return Refuse(ConversionObstacle::Kind::UnusableName,
                              folder.path + item.registeredName);
            slot.destination = folder.path + item.registeredName;
            // A file name adds no "." or "..": the folder decides for all its files.
            if (!folder.checked) {
                folder.inside = IsInsideFolder(slot.destination, media);
                folder.checked = true;
            }
            if (!folder.inside)
                return Refuse(ConversionObstacle::Kind::UnusableName, slot.destination);
            slot.destinationId = KeyId(PathKey(slot.destination));
            if (!destinationsTaken.insert(FoldedKey(slot.destination)).second)
                return Refuse(ConversionObstacle::Kind::SameDestination, slot.destination);
        }
        prepared_ = true;
        return true;
    }

    bool Refuse(ConversionObstacle::Kind kind, std::string path) {
        obstacle_ = ConversionObstacle{kind, std::move(path)};
        return false;
    }

    // Brings the file of a marked entry to its destination.
    bool Place(int row, const Slot& slot) {
        const std::string& destination = slot.destination;
        const std::string source = session_.GetDeliverable(row).sourcePath;
        const int sourceId = sourceIds_[static_cast<std::size_t>(row)];
        if (sourceId == slot.destinationId) return MarkPlaced(slot.destinationId);
        if (!MakeRoomInOtherCase(row, slot, source)) return false;

        if (PathKey(SplitFolder(source)) != slot.folder->key) {
            // From another folder: copy, overwriting what is there; the source stays.
            if (!SaveForLaterEntries(row, destination)) return false;
            if (!ops_.CopyFileWithRetry(source, destination)) return false;
            return MarkPlaced(slot.destinationId);
        }

        // A file placed for an earlier entry must stay where it is: copy it instead of
        // moving it.
        const bool keepSource = placed_[static_cast<std::size_t>(sourceId)];
        if (!IsFile(destination)) {
            if (keepSource) {
                if (!ops_.CopyFileWithRetry(source, destination)) return false;
            } else {
                if (!Move(source, destination)) return false;
                moved_.push_back(row);
                RedirectLaterEntries(row, sourceId, destination);
            }
            return MarkPlaced(slot.destinationId);
        }

        // Another file holds the name: keep it for any later entry, then take its place.
        if (!SaveForLaterEntries(row, destination)) return false;
        if (!ops_.CopyFileWithRetry(source, destination)) return false;
        if (!keepSource) {
            RedirectLaterEntries(row, sourceId, destination);
            if (!ops_.DeleteFileWithRetry(source)) return false;
        }
        return MarkPlaced(slot.destinationId);
    }

    // The files that hold the name `slot` gives in other letter case, but the entry's own
    // `source`: each is saved for any later entry, then deleted, so that the name is free on a
    // file system that ignores case and the folder keeps one spelling where case counts. A file
    // no entry reads is left alone (the check names it): the placement's operations then fail
    // where case is ignored, and it stays beside the new name where case counts.
    bool MakeRoomInOtherCase(int row, const Slot& slot, const std::string& source) {
        const CFolderIndex* index = names_.Index(slot.folder->path);
        if (!index) return true;
        const std::string_view name = FileNameOf(slot.destination);
        std::vector<std::string> inTheWay;
        index->ForEachCaseVariant(name, [&](std::string_view entry, FileType type) {
            if (entry == name || type == FileType::Folder || type == FileType::Link ||
                type == FileType::Other)
                return;
            std::string path = slot.folder->path;
            path += entry;
            if (PathKey(path) != PathKey(source) && IsEntryFile(path))
                inTheWay.push_back(std::move(path));
        });
        for (const std::string& path : inTheWay) {
            if (!SaveForLaterEntries(row, path) || !ops_.DeleteFileWithRetry(path)) return false;
        }
        return true;
    }

    // Renames `from` to `to` in its folder. A change of letter case only goes through a free
    // temporary name: where case is ignored, `to` is `from` itself.
    bool Move(const std::string& from, const std::string& to) {
        if (!EqualsIgnoreAsciiCase(FileNameOf(from), FileNameOf(to)))
            return ops_.RenameFileWithRetry(from, to);
        const std::string temporary = FreeNameBeside(to);
        return !temporary.empty() && ops_.RenameFileWithRetry(from, temporary) &&
               ops_.RenameFileWithRetry(temporary, to);
    }

    // A rename moves a symbolic link put in place of a source after its folder was listed as
    // it moves a file. Before anything is committed, a fresh listing of each folder a file was
    // moved in (one per folder, not a look per file; the folders shared out between the lanes'
    // number of threads) shows that no new name holds a link; otherwise the rename's message is
    // shown with the error of a link (ELOOP).
    bool ConfirmNoLinkMoved() {
        std::vector<const AreaFolder*> folders;
        {
            std::unordered_set<const AreaFolder*> seen;
            for (const int row : moved_) {
                const AreaFolder* folder = slots_[static_cast<std::size_t>(row)].folder;
                if (seen.insert(folder).second) folders.push_back(folder);
            }
        }
        const std::size_t threads =
            std::clamp<std::size_t>(static_cast<std::size_t>(ops_.writeBehindLanes()), 1,
                                    std::max<std::size_t>(folders.size(), 1));
        std::vector<FolderLinks> found(threads);
        const auto list = [&](std::size_t part) {
            for (std::size_t i = part; i < folders.size(); i += threads)
                found[part].Add(ops_.fs(), *folders[i]);
        };
        std::vector<std::future<void>> others;
        for (std::size_t part = 1; part < threads; ++part) {
            try {
                others.push_back(std::async(std::launch::async, list, part));
            } catch (...) {
                list(part);
            }
        }
        list(0);
        for (std::future<void>& other : others) other.get();

        FolderLinks all;
        for (FolderLinks& part : found) all.Take(part);
        if (all.links.empty() && all.untyped.empty() && !all.error) return true;
        for (const int row : moved_) {
            const Slot& slot = slots_[static_cast<std::size_t>(row)];
            if (slot.folder == all.failed) return Fail(row, all.error);
            const std::string& to = slot.destination;
            FileStat st;
            if (all.links.count(to) != 0 ||
                (all.untyped.count(to) != 0 && ops_.fs().Lstat(to, st) == 0 &&
                 st.type == FileType::Link))
                return Fail(row, ELOOP);
        }
        return true;
    }

    // Shows the message of the rename of `row`'s file that failed with `err`.
    bool Fail(int row, int err) {
        ops_.prompt().Show(
            CFileOps::RenameFailedText(session_.GetDeliverable(row).sourcePath,
                                       slots_[static_cast<std::size_t>(row)].destination, err),
            MsgIcon::Error);
        return false;
    }

    // A name in the folder of `path` that no entry has in any letter case: the file name of
    // `path` with kCaseChangeSuffix, numbered when that is taken. Empty when none is free.
    std::string FreeNameBeside(const std::string& path) {
        const std::string folder(FolderPartOf(path));
        const CFolderIndex* index = names_.Index(folder);
        std::string name(FileNameOf(path));
        name += kCaseChangeSuffix;
        const std::size_t length = name.size();
        for (int n = 1; n <= 999; ++n) {
            if (n > 1) name.replace(length, std::string::npos, "-" + std::to_string(n));
            if (!index || !index->Contains(name)) return folder + name;
        }
        return {};
    }

    // Deletes the file of an unmarked entry when it lies in its area's record folder, unless
    // an earlier entry has been placed at that very path.
    bool Remove(int row, const AreaFolder& recordFolder) {
        const std::string source = session_.GetDeliverable(row).sourcePath;
        if (PathKey(SplitFolder(source)) != recordFolder.key) return true;
        const int id = FindKeyId(PathKey(source));
        if (id >= 0 && placed_[static_cast<std::size_t>(id)]) return true;
        if (!SaveForLaterEntries(row, source)) return false;
        return ops_.DeleteFileWithRetry(source);
    }

    // The number of a path key, given to it the first time it is asked for.
    int KeyId(std::string key) {
        const auto [it, added] =
            keyIds_.try_emplace(std::move(key), static_cast<int>(keyIds_.size()));
        if (added) {
            readers_.emplace_back();
            placed_.push_back(false);
            listed_.push_back(false);
        }
        return it->second;
    }
    // The number of a path key; -1 when it has none (no marked entry reads or fills it).
    int FindKeyId(const std::string& key) const {
        const auto it = keyIds_.find(key);
        return it == keyIds_.end() ? -1 : it->second;
    }

    // Later marked rows whose source has the key numbered `id`, in row order.
    std::vector<int> LaterReaders(int row, int id) const {
        if (id < 0) return {};
        const std::vector<int>& rows = readers_[static_cast<std::size_t>(id)];
        return {std::upper_bound(rows.begin(), rows.end(), row), rows.end()};
    }

    // Before `path` is overwritten or deleted: copies it to the work folder and points every
    // later marked entry that reads it at the copy. False when no work file name is free or
    // the copy was cancelled.
    bool SaveForLaterEntries(int row, const std::string& path) {
        const std::vector<int> readers = LaterReaders(row, FindKeyId(PathKey(path)));
        if (readers.empty() || !IsFile(path)) return true;
        const std::string copy = ops_.MakeWorkFileName(path);
        if (copy.empty()) return false;
        if (!ops_.CopyFileWithRetry(path, copy)) return false;
        for (int reader : readers) Repoint(reader, copy);
        return true;
    }

    // After the file with the key numbered `fromId` has moved to `to`: later marked entries
    // read it at `to`.
    void RedirectLaterEntries(int row, int fromId, const std::string& to) {
        for (int reader : LaterReaders(row, fromId)) Repoint(reader, to);
    }

    // Points the marked entry `row` at `path`.
    void Repoint(int row, const std::string& path) {
        int& sourceId = sourceIds_[static_cast<std::size_t>(row)];
        std::vector<int>& from = readers_[static_cast<std::size_t>(sourceId)];
        const auto at = std::lower_bound(from.begin(), from.end(), row);
        if (at != from.end() && *at == row) from.erase(at);
        session_.SetDeliverableSourcePath(row, path);
        sourceId = KeyId(PathKey(path));
        std::vector<int>& to = readers_[static_cast<std::size_t>(sourceId)];
        to.insert(std::lower_bound(to.begin(), to.end(), row), row);
    }

    bool MarkPlaced(int destinationId) {
        placed_[static_cast<std::size_t>(destinationId)] = true;
        return true;
    }

    // A file (not a folder) at `path`, named exactly so.
    bool IsFile(const std::string& path) const { return ops_.IsExistingFile(path); }

    CMediaSession& session_;
    CFileOps& ops_;
    IFileSystem& fs_;
    CNameCacheScope scope_;
    CFolderNameCache& names_;
    std::unordered_map<int, AreaFolder> folders_;  // by area number; nodes stay put
    std::vector<Slot> slots_;
    // Path keys (PathKey) of sources and destinations, numbered in the order first met; the
    // vectors below are indexed by that number.
    std::unordered_map<std::string, int> keyIds_;
    std::vector<std::vector<int>> readers_;       // marked rows reading the path, ascending
    std::vector<bool> placed_;                    // a destination filled so far
    std::vector<bool> listed_;                    // the file of an entry, marked or not
    std::vector<int> moved_;                      // the rows whose file was renamed, in order
    std::vector<int> sourceIds_;                  // by row: its source's key number; -1 unmarked
    std::optional<ConversionObstacle> obstacle_;  // why Prepare refused
    bool prepared_ = false;                       // Prepare succeeded and no run followed
};

CPreparedPlacement::CPreparedPlacement() noexcept = default;
CPreparedPlacement::~CPreparedPlacement() = default;

std::uint64_t CheckDeliverablePlacement(CMediaSession& session, std::uint64_t nameMax,
                                        std::vector<ConversionObstacle>& obstacles,
                                        CPreparedPlacement* keep) {
    if (keep) keep->placement_.reset();
    if (session.GetDeliverableCount() == 0) return 0;
    auto placement = std::make_unique<CPlacement>(session);
    const std::uint64_t copied = placement->Check(nameMax, obstacles);
    if (keep) keep->placement_ = std::move(placement);
    return copied;
}

bool PlaceDeliverableFiles(CMediaSession& session, CPreparedPlacement* prepared) {
    std::unique_ptr<CPlacement> placement;
    if (prepared) placement = std::move(prepared->placement_);
    if (session.GetDeliverableCount() == 0) return true;
    if (!placement || &placement->session() != &session)
        placement = std::make_unique<CPlacement>(session);
    return placement->Run();
}

}  // namespace orvo

// One change to a file that is worked out before it is made: what the write-behind lanes make
// and a journal records ahead.
#pragma once

#include <span>
#include <string>

namespace orvo {

// One change to a file.
struct PendingChange {
    enum class Kind { Rename, Delete };
    Kind kind = Kind::Rename;
    std::string path;   // the file renamed or deleted, as found on disk
    std::string to;     // the new name of a rename, in the same folder
    std::string named;  // `path` as the caller named it, for its messages; empty: as `path`
    // Set by a recorder that recorded the change ahead (IChangeRecorder::RecordAhead), which then
    // makes it; `kept`: where a deletion moves the file instead.
    bool recorded = false;
    std::string kept;

    // A change of `path` that the caller named `calledBy`: its name is kept only when it
    // differs from the one on disk.
    static PendingChange Of(Kind kind, std::string path, std::string to,
                            const std::string& calledBy) {
        std::string named = calledBy == path ? std::string() : calledBy;
        return {kind, std::move(path), std::move(to), std::move(named), false, {}};
    }
    const std::string& NamedPath() const { return named.empty() ? path : named; }
};

// Records changes before they are made (a journal): a whole batch in one write and one flush,
// so the lanes make them without a record each.
class IChangeRecorder {
public:
    virtual ~IChangeRecorder() = default;
    // Marks the changes it recorded (`recorded`). 0, or the errno that leaves the batch
    // unrecorded: its changes are then recorded one by one as they are made.
    virtual int RecordAhead(std::span<PendingChange> changes) = 0;
    // Makes a change it recorded ahead, without a record of its own; 0 or the errno. On any
    // thread.
    virtual int MakeRecorded(const PendingChange& change) = 0;
};

}  // namespace orvo

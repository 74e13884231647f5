/*
 * Replays planned operations on a map of file contents and compares the outcome with the real
 * tree. The replay uses absolute paths, because a plan may name files outside the root, and the
 * comparison goes back to relative ones. Sources not in the map are read from disk, so they must
 * still exist at the time of the call.
 */
#include "PlanReplay.h"

#include "TempFolder.h"

namespace orvo::test {
namespace {

// Stands for content the plan does not know. A later copy or rename carries it along, so the
// target's bytes are left open too.
constexpr char kWritten[] = "<written by the conversion>";

// The bytes at an absolute path: the replayed ones, else the file on disk outside the root.
bool Lookup(const FileBytes& files, const std::string& path, std::string& bytes) {
    const auto it = files.find(path);
    if (it != files.end()) {
        bytes = it->second;
        return true;
    }
    if (!Exists(path)) return false;
    bytes = ReadFile(path);
    return true;
}

}  // namespace

std::string PlanExplains(const FileBytes& before, const std::vector<PlannedOp>& plan,
                         const std::string& root, const FileBytes& after) {
    std::string problems;
    FileBytes files;  // by absolute path
    // The parts are joined as they are, so `root` must end in "/".
    for (const auto& [relative, bytes] : before) files[root + relative] = bytes;
    for (const PlannedOp& op : plan) {
        std::string bytes;
        if (op.op == "write") {
            files[op.to] = kWritten;
        } else if (op.op == "copy" || op.op == "rename") {
            if (!Lookup(files, op.from, bytes)) {
                problems += op.op + " from a file that is not there: " + op.from + "\n";
                continue;
            }
            files[op.to] = bytes;
            if (op.op == "rename") files.erase(op.from);
        } else if (op.op == "delete") {
            // Takes a file, or a folder with everything below it. The added slash keeps a delete
            // of "/a/b" from also removing "/a/bc".
            std::erase_if(files, [&](const auto& f) {
                return f.first == op.from || f.first.starts_with(op.from + "/");
            });
        } else if (op.op != "create") {
            // A "create" passes without effect, since the map holds only files.
            problems += "unknown operation " + op.op + "\n";
        }
    }

    FileBytes expected;
    for (const auto& [path, bytes] : files)
        if (path.starts_with(root)) expected[path.substr(root.size())] = bytes;
    FileBytes actual = after;
    // A written file may hold anything (even its old bytes: a file converted before).
    for (auto& [relative, bytes] : expected) {
        const auto is = actual.find(relative);
        // Marking both sides makes them equal; a written file that is absent stays unmarked and is
        // reported below.
        if (bytes == kWritten && is != actual.end()) is->second = kWritten;
    }
    for (const auto& [relative, bytes] : expected) {
        const auto it = actual.find(relative);
        if (it == actual.end())
            problems += "planned but missing: " + relative + "\n";
        else if (it->second != bytes)
            problems += "other bytes than planned: " + relative + "\n";
    }
    for (const auto& [relative, bytes] : actual)
        if (!expected.count(relative)) problems += "not planned: " + relative + "\n";
    return problems;
}

}  // namespace orvo::test

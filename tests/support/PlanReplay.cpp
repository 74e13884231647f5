/*
 * Checks a plan of file operations against what a run left on disk and returns the problems as
 * lines of text, empty when none were found. One check replays the plan over the earlier bytes and
 * compares the result with the later ones. The other replays no bytes: it asks whether a step
 * accounts for each entry that vanished or changed, and whether the names the plan ends with
 * exist. Plan paths are absolute while the snapshots are keyed relative to the root, so both
 * convert by adding or cutting the root as a plain prefix.
 */
#include "PlanReplay.h"

#include <set>

#include "TempFolder.h"

namespace orvo::test {
namespace {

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
    for (const auto& [relative, bytes] : before) files[root + relative] = bytes;
    for (const PlannedOp& op : plan) {
        std::string bytes;
        if (op.op == "write") {
            // The plan does not say what bytes a write yields, so a marker stands in; a later copy
            // or rename carries it along to the new name.
            files[op.to] = kWritten;
        } else if (op.op == "copy" || op.op == "rename") {
            if (!Lookup(files, op.from, bytes)) {
                problems += op.op + " from a file that is not there: " + op.from + "\n";
                continue;
            }
            // The problem is only noted and the step still runs, so later steps see its result.
            if (files.count(op.to) && op.to.starts_with(root))
                problems += op.op + " onto a file not deleted first: " + op.to + "\n";
            files[op.to] = bytes;
            if (op.op == "rename") files.erase(op.from);
        } else if (op.op == "delete") {
            std::erase_if(files, [&](const auto& f) {
                // The added "/" keeps siblings: deleting "/m/A" drops "/m/A/x" but not "/m/AB".
                return f.first == op.from || f.first.starts_with(op.from + "/");
            });
        } else if (op.op != "create") {
            problems += "unknown operation " + op.op + "\n";
        }
    }

    FileBytes expected;
    for (const auto& [path, bytes] : files)
        if (path.starts_with(root)) expected[path.substr(root.size())] = bytes;
    FileBytes actual = after;
    // A written file may hold anything (even its old bytes: a file converted before).
    for (auto& [relative, bytes] : expected) {
        // Only a file that exists gets the marker, so a planned write that left nothing is still
        // reported as missing below.
        const auto is = actual.find(relative);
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

std::string PlanAccountsForEveryFile(const Tree& before, const std::vector<PlannedOp>& plan,
                                     const std::string& root, const Tree& after) {
    const auto takesAway = [](const PlannedOp& op) {
        return op.op == "delete" || op.op == "rename";
    };
    std::set<std::string> accounted;  // absolute paths
    std::set<std::string> finals;     // absolute paths
    for (const PlannedOp& op : plan) {
        if (takesAway(op)) {
            accounted.insert(op.from);
            // Must come before the insert of `op.to`: with A renamed to B and then B to C, only C
            // stays a final name.
            std::erase_if(finals, [&](const std::string& path) {
                return path == op.from || path.starts_with(op.from + "/");
            });
        }
        // A copy does not account for its target, so changed content there needs a delete, rename
        // or write naming that path.
        if (op.op == "write") accounted.insert(op.to);
        if (!op.to.empty()) finals.insert(op.to);
    }

    std::string problems;
    for (const auto& [relative, entry] : before) {
        const auto it = after.find(relative);
        const bool same = it != after.end() && it->second.type == entry.type &&
                          it->second.content == entry.content;
        if (same || accounted.count(root + relative)) continue;
        problems += (it == after.end() ? "gone, no step takes it away: "
                                       : "replaced, no step takes it away: ") +
                    relative + "\n";
    }
    for (const std::string& path : finals)
        if (path.starts_with(root) && !after.count(path.substr(root.size())))
            problems += "final name of the plan missing: " + path.substr(root.size()) + "\n";
    return problems;
}

}  // namespace orvo::test

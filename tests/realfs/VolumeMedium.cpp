/*
 * Makes the media and edit lists for the tests on real file systems and runs the converter on them
 * through RunProgram. ConvertOnTmp ties the parts together: it writes a medium into a temporary
 * folder, takes a TreeOf snapshot on either side of Convert and adds the text of Findings.
 * TreeDifferences can then hold another conversion against that result.
 */
#include "VolumeMedium.h"

#include <nlohmann/json.hpp>

#include "TreeSnapshot.h"

namespace orvo::test {

MediumContents SmallMedium() {
    MediumContents layout;
    layout.areas = {{1, "", 4, "PDF"}, {2, "㈱北～地区", 3, "JPG"}, {3, "", 2, "PDF"}};
    return layout;
}

MediumContents LargeMedium(int areas, int photos) {
    MediumContents layout;
    for (int area = 1; area <= areas; ++area) layout.areas.push_back({area, "", photos, "PDF"});
    return layout;
}

std::vector<std::string> SmallMediumEdits(const std::string& added) {
    return {"--unmark", "2",          "--area",     "5=1",
            "--add",    "3:" + added, "--subtitle", "8=①南側の測量標～"};
}

std::vector<std::string> LargeMediumEdits(int photos) {
    std::string area2;
    // With 3 photos, area 2 holds rows 4 to 6 and the edit becomes "4,5,6=3".
    for (int row = photos + 1; row <= 2 * photos; ++row)
        area2 += (area2.empty() ? "" : ",") + std::to_string(row);
    return {"--unmark", "1", "--area", area2 + "=3"};
}

TreeBytes TreeOf(const std::string& folder) {
    return TreeContents(folder, true);
}

std::string TreeDifferences(const TreeBytes& expected, const TreeBytes& actual) {
    return MapDiff(expected, actual);
}

RunResult Convert(const std::string& medium, const std::vector<std::string>& edits,
                  const std::string& tmpdir) {
    std::vector<std::string> args = {"convert", medium};
    args.insert(args.end(), edits.begin(), edits.end());
    args.push_back("--yes");
    RunOptions options;
    options.tmpdir = tmpdir;
    return RunProgram(args, options);
}

std::string Findings(const std::string& medium) {
    const RunResult r = RunProgram({"check", medium, "--json"});
    // With exceptions off, bad JSON gives a discarded value. The raw output then becomes the
    // result, so a comparison shows what the program printed.
    const nlohmann::json j = nlohmann::json::parse(r.out, nullptr, false);
    if (j.is_discarded() || !j.contains("findings"))
        return "check printed no findings (" + std::to_string(r.status) + "): " + r.out + r.err;
    std::string out;
    for (const auto& f : j["findings"])
        out += f.value("severity", "") + " " + f.value("code", "") + " " + f.value("file", "") +
               ":" + f["line"].dump() + " " + f.value("message", "") + "\n";
    return out;
}

ReferenceConversion ConvertOnTmp(const MediumContents& layout,
                                 const std::vector<std::string>& edits) {
    ReferenceConversion result;
    TempFolder temp;
    const std::string medium = temp / "medium/";
    // An early return leaves the fields filled so far: after a failed conversion, before is there
    // while after and findings are empty.
    if (!WriteMedium(layout, medium, &result.error)) return result;
    result.before = TreeOf(medium);
    // The scratch folder is the one above the medium, so scratch files appear in neither snapshot.
    const RunResult r = Convert(medium, edits, temp.path());
    if (r.status != 0) {
        result.error = "the conversion on /tmp failed: " + r.out + r.err;
        return result;
    }
    result.after = TreeOf(medium);
    result.findings = Findings(medium);
    return result;
}

}  // namespace orvo::test

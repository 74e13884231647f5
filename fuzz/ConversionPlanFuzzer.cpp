// The conversion plan (PlanConversion) of a cadastral medium whose SURV_TSK.XML comes from the
// input, with links in place of parts of the medium, rows unmarked and photographs added from
// outside it; for some inputs also the conversion itself (ConvertMedia) on a fresh copy of the
// medium.
//
// Input: three bytes, then SURV_TSK.XML. Byte 0 chooses the links (AddLinks), bit n of byte 1
// unmarks row n. Byte 2 adds (its low two bits) photographs from /add/, bit 2 + k giving the
// k-th area 2 instead of area 1; bit 7 also converts (which doubles the cost of a run).
//
// Planning changes nothing, leaves no descriptor open and gives the session back as it was.
// Every path of the plan lies inside the medium or in the dry run's work folder, except the
// source of a copy of an added photograph. A file of the medium that a copy or rename lands on
// is deleted by a step of its own first. The conversion succeeds exactly when the plan does;
// then the medium holds what the plan says, else it is as it was. Nothing outside the medium
// and the work folders is read into the medium, changed or deleted.
#include <algorithm>
#include <chrono>
#include <map>
#include <vector>

#include "FuzzMedium.h"
#include "core/sys/WorkFolder.h"
#include "core/operations/Conversion.h"
#include "core/operations/ConversionPlan.h"
#include "core/operations/MediaLoading.h"

using namespace orvo;
using namespace orvo::fuzz;

namespace {

using Tree = std::map<std::string, std::string>;

constexpr char kIndex[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<?xml-stylesheet type="text/xsl" href="INDE_D04.XSL"?>
<!DOCTYPE gyomudata SYSTEM "TIND_D01.DTD">
<gyomudata DTD_version="04">
<基礎情報>
<メディア番号>1</メディア番号>
<メディア総枚数>1</メディア総枚数>
<適用要領基準>土木200805-01</適用要領基準>
<SURVEYフォルダ名>SURVEY</SURVEYフォルダ名>
</基礎情報>
<ソフトメーカ用TAG/>
</gyomudata>
)";

constexpr char kSurvey[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<?xml-stylesheet type="text/xsl" href="SURVEY01.XSL"?>
<!DOCTYPE SURVEY SYSTEM "SURV_01.DTD">
<SURVEY DTD_version="01">
<基礎情報>
<適用要領基準>地籍201604-01</適用要領基準>
<TISEKIフォルダ名>TISEKI</TISEKIフォルダ名>
</基礎情報>
<場所情報><測量区域番号>1</測量区域番号><測量区域名>一区</測量区域名></場所情報>
<場所情報><測量区域番号>2</測量区域番号><測量区域名>髙橋②</測量区域名></場所情報>
<測量情報>
<測量区域No>1</測量区域No>
<地籍調査細区分>細部図根測量</地籍調査細区分>
<地籍調査記録フォルダパス名>SURVEY/TISEKI/WORK/F1PROC_1</地籍調査記録フォルダパス名>
</測量情報>
<測量情報>
<測量区域No>2</測量区域No>
<地籍調査細区分>細部図根測量</地籍調査細区分>
<地籍調査記録フォルダパス名>SURVEY/TISEKI/WORK/F1PROC_2</地籍調査記録フォルダパス名>
</測量情報>
</SURVEY>
)";

constexpr char kWritten[] = "<written>";

// The medium, the outside folder with its links, the photographs to add and a work folder.
void Build(MemoryFileSystem& fs, std::uint8_t links, const std::string& survTsk) {
    AddMediumFiles(fs);
    AddOutsideFiles(fs);
    fs.AddFile(kIndexPath, kIndex);
    fs.AddFile("/m/TIND_D01.DTD", "<!ELEMENT gyomudata ANY>");
    fs.AddFile("/m/INDE_D04.XSL", "xsl");
    fs.AddFile(kSurveyPath, kSurvey);
    fs.AddFile(kSurvTskPath, survTsk);
    fs.AddFile("/add/N1.JPG", "added 1");
    fs.AddFile("/add/n2.jpg", "added 2");
    fs.AddFile("/add/N3.JPG", "added 3");
    fs.AddFolder("/work");
    AddLinks(fs, links);
}

// Loads the medium, unmarks and adds rows as the input says.
void Prepare(CMediaSession& session, const std::uint8_t* control, std::vector<std::string>& added) {
    session.fileOps().SetSleep([](std::chrono::milliseconds) {});
    LoadMedia(session, kMediumFolder);
    for (int row = 0; row < 8 && row < session.GetDeliverableCount(); ++row)
        if (control[1] & (1u << row)) session.SetMark({row}, false);
    static const char* const kAdded[] = {"/add/N1.JPG", "/add/n2.jpg", "/add/N3.JPG"};
    for (int k = 0; k < (control[2] & 3); ++k) {
        added.push_back(kAdded[k]);
        session.AddDeliverable(kAdded[k], control[2] & (4u << k) ? 2 : 1, "", "追加");
    }
    session.RebuildRegisteredNames();
}

bool StartsWith(const std::string& path, const std::string& folder) {
    return path.compare(0, folder.size(), folder) == 0;
}

std::vector<std::string> Sources(const CMediaSession& session) {
    std::vector<std::string> sources;
    for (const SEIKAITEM& item : session.deliverables().items()) sources.push_back(item.sourcePath);
    return sources;
}

// The files and links of `tree` (folders left out).
Tree Entries(const Tree& tree) {
    Tree out;
    for (const auto& [path, what] : tree)
        if (what[0] != 'D') out.emplace(path, what);
    return out;
}

// `before` with the plan's changes made: a written file is kWritten, copies and renames carry
// what their source holds. False when the plan copies or renames something that is not there,
// or onto a file of the medium it has not deleted first.
bool Replay(const Tree& before, const std::vector<PlannedOp>& plan, Tree& files) {
    files = Entries(before);
    for (const PlannedOp& op : plan) {
        if (op.op == "write") {
            files[op.to] = kWritten;
        } else if (op.op == "copy" || op.op == "rename") {
            const auto it = files.find(op.from);
            if (it == files.end()) return false;
            if (StartsWith(op.to, kMediumFolder) && files.count(op.to)) return false;
            const std::string what = it->second;
            if (op.op == "rename") files.erase(it);
            files[op.to] = what;
        } else if (op.op == "delete") {
            std::erase_if(files, [&](const auto& f) {
                return f.first == op.from || StartsWith(f.first, op.from + "/");
            });
        }
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return 0;
    const std::string survTsk(AsText(data + 3, size - 3));
    MemoryFileSystem fs;
    Build(fs, data[0], survTsk);
    const Tree before = fs.Tree();
    SilentPrompt prompt;
    CMediaSession session(fs, prompt, "/work/");
    std::vector<std::string> added;
    Prepare(session, data, added);
    FUZZ_CHECK(fs.Tree() == before);
    const std::vector<std::string> sources = Sources(session);

    std::vector<PlannedOp> plan;
    const bool planned = PlanConversion(session, plan);
    FUZZ_CHECK(fs.Tree() == before && fs.openCount() == 0);
    FUZZ_CHECK(&session.fs() == &fs && session.workFolder() == "/work/");
    FUZZ_CHECK(Sources(session) == sources);

    // The dry run's work folder exists only in the overlay: under the temporary folder, or at
    // the root when there is none (the memory file system has none).
    const std::string scratch = "/OrvoImageConverter-dry-run/";
    const std::string tempScratch = SystemTempFolder() + "OrvoImageConverter-dry-run/";
    const auto allowed = [&](const std::string& path) {
        return StartsWith(path, kMediumFolder) || StartsWith(path, scratch) ||
               StartsWith(path, tempScratch);
    };
    for (const PlannedOp& op : plan) {
        FUZZ_CHECK(op.to.empty() || allowed(op.to));
        const bool addedSource =
            op.op == "copy" && std::find(added.begin(), added.end(), op.from) != added.end();
        FUZZ_CHECK(op.from.empty() || allowed(op.from) || addedSource);
    }

    if (!(data[2] & 0x80)) return 0;

    // The conversion on a fresh copy of the medium.
    MemoryFileSystem real;
    Build(real, data[0], survTsk);
    FUZZ_CHECK(real.Tree() == before);
    CMediaSession converting(real, prompt, "/work/");
    std::vector<std::string> addedAgain;
    Prepare(converting, data, addedAgain);
    const bool converted = ConvertMedia(converting);
    FUZZ_CHECK(real.openCount() == 0);
    FUZZ_CHECK(converted == planned);
    const Tree after = real.Tree();
    // Outside the medium and the work folders nothing changes.
    const auto outside = [](const Tree& tree) {
        Tree out;
        for (const auto& [path, what] : tree)
            if (!StartsWith(path, "/m/") && path != "/m" && !StartsWith(path, "/work/"))
                out.emplace(path, what);
        return out;
    };
    FUZZ_CHECK(outside(after) == outside(before));
    if (!converted) {
        FUZZ_CHECK(after == before);
        return 0;
    }

    Tree expected;
    FUZZ_CHECK(Replay(before, plan, expected));
    const auto medium = [](const Tree& tree) {
        Tree out;
        for (const auto& [path, what] : tree)
            if (StartsWith(path, "/m/")) out.emplace(path, what);
        return out;
    };
    expected = medium(expected);
    Tree actual = medium(Entries(after));
    // A written file may hold anything, even its old bytes.
    for (const auto& [path, what] : expected) {
        const auto it = actual.find(path);
        if (what == kWritten && it != actual.end()) it->second = kWritten;
    }
    FUZZ_CHECK(actual == expected);
    return 0;
}

// The medium check on media written to disk: a clean medium, one fault per finding, a medium
// the conversion has just written, and DTDs that try to reach other files.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>

#include "Cp932.h"
#include "GoAheadPrompt.h"
#include "ManagementXml.h"
#include "TempFolder.h"
#include "TreeSnapshot.h"
#include "core/sys/MediumFileSystem.h"
#include "core/fileops/Prompt.h"
#include "core/model/MediaSession.h"
#include "core/operations/BuiltInDtdImage.h"
#include "core/operations/Conversion.h"
#include "core/operations/MediaLoading.h"
#include "core/operations/MediumCheck.h"
#include "core/operations/PreConversionChecks.h"

namespace orvo {
namespace {

using test::MakeFolders;
using test::ReadFile;
using test::WriteFile;
namespace stdfs = std::filesystem;

// Relative to the medium's root, in the form in which findings name their file, so the same
// constants serve to write files and to compare findings. The folder has no separator at its end,
// as in the finding for a serial gap.
constexpr char kIndex[] = "INDEX_D.XML";
constexpr char kSurvey[] = "SURVEY/SURVEY.XML";
constexpr char kTsk[] = "SURVEY/TISEKI/SURV_TSK.XML";
constexpr char kFolder1[] = "SURVEY/TISEKI/WORK/F1PROC_1";

// A DTD that accepts any content of every element and attribute `xml` uses.
std::string PermissiveDtd(const std::string& xml) {
    // Sets, because a tag occurs many times in the file but a DTD may declare an element type only
    // once.
    std::set<std::string> elements;
    std::set<std::pair<std::string, std::string>> attributes;
    // The characters barred at the start of the name keep out end tags, the DOCTYPE and the XML
    // declaration. From <a b="1"> it takes the name a and the rest b="1", where the second pattern
    // finds the attribute b.
    const std::regex tag(R"(<([^/!?\s>]+)([^>]*)>)");
    const std::regex attribute(R"(([^\s=]+)\s*=\s*")");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), tag); it != std::sregex_iterator();
         ++it) {
        const std::string name = (*it)[1];
        elements.insert(name);
        // Needs to be a named string: the iterators below point into it for the whole inner loop.
        const std::string rest = (*it)[2];
        for (auto a = std::sregex_iterator(rest.begin(), rest.end(), attribute);
             a != std::sregex_iterator(); ++a)
            attributes.insert({name, (*a)[1]});
    }
    std::string dtd;
    // ANY admits only elements that are declared themselves, so each name found gets its own line.
    // An element added to the XML after the DTD was made is therefore invalid, which
    // ManyFindingsTest makes use of.
    for (const std::string& e : elements) dtd += "<!ELEMENT " + e + " ANY>\r\n";
    // CDATA with #IMPLIED takes any value and lets the attribute be absent.
    for (const auto& [e, a] : attributes)
        dtd += "<!ATTLIST " + e + " " + a + " CDATA #IMPLIED>\r\n";
    return dtd;
}

// SURV_TSK.XML naming its DTD.
std::string TskWithDoctype(const std::string& body, const std::string& dtd = "SURV_TSK.DTD") {
    std::string xml = test::SurvTskXml(body, "SURV_DATA", test::kWindowsLayout);
    const std::size_t eol = xml.find('\n');
    return xml.insert(eol + 1, "<!DOCTYPE SURV_DATA SYSTEM \"" + dtd + "\">\r\n");
}

// INDEX_D.XML without text outside JIS X 0208.
std::string PlainIndexXml(test::IndexValues index) {
    // Title and layout are overwritten whatever the caller gave; edition, DTD and style sheet stay
    // as passed.
    index.title = "地籍調査業務";
    index.layout = test::kWindowsLayout;
    // The one-character form is machine-dependent and would give a clean medium a warning. The
    // replacement spells it with full-width parentheses, which JIS X 0208 has.
    return std::regex_replace(test::IndexXml(index), std::regex("㈱"), "（株）");
}

// A cadastral medium at the 2016 editions with one area (F1PROC_1) and two photographs, each
// management file beside its DTD (small and permissive, in CP932 as media carry them) and
// style sheet, and no text outside JIS X 0208.
struct CleanMedium {
    // The style sheets hold plain words, not XSL, and still give no finding: what counts is that
    // the named file is there.
    CleanMedium() {
        PutXml(kIndex, PlainIndexXml({}), "TIND_D01.DTD");
        Put("INDE_D04.XSL", "index style");
        test::SurveyValues survey;
        survey.layout = test::kWindowsLayout;
        PutXml(kSurvey, test::SurveyXml(survey), "SURVEY/TSUR_D01.DTD");
        Put("SURVEY/SURVEY01.XSL", "survey style");
        SetPhotos({"TF1H1001.PDF", "TF1H1002.PDF"});
    }
    // Lists `names` in one marker photo record of area 1 and puts each on disk.
    void SetPhotos(const std::vector<std::string>& names, const std::string& format = "PDF") {
        // Photos put earlier are not removed. After a call with 1001 and 1003, the 1002 from the
        // constructor is still on disk and no longer listed, so a case can give more findings than
        // the one it is about.
        std::vector<test::TskFile> files;
        for (const std::string& name : names) {
            files.push_back({name, "杭 " + name});
            Put(std::string(kFolder1) + "/" + name, "photo " + name);
        }
        SetRecords({{.sub = "F1PROC_1", .files = files, .format = format}});
    }
    // Rewrites the list and the DTD that fits it, but touches no photo, so a record may name files
    // that are not on disk.
    void SetRecords(const std::vector<test::TskRecord>& records) {
        std::string body;
        for (const test::TskRecord& r : records) body += test::RecordXml(r, test::kWindowsLayout);
        PutXml(kTsk, TskWithDoctype(body), "SURVEY/TISEKI/SURV_TSK.DTD");
    }
    // The DTD is derived from the very XML being written, so the two agree. With an empty dtd
    // nothing is written beside the file, and the caller supplies the DTD or leaves the old one.
    void PutXml(const std::string& relative, const std::string& xml, const std::string& dtd) {
        Put(relative, test::ToCp932(xml));
        if (!dtd.empty()) Put(dtd, test::ToCp932(PermissiveDtd(xml)));
    }
    // Makes missing parent folders, so a case can write straight into a new one such as F1PROC_9.
    // It writes the bytes as given; text has to be in CP932 already.
    void Put(const std::string& relative, const std::string& bytes) const {
        MakeFolders(stdfs::path(root + relative).parent_path().string());
        WriteFile(root + relative, bytes);
    }
    void Remove(const std::string& relative) const { stdfs::remove_all(root + relative); }

    // Works on the disk alone with a file system object of its own, so each call sees the medium
    // as it is at that moment.
    MediumCheckReport Check() const {
        CMediumFileSystem fs;
        return CheckMedium(fs, root);
    }

    // First, since the two paths below are built from it. They lie side by side in it, so a link
    // from medium to outside really leaves the medium; outside does not exist until a test makes
    // it.
    test::TempFolder dir;
    const std::string root = dir / "medium/";
    const std::string outside = dir / "outside/";
};

// One line per finding, used as the failure text: severity, code, file:line, message.
std::string Describe(const MediumCheckReport& report) {
    std::string text;
    for (const CheckFinding& f : report.findings) {
        text += std::string(ToString(f.severity)) + " " + f.code + " " + f.file + ":" +
                std::to_string(f.line) + " " + f.message + "\n";
    }
    return text;
}

// The ground for the fault cases: as an unspoiled medium gives nothing, a finding after one fault
// comes from that fault.
TEST(MediumCheckTest, CleanMediumHasNoFinding) {
    CleanMedium medium;
    const test::Tree before = test::SnapshotTree(medium.root);
    const MediumCheckReport report = medium.Check();
    EXPECT_TRUE(report.mediumFound);
    EXPECT_TRUE(report.findings.empty()) << Describe(report);
    // The check only reads. Any file it made, changed or removed would show here.
    EXPECT_EQ(before, test::SnapshotTree(medium.root));
}

// A SURVEY folder alone does not make a medium, and a folder that does not exist gets the same
// answer instead of an error.
TEST(MediumCheckTest, FolderWithoutIndexIsNoMedium) {
    test::TempFolder dir;
    MakeFolders(dir / "SURVEY");
    CMediumFileSystem fs;
    EXPECT_FALSE(CheckMedium(fs, dir.path()).mediumFound);
    EXPECT_FALSE(CheckMedium(fs, dir / "missing/").mediumFound);
}

// One fault each, and the finding it must give (with the line where it has one).
struct FaultCase {
    const char* name;
    std::function<void(CleanMedium&)> fault;
    const char* code;
    FindingSeverity severity;
    const char* file;
    long line;  // -1: any line above 0
};

// Lets GoogleTest print the readable name; the test names themselves are only numbers.
std::ostream& operator<<(std::ostream& out, const FaultCase& c) {
    return out << c.name;
}

class MediumFaultTest : public ::testing::TestWithParam<FaultCase> {};

TEST_P(MediumFaultTest, GivesItsFinding) {
    const FaultCase& c = GetParam();
    CleanMedium medium;
    c.fault(medium);
    // Taken after the fault, so that the comparison sees only what the check does.
    const test::Tree before = test::SnapshotTree(medium.root);
    const MediumCheckReport report = medium.Check();
    EXPECT_EQ(before, test::SnapshotTree(medium.root));
    bool found = false;
    for (const CheckFinding& f : report.findings) {
        // Other codes are passed over, because one fault may bring further findings with it.
        if (f.code != c.code) continue;
        // Severity must hold for each finding with this code, while file and line need to fit just
        // one of them.
        EXPECT_EQ(c.severity, f.severity) << Describe(report);
        EXPECT_FALSE(f.message.empty());
        found |= f.file == c.file && (c.line >= 0 ? f.line == c.line : f.line > 0);
    }
    EXPECT_TRUE(found) << "no " << c.code << " at " << c.file << ":" << c.line << " in:\n"
                       << Describe(report);
}

using S = FindingSeverity;
const auto kError = S::Error;
const auto kWarning = S::Warning;

// In the windows layout SURV_TSK.XML has the declaration on line 1, DOCTYPE 2, SURV_DATA 3,
// the record 4, its four folder and name values 5-8, 形式 9, then 4 lines per file from 10
// (成果ファイル情報, 名, 副題, end): the first file's name is on line 11, the second's on 15.
const FaultCase kFaults[] = {
    {"management file not well formed",
     [](CleanMedium& m) {
         m.Put(kTsk, "<?xml version=\"1.0\"?>\n<SURV_DATA>\n<a>\n</SURV_DATA>\n");
     },
     "xml-not-well-formed", kError, kTsk, 4},
    {"management file declaring an entity",
     [](CleanMedium& m) {
         // Well-formed by the XML rules, yet refused: declaring an entity is enough, and it is
         // reported under the same code without a line.
         m.Put(kTsk,
               "<?xml version=\"1.0\"?>\n<!DOCTYPE SURV_DATA [<!ENTITY e \"x\">]>\n"
               "<SURV_DATA>&e;</SURV_DATA>\n");
     },
     "xml-not-well-formed", kError, kTsk, 0},
    {"survey file missing", [](CleanMedium& m) { m.Remove(kSurvey); }, "management-file-missing",
     kError, kSurvey, 0},
    {"DTD missing", [](CleanMedium& m) { m.Remove("TIND_D01.DTD"); }, "dtd-missing", kError, kIndex,
     0},
    {"DTD a link to a file outside",
     [](CleanMedium& m) {
         // The link leads to the very DTD that was there before, so its contents are right; being
         // a link alone makes it count as missing. The finding goes to the file that names the
         // DTD.
         MakeFolders(m.outside);
         stdfs::rename(m.root + "TIND_D01.DTD", m.outside + "TIND_D01.DTD");
         stdfs::create_symlink(m.outside + "TIND_D01.DTD", m.root + "TIND_D01.DTD");
     },
     "dtd-missing", kError, kIndex, 0},
    {"DOCTYPE naming a path",
     [](CleanMedium& m) {
         std::string xml = ReadFile(m.root + kTsk);
         // Edited as the CP932 bytes read from disk and stored with Put, which does not convert;
         // PutXml would encode them a second time and make a new DTD.
         m.Put(kTsk, std::regex_replace(xml, std::regex("SURV_TSK\\.DTD"), "../TIND_D01.DTD"));
     },
     "dtd-missing", kError, kTsk, 0},
    {"DTD that does not parse",
     [](CleanMedium& m) { m.Put("SURVEY/TISEKI/SURV_TSK.DTD", "<!ELEMENT SURV_DATA (>\n"); },
     "dtd-unusable", kError, "SURVEY/TISEKI/SURV_TSK.DTD", 1},
    {"file not valid against its DTD",
     [](CleanMedium& m) {
         const std::string dtd = ReadFile(m.root + "SURVEY/TISEKI/SURV_TSK.DTD");
         m.Put("SURVEY/TISEKI/SURV_TSK.DTD",
               std::regex_replace(dtd, std::regex("<!ELEMENT SURV_DATA ANY>"),
                                  "<!ELEMENT SURV_DATA EMPTY>"));
     },
     "dtd-invalid", kError, kTsk, 3},
    {"style sheet missing", [](CleanMedium& m) { m.Remove("INDE_D04.XSL"); }, "stylesheet-missing",
     kWarning, kIndex, 2},
    {"index and survey of different years",
     [](CleanMedium& m) {
         test::SurveyValues survey;
         survey.edition = "地籍201704-01";
         survey.styleSheet = "TSUR_D01.XSL";
         // Put on disk so that the survey's new style sheet is not reported missing; the
         // disagreement with the index remains.
         m.Put("SURVEY/TSUR_D01.XSL", "survey style");
         m.PutXml(kSurvey, test::SurveyXml(survey), "SURVEY/TSUR_D01.DTD");
     },
     "edition-mismatch", kError, kSurvey, 0},
    {"style sheet name of the other year",
     [](CleanMedium& m) {
         m.Put("TIND_D04.XSL", "index style");
         m.PutXml(kIndex, PlainIndexXml({.styleSheet = "TIND_D04.XSL"}), "TIND_D01.DTD");
     },
     "edition-mismatch", kError, kIndex, 2},
    {"listed file missing",
     [](CleanMedium& m) { m.Remove(std::string(kFolder1) + "/TF1H1002.PDF"); },
     "listed-file-missing", kError, kTsk, 15},
    {"listed name is a folder",
     [](CleanMedium& m) {
         m.Remove(std::string(kFolder1) + "/TF1H1002.PDF");
         // Something is there under the listed name, so this is not "missing" but "not regular";
         // the same goes for the link below.
         MakeFolders(m.root + kFolder1 + "/TF1H1002.PDF");
     },
     "listed-file-not-regular", kError, kTsk, 15},
    {"listed name is a link",
     [](CleanMedium& m) {
         m.Remove(std::string(kFolder1) + "/TF1H1002.PDF");
         // The target is relative to the link and is a real photo in the same folder, so the link
         // resolves and is refused nevertheless.
         stdfs::create_symlink("TF1H1001.PDF", m.root + kFolder1 + "/TF1H1002.PDF");
     },
     "listed-file-not-regular", kError, kTsk, 15},
    {"file listed twice, in another case",
     [](CleanMedium& m) {
         m.SetPhotos({"TF1H1001.PDF", "tf1h1001.pdf"});
     },
     "listed-twice", kError, kTsk, 15},
    {"listed name stored in another case",
     [](CleanMedium& m) {
         // The listed 1002 is still found under its other spelling, so this is a warning and not a
         // missing file.
         stdfs::rename(m.root + kFolder1 + "/TF1H1002.PDF", m.root + kFolder1 + "/tf1h1002.pdf");
     },
     "name-case", kWarning, kTsk, 15},
    {"file beside a listed one, its name in other case",
     [](CleanMedium& m) { m.Put(std::string(kFolder1) + "/tf1h1001.pdf", "other"); },
     "file-not-listed", kWarning, "SURVEY/TISEKI/WORK/F1PROC_1/tf1h1001.pdf", 0},
    {"file nobody listed",
     [](CleanMedium& m) { m.Put(std::string(kFolder1) + "/memo.txt", "note"); }, "file-not-listed",
     kWarning, "SURVEY/TISEKI/WORK/F1PROC_1/memo.txt", 0},
    {"name off the rule",
     [](CleanMedium& m) {
         // The digit after TF is 2, but the photo is listed in F1PROC_1.
         m.SetPhotos({"TF1H1001.PDF", "TF2H1002.PDF"});
     },
     "name-rule", kError, kTsk, 15},
    {"serial of two digits",
     [](CleanMedium& m) {
         m.SetPhotos({"TF1H1001.PDF", "TF1H102.PDF"});
     },
     "name-rule", kError, kTsk, 15},
    {"serials with a gap",
     [](CleanMedium& m) {
         // The constructor's TF1H1002.PDF still lies in the folder, so the gap is judged by the
         // listed names and not by what is on disk. It concerns the folder, hence no line.
         m.SetPhotos({"TF1H1001.PDF", "TF1H1003.PDF"});
     },
     "serial-gap", kWarning, kFolder1, 0},
    {"JPEG serials after a gap",
     [](CleanMedium& m) {
         // A different extension does not hide the gap from 1 to 4. The JPG in a PDF record is a
         // finding of its own, which this case passes over.
         m.SetPhotos({"TF1H1001.PDF", "TF1H1004.JPG"});
     },
     "serial-gap", kWarning, kFolder1, 0},
    {"extension other than the record's format",
     [](CleanMedium& m) {
         // SetPhotos gives the record the format PDF unless told otherwise, so the JPG contradicts
         // it.
         m.SetPhotos({"TF1H1001.PDF", "TF1H1002.JPG"});
     },
     "format-mismatch", kWarning, kTsk, 15},
    {"area's record folder missing",
     [](CleanMedium& m) {
         test::SurveyValues survey;
         // Added to the area already there; its folder is never made.
         survey.areas.push_back({2, "二区", "SURVEY/TISEKI/WORK/F1PROC_2"});
         m.PutXml(kSurvey, test::SurveyXml(survey), "SURVEY/TSUR_D01.DTD");
     },
     "record-folder-missing", kError, "SURVEY/TISEKI/WORK/F1PROC_2", 0},
    {"marker photo record of no area",
     [](CleanMedium& m) {
         // The photo is really there, so nothing is missing on disk: what the record lacks is an
         // area in SURVEY.XML that has this folder.
         m.Put("SURVEY/TISEKI/WORK/F1PROC_9/TF9H1001.PDF", "photo");
         m.SetRecords({{.sub = "F1PROC_1", .files = {{"TF1H1001.PDF", "a"}, {"TF1H1002.PDF", "b"}}},
                       {.sub = "F1PROC_9", .files = {{"TF9H1001.PDF", "c"}}}});
     },
     "record-folder-missing", kError, kTsk, -1},
    {"record folder name leading out",
     [](CleanMedium& m) {
         // From SURVEY/TISEKI/WORK the name .. leads to SURVEY/TISEKI, where SURV_TSK.XML does
         // exist. The finding is thus for the way out of the folder and not for a missing file.
         m.SetRecords({{.sub = "F1PROC_1", .files = {{"TF1H1001.PDF", "a"}, {"TF1H1002.PDF", "b"}}},
                       {.sub = "..", .files = {{"SURV_TSK.XML", "c"}}, .name = "その他"}});
     },
     "unsafe-path", kError, kTsk, -1},
    {"machine-dependent characters",
     [](CleanMedium& m) {
         // A subtitle stands one line below its file name: the name is on 11, so the first finding
         // is on 12.
         m.SetRecords(
             {{.sub = "F1PROC_1", .files = {{"TF1H1001.PDF", "杭①"}, {"TF1H1002.PDF", "ｶﾀｶﾅ㈱"}}}});
     },
     "machine-dependent-character", kWarning, kTsk, 12},
};

INSTANTIATE_TEST_SUITE_P(Faults, MediumFaultTest, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, and the case names contain spaces.
                             return "case" + std::to_string(info.index);
                         });

TEST(MediumCheckTest, MachineDependentCharactersAreNamedPerLine) {
    CleanMedium medium;
    medium.SetRecords(
        {{.sub = "F1PROC_1", .files = {{"TF1H1001.PDF", "杭①～"}, {"TF1H1002.PDF", "ｶﾀｶﾅ㈱髙①"}}}});
    const MediumCheckReport report = medium.Check();
    std::vector<std::pair<long, std::string>> lines;
    for (const CheckFinding& f : report.findings) {
        if (f.code == "machine-dependent-character") lines.push_back({f.line, f.message});
    }
    // Two lines with such characters give two findings, although the second line has several
    // different ones.
    ASSERT_EQ(2u, lines.size()) << Describe(report);
    EXPECT_EQ(12, lines[0].first);
    EXPECT_NE(std::string::npos, lines[0].second.find("①"));
    EXPECT_EQ(std::string::npos, lines[0].second.find("～"));  // JIS X 0208 (CP932's form)
    EXPECT_EQ(16, lines[1].first);
    for (const char* c : {"ｶ", "㈱", "髙", "①"})
        EXPECT_NE(std::string::npos, lines[1].second.find(c)) << c;
    // The character occurs twice in the subtitle; equal first and last positions mean that the
    // message has it once.
    EXPECT_EQ(lines[1].second.find("ｶ"), lines[1].second.rfind("ｶ")) << "named once";
}

TEST(MediumCheckTest, BuiltInDtdMakesValidityErrorsWarnings) {
    CleanMedium medium;
    // The empty last argument keeps PutXml from making a permissive DTD, so the index is checked
    // against the built-in one put below.
    medium.PutXml(
        kIndex,
        PlainIndexXml(
            {.edition = "土木201603-01", .dtd = "TIND_D04.DTD", .styleSheet = "TIND_D04.XSL"}),
        "");
    medium.Put("TIND_D04.DTD", std::string(BuiltInDtdImage()));
    medium.Put("TIND_D04.XSL", "style");
    // The survey moves along with the index to editions that go together; a mismatch would be an
    // error and break the count of 0 at the end.
    test::SurveyValues survey;
    survey.edition = "地籍201704-01";
    survey.styleSheet = "TSUR_D01.XSL";
    medium.Put("SURVEY/TSUR_D01.XSL", "style");
    medium.PutXml(kSurvey, test::SurveyXml(survey), "SURVEY/TSUR_D01.DTD");

    const MediumCheckReport report = medium.Check();
    int invalid = 0;
    for (const CheckFinding& f : report.findings) {
        if (f.code != "dtd-invalid") continue;
        ++invalid;
        EXPECT_EQ(FindingSeverity::Warning, f.severity);
        EXPECT_EQ(kIndex, f.file);
    }
    // Without at least one such finding the loop would have checked no severity at all.
    EXPECT_GT(invalid, 0) << Describe(report);
    EXPECT_EQ(0, report.errors()) << Describe(report);
}

// A file with more findings of one code than are listed: the first ones, then one that stands
// for the rest, and counts that include them all.
struct ManyFindingsCase {
    const char* name;
    const char* code;
    FindingSeverity severity;
    // Inserted 1,500 times before the end of INDEX_D.XML; `declared`: its DTD is made after.
    const char* line;
    bool declared;
};

class ManyFindingsTest : public ::testing::TestWithParam<ManyFindingsCase> {};

TEST_P(ManyFindingsTest, AreCountedBeyondThoseListed) {
    const ManyFindingsCase& c = GetParam();
    // More than the limit by 500: 1,000 are listed, and the summary has to stand for the other
    // 500.
    constexpr std::size_t kMade = 1500;
    CleanMedium medium;
    std::string xml = PlainIndexXml({});
    // Made before the lines go in, so it does not know the inserted element.
    const std::string dtd = PermissiveDtd(xml);
    std::string lines;
    for (std::size_t i = 0; i < kMade; ++i) lines += c.line;
    // The last "</" begins the end tag of the document element, so all the lines become its direct
    // children.
    xml.insert(xml.rfind("</"), lines);
    // When declared, the DTD is made from the enlarged XML and accepts the lines, leaving only
    // their characters to be found. Otherwise the earlier DTD is put there, and each inserted
    // element is invalid.
    medium.PutXml(kIndex, xml, c.declared ? "TIND_D01.DTD" : "");
    if (!c.declared) medium.Put("TIND_D01.DTD", test::ToCp932(dtd));

    const MediumCheckReport report = medium.Check();
    std::size_t listed = 0, others = 0;
    const CheckFinding* summary = nullptr;
    for (std::size_t i = 0; i < report.findings.size(); ++i) {
        const CheckFinding& f = report.findings[i];
        if (f.code != c.code || f.file != kIndex) {
            // Kept only for the failure text at the end, where findings of other kinds could
            // explain a wrong total.
            ++others;
        } else if (f.omitted == 0) {
            // The summary must be the last of its kind: once it has been seen, neither a listed
            // finding nor a second summary may follow.
            EXPECT_EQ(nullptr, summary) << "listed after the summary: " << f.message;
            ++listed;
        } else {
            EXPECT_EQ(nullptr, summary) << "a second summary";
            // Points into report, which is const and lives to the end of the test.
            summary = &f;
        }
    }
    EXPECT_EQ(kMaxFindingsOfOneKind, listed);
    ASSERT_NE(nullptr, summary) << Describe(report);
    EXPECT_EQ(kMade - kMaxFindingsOfOneKind, summary->omitted);
    EXPECT_EQ(c.severity, summary->severity);
    // It stands for findings on many lines, so it names none.
    EXPECT_EQ(0, summary->line);
    EXPECT_NE(std::string::npos, summary->message.find(" 500 件")) << summary->message;
    // The counts include what was omitted: 1,000 listed and 500 behind the summary make 1,500. Any
    // other finding of the same severity would raise the total.
    const int total = c.severity == FindingSeverity::Error ? report.errors() : report.warnings();
    EXPECT_EQ(static_cast<int>(kMade), total) << "others: " << others;
}

const ManyFindingsCase kManyFindings[] = {
    // Counted where libxml2 reports them, before any message is kept.
    {"ValidityErrors", "dtd-invalid", FindingSeverity::Error, "<undeclared/>", false},
    // Counted as the check makes them.
    {"MachineDependentCharacters", "machine-dependent-character", FindingSeverity::Warning,
     "<備考>①</備考>\r\n", true},
};
INSTANTIATE_TEST_SUITE_P(Check, ManyFindingsTest, ::testing::ValuesIn(kManyFindings),
                         [](const auto& info) { return std::string(info.param.name); });

// The conversion renames the DTD and style sheets, writes the built-in DTD, renumbers the
// photographs and rewrites SURV_TSK.XML: the check finds no error afterwards.
TEST(MediumCheckTest, MediumJustConvertedHasNoError) {
    CleanMedium medium;
    // The empty format lets one record hold both PDF and JPG photos.
    medium.SetPhotos({"TF1H1001.PDF", "TF1H1002.PDF", "TF1H1003.JPG"}, "");
    test::TempFolder work;
    CMediumFileSystem fs;
    test::GoAheadPrompt prompt;
    CMediaSession session(fs, prompt, work.path());
    LoadMedia(session, medium.root);
    ASSERT_EQ(3, session.GetDeliverableCount());
    // Takes the first photo out of the registration, so the conversion has to delete a file and
    // move the others down.
    session.SetMark({0}, false);
    // Must follow the change of marks: 1002.PDF becomes 1001.PDF and 1003.JPG becomes 1002.JPG,
    // each keeping its extension.
    session.RebuildRegisteredNames();
    ASSERT_TRUE(CheckBeforeConversion(session));
    ASSERT_TRUE(ConvertMedia(session));
    ASSERT_TRUE(test::Exists(medium.root + "TIND_D04.DTD"));
    // Compares the whole folder, so the unregistered photo and any working file left behind would
    // show.
    EXPECT_EQ((std::vector<std::string>{"TF1H1001.PDF", "TF1H1002.JPG"}),
              test::Entries(medium.root + kFolder1));

    const MediumCheckReport report = medium.Check();
    // Only errors are ruled out; warnings may remain after a conversion.
    EXPECT_EQ(0, report.errors()) << Describe(report);
}

// Reads of anything in `folder` while the object lives.
class OpenWatch {
public:
    // Non-blocking, because Touched reads when there may be no event, and would otherwise wait
    // forever.
    explicit OpenWatch(const std::string& folder) : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) inotify_add_watch(fd_, folder.c_str(), IN_OPEN | IN_ACCESS);
    }
    ~OpenWatch() {
        // Closing the descriptor also ends the watch that belongs to it.
        if (fd_ >= 0) ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }
    // True when something in the folder was opened or read since the watch began.
    bool Touched() const {
        // Large enough for an event with the longest file name; with too small a buffer the read
        // would fail even though an event is waiting.
        char buffer[4096];
        // With nothing queued the read returns -1, so the answer is false. Reading takes the
        // events out of the queue, so a second call would tell only of later ones.
        return ::read(fd_, buffer, sizeof buffer) > 0;
    }

private:
    int fd_;
};

TEST(MediumCheckTest, HostileDtdsReadNothingElse) {
    struct Case {
        const char* name;
        std::string dtd;
        const char* code;
    };
    CleanMedium medium;
    MakeFolders(medium.outside);
    const std::string secret = medium.outside + "secret.ent";
    // Written before any watch begins, so that this write does not count as a touch.
    WriteFile(secret, "<!ELEMENT SURV_DATA ANY>\n");
    // The first three name a file that really exists, either outside or as the index's own DTD, so
    // following the reference would succeed and be noticed or accepted. The last refers to an
    // entity that nothing declares.
    const Case cases[] = {
        {"external parameter entity to a file outside",
         "<!ENTITY % outside SYSTEM \"" + secret + "\">\n%outside;\n", "dtd-unusable"},
        {"parameter entity pulling another DTD of the medium",
         "<!ENTITY % other SYSTEM \"../../TIND_D01.DTD\">\n%other;\n", "dtd-unusable"},
        {"general external entity", "<!ENTITY secret SYSTEM \"" + secret + "\">\n", "dtd-unusable"},
        {"undeclared parameter entity", "%outside;\n<!ELEMENT SURV_DATA ANY>\n", "dtd-unusable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        medium.Put("SURVEY/TISEKI/SURV_TSK.DTD", c.dtd);
        // Started after the DTD is in place and anew for each case, so a read is charged to the
        // case that caused it.
        OpenWatch outside(medium.outside);
        // Without a working descriptor Touched would be false whatever happened.
        ASSERT_TRUE(outside.ok());
        const MediumCheckReport report = medium.Check();
        // The kernel queues an event as the file is opened, so the answer is complete as soon as
        // Check returns.
        EXPECT_FALSE(outside.Touched());
        bool found = false;
        for (const CheckFinding& f : report.findings) found |= f.code == c.code;
        EXPECT_TRUE(found) << Describe(report);
    }

    // An entity in the document's own DOCTYPE is refused before anything is read.
    medium.Put(kTsk,
               "<?xml version=\"1.0\"?>\n<!DOCTYPE SURV_DATA SYSTEM \"SURV_TSK.DTD\" "
               "[<!ENTITY secret SYSTEM \"" +
                   secret + "\">]>\n<SURV_DATA>&secret;</SURV_DATA>\n");
    OpenWatch outside(medium.outside);
    const MediumCheckReport report = medium.Check();
    EXPECT_FALSE(outside.Touched());
    // Exactly one: the DTD of the last case above is still in place and the photos are no longer
    // listed, yet neither is reported once the document itself is refused.
    ASSERT_EQ(1u, report.findings.size()) << Describe(report);
    EXPECT_EQ("xml-not-well-formed", report.findings[0].code);
}

}  // namespace
}  // namespace orvo

// Reading SURV_TSK.XML into the deliverable list, on real files of a temporary medium.
#include <gtest/gtest.h>

#include <filesystem>

#include "FaultyFileSystem.h"
#include "ManagementXml.h"
#include "TskMedium.h"
#include "core/base/AsciiCase.h"
#include "core/formats/SurvTskFileReader.h"
#include "core/xml/XmlDrivers.h"

namespace orvo {
namespace {

namespace sfs = std::filesystem;

using test::TskDocument;
using test::TskFile;
using test::TskMedium;
using test::TskRecord;

// Runs the reader over the medium's SURV_TSK.XML; the driver must succeed.
bool Read(TskMedium& m) {
    CSurvTskFileReader reader(&m.session, m.tskPath());
    XmlResult result;
    // EXPECT rather than ASSERT, because ASSERT macros only compile in functions returning void.
    EXPECT_TRUE(ReadXmlFile(m.session.fs(), m.tskPath(), reader, &result))
        << ToString(result.status) << result.diagnostics;
    // The driver's success only tells that the file was parsed and walked. This is the reader's
    // own verdict, which is false when the walk has added no deliverable.
    return reader.CheckResult();
}

// The part of a SEIKAITEM these tests compare. The member order matters, since the expected values
// are written as positional braces.
struct Entry {
    // The path with the spelling found on disk, whereas registeredName keeps the spelling of the
    // XML.
    std::string sourcePath;
    int areaNo;
    std::string registeredName;
    std::string subtitle;
    bool operator==(const Entry&) const = default;
};

// Found by argument-dependent lookup, so that a failed comparison prints the fields instead of raw
// bytes.
std::ostream& operator<<(std::ostream& os, const Entry& e) {
    return os << "{" << e.sourcePath << ", " << e.areaNo << ", " << e.registeredName << ", "
              << e.subtitle << "}";
}

// Keeps the list order, which the callers compare too. A deliverable loaded from the medium must
// already be marked for registration, so the mark is checked here for all callers.
std::vector<Entry> Entries(const CMediaSession& session) {
    std::vector<Entry> out;
    for (const SEIKAITEM& item : session.deliverables().items()) {
        EXPECT_TRUE(item.toRegister) << item.sourcePath;
        out.push_back({item.sourcePath, item.areaNo, item.registeredName, item.subtitle});
    }
    return out;
}

// The folder names, the file name and the record's key all differ in case from the disk. The area
// number 2 comes from matching the record folder to an area of the session.
TEST(SurvTskFileReader, LowerCaseNamesFindTheAreaAndTheFileAsItExistsOnDisk) {
    TskMedium m;
    const std::string onDisk = m.Touch("SURVEY/TISEKI/WORK/F1PROC_2/TF2H1001.PDF");
    m.WriteTsk(TskDocument(test::RecordXml(
        {.sub = "f1proc_2", .files = {{"tf2h1001.pdf", "写真①"}}, .div = "tiseki", .dd = "work"})));
    EXPECT_TRUE(Read(m));
    EXPECT_EQ((std::vector<Entry>{{onDisk, 2, "tf2h1001.pdf", "写真①"}}), Entries(m.session));
}

// The missing file, the nameless entry and the folder are skipped without ending the read or
// making it fail. The expected order is f1, f3, f5, f4: the later record of area 1 is neither
// merged with the first nor sorted before area 2.
TEST(SurvTskFileReader, AddsExistingFilesOfEveryRecordInDocumentOrder) {
    TskMedium m;
    const std::string f1 = m.Touch("SURVEY/TISEKI/WORK/F1PROC_1/TF1H1001.PDF");
    const std::string f3 = m.Touch("SURVEY/TISEKI/WORK/F1PROC_1/TF1H1003.JPG");
    const std::string f4 = m.Touch("SURVEY/TISEKI/WORK/F1PROC_1/TF1H1004.PDF");
    const std::string f5 = m.Touch("SURVEY/TISEKI/WORK/F1PROC_2/TF2H1001.PDF");
    // A folder with a file's name: it exists, so a mere existence check would wrongly add it.
    test::MakeFolders(m.root() + "SURVEY/TISEKI/WORK/F1PROC_1/DIR.PDF");
    // A "-" in a TskFile leaves that element out, unlike "", which gives an empty value.
    const std::string body =
        test::RecordXml({.sub = "F1PROC_1",
                         .files = {{"TF1H1001.PDF", "一"},
                                   {"TF1H1002.PDF", "missing"},
                                   {"TF1H1003.JPG", "-"},  // no subtitle element
                                   {"-", "no name"},
                                   {"DIR.PDF", "a folder"}}}) +
        test::RecordXml({.sub = "F1PROC_2", .files = {{"TF2H1001.PDF", "二"}}}) +
        test::RecordXml({.sub = "F1PROC_1", .files = {{"TF1H1004.PDF", "四"}}});
    m.WriteTsk(TskDocument(body));
    EXPECT_TRUE(Read(m));
    EXPECT_EQ((std::vector<Entry>{{f1, 1, "TF1H1001.PDF", "一"},
                                  {f3, 1, "TF1H1003.JPG", ""},
                                  {f5, 2, "TF2H1001.PDF", "二"},
                                  {f4, 1, "TF1H1004.PDF", "四"}}),
              Entries(m.session));
}

// Files that exist on the medium but whose record or name must not give an entry.
TEST(SurvTskFileReader, RecordsAndNamesThatAddNothing) {
    struct Case {
        const char* what;
        std::string document;
    };
    auto doc = [](const TskRecord& r) { return TskDocument(test::RecordXml(r)); };
    const Case cases[] = {
        {"no underscore after F1PROC", doc({.sub = "F1PROC1", .files = {{"TF1H1001.PDF", ""}}})},
        {"another deliverable",
         doc({.sub = "F1PROC_1", .files = {{"TF1H1001.PDF", ""}}, .name = "測量標の写真"})},
        {"other division", doc({.sub = "F1PROC_1", .files = {{"TF1H1001.PDF", ""}}, .div = "X"})},
        {"key of no area", doc({.sub = "F1PROC_9", .files = {{"TF9H1001.PDF", ""}}})},
        {"climbing file name",
         doc({.sub = "F1PROC_2", .files = {{"../F1PROC_1/TF1H1001.PDF", ""}}})},
        {"file name with a folder", doc({.sub = "F1PROC_1", .files = {{"sub/TF1H1001.PDF", ""}}})},
        {"absolute file name", doc({.sub = "F1PROC_1", .files = {{"/etc/hostname", ""}}})},
        {"backslash file name",
         doc({.sub = "F1PROC_2", .files = {{"..\\F1PROC_1\\TF1H1001.PDF", ""}}})},
        {"climbing record folder",
         doc({.sub = "F1PROC_x/../../../../../outside", .files = {{"A.PDF", ""}}})},
        {"document element not SURV_DATA",
         TskDocument(test::RecordXml({.sub = "F1PROC_1", .files = {{"TF1H1001.PDF", ""}}}),
                     "SURV_DATA2")},
    };
    // A new medium for each case, so that an entry added by one cannot show up in the count of
    // another.
    for (const Case& c : cases) {
        TskMedium m;
        // Areas 5 and 6 match the two odd record folders. Without them those cases would fail
        // merely for want of an area, and the underscore and climbing checks would go untested.
        m.AddArea(5, "SURVEY/TISEKI/WORK/F1PROC1");
        m.AddArea(6, "SURVEY/TISEKI/WORK/F1PROC_x/../../../../../outside");
        m.Touch("SURVEY/TISEKI/WORK/F1PROC1/TF1H1001.PDF");
        m.Touch("SURVEY/TISEKI/WORK/F1PROC_1/TF1H1001.PDF");
        // This file and the F1PROC_2 folder below make "sub/TF1H1001.PDF" and
        // "../F1PROC_1/TF1H1001.PDF" resolve on disk, so only the form of the name can refuse
        // them.
        m.Touch("SURVEY/TISEKI/WORK/F1PROC_1/sub/TF1H1001.PDF");
        m.Touch("SURVEY/TISEKI/WORK/F1PROC_2/x");
        m.Touch("SURVEY/TISEKI/WORK/F1PROC_9/TF9H1001.PDF");
        // F1PROC_x has to exist for the climbing path to resolve. Its five ".." leave F1PROC_x,
        // WORK, TISEKI, SURVEY and the medium's root, which leads to the "outside" folder created
        // next.
        m.Touch("SURVEY/TISEKI/WORK/F1PROC_x/x");
        test::MakeFolders(m.temp / "outside");
        test::WriteFile(m.temp / "outside/A.PDF", "outside the medium");
        m.WriteTsk(c.document);
        EXPECT_FALSE(Read(m)) << c.what;
        EXPECT_EQ(0, m.session.GetDeliverableCount()) << c.what;
    }
}

TEST(SurvTskFileReader, ListsEachRecordFolderOnceHoweverManyFilesItHolds) {
    test::FaultyFileSystem fs;
    // The medium works through fs, which counts the calls. fs is declared first so that it is
    // destroyed last.
    TskMedium m(fs);
    constexpr int kFiles = 500;
    TskRecord first{.sub = "F1PROC_1"}, second{.sub = "f1proc_1"};
    // Odd numbers go to the first record and even ones to the second. P1.PDF is listed as "p1.pdf"
    // and P3.PDF as it is on disk, so exact and case-folded lookups both occur.
    for (int i = 1; i <= kFiles; ++i) {
        const std::string name = "P" + std::to_string(i) + ".PDF";
        m.Touch("SURVEY/TISEKI/WORK/F1PROC_1/" + name);
        // Half the names in another case; the second record spells the folder differently.
        (i % 2 ? first : second).files.push_back({i % 4 == 1 ? ToLowerAscii(name) : name, ""});
    }
    m.WriteTsk(TskDocument(test::RecordXml(first) + test::RecordXml(second)));
    EXPECT_TRUE(Read(m));
    EXPECT_EQ(kFiles, m.session.GetDeliverableCount());
    // The bound is a small constant that does not grow with kFiles: listing the folder once per
    // file would take 500 calls.
    EXPECT_LE(fs.CallsOf(test::FsOp::ListFolder), 4);
    // The listing tells regular files apart: none of them needs a stat of its own.
    EXPECT_LE(fs.CallsOf(test::FsOp::Stat), 4);
}

// What the listing shows as a link or a folder is judged by what it is on disk.
// A symbolic link on a medium is not a file of it, whatever it leads to: only the regular
// file is loaded.
TEST(SurvTskFileReader, LinksAreNeverFilesOfTheMedium) {
    TskMedium m;
    const std::string folder = "SURVEY/TISEKI/WORK/F1PROC_1/";
    m.Touch(folder + "FILE.JPG");
    // An existing regular file, so that LINK.JPG below is refused for being a link and not for
    // leading nowhere. It is not named in the record and must not appear either.
    m.Touch(folder + "TARGET.BIN");
    test::MakeFolders(m.root() + folder + "FOLDER.JPG");
    // Relative targets resolve against the folder that holds the link, so these need no path.
    sfs::create_symlink("TARGET.BIN", m.root() + folder + "LINK.JPG");
    sfs::create_symlink("MISSING.BIN", m.root() + folder + "DANGLING.JPG");
    sfs::create_symlink("FOLDER.JPG", m.root() + folder + "TOFOLDER.JPG");
    TskRecord record{.sub = "F1PROC_1"};
    // All five names stand in the record; a name left out would be absent from the result whatever
    // the reader did.
    for (const char* name : {"FILE.JPG", "FOLDER.JPG", "LINK.JPG", "DANGLING.JPG", "TOFOLDER.JPG"})
        record.files.push_back({name, ""});
    m.WriteTsk(TskDocument(test::RecordXml(record)));
    EXPECT_TRUE(Read(m));
    std::vector<std::string> added;
    for (const SEIKAITEM& item : m.session.deliverables().items())
        added.push_back(item.registeredName);
    EXPECT_EQ(std::vector<std::string>{"FILE.JPG"}, added);
}

}  // namespace
}  // namespace orvo

// Rewriting SURV_TSK.XML from the deliverable list, on real files of a temporary medium.
#include <gtest/gtest.h>

#include <map>

#include "Cp932.h"
#include "ManagementXml.h"
#include "TskMedium.h"
#include "core/formats/SurvTskFileWriter.h"
#include "core/xml/XmlDrivers.h"

namespace orvo {
namespace {

using test::TskFile;
using test::TskMedium;
using test::TskRecord;

// A deliverable row: its area, source file name, subtitle and mark.
struct Row {
    int area;
    std::string source;
    std::string subtitle;
    bool marked = true;
};

// Short forms of the element names in the rendered shape of a file.
std::string Short(const std::string& name) {
    static const std::map<std::string, std::string> names = {
        {"地籍調査成果情報", "R"},
        {"地籍調査区分フォルダ名", "div"},
        {"地籍調査成果区分フォルダ名", "dd"},
        {"地籍調査細区分フォルダ名", "sub"},
        {"地籍調査成果名称", "name"},
        {"地籍調査成果ファイル形式", "fmt"},
        {"地籍調査成果作成ソフトウェア名", "soft"},
        {"成果ファイル情報", "file"},
        {"地籍調査成果ファイル名", "fn"},
        {"地籍調査成果ファイル名副題", "st"},
        {"ソフトメーカ用TAG", "TAG"},
    };
    const auto it = names.find(name);
    return it == names.end() ? name : it->second;
}

// An element as name{children} or name=text; a comment as "#".
std::string Render(XmlNode node) {
    if (!node.IsElement()) return node.get()->type == XML_COMMENT_NODE ? "#" : "\"text\"";
    std::string children;
    for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
        if (!child.IsElement() && child.IsText()) continue;
        children += (children.empty() ? "" : " ") + Render(child);
    }
    if (!children.empty()) return Short(node.Name()) + "{" + children + "}";
    return Short(node.Name()) + "=" + node.Text();
}

// The rendered children of the document element of the file at `path`.
std::vector<std::string> Shape(const std::string& path) {
    XmlResult result;
    XmlDocument doc = XmlDocument::Load(RealFileSystem(), path, result);
    EXPECT_TRUE(doc) << result.diagnostics;
    std::vector<std::string> out;
    for (XmlNode child = doc.DocumentElement().FirstChild(); child; child = child.NextSibling())
        out.push_back(Render(child));
    return out;
}

// The shape of a record as the writer leaves it: its values, `extra`, then its files.
std::string Shape(const TskRecord& r, const std::string& extra = {}) {
    std::string s = "R{div=" + r.div + " dd=" + r.dd + " sub=" + r.sub + " name=" + r.name;
    if (!r.format.empty()) s += " fmt=" + r.format;
    if (!r.software.empty()) s += " soft=" + r.software;
    if (!extra.empty()) s += " " + extra;
    for (const TskFile& f : r.files) s += " file{fn=" + f.name + " st=" + f.subtitle + "}";
    return s + "}";
}

std::string Xml(const TskRecord& r) {
    return test::RecordXml(r);
}

const std::string kTag = "<ソフトメーカ用TAG><x>1</x></ソフトメーカ用TAG>\n";

// Fills the session with the rows, names them as the window would, writes the file.
void Prepare(TskMedium& m, const std::vector<Row>& rows, const std::string& document) {
    std::vector<int> unmarked;
    for (const Row& row : rows) {
        if (!row.marked) unmarked.push_back(m.session.GetDeliverableCount());
        m.session.AddDeliverable(m.temp / ("in/" + row.source), row.area, "", row.subtitle);
    }
    m.session.SetMark(unmarked, false);
    m.session.RebuildRegisteredNames();
    m.WriteTsk(document);
}

struct WriterCase {
    const char* name;
    std::string body;  // inside the document element
    std::vector<Row> rows;
    std::vector<std::string> expected;  // shape of the saved file
    bool checkResult = true;
    std::string root = "SURV_DATA";
};

void PrintTo(const WriterCase& c, std::ostream* os) {
    *os << c.name;
}

class SurvTskFileWriterCases : public testing::TestWithParam<WriterCase> {};

TEST_P(SurvTskFileWriterCases, RewritesTheMarkerPhotoRecords) {
    const WriterCase& c = GetParam();
    TskMedium m;
    Prepare(m, c.rows, test::TskDocument(c.body, c.root));
    CSurvTskFileWriter writer(&m.session, m.tskPath());
    XmlResult result;
    ASSERT_TRUE(UpdateXmlFile(m.session.fs(), m.tskPath(), writer, &result))
        << ToString(result.status) << result.diagnostics;
    EXPECT_EQ(c.checkResult, writer.CheckResult());
    EXPECT_EQ(c.expected, Shape(m.tskPath()));
}

const TskRecord kArea1{.sub = "F1PROC_1", .files = {{"TF1H1001.PDF", "旧"}}};
const TskRecord kArea2{.sub = "F1PROC_2", .files = {{"TF2H1001.PDF", "旧"}}};
const TskRecord kNoArea{.sub = "F1PROC_9", .files = {{"TF9H1001.PDF", ""}}};
const TskRecord kOtherKind{.sub = "F1PROC_1", .files = {{"A.PDF", ""}}, .name = "筆界点写真"};

INSTANTIATE_TEST_SUITE_P(
    Cases, SurvTskFileWriterCases,
    testing::Values(
        WriterCase{"NothingMarked",
                   Xml(kArea1) + Xml(kNoArea) + Xml(kOtherKind) + Xml(kArea2) + kTag,
                   {{1, "a.pdf", "a", false}, {2, "b.pdf", "b", false}},
                   {Shape(kNoArea), Shape(kOtherKind), "TAG{x=1}"}},
        WriterCase{
            "SecondOfThreeUnmarked",
            Xml({.sub = "F1PROC_1",
                 .files = {{"TF1H1001.PDF", "a"}, {"TF1H1002.PDF", "b"}, {"TF1H1003.PDF", "c"}},
                 .software = "S",
                 .extra = "<備考>x</備考>"}),
            {{1, "a.pdf", "a"}, {1, "b.pdf", "b", false}, {1, "c.pdf", "c"}},
            {Shape({.sub = "F1PROC_1",
                    .files = {{"TF1H1001.PDF", "a"}, {"TF1H1002.PDF", "c"}},
                    .software = "S"},
                   "備考=x")}},
        // Area 1's record keeps its format PDF; area 2's new record takes the software name
        // and stands right before the maker's element.
        WriterCase{
            "NewRecordBeforeTheMakerTag",
            Xml({.sub = "f1proc_1",
                 .files = {{"TF1H1001.PDF", ""}},
                 .software = "作成ソフト",
                 .div = "tiseki",
                 .dd = "work"}) +
                kTag + Xml(kOtherKind),
            {{1, "x.jpg", "写真"}, {2, "y.pdf", ""}},
            {Shape({.sub = "f1proc_1",
                    .files = {{"TF1H1001.JPG", "写真"}},
                    .software = "作成ソフト",
                    .div = "tiseki",
                    .dd = "work"}),
             Shape({.sub = "F1PROC_2", .files = {{"TF2H1001.PDF", ""}}, .software = "作成ソフト"}),
             "TAG{x=1}", Shape(kOtherKind)}},
        // New records in the order their areas first occur, appended without a maker's
        // element; the format is that of the area's first row; no software name in the file
        // gives none; a row of an unknown area is written nowhere.
        WriterCase{"RowsOfAreas2Then1Then2",
                   "<その他>1</その他>\n",
                   {{2, "a.jpg", "a"}, {1, "b.pdf", "b"}, {7, "z.pdf", "z"}, {2, "c.pdf", "c"}},
                   {"その他=1",
                    Shape({.sub = "F1PROC_2",
                           .files = {{"TF2H1002.JPG", "a"}, {"TF2H1001.PDF", "c"}},
                           .format = "JPG"}),
                    Shape({.sub = "F1PROC_1", .files = {{"TF1H1001.PDF", "b"}}})}},
        WriterCase{
            "MakerTagAfterACommentIsNotTheReference",
            Xml({.sub = "F1PROC_1", .software = "OLD", .name = "筆界点写真"}) +
                Xml({.sub = "F1PROC_2", .software = "NEW", .name = "筆界点写真"}) + "<!-- c -->" +
                kTag,
            {{1, "a.PDF", "a"}},
            {Shape({.sub = "F1PROC_1", .software = "OLD", .name = "筆界点写真"}),
             Shape({.sub = "F1PROC_2", .software = "NEW", .name = "筆界点写真"}), "#", "TAG{x=1}",
             Shape({.sub = "F1PROC_1", .files = {{"TF1H1001.PDF", "a"}}, .software = "NEW"})}},
        WriterCase{
            "TwoRecordsOfOneAreaFirstTakesAll",
            Xml(kArea1) + Xml(kArea1),
            {{1, "a.pdf", "a"}, {1, "b.pdf", "b"}},
            {Shape({.sub = "F1PROC_1", .files = {{"TF1H1001.PDF", "a"}, {"TF1H1002.PDF", "b"}}})}},
        // The record of area 1, which has nothing to register, is removed although area 2
        // is still pending when it ends.
        WriterCase{"RecordOfAnUnmarkedAreaBeforeAPendingOne",
                   Xml(kArea1) + Xml(kArea2),
                   {{1, "a.pdf", "a", false}, {2, "b.pdf", "b"}},
                   {Shape({.sub = "F1PROC_2", .files = {{"TF2H1001.PDF", "b"}}})}},
        WriterCase{"DocumentElementNotSurvData",
                   Xml(kArea1),
                   {{1, "a.pdf", "a"}},
                   {Shape(kArea1)},
                   false,
                   "SURV_DATA2"}),
    [](const testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

TEST(SurvTskFileWriter, SavesCp932WithAnEmptySubtitleAsAnElementWithoutContent) {
    TskMedium m;
    Prepare(m, {{1, "a.pdf", ""}, {2, "b.pdf", "①髙"}}, test::TskDocument(Xml(kArea1)));
    CSurvTskFileWriter writer(&m.session, m.tskPath());
    ASSERT_TRUE(UpdateXmlFile(m.session.fs(), m.tskPath(), writer));
    EXPECT_TRUE(writer.CheckResult());
    const std::string saved = test::ReadFile(m.tskPath());
    EXPECT_EQ(0u, saved.find("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n")) << saved;
    for (const char* part : {"<地籍調査成果ファイル名>TF1H1001.PDF</地籍調査成果ファイル名>"
                             "<地籍調査成果ファイル名副題/>",
                             "<地籍調査成果ファイル名副題>①髙</地籍調査成果ファイル名副題>"})
        EXPECT_NE(std::string::npos, saved.find(test::ToCp932(part))) << part;
}

// A value the document cannot hold makes the DOM refuse it: the walk stops with false and
// the file is not touched, whether the value goes into an existing or a new record.
TEST(SurvTskFileWriter, DomFailureAbortsAndLeavesTheFileUntouched) {
    for (const int area : {1, 2}) {
        TskMedium m;
        const std::string document = test::TskDocument(Xml(kArea1) + kTag);
        Prepare(m, {{area, "a.pdf", "bad\x01"}}, document);
        CSurvTskFileWriter writer(&m.session, m.tskPath());
        XmlResult result;
        EXPECT_FALSE(UpdateXmlFile(m.session.fs(), m.tskPath(), writer, &result)) << area;
        EXPECT_EQ(XmlStatus::WalkAborted, result.status) << area;
        EXPECT_EQ(document, test::ReadFile(m.tskPath())) << area;
    }
}

}  // namespace
}  // namespace orvo

// The text of the management files, built from a few values, for tests and benchmarks:
// INDEX_D.XML, SURVEY/SURVEY.XML and SURVEY/TISEKI/SURV_TSK.XML with its records. The text is
// UTF-8 declared Shift_JIS; ToCp932 (Cp932.h) gives the bytes a medium holds. No gtest here.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace orvo::test {

// How the elements inside the document element are laid out. Tools on Windows put each on a
// line of its own, indented with tabs; the conversion saves a file with the whole document
// element on one line. `eol` ends the lines of the prolog and the last line.
struct XmlLayout {
    bool indented = false;
    std::string eol = "\n";
};

// Tab-indented, CRLF line ends.
inline const XmlLayout kWindowsLayout{true, "\r\n"};

// Builds markup in a layout, starting at `depth` (1: a child of the document element).
class XmlText {
public:
    explicit XmlText(XmlLayout layout = {}, int depth = 0)
        : layout_(std::move(layout)), depth_(depth) {}

    // A line of the prolog.
    void Prolog(const std::string& text) { out_ += text + layout_.eol; }
    // "<tag>"; `tag` may carry attributes.
    void Open(const std::string& tag);
    void Close(const std::string& name);
    // An element holding `text` (escaped); "<name/>" when empty.
    void Value(const std::string& name, const std::string& text);
    // Markup built elsewhere, as it is.
    void Markup(const std::string& markup) { out_ += markup; }

    const std::string& str() const { return out_; }

private:
    void Put(const std::string& markup, bool opens);

    XmlLayout layout_;
    int depth_;
    std::string out_;
};

// INDEX_D.XML.
struct IndexValues {
    std::string edition = "土木200805-01";    // 適用要領基準
    std::string dtd = "TIND_D01.DTD";         // system file of the DOCTYPE; empty: no DOCTYPE
    std::string styleSheet = "INDE_D04.XSL";  // empty: no style sheet instruction
    // 業務名称: characters only CP932 has, and ソ/表 whose second byte is 5C.
    std::string title = "髙橋①～㈱ ソ表";
    XmlLayout layout = {};
};
std::string IndexXml(const IndexValues& index = {});

// One area of SURVEY.XML: a 場所情報 and a 測量情報.
struct SurveyArea {
    int areaNo = 1;
    std::string name = {};          // 測量区域名; empty: no 場所情報
    std::string recordFolder = {};  // 地籍調査記録フォルダパス名; empty: no 測量情報
    std::string subClass = "細部図根測量";  // 地籍調査細区分
};

// SURVEY.XML: every 場所情報, then every 測量情報, in the order of `areas`.
struct SurveyValues {
    std::string edition = "地籍201604-01";
    std::string dtd = "TSUR_D01.DTD";
    std::string styleSheet = "SURVEY01.XSL";
    std::vector<SurveyArea> areas = {{1, "一区", "SURVEY/TISEKI/WORK/F1PROC_1"}};
    XmlLayout layout = {};
};
std::string SurveyXml(const SurveyValues& survey = {});

// One 成果ファイル情報; `subtitle` "-" leaves the subtitle element out, `name` "-" the name.
struct TskFile {
    std::string name;
    std::string subtitle;
};

// One 地籍調査成果情報. Empty `format` / `software` leave the element out; `extra` is markup
// placed after the files.
struct TskRecord {
    std::string sub = {};
    std::vector<TskFile> files = {};
    std::string format = "PDF";
    std::string software = {};
    std::string name = "測量標の設置状況写真";
    std::string div = "TISEKI";
    std::string dd = "WORK";
    std::string extra = {};
};

// A record laid out as a child of the document element.
std::string RecordXml(const TskRecord& record, const XmlLayout& layout = {});

// A whole SURV_TSK.XML with `body` inside the document element.
std::string SurvTskXml(const std::string& body, const std::string& root = "SURV_DATA",
                       const XmlLayout& layout = {});
// The same in CP932.
std::string TskDocument(const std::string& body, const std::string& root = "SURV_DATA");

}  // namespace orvo::test

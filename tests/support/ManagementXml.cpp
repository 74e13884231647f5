/*
 * Builds the XML of the management files as strings, through an XmlText that keeps the depth and
 * applies the layout. IndexXml and SurveyXml write a prolog and then their elements in document
 * order, while RecordXml gives a fragment without prolog for SurvTskXml to place in its document
 * element unchanged. Open and Close are not checked against each other, so each builder must pair
 * them. The text stays UTF-8 until ToCp932 encodes it.
 */
#include "ManagementXml.h"

#include "Cp932.h"

namespace orvo::test {
namespace {

constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>";

// Going byte by byte is fine for UTF-8, whose multibyte characters contain no ASCII bytes. Quotes
// stay as they are, so the result suits element text but not attribute values.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

// The declaration, the style sheet instruction and the document type.
void Prolog(XmlText& x, const std::string& root, const std::string& styleSheet,
            const std::string& dtd) {
    x.Prolog(kDeclaration);
    if (!styleSheet.empty())
        x.Prolog("<?xml-stylesheet type=\"text/xsl\" href=\"" + styleSheet + "\"?>");
    if (!dtd.empty()) x.Prolog("<!DOCTYPE " + root + " SYSTEM \"" + dtd + "\">");
}

}  // namespace

void XmlText::Open(const std::string& tag) {
    // The tag is put out before the depth grows, and Close lowers the depth first, so both tags
    // stand at the same indentation.
    Put("<" + tag + ">", true);
    ++depth_;
}

void XmlText::Close(const std::string& name) {
    --depth_;
    Put("</" + name + ">", false);
}

void XmlText::Value(const std::string& name, const std::string& text) {
    Put(text.empty() ? "<" + name + "/>" : "<" + name + ">" + Escape(text) + "</" + name + ">",
        false);
}

void XmlText::Put(const std::string& markup, bool opens) {
    if (layout_.indented) {
        // The depth must not be negative here: the cast would turn it into a huge count of tabs.
        out_.append(static_cast<std::size_t>(depth_), '\t');
        out_ += markup + layout_.eol;
    } else {
        out_ += markup;
        // At depth 0 both tags of the document element arrive, and `opens` tells them apart. A
        // fragment begun at depth 1 never gets a line end here, so one-line records join without
        // breaks.
        if (depth_ == 0 && !opens) out_ += layout_.eol;  // the end of the document element
    }
}

std::string IndexXml(const IndexValues& index) {
    XmlText x(index.layout);
    Prolog(x, "gyomudata", index.styleSheet, index.dtd);
    x.Open("gyomudata DTD_version=\"04\"");
    x.Open("基礎情報");
    x.Value("メディア番号", "1");
    x.Value("メディア総枚数", "1");
    x.Value("適用要領基準", index.edition);
    x.Value("測量フォルダ名", "SURVEY");
    x.Close("基礎情報");
    x.Open("業務件名等");
    x.Value("業務名称", index.title);
    x.Close("業務件名等");
    x.Open("受注者情報");
    x.Value("受注者名", "㈱テスト測量");
    x.Close("受注者情報");
    x.Close("gyomudata");
    return x.str();
}

std::string SurveyXml(const SurveyValues& survey) {
    XmlText x(survey.layout);
    Prolog(x, "SURVEY", survey.styleSheet, survey.dtd);
    x.Open("SURVEY DTD_version=\"01\"");
    x.Open("基礎情報");
    x.Value("適用要領基準", survey.edition);
    x.Close("基礎情報");
    for (const SurveyArea& area : survey.areas) {
        if (area.name.empty()) continue;
        x.Open("場所情報");
        x.Value("測量区域番号", std::to_string(area.areaNo));
        x.Value("測量区域名", area.name);
        x.Close("場所情報");
    }
    for (const SurveyArea& area : survey.areas) {
        if (area.recordFolder.empty()) continue;
        x.Open("測量情報");
        x.Value("測量区域No", std::to_string(area.areaNo));
        x.Value("地籍調査細区分", area.subClass);
        x.Value("地籍調査記録フォルダパス名", area.recordFolder);
        x.Close("測量情報");
    }
    x.Close("SURVEY");
    return x.str();
}

std::string RecordXml(const TskRecord& r, const XmlLayout& layout) {
    XmlText x(layout, 1);
    x.Open("地籍調査成果情報");
    x.Value("地籍調査区分フォルダ名", r.div);
    x.Value("地籍調査成果区分フォルダ名", r.dd);
    x.Value("地籍調査細区分フォルダ名", r.sub);
    x.Value("地籍調査成果名称", r.name);
    if (!r.format.empty()) x.Value("地籍調査成果ファイル形式", r.format);
    if (!r.software.empty()) x.Value("地籍調査成果作成ソフトウェア名", r.software);
    for (const TskFile& f : r.files) {
        x.Open("成果ファイル情報");
        // "-" and an empty string differ: a name of "" still writes an empty element, while "-"
        // writes none.
        if (f.name != "-") x.Value("地籍調査成果ファイル名", f.name);
        if (f.subtitle != "-") x.Value("地籍調査成果ファイル名副題", f.subtitle);
        x.Close("成果ファイル情報");
    }
    x.Markup(r.extra);
    x.Close("地籍調査成果情報");
    return x.str();
}

std::string SurvTskXml(const std::string& body, const std::string& root, const XmlLayout& layout) {
    XmlText x(layout);
    x.Prolog(kDeclaration);
    // The same string serves as start and end tag, so `root` must not carry attributes.
    x.Open(root);
    x.Markup(body);
    x.Close(root);
    return x.str();
}

std::string TskDocument(const std::string& body, const std::string& root) {
    return ToCp932(SurvTskXml(body, root));
}

}  // namespace orvo::test

#include "FixtureMedia.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "Cp932.h"

namespace orvo::test {
namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>";

// Builds an indented document with CRLF line ends.
class XmlText {
public:
    void Line(const std::string& text) {
        out_.append(static_cast<std::size_t>(depth_), '\t');
        out_ += text;
        out_ += "\r\n";
    }
    void Open(const std::string& name) {
        Line("<" + name + ">");
        ++depth_;
    }
    void Close(const std::string& name) {
        --depth_;
        Line("</" + name + ">");
    }
    void Value(const std::string& name, const std::string& text) {
        Line(text.empty() ? "<" + name + "/>"
                          : "<" + name + ">" + Escape(text) + "</" + name + ">");
    }
    const std::string& str() const { return out_; }

private:
    static std::string Escape(const std::string& text) {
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

    std::string out_;
    int depth_ = 0;
};

bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
}

bool MakeFolder(const std::string& path, std::string* error) {
    if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
    return Fail(error, "mkdir " + path + ": " + std::strerror(errno));
}

bool WriteBytes(const std::string& path, const std::string& bytes, std::string* error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(error, "open " + path + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            std::string reason = std::strerror(errno);
            ::close(fd);
            return Fail(error, "write " + path + ": " + reason);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::close(fd) != 0) return Fail(error, "close " + path + ": " + std::strerror(errno));
    return true;
}

bool WriteXml(const std::string& path, const std::string& utf8, std::string* error) {
    std::string bytes;
    try {
        bytes = ToCp932(utf8);
    } catch (const std::runtime_error&) {
        return Fail(error, "not encodable in CP932: " + path);
    }
    return WriteBytes(path, bytes, error);
}

std::string AreaName(const AreaSpec& area) {
    return area.name.empty() ? "①第" + std::to_string(area.areaNo) + "地区～" : area.name;
}

std::string FolderName(int areaNo) {
    return "F1PROC_" + std::to_string(areaNo);
}

std::string IndexXml(const MediumSpec& layout) {
    XmlText x;
    x.Line(kDeclaration);
    x.Line("<!DOCTYPE gyomudata SYSTEM \"TIND_D01.DTD\">");
    x.Line("<?xml-stylesheet type=\"text/xsl\" href=\"INDE_D04.XSL\"?>");
    x.Open("gyomudata");
    x.Open("基礎情報");
    x.Value("メディア番号", "1");
    x.Value("メディア総枚数", "1");
    x.Value("適用要領基準", layout.indexEdition);
    x.Value("測量フォルダ名", "SURVEY");
    x.Close("基礎情報");
    x.Open("業務件名等");
    x.Value("業務件名", "①地区 地籍調査業務～");
    x.Close("業務件名等");
    x.Open("受注者情報");
    x.Value("受注者名", "㈱テスト測量");
    x.Close("受注者情報");
    x.Close("gyomudata");
    return x.str();
}

std::string SurveyXml(const MediumSpec& layout) {
    XmlText x;
    x.Line(kDeclaration);
    x.Line("<?xml-stylesheet type=\"text/xsl\" href=\"SURVEY01.XSL\"?>");
    x.Open("SURVEY");
    x.Open("基礎情報");
    x.Value("適用要領基準", layout.surveyEdition);
    x.Close("基礎情報");
    for (const AreaSpec& area : layout.areas) {
        x.Open("場所情報");
        x.Value("測量区域番号", std::to_string(area.areaNo));
        x.Value("測量区域名", AreaName(area));
        x.Close("場所情報");
    }
    for (const AreaSpec& area : layout.areas) {
        x.Open("測量情報");
        x.Value("測量区域No", std::to_string(area.areaNo));
        x.Value("地籍調査細区分", "細部図根測量");
        x.Value("地籍調査記録フォルダパス名", RecordFolderOf(area.areaNo));
        x.Close("測量情報");
    }
    x.Close("SURVEY");
    return x.str();
}

std::string SurvTskXml(const MediumSpec& layout) {
    XmlText x;
    x.Line(kDeclaration);
    x.Open("SURV_DATA");
    // A record of another kind: never touched by the registration.
    x.Open("地籍調査成果情報");
    x.Value("地籍調査区分フォルダ名", "TISEKI");
    x.Value("地籍調査成果区分フォルダ名", "WORK");
    x.Value("地籍調査細区分フォルダ名", "F2PROC_1");
    x.Value("地籍調査成果名称", "筆界点調査表");
    x.Value("地籍調査成果ファイル形式", "PDF");
    x.Value("地籍調査成果作成ソフトウェア名", layout.softwareName);
    x.Open("成果ファイル情報");
    x.Value("地籍調査成果ファイル名", "TF2H2001.PDF");
    x.Value("地籍調査成果ファイル名副題", "筆界点①");
    x.Close("成果ファイル情報");
    x.Close("地籍調査成果情報");
    for (const AreaSpec& area : layout.areas) {
        if (area.photos <= 0) continue;
        x.Open("地籍調査成果情報");
        x.Value("地籍調査区分フォルダ名", "TISEKI");
        x.Value("地籍調査成果区分フォルダ名", "WORK");
        x.Value("地籍調査細区分フォルダ名", FolderName(area.areaNo));
        x.Value("地籍調査成果名称", "測量標の設置状況写真");
        x.Value("地籍調査成果ファイル形式", area.extension);
        x.Value("地籍調査成果作成ソフトウェア名", layout.softwareName);
        for (int serial = 1; serial <= area.photos; ++serial) {
            x.Open("成果ファイル情報");
            x.Value("地籍調査成果ファイル名", PhotoFileName(area, serial));
            x.Value("地籍調査成果ファイル名副題", PhotoSubtitle(area, serial));
            x.Close("成果ファイル情報");
        }
        x.Close("地籍調査成果情報");
    }
    x.Open("ソフトメーカ用TAG");
    x.Value("作成ソフト", layout.softwareName);
    x.Close("ソフトメーカ用TAG");
    x.Close("SURV_DATA");
    return x.str();
}

std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

const char kDtd[] =
    "<!-- TIND_D01.DTD -->\n"
    "<!ELEMENT gyomudata (基礎情報, 業務件名等, 受注者情報)>\n"
    "<!ELEMENT 基礎情報 (メディア番号, メディア総枚数, 適用要領基準, 測量フォルダ名)>\n"
    "<!ELEMENT メディア番号 (#PCDATA)>\n"
    "<!ELEMENT メディア総枚数 (#PCDATA)>\n"
    "<!ELEMENT 適用要領基準 (#PCDATA)>\n"
    "<!ELEMENT 測量フォルダ名 (#PCDATA)>\n"
    "<!ELEMENT 業務件名等 (業務件名)>\n"
    "<!ELEMENT 業務件名 (#PCDATA)>\n"
    "<!ELEMENT 受注者情報 (受注者名)>\n"
    "<!ELEMENT 受注者名 (#PCDATA)>\n";

std::string StyleSheet(const std::string& root) {
    return Crlf(std::string(kDeclaration) +
                "\n<xsl:stylesheet version=\"1.0\" "
                "xmlns:xsl=\"http://www.w3.org/1999/XSL/Transform\">\n"
                "\t<xsl:template match=\"/" +
                root + "\">\n\t\t<html><body><xsl:value-of select=\".\"/></body></html>\n" +
                "\t</xsl:template>\n</xsl:stylesheet>\n");
}

}  // namespace

std::string RecordFolderOf(int areaNo) {
    return "SURVEY/TISEKI/WORK/" + FolderName(areaNo);
}

std::string PhotoFileName(const AreaSpec& area, int serial) {
    std::string folder = FolderName(area.areaNo);
    char number[16];
    std::snprintf(number, sizeof number, "%03d", serial);
    return "TF" + folder.substr(folder.size() - 1) + "H1" + number + "." + area.extension;
}

std::string PhotoSubtitle(const AreaSpec& area, int serial) {
    return "①測量標" + std::to_string(area.areaNo) + "-" + std::to_string(serial) + "～";
}

std::string PhotoContent(const AreaSpec& area, int serial) {
    std::string marker =
        "orvo-fixture area=" + std::to_string(area.areaNo) + " photo=" + std::to_string(serial);
    bool pdf = area.extension == "PDF" || area.extension == "pdf";
    if (pdf) return "%PDF-1.4\n%" + marker + "\n%%EOF\n";
    return std::string("\xFF\xD8\xFF\xE0", 4) + marker + std::string("\xFF\xD9", 2);
}

bool WriteMedium(const MediumSpec& layout, const std::string& folder, std::string* error) {
    std::string root = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    if (root.empty()) return Fail(error, "no folder");
    for (std::size_t slash = root.find('/', 1); slash != std::string::npos;
         slash = root.find('/', slash + 1)) {
        if (!MakeFolder(root.substr(0, slash), error)) return false;
    }
    if (!MakeFolder(root + "SURVEY", error)) return false;
    if (!WriteXml(root + "INDEX_D.XML", IndexXml(layout), error) ||
        !WriteXml(root + "TIND_D01.DTD", Crlf(kDtd), error) ||
        !WriteBytes(root + "INDE_D04.XSL", StyleSheet("gyomudata"), error) ||
        !WriteXml(root + "SURVEY/SURVEY.XML", SurveyXml(layout), error) ||
        !WriteBytes(root + "SURVEY/SURVEY01.XSL", StyleSheet("SURVEY"), error))
        return false;
    if (!layout.withTiseki) return true;
    if (!MakeFolder(root + "SURVEY/TISEKI", error) ||
        !MakeFolder(root + "SURVEY/TISEKI/WORK", error))
        return false;
    for (const AreaSpec& area : layout.areas) {
        std::string record = root + RecordFolderOf(area.areaNo) + "/";
        if (!MakeFolder(record, error)) return false;
        for (int serial = 1; serial <= area.photos; ++serial) {
            if (!WriteBytes(record + PhotoFileName(area, serial), PhotoContent(area, serial),
                            error))
                return false;
        }
    }
    if (!layout.withSurvTsk) return true;
    return WriteXml(root + "SURVEY/TISEKI/SURV_TSK.XML", SurvTskXml(layout), error);
}

}  // namespace orvo::test

/*
 * Writes a whole delivery medium to disk with plain POSIX calls. WriteMedium works from the top
 * down: folders, root files, SURVEY.XML, the record folders with their photographs and last
 * SURV_TSK.XML. The text helpers build UTF-8, WriteXml turns it into CP932 and WriteBytes stores
 * it; the first failure ends the work and its reason travels up through Fail. SurvTskText and
 * WriteMedium take counts and names from the same PhotoCount and PhotoFileName, which keeps the
 * photograph records in step with the files on disk.
 */
#include "FixtureMedia.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "Cp932.h"
#include "ManagementXml.h"

namespace orvo::test {
namespace {

// Returns false in every case, so a caller can give the reason and return in one statement. A null
// error is allowed.
bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what;
    return false;
}

bool MakeFolder(const std::string& path, std::string* error) {
    // A folder that is already there is fine, which lets WriteMedium write over an earlier medium.
    if (::mkdir(path.c_str(), 0755) == 0 || errno == EEXIST) return true;
    return Fail(error, "mkdir " + path + ": " + std::strerror(errno));
}

bool WriteBytes(const std::string& path, const std::string& bytes, std::string* error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return Fail(error, "open " + path + ": " + std::strerror(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // Nothing was written when a signal interrupts the call, so the same bytes are tried
        // again. A short write moves done on and the loop writes the rest.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Taken before close, which may change errno.
            std::string reason = std::strerror(errno);
            ::close(fd);
            return Fail(error, "write " + path + ": " + reason);
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only here.
    if (::close(fd) != 0) return Fail(error, "close " + path + ": " + std::strerror(errno));
    return true;
}

bool WriteXml(const std::string& path, const std::string& utf8, std::string* error) {
    std::string bytes;
    // ToCp932 throws for a character CP932 lacks; the callers expect false and a reason instead.
    try {
        bytes = ToCp932(utf8);
    } catch (const std::runtime_error&) {
        return Fail(error, "not encodable in CP932: " + path);
    }
    return WriteBytes(path, bytes, error);
}

std::string AreaName(const AreaContents& area) {
    return area.name.empty() ? "①第" + std::to_string(area.areaNo) + "地区～" : area.name;
}

std::string FolderName(int areaNo) {
    return "F1PROC_" + std::to_string(areaNo);
}

std::string IndexText(const MediumContents& layout) {
    return IndexXml({.edition = layout.indexEdition, .layout = kWindowsLayout});
}

std::string SurveyText(const MediumContents& layout) {
    SurveyValues survey{.edition = layout.surveyEdition, .areas = {}, .layout = kWindowsLayout};
    for (const AreaContents& area : layout.areas)
        survey.areas.push_back({area.areaNo, AreaName(area), RecordFolderOf(area.areaNo),
                                area.detailSurvey ? "細部図根測量" : "一筆地調査"});
    return SurveyXml(survey);
}

std::string SurvTskText(const MediumContents& layout) {
    // A record of another kind: never touched by the registration.
    std::string body = RecordXml({.sub = "F2PROC_1",
                                  .files = {{"TF2H2001.PDF", "筆界点①"}},
                                  .software = layout.softwareName,
                                  .name = "筆界点調査表"},
                                 kWindowsLayout);
    for (const AreaContents& area : layout.areas) {
        // An area without photographs gets no record here, though SurveyText still lists it.
        if (PhotoCount(area) <= 0) continue;
        TskRecord record{.sub = FolderName(area.areaNo),
                         .format = area.extension,
                         .software = layout.softwareName};
        for (int serial = 1; serial <= PhotoCount(area); ++serial)
            record.files.push_back({PhotoFileName(area, serial), PhotoSubtitle(area, serial)});
        body += RecordXml(record, kWindowsLayout);
    }
    // Depth 1 puts the element beside the records, as a child of the document element.
    XmlText tag(kWindowsLayout, 1);
    tag.Open("ソフトメーカ用TAG");
    tag.Value("作成ソフト", layout.softwareName);
    tag.Close("ソフトメーカ用TAG");
    return SurvTskXml(body + tag.str(), "SURV_DATA", kWindowsLayout);
}

// Expects lines that end in LF alone; a CR already there would be doubled.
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
    "<!ELEMENT 業務件名等 (業務名称)>\n"
    "<!ELEMENT 業務名称 (#PCDATA)>\n"
    "<!ELEMENT 受注者情報 (受注者名)>\n"
    "<!ELEMENT 受注者名 (#PCDATA)>\n";

std::string StyleSheet(const std::string& root) {
    return Crlf(
        "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>"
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

int PhotoCount(const AreaContents& area) {
    return area.photoNames.empty() ? area.photos : static_cast<int>(area.photoNames.size());
}

std::string PhotoFileName(const AreaContents& area, int serial) {
    // Serials count from 1; at() throws std::out_of_range for one outside the list.
    if (!area.photoNames.empty()) return area.photoNames.at(static_cast<std::size_t>(serial - 1));
    std::string folder = FolderName(area.areaNo);
    char number[16];
    std::snprintf(number, sizeof number, "%03d", serial);
    // Only the last digit of the area number goes in: area 3, serial 12 gives TF3H1012.PDF, and so
    // does area 13. Each area has its own folder, so the two files don't meet. Serials above 999
    // simply take more digits.
    return "TF" + folder.substr(folder.size() - 1) + "H1" + number + "." + area.extension;
}

std::string PhotoSubtitle(const AreaContents& area, int serial) {
    return "①測量標" + std::to_string(area.areaNo) + "-" + std::to_string(serial) + "～";
}

std::string PhotoContent(const AreaContents& area, int serial) {
    std::string marker =
        "orvo-fixture area=" + std::to_string(area.areaNo) + " photo=" + std::to_string(serial);
    // Any other spelling, "Pdf" among them, gets the JPEG bytes.
    bool pdf = area.extension == "PDF" || area.extension == "pdf";
    if (pdf) return "%PDF-1.4\n%" + marker + "\n%%EOF\n";
    return std::string("\xFF\xD8\xFF\xE0", 4) + marker + std::string("\xFF\xD9", 2);
}

bool WriteMedium(const MediumContents& layout, const std::string& folder, std::string* error) {
    // From here root ends in a slash or is empty, and an empty one is refused, not taken as the
    // current folder.
    std::string root = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    if (root.empty()) return Fail(error, "no folder");
    // Makes each folder on the way in turn: "/tmp/m/" gives "/tmp" and then "/tmp/m". The search
    // starts at 1 so that a leading slash doesn't ask for a folder with an empty name.
    for (std::size_t slash = root.find('/', 1); slash != std::string::npos;
         slash = root.find('/', slash + 1)) {
        if (!MakeFolder(root.substr(0, slash), error)) return false;
    }
    if (!MakeFolder(root + "SURVEY", error)) return false;
    // The style sheets are plain ASCII, which has the same bytes in CP932, so they go to
    // WriteBytes without conversion.
    if (!WriteXml(root + "INDEX_D.XML", IndexText(layout), error) ||
        !WriteXml(root + "TIND_D01.DTD", Crlf(kDtd), error) ||
        !WriteBytes(root + "INDE_D04.XSL", StyleSheet("gyomudata"), error) ||
        !WriteXml(root + "SURVEY/SURVEY.XML", SurveyText(layout), error) ||
        !WriteBytes(root + "SURVEY/SURVEY01.XSL", StyleSheet("SURVEY"), error))
        return false;
    if (!layout.withTiseki) return true;
    if (!MakeFolder(root + "SURVEY/TISEKI", error) ||
        !MakeFolder(root + "SURVEY/TISEKI/WORK", error))
        return false;
    for (const AreaContents& area : layout.areas) {
        std::string record = root + RecordFolderOf(area.areaNo) + "/";
        if (!MakeFolder(record, error)) return false;
        for (int serial = 1; serial <= PhotoCount(area); ++serial) {
            if (!WriteBytes(record + PhotoFileName(area, serial), PhotoContent(area, serial),
                            error))
                return false;
        }
    }
    if (!layout.withSurvTsk) return true;
    return WriteXml(root + "SURVEY/TISEKI/SURV_TSK.XML", SurvTskText(layout), error);
}

}  // namespace orvo::test

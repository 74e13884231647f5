// Small delivery media written from a description, for tests and benchmarks.
//
// WriteMedium lays out a medium the way media made on Windows look: INDEX_D.XML with its
// document type definition and style sheet at the root, SURVEY/SURVEY.XML with its style
// sheet, SURVEY/TISEKI/SURV_TSK.XML and the marker photographs in the record folders
// SURVEY/TISEKI/WORK/F1PROC_<areaNo>. Every XML file is Shift_JIS (encoded as CP932, so
// names may hold ①, ㈱ or ～) with CRLF line ends and indentation (ManagementXml.h).
//
// Photographs are named TF + area code + H1 + serial + "." + extension, numbered from 001 in
// each area, unless the area names them, and hold a few bytes of a PDF or JPEG with a marker
// unique to the file (PhotoContent). No gtest here: the benchmark generator uses it too.
#pragma once

#include <string>
#include <vector>

namespace orvo::test {

struct AreaContents {
    int areaNo = 1;
    std::string name = {};          // 測量区域名; empty: "①第<areaNo>地区～"
    int photos = 0;                 // marker photographs registered in SURV_TSK.XML and on disk
    std::string extension = "PDF";  // without dot, as the files are named
    // The photographs' names, when not the numbered ones; `photos` is then not used.
    std::vector<std::string> photoNames = {};
    bool detailSurvey = true;  // 地籍調査細区分 細部図根測量; otherwise 一筆地調査
};

struct MediumContents {
    std::string indexEdition = "土木200805-01";
    std::string surveyEdition = "地籍201604-01";
    std::vector<AreaContents> areas;
    bool withTiseki = true;   // SURVEY/TISEKI and the record folders
    bool withSurvTsk = true;  // SURVEY/TISEKI/SURV_TSK.XML (only with withTiseki)
    // 地籍調査成果作成ソフトウェア名 of the marker photo records.
    std::string softwareName = "写真整理①～㈱テスト";
};

// "SURVEY/TISEKI/WORK/F1PROC_<areaNo>".
std::string RecordFolderOf(int areaNo);
// How many photographs the area has.
int PhotoCount(const AreaContents& area);
// The name the medium gives photograph `serial` (from 1) of an area: "TF1H1003.PDF".
std::string PhotoFileName(const AreaContents& area, int serial);
// The subtitle SURV_TSK.XML records for that photograph: "①測量標<areaNo>-<serial>～".
std::string PhotoSubtitle(const AreaContents& area, int serial);
// The bytes of that photograph (a dummy PDF or JPEG naming area and serial).
std::string PhotoContent(const AreaContents& area, int serial);

// Writes the medium into `folder` (created with its parents when missing; files already
// there are replaced).
// False with a reason in `error` (when given) on the first failure.
bool WriteMedium(const MediumContents& layout, const std::string& folder, std::string* error);

}  // namespace orvo::test

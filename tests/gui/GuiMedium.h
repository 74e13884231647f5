// Small delivery media for the window's tests, written as media made on Windows look:
// Shift_JIS (CP932) XML, INDEX_D.XML with its DTD and style sheet, SURVEY/SURVEY.XML, and for
// the cadastral guideline SURVEY/TISEKI/SURV_TSK.XML with the marker photographs in the
// record folders SURVEY/TISEKI/WORK/F1PROC_<areaNo>.
#pragma once

#include <string>
#include <vector>

#include "Cp932.h"
#include "TempFolder.h"

namespace orvo::test {

// Areas need different numbers: the number names the record folder and links the area's entries in
// SURVEY.XML.
struct GuiArea {
    int areaNo = 1;
    std::string name;                 // 測量区域名
    std::vector<std::string> photos;  // registered file names, recorded and on disk
    bool detailSurvey = true;         // a 細部図根測量 record folder
};

struct GuiMedium {
    std::string surveyEdition = "地籍201604-01";
    std::vector<GuiArea> areas;
};

// Relative to the medium's root, without a trailing slash. The folders on disk and the paths in
// SURVEY.XML both come from here, so they agree.
inline std::string RecordFolder(int areaNo) {
    return "SURVEY/TISEKI/WORK/F1PROC_" + std::to_string(areaNo);
}

// The ① is in CP932 but not in JIS X 0208, so each subtitle also tests the conversion of such
// characters.
inline std::string PhotoSubtitleOf(const std::string& name) {
    return "写真①" + name;
}

// Writes the medium into `root` (ending in "/"), creating it.
inline void WriteGuiMedium(const std::string& root, const GuiMedium& m) {
    const std::string decl = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n";
    MakeFolders(root + "SURVEY/TISEKI/WORK");
    // The text is put together in UTF-8 and converted as a whole, so that the bytes match the
    // Shift_JIS declaration.
    WriteFile(root + "INDEX_D.XML",
              ToCp932(decl +
                      "<?xml-stylesheet type=\"text/xsl\" href=\"INDE_D04.XSL\"?>\r\n"
                      "<!DOCTYPE gyomudata SYSTEM \"TIND_D01.DTD\">\r\n"
                      "<gyomudata>\r\n<基礎情報><適用要領基準>土木200805-01</適用要領基準>"
                      "</基礎情報>\r\n<業務件名等><業務件名>㈱テスト～①</業務件名></業務件名等>\r\n"
                      "</gyomudata>\r\n"));
    // This file and the style sheets hold ASCII only, which is the same in CP932, and need no
    // conversion.
    WriteFile(root + "TIND_D01.DTD", "<!ELEMENT gyomudata ANY>\r\n");
    WriteFile(root + "INDE_D04.XSL", decl + "<xsl:stylesheet/>\r\n");
    WriteFile(root + "SURVEY/SURVEY01.XSL", decl + "<xsl:stylesheet/>\r\n");

    std::string survey = decl +
                         "<?xml-stylesheet type=\"text/xsl\" href=\"SURVEY01.XSL\"?>\r\n"
                         "<SURVEY>\r\n<基礎情報><適用要領基準>" +
                         m.surveyEdition + "</適用要領基準></基礎情報>\r\n";
    for (const GuiArea& a : m.areas)
        survey += "<場所情報><測量区域番号>" + std::to_string(a.areaNo) +
                  "</測量区域番号><測量区域名>" + a.name + "</測量区域名></場所情報>\r\n";
    // A second pass, because the location entries of all areas come before the first survey entry.
    for (const GuiArea& a : m.areas)
        survey += "<測量情報><測量区域No>" + std::to_string(a.areaNo) +
                  "</測量区域No><地籍調査細区分>" +
                  (a.detailSurvey ? "細部図根測量" : "一筆地調査") +
                  "</地籍調査細区分><地籍調査記録フォルダパス名>" + RecordFolder(a.areaNo) +
                  "</地籍調査記録フォルダパス名></測量情報>\r\n";
    WriteFile(root + "SURVEY/SURVEY.XML", ToCp932(survey + "</SURVEY>\r\n"));

    std::string tsk = decl + "<SURV_DATA>\r\n";
    for (const GuiArea& a : m.areas) {
        // Made before the skip below, so an area without photos still has the folder that
        // SURVEY.XML names, but no entry in SURV_TSK.XML.
        MakeFolders(root + RecordFolder(a.areaNo));
        if (a.photos.empty()) continue;
        // The record folder again, split into its last three parts: TISEKI, WORK and F1PROC_ with
        // the number.
        tsk +=
            "<地籍調査成果情報><地籍調査区分フォルダ名>TISEKI</地籍調査区分フォルダ名>"
            "<地籍調査成果区分フォルダ名>WORK</地籍調査成果区分フォルダ名>"
            "<地籍調査細区分フォルダ名>F1PROC_" +
            std::to_string(a.areaNo) +
            "</地籍調査細区分フォルダ名><地籍調査成果名称>測量標の設置状況写真"
            "</地籍調査成果名称><地籍調査成果ファイル形式>PDF</地籍調査成果ファイル形式>\r\n";
        for (const std::string& photo : a.photos) {
            // The name is part of the content, so a test can tell which file it finds after a
            // rename. On disk the name stays as given; only its copy in the XML becomes CP932.
            WriteFile(root + RecordFolder(a.areaNo) + "/" + photo, "%PDF-1.4 " + photo);
            tsk += "<成果ファイル情報><地籍調査成果ファイル名>" + photo +
                   "</地籍調査成果ファイル名><地籍調査成果ファイル名副題>" +
                   PhotoSubtitleOf(photo) + "</地籍調査成果ファイル名副題></成果ファイル情報>\r\n";
        }
        tsk += "</地籍調査成果情報>\r\n";
    }
    WriteFile(root + "SURVEY/TISEKI/SURV_TSK.XML", ToCp932(tsk + "</SURV_DATA>\r\n"));
}

}  // namespace orvo::test

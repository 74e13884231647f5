// Names of SURV_TSK.XML and the two rules shared by its reader and writer: which deliverable
// records hold the photographs of installed survey markers, and the record key that ties such
// a record to the survey area whose record folder path equals it.
#pragma once

#include <string>
#include <string_view>

namespace orvo::survtsk {

// Element names, compared ignoring ASCII case.
inline constexpr std::string_view kSurvData = "SURV_DATA";
inline constexpr std::string_view kRecord = "地籍調査成果情報";
inline constexpr std::string_view kDivisionFolder = "地籍調査区分フォルダ名";
inline constexpr std::string_view kDeliverableDivisionFolder = "地籍調査成果区分フォルダ名";
inline constexpr std::string_view kSubdivisionFolder = "地籍調査細区分フォルダ名";
inline constexpr std::string_view kDeliverableName = "地籍調査成果名称";
inline constexpr std::string_view kFileFormat = "地籍調査成果ファイル形式";
inline constexpr std::string_view kSoftwareName = "地籍調査成果作成ソフトウェア名";
inline constexpr std::string_view kFileInfo = "成果ファイル情報";
inline constexpr std::string_view kFileName = "地籍調査成果ファイル名";
inline constexpr std::string_view kFileSubtitle = "地籍調査成果ファイル名副題";
inline constexpr std::string_view kMakerTag = "ソフトメーカ用TAG";

// Values of the marker photo records.
inline constexpr std::string_view kMarkerDivision = "TISEKI";
inline constexpr std::string_view kMarkerDeliverableDivision = "WORK";
inline constexpr std::string_view kMarkerSubdivisionPrefix = "F1PROC_";
inline constexpr std::string_view kMarkerDeliverableName = "測量標の設置状況写真";

// True for a marker photo record: division "TISEKI", deliverable division "WORK", a
// subdivision that begins with "F1PROC_" and the deliverable name "測量標の設置状況写真",
// each compared ignoring ASCII case.
bool IsMarkerPhotoRecord(std::string_view division, std::string_view deliverableDivision,
                         std::string_view subdivision, std::string_view deliverableName);

// "SURVEY/<division>/<deliverable division>/<subdivision>", the folder names as written.
std::string MakeRecordKey(std::string_view division, std::string_view deliverableDivision,
                          std::string_view subdivision);

}  // namespace orvo::survtsk

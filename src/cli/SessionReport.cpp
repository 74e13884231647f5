/*
 * Reports a loaded session and a list of asked messages, as JSON values or as aligned text.
 * SessionToJson and SessionToText read the same session, areas first and deliverables second, so a
 * field added to one is missing from the other until it is added there too. DumpJson turns a JSON
 * value into text, and TerminalColumns yields a width in the form SessionToText takes as its
 * limit, 0 meaning none.
 */
#include "SessionReport.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>

#include "TextTable.h"
#include "core/model/MediaSession.h"

namespace orvo {

nlohmann::ordered_json SessionToJson(const CMediaSession& session) {
    MediaState state = session.State();
    nlohmann::ordered_json areas = nlohmann::ordered_json::array();
    for (const CAreaData& area : session.areas().areas()) {
        areas.push_back({{"areaNo", area.areaNo},
                         {"areaCode", area.areaCode},
                         {"areaName", area.areaName},
                         {"recordFolderPath", area.recordFolderPath}});
    }
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (int row = 0; row < session.GetDeliverableCount(); ++row) {
        const SEIKAITEM& item = session.GetDeliverable(row);
        // Row 0 of the session is reported as 1, the same number SessionToText prints, so a user
        // can match the two outputs.
        rows.push_back({{"row", row + 1},
                        {"toRegister", item.toRegister},
                        {"sourcePath", item.sourcePath},
                        {"areaNo", item.areaNo},
                        {"registeredName", item.registeredName},
                        {"subtitle", item.subtitle}});
    }
    return {{"folder", session.folderPath()},
            {"indexEdition", session.GetIndexEdition()},
            {"surveyEdition", session.GetSurveyEdition()},
            {"guidelineText", state.guidelineText},
            {"registrationText", state.registrationText},
            {"convertEnabled", state.convertEnabled},
            {"registrationEnabled", state.registrationEnabled},
            {"areas", std::move(areas)},
            {"deliverables", std::move(rows)}};
}

nlohmann::ordered_json MessagesToJson(const std::vector<AskedMessage>& messages) {
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const AskedMessage& m : messages) {
        out.push_back({{"text", m.text},
                       {"icon", ToString(m.icon)},
                       {"buttons", ToString(m.buttons)},
                       {"answer", ToString(m.answer)}});
    }
    return out;
}

std::string DumpJson(const nlohmann::ordered_json& value) {
    return value.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string SessionToText(const CMediaSession& session, int maxWidth) {
    MediaState state = session.State();
    auto yesNo = [](bool b) { return std::string(b ? "可" : "不可"); };
    CTextTable summary({{"", CellFit::Keep}, {"", CellFit::CutStart, 20}});
    summary.AddRow({"納品媒体フォルダ:", session.folderPath()});
    summary.AddRow({"INDEX_D.XML 適用要領基準:", session.GetIndexEdition()});
    summary.AddRow({"SURVEY.XML 適用要領基準:", session.GetSurveyEdition()});
    summary.AddRow({"適用要領基準:", state.guidelineText});
    summary.AddRow({"測量標の設置状況写真:", state.registrationText});
    summary.AddRow({"変換:", yesNo(state.convertEnabled)});
    summary.AddRow({"成果の追加・削除:", yesNo(state.registrationEnabled)});
    // A limit of 0 leaves the folder path whole, whatever maxWidth narrows in the tables below.
    std::string out = summary.Render(0);

    out += "\n測量区域 (" + std::to_string(session.GetAreaCount()) + "):\n";
    CTextTable areas({{"測量区域No", CellFit::Keep},
                      {"コード", CellFit::Keep},
                      {"測量区域名", CellFit::CutEnd, 10},
                      {"地籍調査記録フォルダパス名", CellFit::CutStart, 16}},
                     "  ");
    for (const CAreaData& area : session.areas().areas())
        areas.AddRow(
            {std::to_string(area.areaNo), area.areaCode, area.areaName, area.recordFolderPath});
    // An empty table would still print its header line, so with no areas only the heading above
    // appears.
    if (!areas.empty()) out += areas.Render(maxWidth);

    out += "\n成果 (" + std::to_string(session.GetDeliverableCount()) + "):\n";
    CTextTable rows({{"行", CellFit::Keep},
                     {"登録", CellFit::Keep},
                     {"測量区域No", CellFit::Keep},
                     {"登録成果ファイル名", CellFit::Keep},
                     {"成果ファイル名副題", CellFit::CutEnd, 12},
                     {"元ファイル", CellFit::CutStart, 16}},
                    "  ");
    for (int row = 0; row < session.GetDeliverableCount(); ++row) {
        const SEIKAITEM& item = session.GetDeliverable(row);
        rows.AddRow({std::to_string(row + 1), item.toRegister ? "対象" : "対象外",
                     std::to_string(item.areaNo), item.registeredName, item.subtitle,
                     item.sourcePath});
    }
    if (!rows.empty()) out += rows.Render(maxWidth);
    return out;
}

int TerminalColumns() {
    // Piped or redirected output has no width, and a limit of 0 makes the tables print uncut.
    if (!::isatty(STDOUT_FILENO)) return 0;
    winsize ws{};
    // A terminal may answer the call yet report 0 columns, so that case falls through to COLUMNS
    // as a failed call does.
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) return ws.ws_col;
    const char* columns = std::getenv("COLUMNS");
    // atoi gives 0 for text that is not a number, so COLUMNS=abc ends at 80, as an unset or
    // negative value does.
    int n = columns ? std::atoi(columns) : 0;
    return n > 0 ? n : 80;
}

}  // namespace orvo

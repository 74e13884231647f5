/*
 * Renders a dry run's planned changes as text for a person, with paths escaped for the terminal,
 * or as JSON with the strings unaltered.
 */
#include "PlanReport.h"

#include <algorithm>

#include "TerminalText.h"

namespace orvo {

std::string PlanToText(const std::vector<PlannedOp>& plan) {
    std::string text;
    for (const PlannedOp& op : plan) {
        std::string name = op.op;
        // Pads to seven columns so the paths line up; max keeps a longer name from being cut.
        name.resize(std::max<std::size_t>(name.size(), 7), ' ');
        text += "  " + name + ' ';
        const std::string from = TerminalText(op.from, LineFeeds::Escape);
        const std::string to = TerminalText(op.to, LineFeeds::Escape);
        // The arrow appears only when both paths are present; otherwise whichever is set is
        // printed alone.
        if (!from.empty() && !to.empty())
            text += from + " → " + to;
        else
            text += from.empty() ? to : from;
        text += '\n';
    }
    return text;
}

std::string DryRunToText(const std::vector<PlannedOp>& plan, bool runs) {
    std::string text = "変換の計画 (--dry-run: 納品媒体フォルダは変更していません):\n";
    text += plan.empty() ? std::string("  (変更なし)\n") : PlanToText(plan);
    // When `runs` is false, an empty plan means nothing would have been changed before the stop.
    text += runs           ? "この計画で変換できます。\n"
            : plan.empty() ? "変換は最初の変更の前に止まります。\n"
                           : "変換はこの計画の途中で失敗します。\n";
    return text;
}

nlohmann::ordered_json PlanToJson(const std::vector<PlannedOp>& plan) {
    // Starting from array() makes an empty plan come out as [] instead of null.
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const PlannedOp& op : plan)
        json.push_back({{"op", op.op}, {"from", op.from}, {"to", op.to}});
    return json;
}

}  // namespace orvo

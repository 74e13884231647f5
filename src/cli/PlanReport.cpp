#include "PlanReport.h"

#include <algorithm>

namespace orvo {

std::string PlanToText(const std::vector<PlannedOp>& plan) {
    std::string text;
    for (const PlannedOp& op : plan) {
        std::string name = op.op;
        name.resize(std::max<std::size_t>(name.size(), 7), ' ');
        text += "  " + name + ' ';
        if (!op.from.empty() && !op.to.empty())
            text += op.from + " → " + op.to;
        else
            text += op.from.empty() ? op.to : op.from;
        text += '\n';
    }
    return text;
}

std::string DryRunToText(const std::vector<PlannedOp>& plan, bool runs) {
    std::string text = "変換の計画 (--dry-run: 納品媒体フォルダは変更していません):\n";
    text += plan.empty() ? std::string("  (変更なし)\n") : PlanToText(plan);
    text += runs ? "この計画で変換できます。\n" : "変換はこの計画の途中で失敗します。\n";
    return text;
}

nlohmann::ordered_json PlanToJson(const std::vector<PlannedOp>& plan) {
    nlohmann::ordered_json json = nlohmann::ordered_json::array();
    for (const PlannedOp& op : plan)
        json.push_back({{"op", op.op}, {"from", op.from}, {"to", op.to}});
    return json;
}

}  // namespace orvo

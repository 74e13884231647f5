/*
 * Answers from the script first, then by button set, and records each message along with its
 * answer.
 */
#include "ScriptedPrompt.h"

namespace orvo::test {

MsgAnswer ScriptedPrompt::Ask(const std::string& text, MsgIcon icon, MsgButtons buttons) {
    // Runs before the queue is read, so an answer it adds through Then can still serve this
    // question. The message is not in shown() yet.
    if (whileShown) whileShown(text);
    MsgAnswer answer;
    if (!answers_.empty()) {
        answer = answers_.front();
        answers_.pop_front();
    } else {
        switch (buttons) {
            case MsgButtons::Ok:
                answer = MsgAnswer::Ok;
                break;
            case MsgButtons::YesNo:
                answer = MsgAnswer::No;
                break;
            default:
                answer = MsgAnswer::Cancel;
                break;
        }
    }
    shown_.push_back({text, icon, buttons, answer});
    return answer;
}

std::vector<std::string> ScriptedPrompt::texts() const {
    std::vector<std::string> out;
    for (const auto& m : shown_) out.push_back(m.text);
    return out;
}

}  // namespace orvo::test

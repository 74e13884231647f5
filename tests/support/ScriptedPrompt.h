// A prompt for tests: answers from a script and records every message shown.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/fileops/Prompt.h"

namespace orvo::test {

struct ShownMessage {
    std::string text;
    MsgIcon icon;
    MsgButtons buttons;
    MsgAnswer answer;
};

class ScriptedPrompt final : public IPrompt {
public:
    // Queues the answer to the next question. A question with no queued answer gets the
    // negative answer of its button set (Cancel, No) or Ok.
    ScriptedPrompt& Then(MsgAnswer answer) {
        answers_.push_back(answer);
        return *this;
    }

    MsgAnswer Ask(const std::string& text, MsgIcon icon, MsgButtons buttons) override;

    // Runs while a message is up, before it is answered: what the user does meanwhile.
    std::function<void(const std::string& text)> whileShown;

    const std::vector<ShownMessage>& shown() const { return shown_; }
    std::vector<std::string> texts() const;
    std::size_t pendingAnswers() const { return answers_.size(); }
    void Clear() {
        shown_.clear();
        answers_.clear();
    }

private:
    std::deque<MsgAnswer> answers_;
    std::vector<ShownMessage> shown_;
};

}  // namespace orvo::test

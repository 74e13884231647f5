// A scripted user for whole-medium tests.
#pragma once

#include <string>
#include <vector>

#include "core/fileops/Prompt.h"

namespace orvo::test {

// Answers questions as a user who goes ahead: OK to the confirmation, Yes to the deletion
// question, Cancel to every Retry/Cancel. Records everything shown.
class GoAheadPrompt final : public IPrompt {
public:
    MsgAnswer confirm = MsgAnswer::Ok;
    MsgAnswer deletion = MsgAnswer::Yes;
    // Retry/Cancel questions answered Retry before the first Cancel.
    int retries = 0;
    std::vector<std::string> texts;

    MsgAnswer Ask(const std::string& text, MsgIcon, MsgButtons buttons) override {
        texts.push_back(text);
        switch (buttons) {
            case MsgButtons::OkCancel:
                return confirm;
            case MsgButtons::YesNo:
                return deletion;
            case MsgButtons::RetryCancel:
                if (retries == 0) return MsgAnswer::Cancel;
                --retries;
                return MsgAnswer::Retry;
            default:
                return MsgAnswer::Ok;
        }
    }
};

}  // namespace orvo::test

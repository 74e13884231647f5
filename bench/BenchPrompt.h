// A prompt for benchmarks: OK and Yes to the questions of a conversion, Cancel to
// Retry/Cancel, and a count of the error and warning messages shown.
#pragma once

#include "core/fileops/Prompt.h"

namespace orvo::bench {

class BenchPrompt final : public IPrompt {
public:
    int problems = 0;

    MsgAnswer Ask(const std::string&, MsgIcon icon, MsgButtons buttons) override {
        if (icon == MsgIcon::Error || icon == MsgIcon::Warning) ++problems;
        switch (buttons) {
            case MsgButtons::OkCancel:
                return MsgAnswer::Ok;
            case MsgButtons::YesNo:
                return MsgAnswer::Yes;
            case MsgButtons::RetryCancel:
                return MsgAnswer::Cancel;
            case MsgButtons::Ok:
                break;
        }
        return MsgAnswer::Ok;
    }
};

}  // namespace orvo::bench

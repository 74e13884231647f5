#include "core/fileops/Prompt.h"

namespace orvo {

const char* ToString(MsgIcon icon) {
    switch (icon) {
        case MsgIcon::Information:
            return "information";
        case MsgIcon::Warning:
            return "warning";
        case MsgIcon::Error:
            return "error";
        case MsgIcon::Question:
            return "question";
    }
    return "?";
}

const char* ToString(MsgButtons buttons) {
    switch (buttons) {
        case MsgButtons::Ok:
            return "ok";
        case MsgButtons::OkCancel:
            return "ok-cancel";
        case MsgButtons::YesNo:
            return "yes-no";
        case MsgButtons::RetryCancel:
            return "retry-cancel";
    }
    return "?";
}

const char* ToString(MsgAnswer answer) {
    switch (answer) {
        case MsgAnswer::Ok:
            return "ok";
        case MsgAnswer::Cancel:
            return "cancel";
        case MsgAnswer::Yes:
            return "yes";
        case MsgAnswer::No:
            return "no";
        case MsgAnswer::Retry:
            return "retry";
    }
    return "?";
}

}  // namespace orvo

// The system's text for an error code.
#pragma once

#include <string>

namespace orvo {

// The system's message for `err` in the language of the process locale, ending in a line
// break. For a code the system has no text for: "予期しないエラーが発生しました。\nエラーコード =
// N".
std::string SystemErrorText(int err);

}  // namespace orvo

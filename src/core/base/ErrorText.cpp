#include "core/base/ErrorText.h"

#include <cstdio>
#include <cstring>

namespace orvo {

std::string SystemErrorText(int err) {
    // strerrordesc_np knows exactly the codes the C library has a message for.
    if (err <= 0 || ::strerrordesc_np(err) == nullptr) {
        char buffer[128];
        std::snprintf(buffer, sizeof buffer, "予期しないエラーが発生しました。\nエラーコード = %d",
                      err);
        return buffer;
    }
    char buffer[512];
    const char* text = ::strerror_r(err, buffer, sizeof buffer);  // GNU form: returns the text
    return std::string(text) + "\n";
}

}  // namespace orvo

// The system's description of an errno value as the core's messages end with it: the text of
// strerror and a line break.
#pragma once

#include <cstring>
#include <string>

namespace orvo::test {

inline std::string SysText(int err) {
    return std::string(std::strerror(err)) + "\n";
}

}  // namespace orvo::test

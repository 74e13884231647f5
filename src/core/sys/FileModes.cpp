#include "core/sys/FileModes.h"

#include <cstdio>
#include <cstring>

namespace orvo {

mode_t ProcessUmask() {
    // umask(2) can only be read by setting it, which races with other threads creating files;
    // the kernel shows it in /proc/self/status instead.
    mode_t mask = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        unsigned value = 0;
        while (std::fgets(line, sizeof line, status)) {
            if (std::sscanf(line, "Umask: %o", &value) == 1) {
                mask = static_cast<mode_t>(value & 0777);
                break;
            }
        }
        std::fclose(status);
    }
    return mask;
}

}  // namespace orvo

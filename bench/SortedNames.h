// The names in a folder, sorted, without "." and "..": the order the rename floors shift in.
#pragma once

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

namespace orvo::bench {

inline std::vector<std::string> SortedNames(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") names.push_back(name);
        }
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace orvo::bench

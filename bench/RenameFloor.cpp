// The file work of unregistering the first photograph of every survey area, done by hand
// with nothing but the system calls: in each record folder the first file is deleted and
// every later one takes the name of the one before it. The native floor for
// `orvo-convert convert --unmark` of the same rows.
//
//   rename_floor MEDIUM
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Names(const std::string& folder) {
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: rename_floor MEDIUM\n");
        return 2;
    }
    const std::string work = std::string(argv[1]) + "/SURVEY/TISEKI/WORK/";
    for (const std::string& area : Names(work)) {
        const std::string folder = work + area + "/";
        const std::vector<std::string> names = Names(folder);
        if (names.empty()) continue;
        if (::unlink((folder + names[0]).c_str()) != 0) return 1;
        for (std::size_t i = 1; i < names.size(); ++i) {
            if (::rename((folder + names[i]).c_str(), (folder + names[i - 1]).c_str()) != 0)
                return 1;
        }
    }
    return 0;
}

// The file work of unregistering the first photograph of every survey area, done by hand
// with nothing but the system calls: in each record folder the first file is deleted and
// every later one takes the name of the one before it. The native floor for
// `orvo-convert convert --unmark` of the same rows. With THREADS, the record folders are
// shared out among that many threads (what the renames would cost spread over the cores).
//
//   rename_floor MEDIUM [THREADS]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "SortedNames.h"

namespace {

using orvo::bench::SortedNames;

// Deletes the first file of `folder` and moves every later one down one name.
bool ShiftDown(const std::string& folder) {
    const std::vector<std::string> names = SortedNames(folder);
    if (names.empty()) return true;
    if (::unlink((folder + names[0]).c_str()) != 0) return false;
    for (std::size_t i = 1; i < names.size(); ++i) {
        if (::rename((folder + names[i]).c_str(), (folder + names[i - 1]).c_str()) != 0)
            return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int threads = argc == 3 ? std::atoi(argv[2]) : 1;
    if (argc < 2 || argc > 3 || threads < 1) {
        std::fprintf(stderr, "usage: rename_floor MEDIUM [THREADS]\n");
        return 2;
    }
    const std::string work = std::string(argv[1]) + "/SURVEY/TISEKI/WORK/";
    const std::vector<std::string> areas = SortedNames(work);
    std::vector<char> ok(static_cast<std::size_t>(threads), 1);
    const auto shiftShare = [&](int t) {
        for (std::size_t a = static_cast<std::size_t>(t); a < areas.size();
             a += static_cast<std::size_t>(threads)) {
            if (!ShiftDown(work + areas[a] + "/")) {
                ok[static_cast<std::size_t>(t)] = 0;
                return;
            }
        }
    };
    // The first share runs on the main thread: one thread is the floor as it always was.
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(shiftShare, t);
    shiftShare(0);
    for (std::thread& thread : pool) thread.join();
    return std::count(ok.begin(), ok.end(), 0) == 0 ? 0 : 1;
}

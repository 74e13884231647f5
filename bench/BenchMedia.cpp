/*
 * Describes a synthetic medium in memory, writes it to disk on the first request for its size, and
 * hands out the folder or a copy. Benchmarks that change files work on a copy, because the written
 * folder is shared by later callers in the process.
 */
#include "BenchMedia.h"

#include <filesystem>
#include <map>
#include <stdexcept>
#include <utility>

#include "FixtureMedia.h"
#include "TempFolder.h"

namespace orvo::bench {

test::MediumContents SyntheticMediumContents(int areas, int photos) {
    test::MediumContents layout;  // 土木200805-01 / 地籍201604-01
    for (int no = 1; no <= areas; ++no)
        layout.areas.push_back(test::AreaContents{no,
                                                  "①第" + std::to_string(no) + "地区～㈱髙橋測量",
                                                  photos, no % 3 == 0 ? "JPG" : "PDF"});
    return layout;
}

const std::string& SharedMedium(int areas, int photos) {
    static test::TempFolder root;
    static std::map<std::pair<int, int>, std::string> media;
    // Sizes 100 and 200 give "medium100x200/"; a repeated pair finds its entry and skips the
    // writing.
    auto [it, added] = media.try_emplace(
        {areas, photos},
        root / ("medium" + std::to_string(areas) + "x" + std::to_string(photos) + "/"));
    if (added) {
        std::string error;
        if (!test::WriteMedium(SyntheticMediumContents(areas, photos), it->second, &error))
            throw std::runtime_error(error);
    }
    // std::map never moves its elements, so this reference stays valid when other sizes are added.
    return it->second;
}

void CopyMedium(int areas, const std::string& to) {
    std::filesystem::remove_all(to);
    test::CopyTree(SharedMedium(areas), to);
}

}  // namespace orvo::bench

// Stats asked on other threads: every file added comes back in its place, over several
// batches, with what the caller already knew left as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TempFolder.h"
#include "core/sys/FileSystem.h"
#include "core/sys/StatBehind.h"

namespace orvo {
namespace {

TEST(StatBehind, GivesEachFileItsOwnStatInOrder) {
    test::TempFolder dir;
    constexpr int kFiles = 5000;  // more than two batches and a part of one
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
        paths.push_back(dir / ("f" + std::to_string(i)));
        // Every 7th is never written: Stat fails for it.
        if (i % 7 != 0)
            test::WriteFile(paths.back(), std::string(static_cast<std::size_t>(i % 97), 'x'));
    }
    FileStat known;
    known.type = FileType::File;
    known.inode = 42;
    known.size = 1234567;

    CStatBehind behind(RealFileSystem());
    for (int i = 0; i < kFiles; ++i) behind.Add(paths[i], i == 4000 ? known : FileStat{});
    const std::vector<FileStat> stats = behind.Take();

    ASSERT_EQ(static_cast<std::size_t>(kFiles), stats.size());
    for (int i = 0; i < kFiles; ++i) {
        const FileStat& st = stats[static_cast<std::size_t>(i)];
        if (i == 4000) {
            EXPECT_EQ(42u, st.inode);
            EXPECT_EQ(1234567, st.size);
        } else if (i % 7 == 0) {
            EXPECT_EQ(FileType::None, st.type) << i;
        } else {
            EXPECT_EQ(FileType::File, st.type) << i;
            EXPECT_EQ(i % 97, st.size) << i;
        }
    }
    EXPECT_TRUE(behind.Take().empty());
}

}  // namespace
}  // namespace orvo

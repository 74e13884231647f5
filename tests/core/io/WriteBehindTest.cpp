#include <gtest/gtest.h>

#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/io/WriteBehind.h"

namespace orvo {
namespace {

// Two folders on two lanes; folder b's third change fails once. Each folder's changes are made
// in order on one thread of its own; the failure holds only b's lane, whose later changes run
// after the next Wait (the caller dealt with the failure) or never (the caller dropped them).
TEST(WriteBehindTest, EachFolderKeepsItsOrderOnItsLaneAndAFailureHoldsOnlyItsLane) {
    for (const bool drop : {false, true}) {
        SCOPED_TRACE(drop ? "dropped" : "waited again");
        std::mutex mutex;
        std::map<std::string, std::vector<int>> made;
        std::map<std::string, std::set<std::thread::id>> threads;
        bool failed = false;
        std::vector<int> all, failedLane;
        {
            CWriteBehind lanes(
                [&](const PendingChange& change) {
                    std::lock_guard lock(mutex);
                    const std::string folder = change.path.substr(0, 3);
                    const int n = std::stoi(change.path.substr(3));
                    if (folder == "/b/" && n == 3 && !failed) {
                        failed = true;
                        return EIO;
                    }
                    made[folder].push_back(n);
                    threads[folder].insert(std::this_thread::get_id());
                    return 0;
                },
                2);
            for (int n = 1; n <= 200; ++n) {
                all.push_back(n);
                if (n != 3) failedLane.push_back(n);
                for (const char* folder : {"/a/", "/b/"})
                    lanes.Push({PendingChange::Kind::Delete, folder + std::to_string(n), {}, {}});
            }
            const auto failure = lanes.Wait();
            ASSERT_TRUE(failure);
            EXPECT_EQ("/b/3", failure->change.path);
            EXPECT_EQ(EIO, failure->error);
            {
                std::lock_guard lock(mutex);
                EXPECT_EQ(all, made["/a/"]);
                EXPECT_EQ((std::vector<int>{1, 2}), made["/b/"]);
            }
            if (drop) lanes.Drop();
            EXPECT_FALSE(lanes.Wait());
        }
        EXPECT_EQ(all, made["/a/"]);
        EXPECT_EQ(drop ? std::vector<int>({1, 2}) : failedLane, made["/b/"]);
        ASSERT_EQ(1u, threads["/a/"].size());
        ASSERT_EQ(1u, threads["/b/"].size());
        EXPECT_NE(*threads["/a/"].begin(), *threads["/b/"].begin());
        EXPECT_EQ(0u, threads["/a/"].count(std::this_thread::get_id()));
    }
}

}  // namespace
}  // namespace orvo

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/fileops/WriteBehind.h"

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
                    lanes.Push(PendingChange::Of(PendingChange::Kind::Delete,
                                                 folder + std::to_string(n), {}, {}));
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

// Folder a's first change blocks its home lane; folder c, whose home is the same lane, must
// not wait behind it: the other lane takes c once b is done, in c's order.
TEST(WriteBehindTest, AFolderWaitingBehindItsBusyHomeLaneGoesToTheIdleLane) {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, std::vector<int>> made;
    std::map<std::string, std::set<std::thread::id>> threads;
    bool release = false;
    {
        CWriteBehind lanes(
            [&](const PendingChange& change) {
                std::unique_lock lock(mutex);
                const std::string folder = change.path.substr(0, 3);
                if (change.path == "/a/1")  // until c is done, or a while on failure
                    changed.wait_for(lock, std::chrono::seconds(20), [&] { return release; });
                made[folder].push_back(std::stoi(change.path.substr(3)));
                threads[folder].insert(std::this_thread::get_id());
                if (folder == "/c/" && made[folder].size() == 3) release = true;
                changed.notify_all();
                return 0;
            },
            2);
        for (const char* folder : {"/a/", "/b/", "/c/"})  // homes: lane 0, 1, 0
            for (int n = 1; n <= 3; ++n)
                lanes.Push(PendingChange::Of(PendingChange::Kind::Delete,
                                             folder + std::to_string(n), {}, {}));
        EXPECT_FALSE(lanes.Wait());
    }
    const std::vector<int> inOrder = {1, 2, 3};
    EXPECT_EQ(inOrder, made["/a/"]);
    EXPECT_EQ(inOrder, made["/b/"]);
    EXPECT_EQ(inOrder, made["/c/"]);
    EXPECT_TRUE(release) << "c waited for a";
    for (const char* folder : {"/a/", "/b/", "/c/"}) ASSERT_EQ(1u, threads[folder].size());
    EXPECT_EQ(*threads["/b/"].begin(), *threads["/c/"].begin());
    EXPECT_NE(*threads["/a/"].begin(), *threads["/c/"].begin());
}

}  // namespace
}  // namespace orvo

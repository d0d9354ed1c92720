/*
 * Checks that callbacks posted from any thread run in the thread that calls run(), which returns
 * how many it ran. One test covers posts made during a run, the other order and loss under
 * concurrent posting.
 */
#include "engine/jobs/main_thread_queue.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace engine::jobs {
namespace {

TEST(MainThreadQueue, CallbacksPostedDuringARunWaitForTheNextOne) {
    MainThreadQueue queue;
    std::vector<int> seen;
    // Posts from inside a callback. Were it run in the same pass, a callback that reposts itself
    // would keep run() from returning.
    queue.post([&] {
        seen.push_back(1);
        queue.post([&] { seen.push_back(3); });
    });
    queue.post([&] { seen.push_back(2); });
    EXPECT_EQ(queue.run(), 2);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.pending(), 1U);
    EXPECT_EQ(queue.run(), 1);
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(queue.run(), 0);
}

TEST(MainThreadQueue, EveryPostFromManyThreadsRunsOnceInEachThreadsOrder) {
    MainThreadQueue queue;
    constexpr int THREADS = 6;
    constexpr int PER_THREAD = 500;
    // Needs no lock: the poster threads only queue callbacks, and the pushes happen in this thread
    // during run().
    std::vector<std::vector<int>> seen(THREADS);
    std::vector<std::thread> posters;
    for (int t = 0; t < THREADS; ++t) {
        // t is copied because the loop changes it while the threads are running.
        posters.emplace_back([&, t] {
            for (int i = 0; i < PER_THREAD; ++i) queue.post([&, t, i] { seen[t].push_back(i); });
        });
    }
    // The main loop keeps running frames while the posts arrive.
    int ran = 0;
    while (ran < THREADS * PER_THREAD) ran += queue.run();
    for (std::thread& p : posters) p.join();
    // All 3,000 callbacks have been counted by now, so anything left would be a duplicate.
    EXPECT_EQ(queue.run(), 0);
    for (const std::vector<int>& s : seen) {
        ASSERT_EQ(s.size(), static_cast<std::size_t>(PER_THREAD));
        for (int i = 0; i < PER_THREAD; ++i) EXPECT_EQ(s[i], i);
    }
}

}  // namespace
}  // namespace engine::jobs

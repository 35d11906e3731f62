// The render threads: every task index runs exactly once per Run, on any
// thread count, however many tasks there are.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "render/lens/worker_pool.h"

TEST(WorkerPool, EveryTaskRunsOnceWhateverTheCounts) {
    for (int threads : {1, 2, 5}) {
        TWorkerPool pool(threads);
        EXPECT_EQ(pool.Threads(), threads);
        for (int count : {0, 1, 3, 64}) {
            for (int repeat = 0; repeat < 3; ++repeat) {
                std::vector<std::atomic<int>> runs(static_cast<std::size_t>(count));
                RunTasks(&pool, count, [&](int i) { runs[static_cast<std::size_t>(i)]++; });
                for (int i = 0; i < count; ++i)
                    EXPECT_EQ(runs[static_cast<std::size_t>(i)], 1)
                        << threads << " threads, " << count << " tasks, task " << i;
            }
        }
    }
    int ran = 0;
    RunTasks(nullptr, 4, [&](int) { ++ran; }); // no pool: in order on the caller
    EXPECT_EQ(ran, 4);
}

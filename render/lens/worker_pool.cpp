/*
 * Caller and workers draw task indices from one shared counter under Lock, which is released only
 * while a task runs or a thread waits.
 */
#include "render/lens/worker_pool.h"

#include <algorithm>

TWorkerPool::TWorkerPool(int threads) {
    // The caller is one of the threads: 8 gives 7 workers, 1 or less gives none.
    const int workers = std::clamp(threads, 1, 256) - 1;
    Workers.reserve(static_cast<std::size_t>(workers));
    for (int i = 0; i < workers; ++i)
        Workers.emplace_back([this] { WorkerLoop(); });
}

TWorkerPool::~TWorkerPool() {
    {
        std::lock_guard guard(Lock);
        Stopping = true;
    }
    Wake.notify_all();
    for (std::thread& worker : Workers)
        worker.join();
}

void TWorkerPool::TakeTasks(std::unique_lock<std::mutex>& guard) {
    while (Task != nullptr && Next < Count) {
        const int index = Next++;
        const std::function<void(int)>& task = *Task;
        ++Busy;
        guard.unlock();
        task(index);
        guard.lock();
        if (--Busy == 0 && Next >= Count) Done.notify_all();
    }
}

void TWorkerPool::WorkerLoop() {
    std::unique_lock guard(Lock);
    std::uint64_t seen = Generation;
    for (;;) {
        // Comparing generations catches a run announced while this worker was not waiting, and
        // ignores spurious wakeups.
        Wake.wait(guard, [&] { return Stopping || Generation != seen; });
        if (Stopping) return;
        seen = Generation;
        TakeTasks(guard);
    }
}

void TWorkerPool::Run(int count, const std::function<void(int)>& task) {
    if (count <= 0) return;
    std::unique_lock guard(Lock);
    Task = &task;
    Count = count;
    Next = 0;
    ++Generation;
    Wake.notify_all();
    TakeTasks(guard);
    // Indices can run out while workers are still inside task, which is held by pointer, so Busy
    // must reach 0 before returning.
    Done.wait(guard, [&] { return Next >= Count && Busy == 0; });
    Task = nullptr;
}

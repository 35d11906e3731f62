#pragma once
// A small pool of render threads: one frame's independent pieces of work (rows
// of a resolved lens, bands of a crystal canvas, halves of a mask walk) run on
// the calling thread and the pool's workers at once. Work is split by index so
// that which thread runs a piece never changes its result.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

class TWorkerPool {
  public:
    /// A pool that runs work on `threads` threads in all: the caller and threads - 1 workers.
    explicit TWorkerPool(int threads);
    ~TWorkerPool();
    TWorkerPool(const TWorkerPool&) = delete;
    TWorkerPool& operator=(const TWorkerPool&) = delete;

    /// Threads taking part in Run (the caller included), at least 1.
    int Threads() const { return static_cast<int>(Workers.size()) + 1; }

    /// Calls task(i) for every i in 0 .. count - 1, spread over the threads, and returns
    /// when all calls are done. Calls must not depend on each other's order. Not re-entrant:
    /// a task must not call Run on the same pool.
    void Run(int count, const std::function<void(int)>& task);

  private:
    void WorkerLoop();
    void TakeTasks(std::unique_lock<std::mutex>& guard);

    std::vector<std::thread> Workers;
    std::mutex Lock;
    std::condition_variable Wake, Done;
    const std::function<void(int)>* Task = nullptr;
    int Count = 0, Next = 0, Busy = 0;
    std::uint64_t Generation = 0;
    bool Stopping = false;
};

/// Runs task(i) for i in 0 .. count - 1 on the pool, or in order on the caller without one.
inline void RunTasks(TWorkerPool* pool, int count, const std::function<void(int)>& task) {
    if (pool == nullptr || pool->Threads() < 2 || count < 2) {
        for (int i = 0; i < count; ++i)
            task(i);
        return;
    }
    pool->Run(count, task);
}

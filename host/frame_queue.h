#pragma once
// A small bounded queue between the threads of a render job: the decoder runs
// ahead of the renderer and the encoder behind it, a few frames apart.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <utility>

template <class T> class TFrameQueue {
  public:
    explicit TFrameQueue(std::size_t capacity) : Capacity(capacity) {}

    /// Waits for room; false when the queue was closed meanwhile (the item is dropped).
    bool Push(T item) {
        std::unique_lock guard(Lock);
        Changed.wait(guard, [&] { return Closed || Items.size() < Capacity; });
        if (Closed) return false;
        Items.push_back(std::move(item));
        Changed.notify_all();
        return true;
    }
    /// Waits for an item; false once the queue is closed and empty.
    bool Pop(T& item) {
        std::unique_lock guard(Lock);
        Changed.wait(guard, [&] { return Closed || !Items.empty(); });
        if (Items.empty()) return false;
        item = std::move(Items.front());
        Items.pop_front();
        Changed.notify_all();
        return true;
    }
    /// No more pushes: Pop drains what is left, Push refuses.
    void Close() {
        std::lock_guard guard(Lock);
        Closed = true;
        Changed.notify_all();
    }

  private:
    std::size_t Capacity;
    std::mutex Lock;
    std::condition_variable Changed;
    std::deque<T> Items;
    bool Closed = false;
};

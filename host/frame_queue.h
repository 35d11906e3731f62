#pragma once
// A small bounded queue between the threads of a render job: the decoder runs
// ahead of the renderer and the encoder behind it, a few frames apart.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

/// What the queues share: one lock, one wake-up for every change, and the closing.
class TQueueGate {
  public:
    /// No more pushes: Pop drains what is left, Push refuses.
    void Close() {
        std::lock_guard guard(Lock);
        Closed = true;
        Changed.notify_all();
    }

  protected:
    std::mutex Lock;
    std::condition_variable Changed;
    bool Closed = false;
};

template <class T> class TFrameQueue : public TQueueGate {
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

  private:
    std::size_t Capacity;
    std::deque<T> Items;
};

/// The queue from the renderers to the encoder when several frames render at once: frames
/// arrive in any order and leave in frame order. A frame more than `window` frames ahead of
/// the next one out waits, so the renderers run at most that far ahead of the encoder; the
/// next frame out never waits, so the queue cannot stall while every earlier frame is taken.
template <class T> class TOrderedFrameQueue : public TQueueGate {
  public:
    TOrderedFrameQueue(long first, long window) : Next(first), Window(window < 1 ? 1 : window) {}

    /// Waits for room; false when the queue was closed meanwhile (the item is dropped).
    bool Push(long index, T item) {
        std::unique_lock guard(Lock);
        Changed.wait(guard, [&] { return Closed || index < Next + Window; });
        if (Closed) return false;
        Items.emplace(index, std::move(item));
        Changed.notify_all();
        return true;
    }
    /// Waits for the next frame in order; false once the queue is closed and that frame
    /// is not in it (frames after a missing one are dropped).
    bool Pop(T& item) {
        std::unique_lock guard(Lock);
        Changed.wait(guard, [&] { return Closed || Items.count(Next) != 0; });
        const auto found = Items.find(Next);
        if (found == Items.end()) return false;
        item = std::move(found->second);
        Items.erase(found);
        ++Next;
        Changed.notify_all();
        return true;
    }

  private:
    long Next;
    long Window;
    std::map<long, T> Items;
};

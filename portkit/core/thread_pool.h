#pragma once
// The kit's worker pool. Workers start when the pool is made and run until it
// is destroyed (which waits for the queued work).

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "portkit/core/context.h"

namespace Ship {

class ThreadPool : public Component {
  public:
    explicit ThreadPool(size_t threadCount);
    ~ThreadPool() override;

    // The pool size start-up asks for: hardware threads less two, at least
    // one (0 means the machine cannot tell).
    static size_t WorkerCountFor(unsigned hardwareThreads);
    static size_t DefaultWorkerCount();  // WorkerCountFor(std::thread::hardware_concurrency())

    size_t GetThreadCount() const { return mWorkers.size(); }

    // Queues work; the future carries its result or exception.
    template <typename F> auto Submit(F&& work) -> std::future<decltype(work())> {
        using R = decltype(work());
        auto task = std::make_shared<std::packaged_task<R()>>(std::forward<F>(work));
        std::future<R> result = task->get_future();
        Enqueue([task] { (*task)(); });
        return result;
    }

  private:
    void Enqueue(std::function<void()> job);
    void Run();

    std::mutex mMutex;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mQueue;
    bool mStopping = false;
    std::vector<std::thread> mWorkers;
};

}  // namespace Ship

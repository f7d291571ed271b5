/*
 * Runs queued jobs on a fixed set of threads: Enqueue adds a job under mMutex and wakes one
 * worker, which takes the oldest.
 */
#include "portkit/core/thread_pool.h"

namespace Ship {

size_t ThreadPool::WorkerCountFor(unsigned hardwareThreads) {
    // Testing first keeps the unsigned subtraction from wrapping: 8 gives 6, while 2, 1 and 0 give
    // 1.
    return hardwareThreads > 2 ? hardwareThreads - 2 : 1;
}

size_t ThreadPool::DefaultWorkerCount() { return WorkerCountFor(std::thread::hardware_concurrency()); }

ThreadPool::ThreadPool(size_t threadCount) : Component("ThreadPool") {
    if (threadCount == 0) {
        threadCount = 1;
    }
    mWorkers.reserve(threadCount);
    for (size_t i = 0; i < threadCount; i++) {
        mWorkers.emplace_back([this] { Run(); });
    }
}

ThreadPool::~ThreadPool() {
    {
        std::lock_guard lock(mMutex);
        // Set under the lock, so a worker about to sleep cannot miss it.
        mStopping = true;
    }
    mWake.notify_all();
    for (std::thread& t : mWorkers) {
        t.join();
    }
}

void ThreadPool::Enqueue(std::function<void()> job) {
    {
        std::lock_guard lock(mMutex);
        mQueue.push_back(std::move(job));
    }
    mWake.notify_one();
}

void ThreadPool::Run() {
    while (true) {
        std::function<void()> job;
        {
            std::unique_lock lock(mMutex);
            mWake.wait(lock, [this] { return mStopping || !mQueue.empty(); });
            if (mQueue.empty()) {
                return;  // stopping, and everything queued has run
            }
            job = std::move(mQueue.front());
            mQueue.pop_front();
        }
        // Runs unlocked, so other workers can take jobs meanwhile.
        job();
    }
}

}  // namespace Ship

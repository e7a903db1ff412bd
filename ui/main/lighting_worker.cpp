/*
 * Runs posted jobs one at a time, in posting order, on the one thread started at construction.
 * Post, WaitIdle, Stop and the thread's loop share the queue and two flags under one mutex, and
 * they wake each other through one condition variable.
 */
#include "ui/main/lighting_worker.h"

namespace q804 {

LightingWorker::LightingWorker() : thread_([this] { Run(); }) {}

LightingWorker::~LightingWorker() {
    Stop();
}

void LightingWorker::Post(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            return;
        }
        jobs_.push_back(std::move(job));
    }
    changed_.notify_all();
}

void LightingWorker::WaitIdle() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return stopping_ || (jobs_.empty() && !running_); });
}

void LightingWorker::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    changed_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void LightingWorker::Run() {
    std::unique_lock lock(mutex_);
    while (true) {
        changed_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        if (stopping_) {
            return;
        }
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        running_ = true;
        // The job runs unlocked, so Post and WaitIdle are not held up while it works.
        lock.unlock();
        job();
        lock.lock();
        running_ = false;
        // Wakes WaitIdle, which returns once the queue is empty and no job is running.
        changed_.notify_all();
    }
}

}  // namespace q804

#pragma once

// Runs the lighting panel's keyboard work, one job after the other, off the window's thread:
// a write takes a begin ... end exchange with the keyboard, an upload of the key colours ten,
// and the window must not wait for them. Jobs keep their order, so the keyboard ends up with
// the last value the user chose.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace q804 {

class LightingWorker {
  public:
    LightingWorker();
    ~LightingWorker();
    LightingWorker(const LightingWorker&) = delete;
    LightingWorker& operator=(const LightingWorker&) = delete;

    void Post(std::function<void()> job);
    // Returns once every job posted so far has run.
    void WaitIdle();
    // Drops the jobs not started, waits for the running one and ends the thread; later posts
    // are dropped.
    void Stop();

  private:
    void Run();

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace q804

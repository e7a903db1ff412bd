#pragma once

// Runs jobs one after the other on a thread of their own, in the order they were posted: the
// keyboard work of a window (a lighting write takes a begin ... end exchange, an upload of the
// key colours ten) that the window must not wait for, while the keyboard still ends up with
// the last value the user chose.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace q804 {

class SerialWorker {
  public:
    SerialWorker();
    ~SerialWorker();
    SerialWorker(const SerialWorker&) = delete;
    SerialWorker& operator=(const SerialWorker&) = delete;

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

/*
 * Tests SerialWorker, which runs posted jobs one at a time. The tests check four things: jobs keep
 * their posting order without overlapping, WaitIdle covers both the running job and the queued
 * ones, jobs posted from several threads all run, and Stop finishes the current job while dropping
 * queued ones and any posted later.
 */
#include "common/serial_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace q804 {
namespace {

TEST(SerialWorker, RunsJobsOneAtATimeInTheOrderTheyCame) {
    SerialWorker worker;
    std::vector<int> ran;  // touched by the worker only, read after WaitIdle
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    for (int i = 0; i < 200; ++i) {
        worker.Post([&, i] {
            // inside counts the jobs running at once. A nonzero value before the increment means
            // two jobs overlapped.
            if (inside.fetch_add(1) != 0) {
                overlapped = true;
            }
            ran.push_back(i);
            inside.fetch_sub(1);
        });
    }
    worker.WaitIdle();
    ASSERT_EQ(ran.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
    }
    EXPECT_FALSE(overlapped);
}

TEST(SerialWorker, WaitIdleWaitsForTheRunningJobAndEveryPostedOne) {
    SerialWorker worker;
    std::atomic<int> done{0};
    // The sleep keeps this job running while WaitIdle is entered. done reaching 2 then shows that
    // both the running job and the queued one were waited for.
    worker.Post([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        ++done;
    });
    worker.Post([&] { ++done; });
    worker.WaitIdle();
    EXPECT_EQ(done.load(), 2);
}

TEST(SerialWorker, JobsPostedFromSeveralThreadsAllRun) {
    SerialWorker worker;
    std::mutex mutex;
    int total = 0;
    std::vector<std::thread> posters;
    for (int t = 0; t < 4; ++t) {
        posters.emplace_back([&] {
            for (int i = 0; i < 100; ++i) {
                worker.Post([&] {
                    std::lock_guard lock(mutex);
                    ++total;
                });
            }
        });
    }
    for (std::thread& poster : posters) {
        poster.join();
    }
    worker.WaitIdle();
    std::lock_guard lock(mutex);
    EXPECT_EQ(total, 400);
}

TEST(SerialWorker, StopFinishesTheRunningJobAndDropsTheRest) {
    SerialWorker worker;
    std::atomic<bool> started{false};
    std::atomic<bool> release{false};
    std::atomic<int> ran{0};
    worker.Post([&] {
        started = true;
        while (!release) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ++ran;
    });
    worker.Post([&] { ++ran; });
    while (!started) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Stop runs on its own thread while the first job is held. The 10 ms pause lets Stop begin
    // before release, so the second job is still queued when Stop starts and must be dropped.
    std::thread stopper([&] { worker.Stop(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    release = true;
    stopper.join();
    EXPECT_EQ(ran.load(), 1);
    worker.Post([&] { ++ran; });  // dropped: nobody would run it
    worker.WaitIdle();            // returns at once on a stopped worker
    EXPECT_EQ(ran.load(), 1);
}

}  // namespace
}  // namespace q804

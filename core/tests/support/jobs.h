#pragma once
// Helpers for tests of background jobs: the test's thread plays the UI thread and drains the
// queue poster; gates hold job threads until the test lets them go.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "base/ui_queue.h"

namespace kes::testing {

// Drains the poster on the calling thread until done() holds; false when it still does not after
// the bound (a hung job, not a slow one).
bool drain_until(QueuedPoster& poster, const std::function<bool()>& done,
                 std::chrono::seconds bound = std::chrono::seconds(60));

// Runs body on a thread with the jobs' stack and waits for it: work that overflows that stack
// ends the test program instead of passing.
void on_job_stack(const std::function<void()>& body);

// A one-way gate: threads wait at it until it is opened.
class Gate {
public:
    void open();
    void wait();

private:
    std::mutex mutex_;
    std::condition_variable opened_cv_;
    bool opened_ = false; // guarded by mutex_
};

} // namespace kes::testing

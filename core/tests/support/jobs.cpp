/*
 * Lets a test wait for background work, by draining the poster itself or by blocking on a gate.
 */
#include "support/jobs.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "jobs/tasks.h"
#include "platform/thread.h"

namespace kes::testing {

bool drain_until(QueuedPoster& poster, const std::function<bool()>& done, std::chrono::seconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        poster.drain();
        // Tested before the deadline, so work finished by the last drain still counts.
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

void on_job_stack(const std::function<void()>& body) {
    Gate finished;
    const auto started = platform::start_detached_thread(jobs::detail::kJobStackBytes, [&] {
        body();
        finished.open();
    });
    // Returns before the wait, since a thread that never started would not open the gate.
    ASSERT_TRUE(started.ok()) << started.error();
    finished.wait();
}

void Gate::open() {
    {
        std::lock_guard lock(mutex_);
        opened_ = true;
    }
    opened_cv_.notify_all();
}

void Gate::wait() {
    std::unique_lock lock(mutex_);
    // The flag lets a thread that arrives after open() pass at once.
    opened_cv_.wait(lock, [&] { return opened_; });
}

} // namespace kes::testing

/*
 * Checks the memory trimming pass and the background memory watcher with scripted fakes, plus one
 * run against the real platform. The trimming tests hand free_memory_now a process list, refusals
 * and memory readings, then compare the counts, the pids tried and the pause recorded by a fake
 * clock. The watcher tests run watch_loop on a real thread, which queues its readings on a
 * QueuedPoster that the test thread empties with drain. Every such test ends the watcher through
 * the stop channel and joins it before the fakes passed by std::ref go out of scope.
 */
#include "automem.h"

#include <atomic>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "platform/process.h"
#include "support/fakes.h"
#include "ui_queue.h"

namespace kes::automem {
namespace {

class FakeProcesses : public ProcessMemory {
public:
    std::vector<ProcessEntry> processes;
    // Pids for which empty_working_set answers false; they are still recorded in opened.
    std::set<std::uint32_t> refusing;
    std::vector<std::optional<std::uint64_t>> readings; // one per available_physical call
    std::vector<std::uint32_t> opened;

    std::vector<ProcessEntry> snapshot() override { return processes; }
    std::optional<std::uint64_t> available_physical() override {
        // A used-up script answers nullopt, just like a reading scripted to fail. next is a copy,
        // so the erase can't invalidate it.
        auto next = readings.empty() ? std::nullopt : readings.front();
        if (!readings.empty()) readings.erase(readings.begin());
        return next;
    }
    bool empty_working_set(std::uint32_t pid) override {
        opened.push_back(pid);
        return !refusing.contains(pid);
    }
    bool can_trim() override { return true; }
};

TEST(FreeMemory, CountsTrimmedAndRefusedAndNeverTouchesItselfOrTheSystem) {
    // Three processes qualify in every row, so trimmed plus refused is always 3; a missing reading
    // changes freed alone.
    const struct {
        std::set<std::uint32_t> refusing;
        std::optional<std::uint64_t> before, after;
        std::uint64_t freed;
        std::uint32_t trimmed, refused;
    } cases[] = {
        {{}, 1000, 5000, 4000, 3, 0},      {{10, 11, 12}, 1000, 1500, 500, 0, 3},
        {{11}, 5000, 1000, 0, 2, 1},       // memory dropped meanwhile: nothing freed, no wrap
        {{}, std::nullopt, 5000, 0, 3, 0}, // no first reading: nothing can be said to be freed
        {{}, 1000, std::nullopt, 0, 3, 0},
    };
    for (const auto& c : cases) {
        FakeProcesses processes;
        // Pids 0, 4 and the caller's own 99 must be passed over. 99 stands between 10 and 11, so
        // skipping it must not end the walk.
        processes.processes = {{"System Idle Process", 0}, {"System", 4}, {"a.exe", 10},
                               {"self.exe", 99},           {"b.exe", 11}, {"c.exe", 12}};
        processes.refusing = c.refusing;
        processes.readings = {c.before, c.after};
        testing::FakeClock clock;
        const FreeMemoryResult result = free_memory_now(processes, 99, clock);
        EXPECT_EQ(result.freed, c.freed);
        EXPECT_EQ(result.trimmed, c.trimmed);
        EXPECT_EQ(result.refused, c.refused);
        // Refused pids belong here too: a refusal for 10 must not keep 11 and 12 from being tried.
        EXPECT_EQ(processes.opened, (std::vector<std::uint32_t>{10, 11, 12}));
        EXPECT_EQ(clock.sleeps, std::vector<std::chrono::nanoseconds>{std::chrono::milliseconds(500)});
    }
}

TEST(FreeMemory, ListsThisPlatformsProcessesIncludingOurOwn) {
    auto processes = make_platform_process_memory();
    const auto ids = process_ids(*processes);
    // Our own process is listed here; leaving it out is the job of free_memory_now, which gets its
    // pid.
    EXPECT_NE(std::find(ids.begin(), ids.end(), platform::process_id()), ids.end());
    EXPECT_TRUE(processes->available_physical().has_value());
#ifndef _WIN32
    testing::FakeClock clock;
    const FreeMemoryResult result = free_memory_now(*processes, platform::process_id(), clock);
    EXPECT_FALSE(result.trimming_supported);
    EXPECT_EQ(result.trimmed, 0u);
    EXPECT_GT(result.refused, 0u); // every other process, however many run by then
#endif
}

class FakeMemory : public MemoryStatus {
public:
    bool works = true;
    std::atomic<int> failures_first{0}; // readings that fail before the first one that works
    std::optional<MemoryReading> status() override {
        if (!works) return std::nullopt;
        // With 3, the first three calls fail and the fourth returns a reading.
        if (failures_first > 0) {
            --failures_first;
            return std::nullopt;
        }
        // 8 GiB in bytes; the ull suffix matters because 8 << 30 doesn't fit a 32-bit int.
        return MemoryReading{8ull << 30, 42};
    }
};

TEST(MemoryWatcher, PostsReadingsUntilStoppedOrTheSenderIsGone) {
    for (bool drop_sender : {false, true}) {
        FakeMemory memory;
        QueuedPoster poster;
        auto [sender, receiver] = stop_channel();
        // With an hour between readings, the drain loop ends soon only if the first reading is
        // posted without waiting.
        std::thread watcher(watch_loop, std::move(receiver), std::chrono::hours(1), std::ref(memory),
                            std::ref(poster), [](MemoryReading) {});
        auto stopper = std::move(sender);
        while (poster.drain() == 0)
            std::this_thread::yield();
        // Destroying the sender without sending must end the watcher just as an explicit stop
        // does.
        if (drop_sender) {
            { auto gone = std::move(stopper); }
        } else {
            stopper.send();
        }
        watcher.join(); // returns within the hour-long wait, or the test hangs
    }
}

TEST(MemoryWatcher, KeepsRunningWithoutPostingWhenReadingsFail) {
    FakeMemory memory;
    memory.works = false;
    QueuedPoster poster;
    auto [sender, receiver] = stop_channel();
    std::thread watcher(watch_loop, std::move(receiver), std::chrono::milliseconds(1), std::ref(memory),
                        std::ref(poster), [](MemoryReading) {});
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    sender.send();
    watcher.join();
    // Drained after the join, so no later post can slip past the check.
    EXPECT_EQ(poster.drain(), 0u);
}

TEST(MemoryWatcher, ReadsAgainAfterAFailedReading) {
    FakeMemory memory;
    memory.failures_first = 3;
    QueuedPoster poster;
    auto [sender, receiver] = stop_channel();
    std::thread watcher(watch_loop, std::move(receiver), std::chrono::milliseconds(1), std::ref(memory),
                        std::ref(poster), [](MemoryReading) {});
    while (poster.drain() == 0) // never ends when a failed reading stops the watcher
        std::this_thread::yield();
    sender.send();
    watcher.join();
    EXPECT_EQ(memory.failures_first, 0);
}

TEST(MemoryWatcher, HandsTheReadingToTheContinuation) {
    FakeMemory memory;
    QueuedPoster poster;
    auto [sender, receiver] = stop_channel();
    std::optional<MemoryReading> seen;
    std::thread watcher(watch_loop, std::move(receiver), std::chrono::hours(1), std::ref(memory),
                        std::ref(poster), [&](MemoryReading r) { seen = r; });
    // The continuation has run once drain reports a posted item, so seen is filled by then.
    while (poster.drain() == 0)
        std::this_thread::yield();
    sender.send();
    watcher.join();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->load_percent, 42u);
    EXPECT_EQ(seen->total_physical, 8ull << 30);
}

} // namespace
} // namespace kes::automem

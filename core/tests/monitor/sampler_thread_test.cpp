// The sampler thread: start once, publish and wake, the overrun pause, stop at once, the failure end.
// These tests also run in the ThreadSanitizer build.

#include "monitor/sampler.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <system_error>

#include "base/panic.h"
#include "base/thread_name.h"
#include "support/sampler_fakes.h"

namespace kes::monitor::sampler {
namespace {

using namespace std::chrono_literals;
using testing::FakeProbe;
using testing::FakeRunner;
using testing::ScriptedClock;

constexpr auto kPatience = 30s; // only reached when the behaviour under test is missing

// The name given here is the one the sampler's thread is expected to carry.
SamplerConfig config(std::chrono::nanoseconds period, bool with_processes = true, std::uint32_t every = 1) {
    return {"pc-monitor", period, every, with_processes};
}

// Counts the wake calls and lets the test wait for a published sequence.
struct Wakes {
    std::mutex lock;
    std::condition_variable signal;
    // Guarded by the lock, because the sampler thread increments it while the test thread reads
    // it.
    int calls = 0;

    // The returned function keeps a pointer to this object, so the object must outlive the sampler
    // thread. The tests declare it before the sampler and join before they return.
    Waker waker() {
        return [this] {
            {
                std::lock_guard guard(lock);
                ++calls;
            }
            signal.notify_all();
        };
    }

    int count() {
        std::lock_guard guard(lock);
        return calls;
    }
};

// Sequences start at 1, so 0 can stand for "nothing published yet".
std::uint64_t sequence_of(SamplerShared& shared) {
    const auto latest = shared.latest_sample();
    return latest ? latest->sequence : 0;
}

// Succeeds once the sequence is reached or passed, since a fast thread may publish several samples
// between two looks. After the limit it returns false, so a missing sample fails the test instead
// of hanging it.
bool wait_for_sequence(SamplerShared& shared, std::uint64_t sequence) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (sequence_of(shared) < sequence) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Does not ask for a stop: it is for threads that end by themselves or have already been told to.
// Without a thread to take, it does nothing.
void join(Sampler& sampler) {
    if (auto thread = sampler.take_thread()) thread->join();
}

class SamplerThread : public ::testing::Test {
protected:
    // The old hook is taken before the silent one is set, so that TearDown can put it back for
    // later tests. Failures raised on purpose here then print no report.
    void SetUp() override {
        old_hook_ = base::panic::take_hook();
        base::panic::set_hook([](const base::panic::FailureInfo&) {});
    }
    void TearDown() override { base::panic::set_hook(old_hook_); }

    // Runner and clock are held by shared pointers because a sampler thread can go on for a while
    // after its Sampler object is gone, as the dropping tests show.
    std::shared_ptr<FakeRunner> runner = std::make_shared<FakeRunner>();
    std::shared_ptr<ScriptedClock> clock = std::make_shared<ScriptedClock>();

private:
    base::panic::Hook old_hook_;
};

ProbeFactory plain_probes() {
    return [](bool) { return std::make_unique<FakeProbe>(); };
}

// Construction alone must not call the probe factory or create a thread; both belong to start().
TEST_F(SamplerThread, BuiltButNotStartedRunsNothing) {
    std::atomic<int> made = 0;
    Sampler sampler(config(1s), runner, clock, std::nullopt, [&](bool) {
        ++made;
        return std::make_unique<FakeProbe>();
    });
    EXPECT_FALSE(sampler.shared()->running.load());
    EXPECT_FALSE(sampler.take_thread());
    EXPECT_FALSE(sampler.shared()->latest_sample());
    EXPECT_EQ(made.load(), 0);
}

TEST_F(SamplerThread, StartsOnceOnItsOwnNamedThreadAndStopsFromTheWaitAtOnce) {
    std::promise<void> release;
    // Holds the factory back until the test lets go. The running flag is then checked, and start()
    // called again, while the thread cannot have sampled anything.
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> made = 0;
    // This and the next two variables need no lock: the sampler thread writes them, and the test
    // reads them only after the join.
    std::optional<std::string> factory_thread_name;
    std::thread::id factory_thread;
    bool asked_processes = false;
    Wakes wakes;
    Sampler sampler(config(1h), runner, clock, wakes.waker(), [&](bool with_processes) {
        released.wait();
        ++made;
        factory_thread_name = base::thread_name::get();
        factory_thread = std::this_thread::get_id();
        asked_processes = with_processes;
        return std::make_unique<FakeProbe>();
    });
    sampler.start();
    EXPECT_TRUE(sampler.shared()->running.load()); // before the thread has done anything
    sampler.start();
    release.set_value();
    ASSERT_TRUE(wait_for_sequence(*sampler.shared(), 1));
    // The period is an hour: only a stop that wakes the wait lets this join return.
    sampler.stop_and_join();
    // One probe from two calls of start() shows that the second call did nothing.
    EXPECT_EQ(made.load(), 1);
    EXPECT_EQ(factory_thread_name, std::optional<std::string>("pc-monitor"));
    EXPECT_NE(factory_thread, std::this_thread::get_id());
    EXPECT_TRUE(asked_processes);
    EXPECT_FALSE(sampler.shared()->running.load());
    EXPECT_EQ(sequence_of(*sampler.shared()), 1u);
    EXPECT_EQ(wakes.count(), 1);
    EXPECT_FALSE(sampler.shared()->failure_text());
}

// The thread is still inside the factory when the stop is requested, and the release comes only
// afterwards. The stop is therefore sure to be seen before the first tick.
TEST_F(SamplerThread, AStopBeforeTheFirstTickPublishesNothing) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    Sampler sampler(config(1s), runner, clock, std::nullopt, [&](bool) {
        released.wait();
        return std::make_unique<FakeProbe>();
    });
    sampler.start();
    sampler.shared()->request_stop();
    release.set_value();
    join(sampler);
    EXPECT_FALSE(sampler.shared()->latest_sample());
    EXPECT_FALSE(sampler.shared()->running.load());
    // A requested stop is a normal end and leaves no failure text.
    EXPECT_FALSE(sampler.shared()->failure_text());
}

TEST_F(SamplerThread, AStopDuringASamplePublishesItWithoutWakingAndEnds) {
    Wakes wakes;
    // Filled in after the sampler is built but before start(), because the probe's callback reads
    // it from the sampler thread.
    std::shared_ptr<SamplerShared> shared;
    std::promise<void> in_second_sample;
    Sampler sampler(config(1ms), runner, clock, wakes.waker(), [&](bool) {
        auto probe = std::make_unique<FakeProbe>();
        // The count lives in the callback itself. Its second call reports that the sample has
        // begun and then holds it open until the stop is requested, so the stop lands inside a
        // sample.
        probe->on_collect = [&, calls = 0]() mutable {
            if (++calls != 2) return;
            in_second_sample.set_value();
            while (!shared->stop_requested())
                std::this_thread::sleep_for(1ms);
        };
        return probe;
    });
    shared = sampler.shared();
    auto second = in_second_sample.get_future();
    sampler.start();
    ASSERT_EQ(second.wait_for(kPatience), std::future_status::ready);
    sampler.shared()->request_stop();
    join(sampler);
    EXPECT_EQ(sequence_of(*shared), 2u);
    // Only the first sample woke the reader. The second was published, as its sequence shows, but
    // the stop was already pending, so no wake followed.
    EXPECT_EQ(wakes.count(), 1);
    EXPECT_FALSE(shared->running.load());
}

// The first tick's deadline of 0 plus 1 h is past at 2 h, so the schedule restarts there with the
// minimum pause. The second tick ends at 2 h 1 s, which leaves a wait of nearly an hour.
TEST_F(SamplerThread, AnOverrunIsFollowedByAShortPauseNotAFullPeriod) {
    // Readings: the start deadline, then per tick its instant and the end of the tick. The first tick
    // ends two hours into a one-hour period.
    const std::vector<std::chrono::nanoseconds> readings = {0s, 0s, 2h, 2h, 2h + 1s};
    clock->monotonic = [readings, n = std::size_t{0}]() mutable {
        // Readings beyond the list repeat the last one, so an extra look at the clock does not run
        // off the end.
        return readings[std::min(n++, readings.size() - 1)];
    };
    Sampler sampler(config(1h), runner, clock, std::nullopt, plain_probes());
    sampler.start();
    // If a full period followed the overrun, this would time out, as the wait itself runs in real
    // time.
    EXPECT_TRUE(wait_for_sequence(*sampler.shared(), 2));
    sampler.stop_and_join();
    EXPECT_EQ(sequence_of(*sampler.shared()), 2u); // then the hour's wait, ended by the stop
}

TEST_F(SamplerThread, ProcessesAreReadOnlyWhenAsked) {
    struct Case {
        bool with_processes;
        std::uint32_t every;
        bool rows;
    };
    // An interval of 0 must behave like 1 and still give rows; it must not end in a division by
    // zero or in no readings at all.
    for (const Case c : {Case{true, 0, true}, Case{true, 1, true}, Case{false, 1, false}}) {
        // Starts as the opposite of the expected value, so the later check passes only if the
        // factory was really given the flag.
        std::atomic<bool> asked = !c.with_processes;
        Sampler sampler(
            config(1ms, c.with_processes, c.every), runner, clock, std::nullopt, [&](bool with_processes) {
                asked = with_processes;
                auto probe = std::make_unique<FakeProbe>();
                probe->processes = {std::vector<ProcessStats>{{.name = "a.exe", .pid = 9, .memory = 1}}};
                return probe;
            });
        sampler.start();
        // Processor rows need two process readings, so a single sample would not be enough.
        ASSERT_TRUE(wait_for_sequence(*sampler.shared(), 3));
        sampler.stop_and_join();
        EXPECT_EQ(asked.load(), c.with_processes);
        const auto latest = sampler.shared()->latest_sample();
        EXPECT_EQ(latest->memory_rows.has_value(), c.rows) << c.with_processes << " " << c.every;
        EXPECT_EQ(latest->cpu_rows.has_value(), c.rows);
    }
}

// An error ends the loop rather than being retried. Its text is kept for the reader, and an empty
// text becomes "Error", so a failure can be told from a normal stop.
TEST_F(SamplerThread, AFailedSampleEndsTheThreadWithItsText) {
    struct Case {
        std::string error;
        std::string stored;
    };
    for (const Case& c : {Case{"The memory status can't be read (os error 8)",
                               "The memory status can't be read (os error 8)"},
                          Case{"", "Error"}}) {
        Sampler sampler(config(1ms), runner, clock, std::nullopt, [&](bool) {
            auto probe = std::make_unique<FakeProbe>();
            const MemoryStatus good{100, 50};
            // Two good readings come first, so that there is a published sample for the failure to
            // leave in place.
            probe->memory = {good, good, fail(IoError::make(IoErrorKind::Uncategorized, c.error))};
            return probe;
        });
        sampler.start();
        join(sampler); // the thread ends by itself
        EXPECT_FALSE(sampler.shared()->running.load());
        EXPECT_EQ(sequence_of(*sampler.shared()), 2u); // the last good sample stays
        EXPECT_EQ(sampler.shared()->failure_text(), std::optional<std::string>(c.stored));
    }
}

// An exception that escapes a thread's function ends the whole process, so the sampler thread has
// to catch it. A standard exception keeps its own message; anything else, such as a thrown int, is
// stored as "panic".
TEST_F(SamplerThread, APanicEndsTheThreadWithItsMessage) {
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] { throw std::runtime_error("probe broke"); }, "probe broke"},
        {[] { throw 42; }, "panic"},
    };
    for (const auto& [raise, stored] : cases) {
        Sampler sampler(config(1ms), runner, clock, std::nullopt, [&raise](bool) {
            auto probe = std::make_unique<FakeProbe>();
            probe->on_collect = raise;
            return probe;
        });
        sampler.start();
        join(sampler);
        EXPECT_FALSE(sampler.shared()->running.load());
        EXPECT_FALSE(sampler.shared()->latest_sample());
        EXPECT_EQ(sampler.shared()->failure_text(), std::optional<std::string>(stored));
    }
}

// The last constructor argument replaces the creation of the thread. When it throws, start() does
// not pass the exception on: it clears the running flag and stores the message of the error code.
TEST_F(SamplerThread, ARefusedThreadLeavesAFailureText) {
    std::atomic<int> made = 0;
    Sampler sampler(
        config(1s), runner, clock, std::nullopt,
        [&](bool) {
            ++made;
            return std::make_unique<FakeProbe>();
        },
        [](std::function<void()>) -> std::thread {
            throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
        });
    sampler.start();
    EXPECT_FALSE(sampler.shared()->running.load());
    const auto failure = sampler.shared()->failure_text();
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, std::make_error_code(std::errc::resource_unavailable_try_again).message());
    EXPECT_FALSE(sampler.take_thread());
    sampler.start(); // the factory was taken: nothing more happens
    EXPECT_EQ(made.load(), 0);
}

// Reads without pause while the thread publishes about once per millisecond. The sequence must
// never go back, and the memory total must be intact in every sample seen.
TEST_F(SamplerThread, ReadersTakeWholeSamplesWhileTheThreadPublishes) {
    Wakes wakes;
    Sampler sampler(config(1ms), runner, clock, wakes.waker(), plain_probes());
    sampler.start();
    std::uint64_t last = 0;
    while (last < 50) {
        const auto sample = sampler.shared()->latest_sample();
        if (!sample) continue;
        // Equal is allowed, because the loop may read the same sample many times before the next
        // one appears.
        EXPECT_GE(sample->sequence, last);
        EXPECT_DOUBLE_EQ(sample->memory_total, 16.0 * (1ull << 30));
        last = sample->sequence;
        ASSERT_TRUE(sampler.shared()->running.load());
    }
    sampler.stop_and_join();
    // A sample is published before its wake. The test can see number 50 and stop the thread before
    // that last wake, so only the 49 earlier ones are certain.
    EXPECT_GE(wakes.count(), 49);
}

// For tests that no longer have a thread handle to join: the running flag is what they can still
// watch, with the same time limit as above.
bool wait_until_ended(SamplerShared& shared) {
    const auto until = std::chrono::steady_clock::now() + kPatience;
    while (shared.running.load()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// With a period of an hour the thread takes one sample and then waits, so an early end can only
// come from a stop. The sampler is on the heap so that tests can destroy it or hand it over.
std::unique_ptr<Sampler> started_sampler(const std::shared_ptr<FakeRunner>& runner,
                                         const std::shared_ptr<ScriptedClock>& clock) {
    auto sampler = std::make_unique<Sampler>(config(1h, false), runner, clock, std::nullopt, plain_probes());
    sampler->start();
    return sampler;
}

TEST_F(SamplerThread, DroppingAStartedSamplerLetsItsThreadEndOnItsOwn) {
    auto sampler = started_sampler(runner, clock);
    // Taken before the sampler goes away. The thread's state outlives the object through this
    // shared pointer, and the test can go on watching it.
    const std::shared_ptr<SamplerShared> shared = sampler->shared();
    ASSERT_TRUE(wait_for_sequence(*shared, 1));
    sampler.reset(); // a joinable thread left in its handle would end the process here
    EXPECT_TRUE(shared->stop_requested());
    EXPECT_TRUE(wait_until_ended(*shared));
}

// The sampler is handed over completely; stopping and joining it happen on the new thread, so the
// caller does not wait. The returned flag tells when that is done.
TEST_F(SamplerThread, JoinInBackgroundJoinsOnItsNamedThreadAndRaisesTheFlag) {
    auto sampler = started_sampler(runner, clock);
    const std::shared_ptr<SamplerShared> shared = sampler->shared();
    ASSERT_TRUE(wait_for_sequence(*shared, 1));
    std::promise<std::optional<std::string>> joiner_name;
    const auto done = join_in_background(std::move(sampler), "pc-home-stop", [&](std::function<void()> body) {
        return std::thread([&joiner_name, body = std::move(body)] {
            // The body runs first and the name is read afterwards on the same thread. Once the
            // test has the name, the join is over and the flag must be up.
            body();
            joiner_name.set_value(base::thread_name::get());
        });
    });
    ASSERT_TRUE(done);
    auto name = joiner_name.get_future();
    ASSERT_EQ(name.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(name.get(), std::optional<std::string>("pc-home-stop"));
    EXPECT_TRUE(done->load());
    EXPECT_FALSE(shared->running.load()); // the join was over before the flag rose
}

// The sampler has already been moved into the call when the thread is refused. It is destroyed
// there, which requests the stop, so its own thread still ends although nobody joins it.
TEST_F(SamplerThread, ARefusedJoinerLeavesNoFlagAndTheSamplerStillEnds) {
    auto sampler = started_sampler(runner, clock);
    const std::shared_ptr<SamplerShared> shared = sampler->shared();
    ASSERT_TRUE(wait_for_sequence(*shared, 1));
    const auto refuse = [](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    };
    const auto done = join_in_background(std::move(sampler), "pc-home-stop", refuse);
    // An empty result tells the caller that there is no flag to wait for; a flag that never rose
    // would look like a join still in progress.
    EXPECT_FALSE(done);
    EXPECT_TRUE(wait_until_ended(*shared));
}

} // namespace
} // namespace kes::monitor::sampler

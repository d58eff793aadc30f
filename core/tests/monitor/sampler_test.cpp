// One live sample: percentages, rates from the previous tick, the tick schedule.

#include "monitor/sampler.h"

#include <gtest/gtest.h>

#include "support/sampler_fakes.h"

namespace kes::monitor::sampler {
namespace {

using namespace std::chrono_literals;
using testing::FakeProbe;
using testing::FakeRunner;

// The share comes out in percent, rounded to one decimal: 1 used of 3 is 33.333 and gives 33.3. A
// total of zero gives 0 instead of a division by zero, and more free than total counts as nothing
// used.
TEST(PercentUsed, OneDecimalOfTheUsedShare) {
    struct Case {
        std::uint64_t total, free;
        double expected;
    };
    // 0.25 and 0.75 are exact in binary, so they are true ties. They give 0.2 and 0.8, because a
    // tie goes to the even digit; rounding half up would turn 0.25 into 0.3.
    const Case cases[] = {
        {0, 0, 0.0},
        {8, 0, 100.0},
        {3, 2, 33.3},
        {3, 5, 0.0},
        {3, 1, 66.7},
        {16, 4, 75.0},
        {2000, 1999, 0.1}, // 0.05 exactly halfway in decimal, but a little
                           // above it in binary
        {1000, 0, 100.0},
        {400, 399, 0.2}, // exactly 0.25: the even digit
        {400, 397, 0.8}, // exactly 0.75
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(percent_used(c.total, c.free), c.expected) << c.total << " " << c.free;
    }
}

// The model is trimmed at both ends, the no-break space included. If nothing is left, the name
// falls back to the disk number, and number 0 is as valid as the rest.
TEST(DriveNames, ModelOrDiskNumberAndJoinedLetters) {
    const struct {
        std::string model;
        std::uint32_t number;
        std::string en;
        std::string pt;
    } cases[] = {
        {"  Vendor SSD 1TB \u00a0", 2, "Vendor SSD 1TB", "Vendor SSD 1TB"},
        {" \t", 3, "Disk 3", "Disco 3"},
        {"", 0, "Disk 0", "Disco 0"},
    };
    for (const auto& c : cases) {
        health::diskhealth::DriveEntry entry;
        entry.health.model = c.model;
        entry.disk_number = c.number;
        // The display name is not tied to a language: the language is chosen when the text is
        // rendered, so one entry has to read correctly in both. A model name is the same in each,
        // while the fallback word is translated.
        EXPECT_EQ(i18n::render(disk_display_name(entry), i18n::Lang::En), c.en) << c.model;
        EXPECT_EQ(i18n::render(disk_display_name(entry), i18n::Lang::PtBr), c.pt) << c.model;
    }
    EXPECT_EQ(join_drive_letters({}), "");
    EXPECT_EQ(join_drive_letters({'C'}), "C:");
    EXPECT_EQ(join_drive_letters({'C', 'D', 'Z'}), "C: D: Z:");
}

// With a period of 1 s, the next deadline is the old one plus the period, unless the tick ended
// later than that; then it is the tick's end. The wait is what remains until the new deadline, but
// at least 50 ms.
TEST(NextTick, KeepsTheCadenceAndPausesAfterAnOverrun) {
    struct Case {
        Instant deadline;
        Instant now2;
        Instant next_deadline;
        std::chrono::nanoseconds wait;
    };
    // Row two: deadline 1 s plus the period is 2 s, and from 1.1 s that leaves 900 ms. Row four: 0
    // s plus the period is 1 s, already past at 1.5 s, so the deadline moves to 1.5 s and the wait
    // is the 50 ms minimum.
    const Case cases[] = {
        {0s, 300ms, 1s, 700ms},          // a tick that fits its slot
        {1s, 1100ms, 2s, 900ms},         // the cadence counts from the deadline, not from the tick's end
        {0s, 1s, 1s, 50ms},              // a wait of exactly zero
        {0s, 1500ms, 1500ms, 50ms},      // an overrun restarts from the present
        {1500ms, 1600ms, 2500ms, 900ms}, // and later ticks keep the period from there
    };
    for (const Case& c : cases) {
        const NextTick next = next_tick(c.deadline, 1s, c.now2);
        EXPECT_EQ(next.deadline, c.next_deadline) << c.now2.count();
        EXPECT_EQ(next.wait, c.wait) << c.now2.count();
    }
}

class SampleOnce : public ::testing::Test {
protected:
    // Successive calls in one test share the same state, so a call computes its rates against the
    // one before it. The instant is passed in, which lets a test set the elapsed time without
    // sleeping.
    Result<LiveSample> sample(Instant now, bool read_processes = false) {
        return sample_once(state, probe, now, read_processes, runner);
    }

    FakeProbe probe;
    FakeRunner runner;
    // The 4 is the processor count that process shares are divided by.
    SamplerState state{4, "C:\\Windows\\System32\\nvidia-smi.exe"};
};

// Rates and processor rows need two readings, so the first sample leaves them empty. Memory needs
// only one, so its figures and rows are there at once.
TEST_F(SampleOnce, FirstSampleHasNoRatesNoProcessorReadingAndNoProcessorRows) {
    probe.times = 37;
    probe.disks = {{{0, 1000, 2000}}};
    probe.networks = {std::vector<NetCounters>{{"Ethernet", 10, 20}}};
    probe.processes = {std::vector<ProcessStats>{{.name = "a.exe", .pid = 10, .memory = 100}}};
    const auto first = sample(5s, true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->sequence, 1u);
    // Joining the optionals with || tests whether a value is present, not its size: a rate of 0
    // would also fail here.
    EXPECT_FALSE(first->disk_read_per_sec || first->disk_write_per_sec);
    EXPECT_FALSE(first->net_received_per_sec || first->net_sent_per_sec);
    EXPECT_FALSE(first->cpu_rows);
    EXPECT_FALSE(first->cpu_percent); // the probe's reading spans only the instant since it was made
    ASSERT_TRUE(first->memory_rows);
    EXPECT_EQ(first->memory_rows->size(), 1u);
    EXPECT_DOUBLE_EQ(first->memory_total, 16.0 * (1ull << 30));
    EXPECT_DOUBLE_EQ(first->memory_used, 12.0 * (1ull << 30));
    EXPECT_DOUBLE_EQ(first->memory_percent, 75.0);
    const auto second = sample(6s);
    EXPECT_EQ(second->sequence, 2u);
    ASSERT_TRUE(second->cpu_percent);
    EXPECT_DOUBLE_EQ(*second->cpu_percent, 37);
}

TEST_F(SampleOnce, RatesFromThePreviousTotals) {
    // An entry holds the drive number, then total bytes read and written. From 1000 to 5000 read
    // over 2 s is 2000 per second.
    probe.disks = {{{0, 1000, 2000}}, {{0, 5000, 2000}}, {{0, 4000, 2500}}, {{0, 4000, 3500}}};
    probe.networks = {
        std::vector<NetCounters>{
            {"Ethernet", 100, 50}, {"Loopback Pseudo-Interface 1", 0, 0}, {"loop0", 0, 0}},
        std::vector<NetCounters>{
            {"Ethernet", 300, 150}, {"Loopback Pseudo-Interface 1", 9999, 9999}, {"loop0", 100, 0}},
        std::vector<NetCounters>{{"Ethernet", 300, 150}, {"MY LOOPBACK", 1 << 30, 0}, {"loop0", 100, 0}},
    };
    ASSERT_TRUE(sample(10s));
    const auto second = sample(12s);
    EXPECT_DOUBLE_EQ(*second->disk_read_per_sec, 2000);
    EXPECT_DOUBLE_EQ(*second->disk_write_per_sec, 0);
    EXPECT_DOUBLE_EQ(*second->net_received_per_sec, 150); // Ethernet 200 and loop0 100 over 2 s
    EXPECT_DOUBLE_EQ(*second->net_sent_per_sec, 50);
    // A count that went down drops the drives' readings for one tick; a loopback name in capitals is
    // left out.
    const auto third = sample(13s);
    EXPECT_FALSE(third->disk_read_per_sec || third->disk_write_per_sec);
    EXPECT_DOUBLE_EQ(*third->net_received_per_sec, 0);
    // The third tick gave no rate but still stored its totals: the written count goes from 2500 to
    // 3500 over 1 s, which makes 1000.
    EXPECT_DOUBLE_EQ(*sample(14s)->disk_write_per_sec, 1000);
}

// Differences are taken per drive and per network interface, then summed. An item without a
// reading at the previous tick adds nothing until it has been read twice in a row.
TEST_F(SampleOnce, RatesCountOnlyTheItemsReadAtBothTicks) {
    // Drive 1 misses the second tick: summing what answered would read 500 GB/s on the third.
    probe.disks = {{{0, 1000, 100}, {1, 500'000'000'000, 7'000}},
                   {{0, 2000, 200}},
                   {{0, 3000, 300}, {1, 500'000'001'000, 7'000}},
                   {{0, 4000, 400}, {1, 500'000'002'000, 8'000}}};
    probe.networks = {std::vector<NetCounters>{{"Ethernet", 100, 10}, {"Wi-Fi", 1'000'000, 0}},
                      std::vector<NetCounters>{{"Ethernet", 200, 20}},
                      std::vector<NetCounters>{{"Ethernet", 300, 30}, {"Wi-Fi", 1'000'500, 0}}};
    ASSERT_TRUE(sample(1s));
    struct Tick {
        Instant now;
        double read, written, received, sent;
    };
    // At 4 s drive 0 adds 1000 read and 100 written, and drive 1, now read twice running, adds
    // 1000 and 1000: 2000 and 1100. The network list has run out by then and its last entry
    // repeats, so those rates are 0.
    const Tick ticks[] = {{2s, 1000, 100, 100, 10}, {3s, 1000, 100, 100, 10}, {4s, 2000, 1100, 0, 0}};
    for (const Tick& t : ticks) {
        const auto s = sample(t.now);
        ASSERT_TRUE(s && s->disk_read_per_sec && s->net_received_per_sec) << t.now.count();
        EXPECT_DOUBLE_EQ(*s->disk_read_per_sec, t.read) << t.now.count();
        EXPECT_DOUBLE_EQ(*s->disk_write_per_sec, t.written) << t.now.count();
        EXPECT_DOUBLE_EQ(*s->net_received_per_sec, t.received) << t.now.count();
        EXPECT_DOUBLE_EQ(*s->net_sent_per_sec, t.sent) << t.now.count();
    }
}

// The second instant lies 1 s before the first. The elapsed time is raised to 1 ms, so 10 bytes
// become 10,000 per second instead of a negative rate or a division by zero.
TEST_F(SampleOnce, AnInstantNotLaterThanThePreviousCountsAsAMillisecond) {
    probe.disks = {{{0, 0, 0}}, {{0, 10, 0}}};
    ASSERT_TRUE(sample(10s));
    const auto again = sample(9s);
    EXPECT_DOUBLE_EQ(*again->disk_read_per_sec, 10'000);
}

// A missing reading also discards the older totals. The third tick therefore has nothing to
// compare with, and rates return at the fourth: 20 minus 10 over 1 s.
TEST_F(SampleOnce, AMissingReadingSkipsItsRatesAtThisTickAndTheNext) {
    const std::vector<NetCounters> net{{"Ethernet", 0, 0}};
    probe.disks = {{{0, 0, 0}}, {}, {{0, 10, 10}}, {{0, 20, 20}}};
    probe.networks = {net, std::nullopt, net, net};
    ASSERT_TRUE(sample(1s));
    for (const Instant now : {2s, 3s}) {
        const auto s = sample(now);
        EXPECT_FALSE(s->disk_read_per_sec) << now.count();
        EXPECT_FALSE(s->net_received_per_sec) << now.count();
    }
    const auto fourth = sample(4s);
    EXPECT_DOUBLE_EQ(*fourth->disk_read_per_sec, 10);
    // Unchanged totals give a rate of 0, which is a reading, unlike the empty value of the two
    // ticks before.
    EXPECT_DOUBLE_EQ(*fourth->net_received_per_sec, 0);
}

// The counter wins whenever it has a value, even one out of range: -3 becomes 0 and does not fall
// back to the 10 of the system times. Either source is limited to 0 to 100.
TEST_F(SampleOnce, ProcessorFromTheCounterElseTheSystemTimesClamped) {
    struct Case {
        std::optional<double> counter;
        double times;
        double expected;
    };
    const Case cases[] = {
        {42.5, 10, 42.5}, {std::nullopt, 10, 10}, {-3, 10, 0}, {130, 10, 100}, {std::nullopt, 101, 100}};
    probe.counter = 99;
    // This sample uses up the first tick, which reports no processor reading, so that the cases
    // start from the second.
    ASSERT_TRUE(sample(0s));
    Instant now = 0s;
    for (const Case& c : cases) {
        probe.counter = c.counter;
        probe.times = c.times;
        now += 1s;
        const auto s = sample(now);
        ASSERT_TRUE(s && s->cpu_percent);
        EXPECT_DOUBLE_EQ(*s->cpu_percent, c.expected);
    }
}

// Missing drive or network readings only leave their rates empty, but without memory there is no
// sample at all. The error text reaches the caller unchanged.
TEST_F(SampleOnce, AFailedMemoryReadingFailsTheSample) {
    probe.memory = {fail(IoError::make(IoErrorKind::Uncategorized, "no memory status"))};
    const auto s = sample(1s);
    ASSERT_FALSE(s);
    EXPECT_EQ(s.error().text, "no memory status");
}

// Taking 200 from 100 in unsigned arithmetic would wrap to a huge number, so the used amount stops
// at 0.
TEST_F(SampleOnce, AvailableAboveTotalIsNothingUsed) {
    probe.memory = {MemoryStatus{100, 200}};
    const auto s = sample(1s);
    EXPECT_DOUBLE_EQ(s->memory_used, 0);
    EXPECT_DOUBLE_EQ(s->memory_percent, 0);
}

TEST_F(SampleOnce, RowsRepeatOnTicksWithoutAProcessReading) {
    // Processor time counts in units of 100 ns, so 10,000,000 is one second. Spent within 1 s on
    // four processors, that is 25 percent.
    probe.processes = {
        std::vector<ProcessStats>{{.name = "a.exe", .pid = 10, .cpu_time = 0, .memory = 100}},
        std::vector<ProcessStats>{{.name = "a.exe", .pid = 10, .cpu_time = 10'000'000, .memory = 100}}};
    ASSERT_TRUE(sample(1s, true));
    const auto second = sample(2s, true);
    ASSERT_TRUE(second->cpu_rows);
    ASSERT_EQ(second->cpu_rows->size(), 1u);
    EXPECT_DOUBLE_EQ((*second->cpu_rows)[0].cpu_percent, 25); // one second of four processors
    const auto third = sample(3s, false);
    // The third tick did not ask the probe for processes; its rows are those kept from the second.
    EXPECT_EQ(probe.process_list_calls, 2);
    ASSERT_TRUE(third->cpu_rows && third->memory_rows);
    EXPECT_DOUBLE_EQ((*third->cpu_rows)[0].cpu_percent, 25);
    EXPECT_EQ(third->memory_rows->size(), 1u);
}

// There is nothing to repeat until a first process reading, so the rows stay empty even though the
// probe has a list ready.
TEST_F(SampleOnce, WithoutProcessReadingsNoRows) {
    probe.processes = {std::vector<ProcessStats>{{.name = "a.exe", .pid = 10, .memory = 100}}};
    for (const Instant now : {1s, 2s, 3s}) {
        const auto s = sample(now, false);
        EXPECT_FALSE(s->cpu_rows || s->memory_rows);
    }
    EXPECT_EQ(probe.process_list_calls, 0);
}

} // namespace
} // namespace kes::monitor::sampler

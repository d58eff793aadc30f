// The system probe: processor-time arithmetic, the native process records and their buffer growth,
// the disk counters over the drives, and the platform probe's own readings.

#include "monitor/probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "support/temp_folder.h"

namespace kes::monitor {
namespace {

// The result is the busy share of the interval between two readings, where SystemTimes holds idle
// time and then total time. In the first row idle grows by 50 and total by 100, so 50 percent was
// busy. In the last row idle grows by 200 in 100, which would give -100 and is held at 0.
TEST(ProbeTimes, PercentSinceThePreviousReading) {
    const struct {
        std::optional<SystemTimes> previous;
        std::optional<SystemTimes> now;
        double percent;
    } cases[] = {
        {SystemTimes{100, 1000}, SystemTimes{150, 1100}, 50},
        {SystemTimes{100, 1000}, SystemTimes{90, 1100}, 100}, // idle went backwards: counts as 0
        {SystemTimes{100, 1000}, SystemTimes{100, 1000}, 0},  // no time passed
        {std::nullopt, SystemTimes{100, 1000}, 0},            // nothing to compare with
        {SystemTimes{100, 1000}, SystemTimes{300, 1100}, 0},  // more idle than time: not below 0
    };
    for (const auto& c : cases) {
        // times_percent replaces the reading it is given, so it works on a copy and the table
        // stays constant.
        std::optional<SystemTimes> previous = c.previous;
        EXPECT_DOUBLE_EQ(times_percent(previous, c.now), c.percent);
        ASSERT_TRUE(previous);
        // The new reading is stored even when the answer was 0 for want of an earlier reading or
        // of elapsed time, so the next call has something to measure from.
        EXPECT_EQ(previous->total, c.now->total);
    }
    std::optional<SystemTimes> previous = SystemTimes{1, 2};
    EXPECT_EQ(times_percent(previous, std::nullopt), 0);
    EXPECT_FALSE(previous); // a failed reading starts a new interval
}

// A buffer of native process records laid out as the system writes them.
class RecordBuffer {
public:
    // The bytes start as zero, so a field that is not put reads as 0.
    explicit RecordBuffer(std::size_t size) : bytes_(size) {}

    // Writes one record of 152 fixed bytes with the name right behind it, and returns its offset
    // so that the call can be nested in link(). The caller must leave room: with records 200 bytes
    // apart, 48 bytes remain for a name, or 24 UTF-16 units.
    std::size_t add(std::size_t at, std::uint64_t pid, std::u16string_view name, std::uint64_t private_set,
                    std::uint64_t working_set) {
        put<std::uint64_t>(at + 80, pid);
        put<std::uint64_t>(at + 32, 1000 + pid);      // creation time
        put<std::uint64_t>(at + 40, 7);               // user time
        put<std::uint64_t>(at + 48, 5);               // kernel time
        put<std::uint64_t>(at + 8, private_set);
        put<std::uint64_t>(at + 144, working_set);
        const std::size_t name_at = at + 152;
        std::memcpy(bytes_.data() + name_at, name.data(), name.size() * 2);
        // The name length is counted in bytes, not in UTF-16 units, so "app.exe" is stored as 14.
        put<std::uint16_t>(at + 56, static_cast<std::uint16_t>(name.size() * 2));
        // The name pointer is an absolute address, so the reader has to subtract the base to find
        // the name within the buffer.
        put<std::uint64_t>(at + 64, kBase + name_at);
        return at;
    }
    // The link is the distance from this record to the next, not an offset from the start of the
    // buffer.
    void link(std::size_t at, std::uint32_t next) { put<std::uint32_t>(at, next); }
    // Copies bytes rather than casting the pointer, so no offset has to meet the alignment of T.
    template <class T> void put(std::size_t at, T value) { std::memcpy(bytes_.data() + at, &value, sizeof value); }
    std::span<const std::byte> span() const { return bytes_; }

    // The address the buffer claims to lie at. walk_process_records gets the same value, which is
    // what puts 0xDEAD0000 in the test below outside the 1024 bytes.
    static constexpr std::uint64_t kBase = 0x10000;

private:
    std::vector<std::byte> bytes_;
};

TEST(ProbeProcesses, WalksRecordsAndTheirNames) {
    RecordBuffer buffer(1024);
    buffer.link(buffer.add(0, 0, u"", 0, 0), 200);
    buffer.link(buffer.add(200, 4, u"", 0, 4096), 200);
    buffer.link(buffer.add(400, 1234, u"app.exe", 8192, 99999), 200);
    buffer.add(600, 77, u"x", 0, 512);
    buffer.put<std::uint64_t>(600 + 64, 0xDEAD0000); // name pointer outside the buffer
    // 600 + 300 puts the next record at 900, and its 152 bytes would end at 1052, past 1024.
    buffer.link(600, 300); // the next record would end past the buffer: the walk stops
    const auto list = walk_process_records(buffer.span(), RecordBuffer::kBase);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, "");
    // Process 4 has no name in its record and is given this one, while process 0 keeps its empty
    // name.
    EXPECT_EQ(list[1].name, "System");
    EXPECT_EQ(list[1].memory, 4096u); // no private set: the working set
    // Creation time is 1000 + 1234 = 2234, processor time is user 7 plus kernel 5 = 12, and the
    // private set of 8192 is preferred to the working set of 99999.
    EXPECT_EQ(list[2], (ProcessStats{"app.exe", 1234, 2234, 12, 8192}));
    // A bad name pointer costs the record its name only; the process stays in the list.
    EXPECT_EQ(list[3].name, "");
    // One byte less than a whole record must give an empty list, not a partly read record.
    EXPECT_TRUE(walk_process_records(std::span<const std::byte>(buffer.span().data(), 151), RecordBuffer::kBase).empty());
}

TEST(ProbeProcesses, BufferGrowsWhileTheSystemAsksForRoom) {
    std::vector<std::uint64_t> buffer;
    std::vector<std::size_t> sizes;
    int mismatches = 2;
    const auto list = read_process_list(buffer, [&](std::span<std::uint64_t> words) {
        sizes.push_back(words.size());
        // The counter drops after the comparison, so calls one and two ask for more room and the
        // third succeeds.
        if (mismatches-- > 0) return QueryAnswer{kStatusInfoLengthMismatch, 3'000'000};
        // A zeroed record has a link of 0, which ends the walk, so the list holds exactly one
        // process.
        std::memset(words.data(), 0, 152);
        return QueryAnswer{0, 0};
    });
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list->size(), 1u);
    // The requested bytes are rounded up to 8-byte words: 3,000,000 bytes are 375,000 words, and
    // the headroom is added to that.
    const std::size_t first = (3'000'000 + 7) / 8 + kProcessHeadroomWords; // the system's size wins
    // The second answer asks for the same 375,000 words, fewer than the buffer already has, so
    // growth goes on from the current size. Otherwise the buffer would not grow and the retry
    // would gain nothing.
    const std::size_t second = first + kProcessHeadroomWords;              // then the current one
    EXPECT_EQ(sizes, (std::vector<std::size_t>{kProcessBufferWords, first, second}));
    EXPECT_EQ(buffer.size(), second); // the grown buffer stays for the next call
}

TEST(ProbeProcesses, ErrorsNameTheStatus) {
    // The buffer is not empty, so it is used at its own 16 words; the default first size applies
    // to an empty one.
    std::vector<std::uint64_t> buffer(16);
    int calls = 0;
    const auto growing = read_process_list(buffer, [&](std::span<std::uint64_t>) {
        ++calls;
        // With 0 as the requested size, each retry can only grow from the current size. The limit
        // on calls is what ends the loop.
        return QueryAnswer{kStatusInfoLengthMismatch, 0};
    });
    EXPECT_EQ(growing.error().text, "process list kept growing");
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(buffer.size(), 16 + 5 * kProcessHeadroomWords); // grown after the fifth call too

    const auto denied = read_process_list(buffer, [](std::span<std::uint64_t>) { return QueryAnswer{0xC0000022, 0}; });
    EXPECT_EQ(denied.error().text, "NtQuerySystemInformation 0xC0000022");
}

// Plays the physical drives: a path listed in replies gets its stored bytes and other paths fail
// as not found. It reports no drive letters, so disk_counters has to find the drives by their
// physical paths.
class PerformanceDevices final : public diskhealth::DeviceService {
public:
    Result<std::string> device_ioctl(std::string_view path, std::uint32_t code, std::string_view,
                                     std::size_t reply_size) override {
        EXPECT_EQ(code, diskhealth::kIoctlDiskPerformance);
        // The full 88 bytes are requested even where the stored reply is shorter, which is how the
        // test produces cut replies.
        EXPECT_EQ(reply_size, 88u);
        const auto it = replies.find(std::string(path));
        if (it == replies.end()) return fail(IoError::make(IoErrorKind::NotFound, "no drive"));
        return it->second;
    }
    std::uint32_t logical_drives() override { return 0; }
    bool is_fixed_drive(char) override { return false; }
    std::string dos_device(char) override { return {}; }

    std::map<std::string, std::string> replies;
};

// Builds a reply with the bytes read at offset 0 and the bytes written at offset 8. A size below
// 16 leaves the second counter out, and a size below 8 cuts the first one too.
std::string performance(std::uint64_t read, std::uint64_t written, std::size_t size) {
    std::string reply(size, '\0');
    std::memcpy(reply.data(), &read, std::min<std::size_t>(8, size));
    if (size >= 16) std::memcpy(reply.data() + 8, &written, 8);
    return reply;
}

TEST(ProbeDisks, SumsTheDrivesThatAnswer) {
    PerformanceDevices devices;
    // With no drive answering, any_drive is false, which tells this case apart from drives whose
    // counters are 0.
    EXPECT_FALSE(disk_counters(devices).any_drive);
    devices.replies["\\\\.\\PhysicalDrive0"] = performance(100, 10, 88);
    devices.replies["\\\\.\\PhysicalDrive1"] = performance(1000, 1000, 15); // too short: skipped
    devices.replies["\\\\.\\PhysicalDrive32"] = performance(5, 1, 16);
    devices.replies["\\\\.\\PhysicalDrive33"] = performance(7, 7, 88); // beyond the last drive asked
    // Drives 0 and 32 count: 100 + 5 read and 10 + 1 written. The 16-byte reply is enough because
    // it holds both counters, and the numbers missing between the two drives do not end the
    // search.
    const DiskCounters counters = disk_counters(devices);
    EXPECT_TRUE(counters.any_drive);
    EXPECT_EQ(counters.bytes_read, 105u);
    EXPECT_EQ(counters.bytes_written, 11u);
}

TEST(ProbePlatform, ReadsThisMachine) {
    testing::TempFolder folder;
    const auto probe = make_sample_probe(true);
    probe->collect();
    const auto memory = probe->memory_status();
    ASSERT_TRUE(memory.ok()) << memory.error().text;
    EXPECT_GT(memory->total, 0u);
    EXPECT_LE(memory->available, memory->total);
    EXPECT_GE(probe->processor_count(), 1u);
    // The load of the machine is unknown here, so only the range can be checked.
    const double cpu = probe->system_times();
    EXPECT_GE(cpu, 0);
    EXPECT_LE(cpu, 100);

    const auto processes = probe->process_list();
    ASSERT_TRUE(processes.ok()) << processes.error().text;
    // The running test must find its own process. Searching within the name also accepts an ending
    // such as ".exe".
    const bool found_self = std::any_of(processes->begin(), processes->end(), [](const ProcessStats& p) {
        return p.name.find("kes_core_tests") != std::string::npos;
    });
    EXPECT_TRUE(found_self);
#ifndef _WIN32
    EXPECT_EQ(processes->at(0).pid, 0u);
    EXPECT_EQ(processes->at(1).name, "System");
    const auto network = probe->network_counters();
    ASSERT_TRUE(network);
    EXPECT_TRUE(std::any_of(network->begin(), network->end(),
                            [](const NetCounters& n) { return n.name == "Loopback Pseudo-Interface 1"; }));
    const GpuCounterLists engines = probe->gpu_engines();
    EXPECT_FALSE(engines.engines || engines.dedicated || engines.shared);
    EXPECT_EQ(probe->gpu_adapters().adapters().size(), 2u); // the simulated PC's
    EXPECT_FALSE(probe->nvidia_tool_present());
#endif
}

} // namespace
} // namespace kes::monitor

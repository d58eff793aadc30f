// The system probe: processor-time arithmetic, the native process records and their buffer growth,
// the disk counters over the drives, the network adapter chain and the counter arrays as the system
// writes them, and the platform probe's own readings.

#include "monitor/probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "monitor/gpu_readings.h"
#include "support/temp_folder.h"

#ifndef _WIN32
#include <unistd.h>
#endif

namespace kes::monitor {
namespace {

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
        std::optional<SystemTimes> previous = c.previous;
        EXPECT_DOUBLE_EQ(times_percent(previous, c.now), c.percent);
        ASSERT_TRUE(previous);
        EXPECT_EQ(previous->total, c.now->total);
    }
    std::optional<SystemTimes> previous = SystemTimes{1, 2};
    EXPECT_EQ(times_percent(previous, std::nullopt), 0);
    EXPECT_FALSE(previous); // a failed reading starts a new interval
}

// Bytes as the system writes them into a buffer that lies at base in memory; its pointers are addresses.
class Bytes {
public:
    static constexpr std::uint64_t kBase = 0x10000;

    explicit Bytes(std::size_t size, std::uint64_t base = kBase) : bytes_(size), base_(base) {}

    template <class T> void put(std::size_t at, T value) {
        std::memcpy(bytes_.data() + at, &value, sizeof value);
    }
    // UTF-16 units without a terminating NUL.
    void units(std::size_t at, std::u16string_view code_units) {
        std::memcpy(bytes_.data() + at, code_units.data(), code_units.size() * 2);
    }
    // A NUL-terminated UTF-16 text; gives its address.
    std::uint64_t text(std::size_t at, std::u16string_view value) {
        units(at, value);
        put<char16_t>(at + value.size() * 2, u'\0');
        return address(at);
    }
    std::uint64_t address(std::size_t at) const { return base_ + at; }
    std::span<const std::byte> span() const { return bytes_; }
    // Into the buffer the system would have filled.
    void copy_to(std::span<std::uint64_t> words) const {
        std::memcpy(words.data(), bytes_.data(), bytes_.size());
    }

private:
    std::vector<std::byte> bytes_;
    std::uint64_t base_;
};

// A buffer of native process records.
class RecordBuffer : public Bytes {
public:
    using Bytes::Bytes;

    std::size_t add(std::size_t at, std::uint64_t pid, std::u16string_view name, std::uint64_t private_set,
                    std::uint64_t working_set) {
        put<std::uint64_t>(at + 80, pid);
        put<std::uint64_t>(at + 32, 1000 + pid); // creation time
        put<std::uint64_t>(at + 40, 7);          // user time
        put<std::uint64_t>(at + 48, 5);          // kernel time
        put<std::uint64_t>(at + 8, private_set);
        put<std::uint64_t>(at + 144, working_set);
        const std::size_t name_at = at + 152;
        units(name_at, name);
        put<std::uint16_t>(at + 56, static_cast<std::uint16_t>(name.size() * 2));
        put<std::uint64_t>(at + 64, address(name_at));
        return at;
    }
    void link(std::size_t at, std::uint32_t next) { put<std::uint32_t>(at, next); }
};

TEST(ProbeProcesses, WalksRecordsAndTheirNames) {
    RecordBuffer buffer(1024);
    buffer.link(buffer.add(0, 0, u"", 0, 0), 200);
    buffer.link(buffer.add(200, 4, u"", 0, 4096), 200);
    buffer.link(buffer.add(400, 1234, u"app.exe", 8192, 99999), 200);
    buffer.add(600, 77, u"x", 0, 512);
    buffer.put<std::uint64_t>(600 + 64, 0xDEAD0000); // name pointer outside the buffer
    buffer.link(600, 300); // the next record would end past the buffer: the walk stops
    const auto list = walk_process_records(buffer.span(), RecordBuffer::kBase);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].name, "");
    EXPECT_EQ(list[1].name, "System");
    EXPECT_EQ(list[1].memory, 4096u); // no private set: the working set
    EXPECT_EQ(list[2], (ProcessStats{"app.exe", 1234, 2234, 12, 8192}));
    EXPECT_EQ(list[3].name, "");
    EXPECT_TRUE(
        walk_process_records(std::span<const std::byte>(buffer.span().data(), 151), RecordBuffer::kBase)
            .empty());
}

TEST(ProbeProcesses, BufferGrowsWhileTheSystemAsksForRoom) {
    std::vector<std::uint64_t> buffer;
    std::vector<std::size_t> sizes;
    int mismatches = 2;
    const auto list = read_process_list(buffer, [&](std::span<std::uint64_t> words) {
        sizes.push_back(words.size());
        if (mismatches-- > 0) return QueryAnswer{kStatusInfoLengthMismatch, 3'000'000};
        std::memset(words.data(), 0, 152);
        return QueryAnswer{0, 0};
    });
    ASSERT_TRUE(list.ok());
    EXPECT_EQ(list->size(), 1u);
    const std::size_t first = (3'000'000 + 7) / 8 + kProcessHeadroomWords; // the system's size wins
    const std::size_t second = first + kProcessHeadroomWords;              // then the current one
    EXPECT_EQ(sizes, (std::vector<std::size_t>{kProcessBufferWords, first, second}));
    EXPECT_EQ(buffer.size(), second); // the grown buffer stays for the next call
}

TEST(ProbeProcesses, ErrorsNameTheStatus) {
    std::vector<std::uint64_t> buffer(16);
    int calls = 0;
    const auto growing = read_process_list(buffer, [&](std::span<std::uint64_t>) {
        ++calls;
        return QueryAnswer{kStatusInfoLengthMismatch, 0};
    });
    EXPECT_EQ(growing.error().text, "process list kept growing");
    EXPECT_EQ(calls, 5);
    EXPECT_EQ(buffer.size(), 16 + 5 * kProcessHeadroomWords); // grown after the fifth call too

    const auto denied = read_process_list(buffer, [](std::span<std::uint64_t>) {
        return QueryAnswer{0xC0000022, 0};
    });
    EXPECT_EQ(denied.error().text, "NtQuerySystemInformation 0xC0000022");
}

// A chain of network adapter records: the link at 8, the friendly-name pointer at 72, the LUID at 224.
class AdapterChain : public Bytes {
public:
    using Bytes::Bytes;

    // name_at 0 leaves the name pointer null.
    void add(std::size_t at, std::uint64_t luid, std::size_t name_at = 0, std::u16string_view name = {}) {
        put<std::uint64_t>(at + 224, luid);
        if (name_at != 0) put<std::uint64_t>(at + 72, text(name_at, name));
    }
    void link(std::size_t from, std::uint64_t address) { put<std::uint64_t>(from + 8, address); }
};

std::u16string with_lone_surrogate(std::u16string_view before) {
    std::u16string text(before);
    text.push_back(char16_t{0xD800});
    return text;
}

TEST(ProbeNetwork, AdapterChainFollowsTheLinks) {
    AdapterChain chain(2048);
    chain.add(0, 0x11, 1600, u"Ethernet");
    chain.add(900, 0x22); // no name
    chain.add(450, 0x33, 1700, with_lone_surrogate(u"Wi-Fi "));
    chain.add(1350, 0x44);
    chain.put<std::uint64_t>(1350 + 72, 0xDEAD0000); // name outside the buffer
    chain.add(1800, 0x55);
    chain.units(2040, u"abcd"); // a name that runs to the buffer's end unterminated
    chain.put<std::uint64_t>(1800 + 72, chain.address(2040));
    chain.link(0, chain.address(900)); // the links, not the positions, give the order
    chain.link(900, chain.address(450));
    chain.link(450, chain.address(1350));
    chain.link(1350, chain.address(1800));

    const auto adapters = walk_adapter_chain(chain.span(), Bytes::kBase);
    ASSERT_TRUE(adapters);
    EXPECT_EQ(*adapters,
              (std::vector<AdapterEntry>{
                  {"Ethernet", 0x11}, {"", 0x22}, {"Wi-Fi \xEF\xBF\xBD", 0x33}, {"", 0x44}, {"", 0x55}}));
}

TEST(ProbeNetwork, DamagedChainGivesNothing) {
    const auto chain_to = [](std::uint64_t second_link) {
        AdapterChain chain(1024);
        chain.add(0, 0x11, 800, u"Ethernet");
        chain.add(400, 0x22, 900, u"Loopback Pseudo-Interface 1");
        chain.link(0, chain.address(400));
        chain.link(400, second_link);
        return chain;
    };
    ASSERT_EQ(walk_adapter_chain(chain_to(0).span(), Bytes::kBase)->size(), 2u);
    const struct {
        const char* what;
        std::uint64_t second_link;
    } cases[] = {
        {"past the end", Bytes::kBase + 1024},  {"a record cut by the end", Bytes::kBase + 1024 - 100},
        {"before the start", Bytes::kBase - 8}, {"back to the first", Bytes::kBase},
        {"to itself", Bytes::kBase + 400},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(walk_adapter_chain(chain_to(c.second_link).span(), Bytes::kBase)) << c.what;
    }
    EXPECT_FALSE(walk_adapter_chain(chain_to(0).span().first(231), Bytes::kBase)); // the first record cut
}

// A system with two adapters, answering the adapter list after some overflow answers.
struct FakeNetwork {
    int overflows = 0;
    std::uint32_t error = 0;
    bool broken_link = false;
    std::set<std::uint64_t> unreadable_rows{};
    std::vector<std::size_t> sizes{};

    QueryAnswer list(std::span<std::uint64_t> words) {
        sizes.push_back(words.size_bytes());
        if (overflows-- > 0) return {kErrorBufferOverflow, 20'001};
        if (error != 0) return {error, 0};
        AdapterChain chain(words.size_bytes(), reinterpret_cast<std::uintptr_t>(words.data()));
        chain.add(0, 0x11, 1000, u"Ethernet");
        chain.add(500, 0x22, 1100, u"Loopback Pseudo-Interface 1");
        chain.link(0, broken_link ? 0xDEAD0000 : chain.address(500));
        chain.copy_to(words);
        return {0, 0};
    }
    std::optional<InterfaceOctets> row(std::uint64_t luid) const {
        if (unreadable_rows.contains(luid)) return std::nullopt;
        return InterfaceOctets{luid * 100, luid * 10};
    }
    std::optional<std::vector<NetCounters>> read() {
        return read_network_counters([this](std::span<std::uint64_t> words) { return list(words); },
                                     [this](std::uint64_t luid) { return row(luid); });
    }
};

TEST(ProbeNetwork, ListGrowsOnceAndJoinsTheRows) {
    FakeNetwork network{.overflows = 1};
    const auto counters = network.read();
    ASSERT_TRUE(counters);
    ASSERT_EQ(counters->size(), 2u);
    EXPECT_EQ((*counters)[0].name, "Ethernet"); // the loopback filter belongs to the sample step
    EXPECT_EQ((*counters)[1].name, "Loopback Pseudo-Interface 1");
    EXPECT_EQ((*counters)[1].in_octets, 0x22u * 100); // the row of the second LUID
    EXPECT_EQ((*counters)[1].out_octets, 0x22u * 10);
    EXPECT_EQ(network.sizes, (std::vector<std::size_t>{16384, 20'008})); // the asked size, rounded up to 8
}

TEST(ProbeNetwork, ReadingGivesNothingRatherThanPart) {
    const struct {
        const char* what;
        FakeNetwork network;
        std::size_t calls;
    } cases[] = {
        {"keeps growing", {.overflows = 4}, 4},
        {"other error", {.error = 232}, 1},
        {"one row unreadable", {.unreadable_rows = {0x22}}, 1},
        {"broken chain", {.broken_link = true}, 1},
    };
    for (auto c : cases) {
        EXPECT_FALSE(c.network.read()) << c.what;
        EXPECT_EQ(c.network.sizes.size(), c.calls) << c.what;
    }
}

// An array of formatted counter items: the name pointer at 0, the status at 8, the value at 16.
class CounterItems : public Bytes {
public:
    using Bytes::Bytes;

    void item(std::size_t index, std::uint64_t name, std::uint32_t status, double value) {
        put<std::uint64_t>(index * 24, name);
        put<std::uint32_t>(index * 24 + 8, status);
        put<double>(index * 24 + 16, value);
    }
};

constexpr std::uint32_t kInvalidData = 0xC0000BBA;

TEST(ProbeCounters, ItemsKeepTheUsableOnes) {
    CounterItems items(1024);
    items.item(0, items.text(400, u"pid_1_luid_0x00000000_0x0000D1E5_phys_0_eng_3_engtype_3D"), 0, 12.5);
    items.item(1, items.text(600, u"luid_0x00000000_0x0000d1e5_phys_0"), 1, 3e8); // new data
    items.item(2, items.text(700, u"x"), kInvalidData, 1);
    items.item(3, 0, 0, 1);                    // no name
    items.item(4, items.text(710, u""), 0, 1); // empty name
    items.item(5, 0xDEAD0000, 0, 1);           // name outside the buffer
    items.item(6, items.text(720, with_lone_surrogate(u"eng")), 0, 7);
    items.units(1016, u"tail"); // runs to the buffer's end unterminated
    items.item(7, items.address(1016), 0, 1);

    const auto samples = walk_counter_items(items.span(), Bytes::kBase, 8);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].instance, "pid_1_luid_0x00000000_0x0000D1E5_phys_0_eng_3_engtype_3D");
    EXPECT_EQ(samples[0].value, 12.5);
    EXPECT_EQ(samples[1].value, 3e8);
    EXPECT_EQ(samples[2].instance, "eng\xEF\xBF\xBD");
    EXPECT_EQ(walk_counter_items(items.span(), Bytes::kBase, 1).size(), 1u); // the count the system gave

    // The decoded names are what the graphics step parses into adapter LUIDs.
    const gpu_readings::Luid luid{0, 0xD1E5};
    EXPECT_EQ(gpu_readings::engine_map({samples[0]}), (gpu_readings::LuidMap{{luid, 12.5}}));
    EXPECT_EQ(gpu_readings::memory_map({samples[1]}), (gpu_readings::LuidMap{{luid, 3e8}}));
}

TEST(ProbeCounters, CountNeverReadsPastWholeItems) {
    CounterItems items(128);
    const std::uint64_t name = items.text(60, u"a"); // in the third item's padding
    items.item(0, name, 0, 1);
    items.item(1, name, 0, 2);
    items.item(2, name, 0, 3);
    EXPECT_EQ(walk_counter_items(items.span().first(72), Bytes::kBase, 3).size(), 3u);
    EXPECT_EQ(walk_counter_items(items.span().first(71), Bytes::kBase, 3).size(), 2u);
}

TEST(ProbeCounters, ArrayCalls) {
    const struct {
        const char* what;
        std::vector<CounterArrayAnswer> answers;
        std::vector<std::size_t> sizes; // the first call only asks; the second has the asked size rounded up
        std::optional<std::size_t> samples;
    } cases[] = {
        {"no instances", {{0, 0, 0}}, {0}, 0},
        {"size call fails", {{kInvalidData, 0, 0}}, {0}, std::nullopt},
        {"read fails", {{kPdhMoreData, 50, 0}, {kInvalidData, 0, 0}}, {0, 56}, std::nullopt},
        {"read", {{kPdhMoreData, 50, 0}, {0, 56, 1}}, {0, 56}, 1},
    };
    for (const auto& c : cases) {
        std::vector<std::size_t> sizes;
        const auto samples = read_counter_array([&](std::span<std::uint64_t> words) {
            sizes.push_back(words.size_bytes());
            if (!words.empty()) {
                CounterItems items(words.size_bytes(), reinterpret_cast<std::uintptr_t>(words.data()));
                items.item(0, items.text(24, u"_Total"), 0, 5);
                items.copy_to(words);
            }
            return c.answers.at(sizes.size() - 1);
        });
        const auto found = samples ? std::optional<std::size_t>(samples->size()) : std::nullopt;
        EXPECT_EQ(found, c.samples) << c.what;
        EXPECT_EQ(sizes, c.sizes) << c.what;
    }
}

class PerformanceDevices final : public health::diskhealth::DeviceService {
public:
    Result<std::string> device_ioctl(std::string_view path, std::uint32_t code, std::string_view,
                                     std::size_t reply_size) override {
        EXPECT_EQ(code, health::diskhealth::kIoctlDiskPerformance);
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

std::string performance(std::uint64_t read, std::uint64_t written, std::size_t size) {
    std::string reply(size, '\0');
    std::memcpy(reply.data(), &read, std::min<std::size_t>(8, size));
    if (size >= 16) std::memcpy(reply.data() + 8, &written, 8);
    return reply;
}

TEST(ProbeDisks, ListsTheDrivesThatAnswer) {
    PerformanceDevices devices;
    EXPECT_TRUE(disk_counters(devices).empty());
    devices.replies["\\\\.\\PhysicalDrive0"] = performance(100, 10, 88);
    devices.replies["\\\\.\\PhysicalDrive1"] = performance(1000, 1000, 15); // too short: skipped
    devices.replies["\\\\.\\PhysicalDrive32"] = performance(5, 1, 16);
    devices.replies["\\\\.\\PhysicalDrive33"] = performance(7, 7, 88); // beyond the last drive asked
    EXPECT_EQ(disk_counters(devices), (DiskCounters{{0, 100, 10}, {32, 5, 1}}));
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
    const double cpu = probe->system_times();
    EXPECT_GE(cpu, 0);
    EXPECT_LE(cpu, 100);

    const auto processes = probe->process_list();
    ASSERT_TRUE(processes.ok()) << processes.error().text;
    const bool found_self = std::any_of(processes->begin(), processes->end(), [](const ProcessStats& p) {
        return p.name.find("kes_core_tests") != std::string::npos;
    });
    EXPECT_TRUE(found_self);
#ifndef _WIN32
    EXPECT_EQ(processes->at(0).pid, 0u);
    EXPECT_EQ(processes->at(1).name, "System");
    // This process as the status file describes it, and again at a second reading.
    const auto own = [](const std::vector<ProcessStats>& list) {
        return *std::find_if(list.begin(), list.end(), [](const ProcessStats& p) {
            return p.pid == static_cast<std::uint64_t>(::getpid());
        });
    };
    const ProcessStats first = own(*processes);
    std::ifstream status("/proc/self/status");
    std::uint64_t anonymous_kib = 0;
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("RssAnon:")) anonymous_kib = std::stoull(line.substr(8));
    }
    EXPECT_EQ(first.name, "kes_core_tests");
    EXPECT_GT(first.memory, anonymous_kib * 1024 / 2);
    EXPECT_LT(first.memory, anonymous_kib * 1024 * 2);
    const auto again = probe->process_list();
    ASSERT_TRUE(again.ok());
    const ProcessStats second = own(*again);
    EXPECT_EQ(second.create_time, first.create_time);
    EXPECT_GE(second.cpu_time, first.cpu_time);
    // A creation time counted from 1601, later than 1970.
    EXPECT_GT(first.create_time, 116'444'736'000'000'000ull);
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

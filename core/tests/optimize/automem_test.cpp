#include "optimize/automem.h"

#include <atomic>
#include <limits>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "base/ui_queue.h"
#include "platform/process.h"
#include "reg/memory_registry.h"
#include "support/fakes.h"
#include "support/json.h"
#include "support/temp_folder.h"

namespace kes::optimize::automem {
namespace {

using startup::own_entry::is_own_autostart_entry;

class FakeProcesses : public system::process_memory::ProcessMemory {
public:
    std::vector<system::process_memory::ProcessEntry> processes;
    std::set<std::uint32_t> refusing;
    std::uint64_t working_set = 1000;                   // what each trimmed process held
    std::vector<std::optional<std::uint64_t>> readings; // one per available_physical call
    std::vector<std::uint32_t> opened;

    std::vector<system::process_memory::ProcessEntry> snapshot() override { return processes; }
    std::optional<std::uint64_t> available_physical() override {
        auto next = readings.empty() ? std::nullopt : readings.front();
        if (!readings.empty()) readings.erase(readings.begin());
        return next;
    }
    std::optional<std::uint64_t> empty_working_set(std::uint32_t pid) override {
        opened.push_back(pid);
        if (refusing.contains(pid)) return std::nullopt;
        return working_set;
    }
    bool can_trim() override { return true; }
};

TEST(FreeMemory, CountsTrimmedAndRefusedAndNeverTouchesItselfOrTheSystem) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    const struct {
        const char* name;
        std::set<std::uint32_t> refusing;
        std::uint64_t working_set;
        std::optional<std::uint64_t> before, after;
        std::uint64_t freed;
        std::uint32_t trimmed, refused;
    } cases[] = {
        {"all trimmed, rise within their working sets", {}, 2000, 1000, 5000, 4000, 3, 0},
        {"rise beyond what the trimmed programs held", {}, 1000, 1000, 9000, 3000, 3, 0},
        {"one trimmed: only its working set counts", {10, 12}, 1000, 1000, 9000, 1000, 1, 2},
        {"working sets unreadable: nothing credited", {}, 0, 1000, 9000, 0, 3, 0},
        {"huge working sets do not wrap", {}, kMax / 2, 0, kMax, kMax, 3, 0},
        {"none trimmed: drift is not freed memory", {10, 11, 12}, 1000, 1000, 1500, 0, 0, 3},
        {"memory dropped meanwhile: nothing freed, no wrap", {11}, 1000, 5000, 1000, 0, 2, 1},
        {"no first reading", {}, 1000, std::nullopt, 5000, 0, 3, 0},
        {"no second reading", {}, 1000, 1000, std::nullopt, 0, 3, 0},
    };
    for (const auto& c : cases) {
        FakeProcesses processes;
        processes.processes = {{"System Idle Process", 0}, {"System", 4}, {"a.exe", 10},
                               {"self.exe", 99},           {"b.exe", 11}, {"c.exe", 12}};
        processes.refusing = c.refusing;
        processes.working_set = c.working_set;
        processes.readings = {c.before, c.after};
        testing::FakeClock clock;
        const FreeMemoryResult result = free_memory_now(processes, 99, clock);
        EXPECT_EQ(result.freed, c.freed) << c.name;
        EXPECT_EQ(result.trimmed, c.trimmed) << c.name;
        EXPECT_EQ(result.refused, c.refused) << c.name;
        EXPECT_EQ(processes.opened, (std::vector<std::uint32_t>{10, 11, 12})) << c.name;
        // Only a trim is waited for.
        const auto waits = c.trimmed > 0
                               ? std::vector<std::chrono::nanoseconds>{std::chrono::milliseconds(500)}
                               : std::vector<std::chrono::nanoseconds>{};
        EXPECT_EQ(clock.sleeps, waits) << c.name;
    }
}

TEST(FreeMemory, ListsThisPlatformsProcessesIncludingOurOwn) {
    auto processes = system::process_memory::make_platform_process_memory();
    const auto ids = system::process_memory::process_ids(*processes);
    EXPECT_NE(std::find(ids.begin(), ids.end(), platform::process_id()), ids.end());
    EXPECT_TRUE(processes->available_physical().has_value());
#ifndef _WIN32
    testing::FakeClock clock;
    const FreeMemoryResult result = free_memory_now(*processes, platform::process_id(), clock);
    EXPECT_FALSE(result.trimming_supported);
    EXPECT_EQ(result.trimmed, 0u);
    EXPECT_EQ(result.freed, 0u);   // whatever other programs did to available memory meanwhile
    EXPECT_GT(result.refused, 0u); // every other process, however many run by then
    EXPECT_TRUE(clock.sleeps.empty());
#else
    // Emptying a working set reports what it held: this process, which runs, holds some.
    EXPECT_GT(processes->empty_working_set(platform::process_id()).value_or(0), 0u);
#endif
}

class FakeMemory : public MemoryStatus {
public:
    bool works = true;
    std::atomic<int> failures_first{0}; // readings that fail before the first one that works
    std::atomic<int> reads{0};
    std::optional<MemoryReading> status() override {
        ++reads;
        if (!works) return std::nullopt;
        if (failures_first > 0) {
            --failures_first;
            return std::nullopt;
        }
        return MemoryReading{8ull << 30, 42};
    }
};

TEST(MemoryWatcher, PostsReadingsUntilStoppedOrTheSenderIsGone) {
    for (bool drop_sender : {false, true}) {
        FakeMemory memory;
        QueuedPoster poster;
        auto [sender, receiver] = stop_channel();
        std::thread watcher(watch_loop, std::move(receiver), std::chrono::hours(1), std::ref(memory),
                            std::ref(poster), [](MemoryReading) {});
        auto stopper = std::move(sender);
        while (poster.drain() == 0)
            std::this_thread::yield();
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
    while (memory.reads < 3) // failed readings, each followed by another
        std::this_thread::yield();
    sender.send();
    watcher.join();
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
    while (poster.drain() == 0)
        std::this_thread::yield();
    sender.send();
    watcher.join();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->load_percent, 42u);
    EXPECT_EQ(seen->total_physical, 8ull << 30);
}

} // namespace
} // namespace kes::optimize::automem

namespace kes::optimize::automem {
namespace {

using reg::Hive;
using reg::RegValue;
using reg::RegView;

RegValue utf16_value(std::u16string units, std::uint32_t type) {
    RegValue value{{}, type};
    units.push_back(0);
    for (char16_t u : units) {
        value.data.push_back(static_cast<std::uint8_t>(u & 0xFF));
        value.data.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    return value;
}

RegValue binary(reg::Bytes bytes) {
    return {std::move(bytes), reg::kRegBinary};
}

void put(reg::Registry& registry, std::string_view key, const RegValue& value) {
    ASSERT_TRUE(registry.set_value(Hive::CurrentUser, key, kRunValueName, value).ok()) << key;
}

std::optional<RegValue> stored(reg::Registry& registry, std::string_view key) {
    const auto value = registry.read_value(Hive::CurrentUser, key, kRunValueName, RegView::Bits64);
    EXPECT_TRUE(value.ok());
    return value.ok() ? *value : std::nullopt;
}

const std::string kCommand = "\"C:\\Apps\\Kestrune\\kestrune.exe\" --background";

TEST(RunValue, ReadsTheCommandUnlessItIsNoTextOrSwitchedOff) {
    const struct {
        const char* name;
        std::optional<RegValue> run;
        std::optional<RegValue> approval;
        std::optional<std::string> command;
    } cases[] = {
        {"no value", std::nullopt, std::nullopt, std::nullopt},
        {"a string", utf16_value(u"\"C:\\A\\k.exe\" --background", reg::kRegSz), std::nullopt,
         "\"C:\\A\\k.exe\" --background"},
        {"an expandable string", utf16_value(u"%LOCALAPPDATA%\\k.exe", reg::kRegExpandSz), std::nullopt,
         "%LOCALAPPDATA%\\k.exe"},
        {"a DWORD", RegValue{{1, 0, 0, 0}, reg::kRegDword}, std::nullopt, std::nullopt},
        {"an unpaired surrogate", utf16_value(u"C:\\k\xD800.exe", reg::kRegSz), std::nullopt, std::nullopt},
        {"switched off", utf16_value(u"k", reg::kRegSz), binary({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         std::nullopt},
        {"switched on", utf16_value(u"k", reg::kRegSz), binary({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}), "k"},
        {"an approval of no bytes", utf16_value(u"k", reg::kRegSz), binary({}), "k"},
        {"an approval that is a DWORD", utf16_value(u"k", reg::kRegSz),
         RegValue{{3, 0, 0, 0}, reg::kRegDword}, "k"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto registry = std::make_shared<reg::MemoryRegistry>();
        if (c.run) put(*registry, kRunKey, *c.run);
        if (c.approval) put(*registry, kApprovalKey, *c.approval);
        const auto read = RunValue(registry).read();
        ASSERT_TRUE(read.ok());
        EXPECT_EQ(*read, c.command);
    }
}

TEST(RunValue, WriteReplacesTheCommandAndDropsASwitchedOffApproval) {
    auto registry = std::make_shared<reg::MemoryRegistry>();
    RunValue value(registry);
    put(*registry, kApprovalKey, binary({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(value.write(kCommand).ok());
    EXPECT_EQ(stored(*registry, kRunKey),
              utf16_value(u"\"C:\\Apps\\Kestrune\\kestrune.exe\" --background", reg::kRegSz));
    EXPECT_EQ(stored(*registry, kApprovalKey), std::nullopt);
    EXPECT_EQ(value.read().value_or(std::nullopt), kCommand);
    EXPECT_TRUE(autostart_enabled(value));

    ASSERT_TRUE(value.remove().ok());
    EXPECT_EQ(stored(*registry, kRunKey), std::nullopt);
    EXPECT_FALSE(autostart_enabled(value));
    EXPECT_TRUE(value.remove().ok()) << "nothing left to remove is success";
}

TEST(RunValue, RegistryRefusalsComeBackUnchanged) {
    const base::pyjson::JsonValue tree =
        testing::parse(R"({"HKCU": {"keys": {"Software": {"keys": {"Microsoft": {"keys":
        {"Windows": {"keys": {"CurrentVersion": {"keys": {"Run": {"denied": true}}}}}}}}}}}})");
    ASSERT_NE(tree.as_object(), nullptr);
    auto registry = std::make_shared<reg::MemoryRegistry>(*tree.as_object());
    RunValue value(registry);
    const auto read = value.read();
    ASSERT_FALSE(read.ok());
    EXPECT_EQ(read.error().kind, IoErrorKind::PermissionDenied);
    EXPECT_FALSE(autostart_enabled(value));
    EXPECT_EQ(value.write(kCommand).error().kind, IoErrorKind::PermissionDenied);
    EXPECT_EQ(value.remove().error().kind, IoErrorKind::PermissionDenied);
    EXPECT_EQ(refresh_autostart(value, "C:\\New\\app.exe").error().kind, IoErrorKind::PermissionDenied);
}

TEST(RunValue, PathsFitForTheCommand) {
    const struct {
        const char* path;
        bool fit;
    } cases[] = {
        {"C:\\Apps\\app.exe", true},
        {"C:/App/APP.EXE", true},
        {"c:\\a.Exe", true},
        {"\\\\server\\share\\app.exe", false},
        {"//server/share/app.exe", false},
        {"\\/server/app.exe", false},
        {"/\\server\\app.exe", false},
        {"\\\\?\\C:\\app.exe", false},
        {"app.exe", false},
        {"C:app.exe", false},
        {"C:\\App\\app.EXE.bak", false},
        {"C:\\App\\a\"b.exe", false},
        {"C:\\App\\app", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(is_autostart_path(c.path), c.fit);
    }
    EXPECT_EQ(autostart_command("C:\\Apps\\Tool\\app.exe"), "\"C:\\Apps\\Tool\\app.exe\" --background");
}

TEST(RunValue, RefreshRewritesOnlyAStaleExistingCommand) {
    auto registry = std::make_shared<reg::MemoryRegistry>();
    RunValue value(registry);
    EXPECT_EQ(refresh_autostart(value, "C:\\New\\app.exe").value_or(true), false);
    EXPECT_EQ(stored(*registry, kRunKey), std::nullopt) << "refresh never creates the value";

    ASSERT_TRUE(value.write(autostart_command("D:\\Old\\app.exe")).ok());
    EXPECT_EQ(refresh_autostart(value, "C:\\New\\app.exe").value_or(false), true);
    EXPECT_EQ(value.read().value_or(std::nullopt), "\"C:\\New\\app.exe\" --background");
    EXPECT_EQ(refresh_autostart(value, "C:\\New\\app.exe").value_or(true), false);

    for (const char* refused : {"\\\\server\\share\\app.exe", "app.exe", "C:\\App\\app.EXE.bak"}) {
        SCOPED_TRACE(refused);
        const auto result = refresh_autostart(value, refused);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error().kind, IoErrorKind::InvalidInput);
        EXPECT_EQ(result.error().text, std::string("not written to Run: ") + refused);
        EXPECT_EQ(value.read().value_or(std::nullopt), "\"C:\\New\\app.exe\" --background");
    }
    EXPECT_EQ(refresh_autostart(value, "C:/App/APP.EXE").value_or(false), true);
}

TEST(RunValue, TheOwnEntryOfTheStartupList) {
    const std::optional<std::string> own = "C:\\A\\k.exe";
    const struct {
        const char* name;
        std::uint8_t scope;
        const char* approval;
        const char* command;
        bool own;
    } cases[] = {
        {"KESTRUNE", 0, "Run", "\"C:\\A\\k.exe\" --BACKGROUND", true},
        {"Kestrune", 0, "Run", "\"C:\\A\\k.exe\" --background", true},
        {"Kestrune", 0, "Run", "\"c:/a/K.EXE\" --background", true},
        {"Kestrune", 1, "Run", "\"C:\\A\\k.exe\" --background", false},
        {"Kestrune", 0, "Run32", "\"C:\\A\\k.exe\" --background", false},
        {"Kestrune", 0, "run", "\"C:\\A\\k.exe\" --background", false},
        {"Kestrune", 0, "StartupFolder", "\"C:\\A\\k.exe\" --background", false},
        {"Kestrune", 0, "Run", "\"C:\\A\\k.exe\"", false},
        {"Kestrune", 0, "Run", "\"C:\\Evil\\k.exe\" --background", false},
        {"Kestrune", 0, "Run", "\"C:\\Evil\\x.exe\" --background \"C:\\A\\k.exe\"", false},
        {"Kestrune Helper", 0, "Run", "\"C:\\A\\k.exe\" --background", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.approval + " " + c.command);
        EXPECT_EQ(is_own_autostart_entry(c.name, c.scope, c.approval, c.command, own), c.own);
        EXPECT_FALSE(is_own_autostart_entry(c.name, c.scope, c.approval, c.command, std::nullopt));
    }
}

// The real Run key under Wine, the simulated PC's on Linux.
TEST(RunValue, RoundTripThroughThePlatformRegistry) {
    const testing::TempFolder temp; // moves the simulated PC aside on Linux
    auto registry = reg::make_platform_registry();
    RunValue value(registry);
    ASSERT_TRUE(value.write(kCommand).ok());
    EXPECT_EQ(value.read().value_or(std::nullopt), kCommand);
    put(*registry, kApprovalKey, binary({3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(value.read().value_or(std::string("error")), std::nullopt);
    ASSERT_TRUE(value.write(kCommand).ok());
    EXPECT_EQ(value.read().value_or(std::nullopt), kCommand);
    ASSERT_TRUE(value.remove().ok());
    EXPECT_EQ(stored(*registry, kRunKey), std::nullopt);
    EXPECT_EQ(stored(*registry, kApprovalKey), std::nullopt);
}

} // namespace
} // namespace kes::optimize::automem

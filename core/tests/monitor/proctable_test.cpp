// The process table: shares since the previous reading, grouping, labels, merging and the top five.

#include "monitor/proctable.h"

#include <map>

#include <gtest/gtest.h>

#include "i18n/msg.h"
#include "monitor/process_info.h"
#include "platform/no_follow.h"
#include "platform/process.h"
#include "support/sampler_fakes.h"

namespace kes::monitor::proctable {
namespace {

using namespace std::chrono_literals;
using testing::FakeProbe;
using testing::FakeProcessInfo;

// Feeds made-up process lists and program descriptions through label_for, build_rows and
// read_processes. A reading groups processes by name without regard to letter case, looks up paths
// and labels for the leading groups, and stores memory and processor rows in SamplerState. Shares
// come from the growth of processor time since the previous reading, so those tests read twice,
// with rising instants. The fake's path_queries and the state's image_paths and folded_names show
// what was asked, remembered and dropped. The ImagePath tests cover the path lookup itself.
std::string english(const i18n::Msg& msg) {
    return i18n::render(msg, i18n::Lang::En);
}

// Missing rows and an empty row list both give an empty vector; a test that cares about the
// difference must check the optional itself.
std::vector<std::string> labels(const std::optional<std::vector<ProcessRow>>& rows) {
    std::vector<std::string> names;
    if (rows) {
        for (const ProcessRow& row : *rows)
            names.push_back(english(row.label));
    }
    return names;
}

// A process is identified by its id together with its creation time. The default of 1 makes the
// same id in two readings the same process; pass another value to stand for a reused id.
ProcessStats process(std::string name, std::uint64_t pid, std::uint64_t cpu_time, std::uint64_t memory,
                     std::uint64_t created = 1) {
    return {
        .name = std::move(name), .pid = pid, .create_time = created, .cpu_time = cpu_time, .memory = memory};
}

TEST(ProcessLabels, KnownNamesDescriptionsAndFileNames) {
    FakeProcessInfo info;
    // The descriptions sit on both sides of the length limit: 48 characters are accepted and 49
    // are refused, which sends the label back to the file name.
    info.descriptions = {{"C:\\a.exe", "Alpha Editor"},
                         {"C:\\b.exe", "b-helper.EXE"},
                         {"C:\\c.exe", std::string(49, 'x')},
                         {"C:\\d.exe", std::string(48, 'y')},
                         {"C:\\e.exe", "Édition à côté"}};
    struct Case {
        std::string name;
        std::optional<std::string> path;
        std::string label;
        bool raw;
    };
    // A known system name wins over the description: SVCHOST.EXE is given the path of Alpha Editor
    // and still reads as Windows services. The raw column tells fixed text from a catalogue
    // message.
    const std::vector<Case> cases = {
        {"System", std::nullopt, "Windows (system)", false},
        {"Registry", std::nullopt, "Windows registry", false},
        {"Memory Compression", std::nullopt, "Windows memory compression", false},
        {"SVCHOST.EXE", "C:\\a.exe", "Windows services", false},
        {"dwm.exe", std::nullopt, "Windows screen drawing", false},
        {"explorer.exe", std::nullopt, "File Explorer and taskbar", false},
        {"SearchHost.exe", std::nullopt, "Windows Search", false},
        {"MsMpEng.exe", std::nullopt, "Microsoft Defender", true},
        {"MpDefenderCoreService.exe", std::nullopt, "Microsoft Defender", true},
        {"msedgewebview2.exe", std::nullopt, "Microsoft Edge WebView2", true},
        {"alpha.exe", "C:\\a.exe", "Alpha Editor", true},
        {"b.exe", "C:\\b.exe", "b", true}, // a description ending in .exe
        {"c.EXE", "C:\\c.exe", "c", true}, // 49 characters
        {"d.exe", "C:\\d.exe", std::string(48, 'y'), true},
        {"e.exe", "C:\\e.exe", "Édition à côté", true}, // characters, not bytes
        {"nodesc.exe", "C:\\none.exe", "nodesc", true},
        {"plain", std::nullopt, "plain", true},
        {".exe", std::nullopt, "Unknown program", false},
        {".EXE", "C:\\none.exe", "Unknown program", false},
    };
    for (const Case& c : cases) {
        const i18n::Msg label = label_for(c.name, c.path, info);
        EXPECT_EQ(english(label), c.label) << c.name;
        // The rendered English can't show which kind of label it was, so the variant is checked
        // too; a raw label where a message belongs would stay untranslated.
        EXPECT_EQ(std::holds_alternative<i18n::Msg::Raw>(label.parts()), c.raw) << c.name;
    }
    // Template labels are translated, raw ones are not.
    EXPECT_EQ(i18n::render(label_for("svchost.exe", std::nullopt, info), i18n::Lang::PtBr),
              "Serviços do Windows");
    // A well-known program can still have a raw label: a product name stays the same in each
    // language.
    EXPECT_EQ(i18n::render(label_for("MsMpEng.exe", std::nullopt, info), i18n::Lang::PtBr),
              "Microsoft Defender");
}

TEST(BuildRows, MergesEqualLabelsAndKeepsTheFiveLargest) {
    FakeProcessInfo info;
    info.paths = {{1, "C:\\br\\browser.exe"}, {2, "C:\\br\\browser_helper.exe"}};
    info.descriptions = {{"C:\\br\\browser.exe", "Browser"}, {"C:\\br\\browser_helper.exe", "browser"}};
    // Each group holds a name, processor share, memory and process count, listed here from largest
    // to smallest memory. Cutting to five before merging would leave only three rows, because
    // browser with helper and the two Defender services would use up four of the five places.
    const std::vector<ProcessGroup> groups = {
        {"browser.exe", 1, 500, 3}, {"MsMpEng.exe", 0, 400, 1},
        {"helper.exe", 2, 300, 2},  {"mpdefendercoreservice.exe", 0, 250, 1},
        {"x1.exe", 0, 200, 1},      {"x2.exe", 0, 150, 1},
        {"x3.exe", 0, 100, 1},      {"x4.exe", 0, 50, 1},
    };
    // Groups without an entry here have no process to ask for a path, so their labels come from
    // the name alone.
    const std::map<std::string, ProcessKey> ids = {{"browser.exe", {1, 1}}, {"helper.exe", {2, 1}}};
    ImagePaths paths;
    const auto rows = build_rows(paths, groups, ids, ListKind::Memory, info);
    // "Browser" and "browser" merge despite their letter case, and the larger group's spelling is
    // shown. Six labels remain after merging, so x4 is dropped.
    ASSERT_EQ(labels(rows), (std::vector<std::string>{"Browser", "Microsoft Defender", "x1", "x2", "x3"}));
    // Merging adds up all three figures: memory 500 + 300, processes 3 + 2 and share 1 + 2.
    EXPECT_DOUBLE_EQ(rows[0].memory_bytes, 800);
    EXPECT_EQ(rows[0].process_count, 5u);
    EXPECT_DOUBLE_EQ(rows[0].cpu_percent, 3);
    EXPECT_DOUBLE_EQ(rows[1].memory_bytes, 650);
    EXPECT_EQ(rows[1].process_count, 2u);
}

TEST(BuildRows, PathsAreAskedOncePerProcessAndMissingOnesRemembered) {
    FakeProcessInfo info;
    // Id 7 answers with an empty path, id 8 has no answer and id 9 has a real path, so both kinds
    // of miss are covered.
    info.paths = {{7, ""}, {9, "C:\\Apps\\c.exe"}};
    info.descriptions = {{"C:\\Apps\\c.exe", "Calculator"}};
    ImagePaths paths;
    const std::vector<ProcessGroup> groups = {{"a.exe", 0, 1, 1}, {"b.exe", 0, 1, 1}, {"c.exe", 0, 1, 1}};
    const std::map<std::string, ProcessKey> ids = {{"a.exe", {7, 1}}, {"b.exe", {8, 1}}, {"c.exe", {9, 1}}};
    build_rows(paths, groups, ids, ListKind::Memory, info);
    build_rows(paths, groups, ids, ListKind::Memory, info);
    // Two calls cause one query per process. If misses were not remembered, 7 and 8 would appear
    // again.
    EXPECT_EQ(info.path_queries, (std::vector<std::uint64_t>{7, 8, 9}));
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_FALSE(paths.at({7, 1})); // an empty path counts as none
    EXPECT_FALSE(paths.at({8, 1}));
    // Id 9 now belongs to a process created later, of another program: its path is asked again.
    info.paths[9] = "C:\\Apps\\d.exe";
    info.descriptions["C:\\Apps\\d.exe"] = "Drawing";
    // The key {9, 2} differs from the remembered {9, 1}, so the old program's path and label can't
    // be carried over to the new process.
    const auto rows = build_rows(paths, {{"c.exe", 0, 1, 1}}, {{"c.exe", {9, 2}}}, ListKind::Memory, info);
    EXPECT_EQ(info.path_queries, (std::vector<std::uint64_t>{7, 8, 9, 9}));
    EXPECT_EQ(labels(rows), (std::vector<std::string>{"Drawing"}));
}

// GoogleTest builds a new fixture for each test, so every test starts with an empty state. Within
// a test the state carries over from one read to the next, and the instants passed must rise for
// the shares to make sense.
class ProcessReading : public ::testing::Test {
protected:
    void read(Instant now, std::vector<ProcessStats> list) {
        probe.processes = {std::move(list)};
        read_processes(state, probe, now);
    }

    FakeProbe probe;
    // The first value is the processor count. Processor time is in units of 100 ns, so two
    // processors offer 20,000,000 units per second, the divisor behind the percentages below.
    SamplerState state{2, "C:\\Windows\\System32\\nvidia-smi.exe"};
};

TEST_F(ProcessReading, FirstReadingGivesMemoryRowsOnlyTheSecondProcessorRows) {
    read(1s, {process("Idle", 0, 0, 999'999), process("busy.exe", 10, 0, 100),
              process("quiet.exe", 11, 0, 200), process("", 12, 0, 5000)});
    // With no earlier reading there is nothing to subtract, so the processor rows are absent and
    // not merely empty.
    EXPECT_FALSE(state.cached_cpu_rows);
    // Idle and the nameless process are left out although they have the most memory; the others
    // are ordered by memory, 200 before 100.
    EXPECT_EQ(labels(state.cached_memory_rows), (std::vector<std::string>{"quiet", "busy"}));
    // Two processors for two seconds: 40,000,000 units. busy used 8,000,000 (20 %), quiet 24,000 (0.06 %,
    // kept as a group but under the 0.1 % a row needs).
    read(3s, {process("Idle", 0, 39'000'000, 999'999), process("busy.exe", 10, 8'000'000, 100),
              process("quiet.exe", 11, 24'000, 200)});
    ASSERT_TRUE(state.cached_cpu_rows);
    EXPECT_EQ(labels(state.cached_cpu_rows), (std::vector<std::string>{"busy"}));
    EXPECT_DOUBLE_EQ((*state.cached_cpu_rows)[0].cpu_percent, 20);
    // Index 1 is busy: quiet has more memory and comes first.
    EXPECT_DOUBLE_EQ((*state.cached_memory_rows)[1].cpu_percent, 20); // memory rows carry the shares too
}

TEST_F(ProcessReading, NamesDifferingInCaseFormOneGroupNamedByTheFirst) {
    std::vector<ProcessStats> list;
    // The four spellings take turns over ids 100 to 111, so the first process met is Worker.exe
    // and the last is wOrKeR.exe.
    const std::string names[] = {"Worker.exe", "WORKER.EXE", "worker.exe", "wOrKeR.exe"};
    for (std::uint64_t i = 0; i < 12; ++i)
        list.push_back(process(names[i % 4], 100 + i, 0, 10));
    // Only the first and last processes have paths, with different descriptions, so the label
    // reveals which one was asked.
    probe.info.paths = {{111, "C:\\w\\last.exe"}, {100, "C:\\w\\first.exe"}};
    probe.info.descriptions = {{"C:\\w\\last.exe", "Last Worker"}, {"C:\\w\\first.exe", "First Worker"}};
    read(1s, list);
    ASSERT_EQ(state.cached_memory_rows->size(), 1u);
    const ProcessRow& row = (*state.cached_memory_rows)[0];
    EXPECT_EQ(row.process_count, 12u);
    EXPECT_DOUBLE_EQ(row.memory_bytes, 120);
    EXPECT_EQ(english(row.label), "Last Worker"); // the representative is the last one met
    probe.info.descriptions.clear();
    // The remembered path has to go as well, or the second reading would still use it without
    // asking the fake.
    state.image_paths.clear();
    probe.info.paths.clear();
    read(2s, list);
    // With no path to go by, the label comes from the group's name, which is the first spelling
    // met, even though the representative is spelled wOrKeR.exe.
    EXPECT_EQ(english((*state.cached_memory_rows)[0].label), "Worker");
}

TEST_F(ProcessReading, SharesCappedReusedIdsAndBackwardCounters) {
    read(1s, {process("hog.exe", 10, 0, 1), process("back.exe", 11, 5'000'000, 1),
              process("reused.exe", 12, 0, 1, 1)});
    // One second of two processors is 20,000,000 units: hog claims 300 %, back went backwards, and id 12
    // now belongs to another process (a new creation time) with a large total of its own.
    read(2s, {process("hog.exe", 10, 60'000'000, 1), process("back.exe", 11, 1'000'000, 1),
              process("reused.exe", 12, 9'000'000, 1, 2)});
    ASSERT_TRUE(state.cached_cpu_rows);
    // Matching by id alone would give reused.exe 9,000,000 of 20,000,000 units, or 45 %. With no
    // earlier reading under its key it gets no row, and neither does back.exe, whose counter fell.
    EXPECT_EQ(labels(state.cached_cpu_rows), (std::vector<std::string>{"hog"}));
    EXPECT_DOUBLE_EQ((*state.cached_cpu_rows)[0].cpu_percent, 100);
    // The memory list's shares are never capped.
    EXPECT_DOUBLE_EQ((*state.cached_memory_rows)[0].cpu_percent, 300);
}

TEST_F(ProcessReading, MergedRowsMayPassTheCap) {
    probe.info.paths = {{10, "C:\\a.exe"}, {11, "C:\\b.exe"}};
    probe.info.descriptions = {{"C:\\a.exe", "Suite"}, {"C:\\b.exe", "Suite"}};
    read(1s, {process("a.exe", 10, 0, 1), process("b.exe", 11, 0, 1)});
    read(2s, {process("a.exe", 10, 30'000'000, 1), process("b.exe", 11, 30'000'000, 1)});
    ASSERT_EQ(state.cached_cpu_rows->size(), 1u);
    // Each process used 30,000,000 of 20,000,000 units, or 150 %. The cap brings each group to 100
    // before the equal labels are merged, so the sum is 200.
    EXPECT_DOUBLE_EQ((*state.cached_cpu_rows)[0].cpu_percent, 200);
    EXPECT_EQ((*state.cached_cpu_rows)[0].process_count, 2u);
}

TEST_F(ProcessReading, AFailedListLeavesEverythingAsItWas) {
    read(1s, {process("a.exe", 10, 0, 1)});
    read(2s, {process("a.exe", 10, 20'000'000, 1)});
    // Taken as a copy before the failing reading, so that the comparison below is with the old
    // rows.
    const auto cpu_before = labels(state.cached_cpu_rows);
    probe.processes = {
        fail(IoError::make(IoErrorKind::Uncategorized, "NtQuerySystemInformation 0xC0000005"))};
    read_processes(state, probe, 3s);
    EXPECT_EQ(labels(state.cached_cpu_rows), cpu_before);
    // The instant must stay with the processor times it belongs to. If it moved to 3s while the
    // times stayed at 2s, the next reading would divide by too short an interval and show shares
    // that are too high.
    EXPECT_EQ(state.prev_process_instant, 2s);
    EXPECT_EQ(state.image_paths.size(), 1u);
}

TEST_F(ProcessReading, ImagePathsOfEndedProcessesAreDropped) {
    read(1s, {process("a.exe", 10, 0, 1), process("b.exe", 11, 0, 1)});
    // The fake knows no paths here, so these entries are remembered misses; they are dropped with
    // their process like any other.
    EXPECT_EQ(state.image_paths.size(), 2u);
    read(2s, {process("b.exe", 11, 0, 1)});
    EXPECT_EQ(state.image_paths.size(), 1u);
    EXPECT_TRUE(state.image_paths.contains({11, 1}));
    // An empty list is a successful reading, unlike a failed one: it clears the paths and leaves
    // memory rows that are present but empty.
    read(3s, {});
    EXPECT_TRUE(state.image_paths.empty());
    EXPECT_EQ(state.cached_memory_rows->size(), 0u);
}

// A process's folded name is kept while it runs under that name: one renamed since joins the group of
// its new name, and one that ended takes its fold along.
TEST_F(ProcessReading, ARenamedProcessJoinsTheGroupOfItsNewName) {
    read(1s, {process("Old.exe", 10, 0, 1), process("new.exe", 11, 0, 2)});
    EXPECT_EQ(labels(state.cached_memory_rows), (std::vector<std::string>{"new", "Old"}));
    // Id 10 keeps its creation time and so its key. A fold looked up by key alone would leave it
    // in the old group, so the name has to be compared too.
    read(2s, {process("NEW.exe", 10, 0, 1), process("new.exe", 11, 0, 2)});
    ASSERT_EQ(state.cached_memory_rows->size(), 1u);
    EXPECT_EQ((*state.cached_memory_rows)[0].process_count, 2u);
    // The renamed process is first in the list, so its spelling names the merged group.
    EXPECT_EQ(english((*state.cached_memory_rows)[0].label), "NEW");
    read(3s, {process("new.exe", 11, 0, 2)});
    EXPECT_EQ(state.folded_names.size(), 1u);
    EXPECT_TRUE(state.folded_names.contains({11, 1}));
}

TEST_F(ProcessReading, OnlyTheTenBusiestGroupsAreNamed) {
    std::vector<ProcessStats> first, second;
    for (std::uint64_t i = 0; i < 14; ++i) {
        // Memory falls with i, and so does processor time in the second list, so p0 to p9 lead by
        // either measure and both readings need the same ten paths.
        first.push_back(process("p" + std::to_string(i) + ".exe", 100 + i, 0, 1000 - i));
        // Over one second of two processors p0 gets 7 % and p13 still gets 0.5 %. All fourteen are
        // above the 0.1 % a row needs, so the limits alone decide what is left out.
        second.push_back(process("p" + std::to_string(i) + ".exe", 100 + i, (14 - i) * 100'000, 1000 - i));
    }
    read(1s, first);
    // Drops the first reading's queries, so that the check below sees only those of the second.
    probe.info.path_queries.clear();
    read(2s, second);
    EXPECT_EQ(state.cached_cpu_rows->size(), 5u);
    EXPECT_EQ(labels(state.cached_cpu_rows), (std::vector<std::string>{"p0", "p1", "p2", "p3", "p4"}));
    EXPECT_TRUE(probe.info.path_queries.empty()); // the paths were read at the first reading
    // Ten and not fourteen: groups beyond the tenth never had their path looked up.
    EXPECT_EQ(state.image_paths.size(), 10u);
}

// The fallback of the program-path lookup: a native device path mapped back to its drive letter.
TEST(ImagePath, NativeNamesMapToTheDriveOfTheirVolume) {
    // Volume 10 is here for the case with volume 1: the names share their beginning, so the whole
    // device name has to match, up to a backslash or the end.
    const std::map<char, std::string> devices = {{'C', "\\Device\\HarddiskVolume3"},
                                                 {'D', "\\Device\\HarddiskVolume10"}};
    // A letter without a volume gives no value, which the search has to pass over.
    const auto dos_device = [&](char letter) -> std::optional<std::string> {
        const auto found = devices.find(letter);
        if (found == devices.end()) return std::nullopt;
        return found->second;
    };
    // Device names match in any letter case, while the rest of the path keeps its own. A bare
    // volume becomes just its drive, a network path has no drive to map to, and a path that
    // already starts with a letter comes back unchanged.
    const struct {
        std::string_view native;
        std::optional<std::string_view> path;
    } cases[] = {
        {"\\Device\\HarddiskVolume3\\Windows\\explorer.exe", "C:\\Windows\\explorer.exe"},
        {"\\device\\HARDDISKVOLUME3\\x.exe", "C:\\x.exe"},
        {"\\Device\\HarddiskVolume10\\Tools\\a.exe", "D:\\Tools\\a.exe"},
        {"\\Device\\HarddiskVolume3", "C:"},
        {"\\Device\\HarddiskVolume1\\x.exe", std::nullopt},
        {"\\Device\\Mup\\server\\share\\x.exe", std::nullopt},
        {"\\Device", std::nullopt},
        {"C:\\Program Files\\app.exe", "C:\\Program Files\\app.exe"},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto path = process_info::dos_path_from_native(c.native, dos_device);
        EXPECT_EQ(path, c.path ? std::optional<std::string>(*c.path) : std::nullopt) << c.native;
    }
}

// The platform's answer the process table and the junk clean-up share.
TEST(ImagePath, IdZeroHasNoProgramAndThisProcessItsOwnWindowsFile) {
    ProcessInfo& info = platform_process_info();
    // Id 0 is the idle process on Windows, which has no program file.
    EXPECT_EQ(info.image_path(0), std::nullopt);
#ifdef _WIN32
    const auto own = platform::own_program_path();
    ASSERT_TRUE(own.ok());
    // Asks about the running test by its id, so the answer can be checked against the program's
    // own path.
    const auto path = info.image_path(platform::process_id());
    ASSERT_TRUE(path);
    EXPECT_TRUE(platform::same_path_text(*path, *own)) << *path << " / " << *own;
#else
    // The test program lies outside the simulated PC, so it has no Windows path to show.
    EXPECT_EQ(info.image_path(platform::process_id()), std::nullopt);
#endif
}

} // namespace
} // namespace kes::monitor::proctable

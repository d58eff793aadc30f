/*
 * Tests the platform side of the repairs: the rules for process names, error codes and the
 * taskkill command, the search for icon cache files, and a deletion that refuses links and
 * folders. The file tests work on real files in a TempFolder. Outside Windows, a further group
 * builds the platform's own RepairActions and runs them against a simulated PC, whose state and
 * files they really change. Those tests make their TempFolder before they touch the simulated
 * state. Paths are written in Windows form, and host() maps one to the real path where
 * std::filesystem has to look at it directly.
 */
#include "repair/repair_actions.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <gtest/gtest.h>

#include "base/paths.h"
#include "base/services.h"
#include "platform/files.h"
#include "repair/repair.h"
#include "repair/system_repair.h"
#include "support/repair_fakes.h"
#include "support/temp_folder.h"

#ifndef _WIN32
#include "platform/linux/sim_pc.h"
#include "platform/linux/sim_state.h"
#endif

namespace kes::repair {
namespace {

// Only the case is free. "iexplorer.exe" contains the whole name and "explorer.exe " differs by a
// single space, and neither may be taken for Explorer.
TEST(IsExplorerName, OnlyTheExactNameInAnyCase) {
    const struct {
        const char* name;
        bool counts;
    } cases[] = {
        {"explorer.exe", true},   {"EXPLORER.EXE", true},   {"Explorer.Exe", true}, {"iexplorer.exe", false},
        {"explorer.exe ", false}, {"explorer.exe2", false}, {"explorer", false},    {"", false},
        {"xexplorer.exe", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_explorer_name(c.name), c.counts) << c.name;
    }
}

// Codes 2 and 3 say that the file or its folder isn't there, which is what a removal is meant to
// reach, so they count as success. With 32, 5 or a refused link the file still exists.
TEST(RemovedOrMissing, AMissingFileOrFolderCountsAsGone) {
    EXPECT_TRUE(removed_or_missing(Result<void>()));
    EXPECT_TRUE(removed_or_missing(fail(IoError::from_os(2, "not found"))));
    EXPECT_TRUE(removed_or_missing(fail(IoError::from_os(3, "path not found"))));
    EXPECT_FALSE(removed_or_missing(fail(IoError::from_os(32, "in use"))));
    EXPECT_FALSE(removed_or_missing(fail(IoError::from_os(5, "denied"))));
    EXPECT_FALSE(removed_or_missing(fail(IoError::make(IoErrorKind::PermissionDenied, "a link"))));
}

// With a session number, the /fi filter limits taskkill to that session, so the Explorer of
// another signed-in user is left alone. Without one the filter is dropped and only the name
// selects the processes.
TEST(KillExplorerCmd, NamesTheSessionOnlyWhenKnown) {
    const auto known = kill_explorer_cmd(2);
    EXPECT_TRUE(known.program.ends_with("\\System32\\taskkill.exe")) << known.program;
    EXPECT_EQ(known.args, (std::vector<std::string>{"/f", "/im", "explorer.exe", "/fi", "SESSION eq 2"}));
    ASSERT_TRUE(known.timeout);
    EXPECT_EQ(known.timeout->seconds, 30u);
    EXPECT_EQ(kill_explorer_cmd(std::nullopt).args, (std::vector<std::string>{"/f", "/im", "explorer.exe"}));
}

// An ASSERT in a helper ends only the helper. A failed write is reported here with its path, and
// the calling test runs on.
void write(const std::string& path, std::string_view text = "x") {
    auto file = platform::open_link_itself(path, platform::OpenFor::Write);
    ASSERT_TRUE(file.ok()) << path;
    ASSERT_TRUE(file->write_all(text).ok());
}

// Sorting makes the order in which a folder is listed irrelevant. It goes by byte value, so upper
// case comes first: "ICONCACHE_32.DB", "IconCache.db", "iconcache_.db". Expected lists have to be
// written in that order.
std::vector<std::string> names(const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (const std::string& path : paths)
        out.push_back(base::paths::split_parent_name(path).name);
    std::sort(out.begin(), out.end());
    return out;
}

// Two places are searched: the Explorer folder for names that begin with "iconcache_" and end in
// ".db", in any case, and the local folder itself for IconCache.db. Nothing is required between
// the two parts, so "iconcache_.db" counts. The "iconcache.db" in the Explorer folder lacks the
// underscore and is left out.
TEST(IconCacheFiles, TheExplorerCacheFilesAndTheOldCacheFile) {
    testing::TempFolder temp;
    const std::string local = temp.path();
    const std::string explorer = local + "\\Microsoft\\Windows\\Explorer";
    ASSERT_TRUE(platform::create_dir_all(explorer));
    for (const char* name : {"iconcache_16.db", "ICONCACHE_32.DB", "iconcache_.db", "thumbcache_32.db",
                             "iconcache.db", "iconcache_16.dbx", "xiconcache_16.db"})
        write(explorer + "\\" + name);
    write(local + "\\IconCache.db");
    EXPECT_EQ(
        names(icon_cache_files_in(local)),
        (std::vector<std::string>{"ICONCACHE_32.DB", "IconCache.db", "iconcache_.db", "iconcache_16.db"}));
    // An empty base has to give no files. Joined with the rest of the path, it would name a folder
    // at the root of the drive.
    EXPECT_TRUE(icon_cache_files_in("").empty());
}

TEST(IconCacheFiles, AnOldCacheThatIsAFolderIsLeftOut) {
    testing::TempFolder temp;
    ASSERT_TRUE(platform::create_dir_all(temp.path() + "\\IconCache.db"));
    EXPECT_TRUE(icon_cache_files_in(temp.path()).empty());
    // A missing base folder is no error either, just an empty list.
    EXPECT_TRUE(icon_cache_files_in(temp.path() + "\\missing").empty());
}

TEST(DeleteNoFollow, DeletesFilesAndRefusesFolders) {
    testing::TempFolder temp;
    const std::string file = temp.file("iconcache_16.db");
    write(file);
    ASSERT_TRUE(platform::delete_no_follow(file).ok());
    EXPECT_FALSE(platform::exists(file));
    // The file is already gone here, and in the next check even its folder is missing. Both
    // answers have to be ones that removed_or_missing accepts.
    EXPECT_TRUE(removed_or_missing(platform::delete_no_follow(file)));
    EXPECT_TRUE(removed_or_missing(platform::delete_no_follow(temp.file("gone\\iconcache_16.db"))));
    const std::string folder = temp.file("iconcache_32.db");
    ASSERT_TRUE(platform::create_dir_all(folder));
    // A folder that bears a cache file's name is refused, and it must still be there afterwards.
    EXPECT_FALSE(platform::delete_no_follow(folder).ok());
    EXPECT_TRUE(platform::exists(folder));
}

TEST(SamePlaceDir, AFolderIsItsOwnPlaceAFileOrMissingPathIsNot) {
    testing::TempFolder temp;
    EXPECT_TRUE(platform::is_same_place_dir(temp.path()));
    write(temp.file("a.db"));
    EXPECT_FALSE(platform::is_same_place_dir(temp.file("a.db")));
    EXPECT_FALSE(platform::is_same_place_dir(temp.file("missing")));
}

#ifndef _WIN32

// The result is dereferenced unchecked, so pass only paths that the simulation can map.
std::filesystem::path host(const std::string& windows) {
    return *platform::sim::to_host(windows);
}

// A link in place of the Explorer folder would lead the search, and after it the deletion, to
// files somewhere else. The listing has to come back empty even though a matching file lies behind
// the link.
TEST(IconCacheFiles, AnExplorerFolderReachedThroughALinkIsNotCleared) {
    testing::TempFolder temp;
    const std::string elsewhere = temp.file("elsewhere");
    ASSERT_TRUE(platform::create_dir_all(elsewhere));
    write(elsewhere + "\\iconcache_16.db");
    const std::string local = temp.file("Local");
    ASSERT_TRUE(platform::create_dir_all(local + "\\Microsoft\\Windows"));
    std::filesystem::create_directory_symlink(host(elsewhere),
                                              host(local + "\\Microsoft\\Windows") / "Explorer");
    EXPECT_TRUE(icon_cache_files_in(local).empty());
    // And the file behind it is refused when named through a link.
    std::filesystem::create_symlink(host(elsewhere + "\\iconcache_16.db"), host(local) / "IconCache.db");
    EXPECT_TRUE(icon_cache_files_in(local).empty());
    // The deletion refuses the link on its own, without relying on the listing to have left it
    // out. The target has to survive as well.
    EXPECT_FALSE(platform::delete_no_follow(local + "\\IconCache.db").ok());
    EXPECT_TRUE(platform::exists(elsewhere + "\\iconcache_16.db"));
}

// Only sleep does real work. The three time readings are constant, so code that measures elapsed
// time can't be tested with this clock.
class RealClockForTest : public Clock {
public:
    LocalDateTime local_now() override { return {}; }
    double wall_now() override { return 0; }
    std::chrono::nanoseconds monotonic_now() override { return {}; }
    void sleep(std::chrono::nanoseconds duration) override { std::this_thread::sleep_for(duration); }
};

// Unlike FakeRepairActions, these actions run through the platform's runner and change the
// simulated PC, so the tests look for the effects in its files and state.
std::shared_ptr<RepairActions> sim_actions() {
    return make_platform_repair_actions(system::proc::make_platform_runner(), nullptr,
                                        std::make_shared<RealClockForTest>());
}

// The simulated PC's state, read so that it is seeded with its files.
void seed() {
    platform::sim::read_state([](const base::pyjson::JsonObject&) {});
}

TEST(SimRepairActions, TheRecycleBinIsAFolderThatIsReallyEmptied) {
    testing::TempFolder temp;
    seed();
    auto actions = sim_actions();
    const auto before = actions->recycle_bin_info();
    ASSERT_TRUE(before);
    EXPECT_EQ(before->items, 3);
    EXPECT_GT(before->size, 0);
    const std::filesystem::path bin = host("C:\\$Recycle.Bin");
    std::filesystem::create_directories(bin / "folder" / "inner");
    std::filesystem::create_symlink(host("C:\\Windows\\explorer.exe"), bin / "link");
    // Only the top level is counted: the new folder is one item together with its inner folder,
    // and the link is another, which makes 5 with the three seeded ones.
    EXPECT_EQ(actions->recycle_bin_info()->items, 5);
    EXPECT_EQ(actions->empty_recycle_bin(), 0);
    EXPECT_EQ(actions->recycle_bin_info(), (RecycleBinInfo{0, 0}));
    // Emptying removes what is in the bin but keeps the bin folder itself.
    EXPECT_TRUE(std::filesystem::is_directory(bin));
    EXPECT_TRUE(std::filesystem::exists(host("C:\\Windows\\explorer.exe"))); // a link's target stays
}

TEST(SimRepairActions, IconsRemovesTheCacheFilesAndNothingElse) {
    testing::TempFolder temp;
    seed();
    auto actions = sim_actions();
    const auto files = actions->icon_cache_files();
    ASSERT_TRUE(files.ok());
    EXPECT_EQ(names(*files), (std::vector<std::string>{"IconCache.db", "iconcache_16.db", "iconcache_256.db",
                                                       "iconcache_32.db", "iconcache_idx.db"}));
    for (const std::string& file : *files)
        EXPECT_TRUE(actions->remove_file(file)) << file;
    EXPECT_TRUE(actions->icon_cache_files()->empty());
    const auto local = platform::sim::env("LOCALAPPDATA");
    ASSERT_TRUE(local);
    // The thumbnail cache lies in the same folder as the icon caches and must survive their
    // removal.
    EXPECT_TRUE(std::filesystem::exists(host(*local + "\\Microsoft\\Windows\\Explorer\\thumbcache_256.db")));
}

TEST(SimRepairActions, TheKeyChordIsRecordedNeverSentAndNothingIsTrimmed) {
    testing::TempFolder temp;
    auto actions = sim_actions();
    // No key event is accepted, though the chord is recorded. The gpu job judges by this count, so
    // with 0 it would report a blocked signal.
    EXPECT_EQ(actions->send_gpu_reset_keys(kGpuResetKeys), 0u);
    std::size_t recorded = 0;
    platform::sim::read_state([&](const base::pyjson::JsonObject& state) {
        const auto* input = platform::sim::find_section(state, "input");
        const auto* chords = input ? input->find("key_chords") : nullptr;
        // The newest chord is the last entry. If the section or the list is missing or empty,
        // recorded stays 0 and the check below fails.
        if (chords && chords->as_array() && !chords->as_array()->empty()) {
            recorded = chords->as_array()->back().as_array()->size();
        }
    });
    EXPECT_EQ(recorded, 8u);
    EXPECT_EQ(actions->free_memory().trimmed, 0u);
}

TEST(SimRepairActions, ExplorerIsASimulatedProcessThatIsStartedAndKilled) {
    testing::TempFolder temp;
    seed();
    auto actions = sim_actions();
    EXPECT_FALSE(actions->explorer_running());
    EXPECT_FALSE(actions->kill_explorer()); // taskkill finds none
    ASSERT_TRUE(actions->start_explorer());
    bool seen = false;
    // A started Explorer may take a while to show up. This looks up to 1200 times with 50 ms
    // between, about a minute, and stops at the first sight of it.
    for (int i = 0; i < 1200 && !seen; ++i) {
        seen = actions->explorer_running();
        if (!seen) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(seen);
    EXPECT_TRUE(actions->kill_explorer());
    EXPECT_FALSE(actions->explorer_running());
}

TEST(SimRepairActions, TheRepairProgramsAnswerAsConfigured) {
    testing::TempFolder temp;
    seed();
    platform::sim::change_state([](base::pyjson::JsonObject& state) {
        auto& tools = platform::sim::section(state, "repair_tools");
        base::pyjson::JsonObject failures;
        // 0x800F081F is too large for a signed 32-bit number, so it is taken as unsigned and
        // stored as the text 2148468767.
        failures.set("dism", base::pyjson::JsonValue(base::pyjson::JsonInt{std::to_string(0x800F081Fu)}));
        failures.set("netsh winsock", base::pyjson::JsonValue(base::pyjson::JsonInt{"1"}));
        tools.set("fail", base::pyjson::JsonValue(std::move(failures)));
        tools.set("sfc_verdict", base::pyjson::JsonValue(base::pyjson::JsonStr("repaired")));
        return true;
    });
    auto actions = sim_actions();
    testing::ProgressLog log;
    // The failed first command doesn't stop the repair. The checker still runs and its verdict
    // gives the message, while the failure of dism appears only as a detail.
    const RepairOutcome sfc = repair_system_files(*actions, log.sink());
    EXPECT_EQ(render(sfc.message, i18n::Lang::En), "Problems found and fixed. Restart your PC to finish.");
    ASSERT_EQ(sfc.details.size(), 1u);
    EXPECT_EQ(
        render(sfc.details[0], i18n::Lang::En),
        "Couldn't download fresh copies of Windows files. Check your internet connection and try again.");
    ASSERT_GE(log.events.size(), 4u);
    EXPECT_EQ(log.events.back(), (RepairProgress{101, ""}));
    EXPECT_EQ(log.events[log.events.size() - 2].step, 101u); // the checker reached 100 %
    // Steps are one above the halved percentage: 62 % of the first command is 31 and arrives as
    // 32. The second command begins at 50, which arrives as 51. A step of 32 with nothing between
    // it and 51 therefore means that the first command ended at 62 %.
    const bool dism_stopped_at_62 =
        std::any_of(log.events.begin(), log.events.end(),
                    [](const RepairProgress& p) { return p.step == 32; }) &&
        std::none_of(log.events.begin(), log.events.end(),
                     [](const RepairProgress& p) { return p.step > 32 && p.step < 51; });
    EXPECT_TRUE(dism_stopped_at_62);

    // One failing command doesn't end the network reset either. Only "netsh winsock" was set to
    // fail, so the outcome names that part and counts the rest as done. The temporary log lives
    // until the end of this statement, as long as its sink is needed.
    const RepairOutcome network = reset_network(*actions, testing::ProgressLog().sink());
    EXPECT_EQ(render(network.message, i18n::Lang::En),
              "Partly done (resetting connections didn't work). Restart your PC to apply the rest.");
}

#endif

} // namespace
} // namespace kes::repair

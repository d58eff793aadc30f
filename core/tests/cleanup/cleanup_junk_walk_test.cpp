/*
 * Runs clean_locations and folder_size over real files in a temporary folder, then checks the
 * counts, the files left and the commands started. Each test builds an Engine, lays out files with
 * chosen sizes and ages in hours, and calls run in measure or delete mode, often twice so that the
 * second run meets what the first left. The machine facts, process runner, clock and ids are
 * fakes, but the file system is real. A sub-folder that must look old gets its age after its
 * contents, since adding an entry makes it young again. Some tests swap the listing function to
 * act in the middle of a walk.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "base/file_system.h"
#include "base/ui_queue.h"
#include "cleanup/junk_walk.h"
#include "cleanup/patterns.h"
#include "helpers/test_child.h"
#include "platform/folders.h"
#include "support/cleanup_fixture.h"
#include "support/fakes.h"
#include "support/temp_folder.h"
#include "system/proc.h"

namespace kes::cleanup {
namespace {

namespace fs = std::filesystem;
using testing::host_of;

// Not elevated until a test sets admin, so a default run also counts the Delivery Optimization
// cache as skipped.
class FakeMachine : public Machine {
public:
    bool admin = false;
    bool is_admin() override { return admin; }
    bool has_battery() override { return false; }
};

// Starts no program: run_capture keeps a copy of the command, lets on_run act in the program's
// place and answers with exit_code.
class RecordingRunner final : public system::proc::ProcessRunner {
public:
    Result<system::proc::CapturedOutput, system::proc::RunError>
    run_capture(const system::proc::Cmd& cmd) override {
        commands.push_back(cmd);
        // Called before the result is built, so whatever the hook does to the disk is done when
        // the caller gets its answer, and an exit_code set by the hook still counts.
        if (on_run) on_run(cmd);
        system::proc::CapturedOutput out;
        out.exit_code = exit_code;
        return out;
    }
    Result<system::proc::CapturedOutput, system::proc::RunError>
    run_with_timeout(const system::proc::Cmd&, const system::proc::OutputSink&) override {
        // An error rather than an empty success, so code that came to depend on this call would
        // not pass as if a program had run.
        return fail(system::proc::RunError{IoError::make(IoErrorKind::Uncategorized, "not used")});
    }
    Result<void> run_simple(const system::proc::Cmd&) override { return {}; }

    std::vector<system::proc::Cmd> commands;
    std::function<void(const system::proc::Cmd&)> on_run;
    std::int32_t exit_code = 0;
};

// Member order matters: ctx is built from temp, machine, runner and ids, and rules reads tree, so
// those must be declared first. As temp comes first it is also destroyed last, after everything
// that works inside it.
struct Engine {
    testing::TempFolder temp;
    testing::AgedTree tree;
    std::shared_ptr<FakeMachine> machine = std::make_shared<FakeMachine>();
    std::shared_ptr<RecordingRunner> runner = std::make_shared<RecordingRunner>();
    std::shared_ptr<Ids> ids = std::make_shared<testing::CountingIds>();
    // The same ids object goes to the context and to its RealFs, so both draw from one counter.
    Ctx ctx = Ctx::make(temp.path(),
                        {nullptr, nullptr, nullptr, machine, runner, std::make_shared<testing::FakeClock>(),
                         ids, std::make_shared<RealFs>(ids)},
                        std::make_shared<QueuedPoster>());
    // list_dir is a replaceable function, which lets a test count listings or change the tree
    // between two steps of a walk. The time comes from tree, so a file laid out as 25 hours old is
    // measured from the same instant that gave it its age.
    CleanupRules rules = [this] {
        CleanupRules r;
        r.list_dir = [](std::string_view folder) { return platform::list_dir(folder); };
        r.now = tree.now();
        return r;
    }();

    // Only names the folder. It comes to exist when a test puts something under it, so a test that
    // starts with links has to create it first.
    std::string root() const { return temp.file("junk"); }
    fs::path host(const std::string& relative) const { return host_of(root() + "\\" + relative); }

    // An empty list stands for one plain location over root(), so this helper cannot run the
    // cleanup with no location at all. The cache path lies inside temp too, which keeps a run away
    // from the machine's own cache.
    CleanupResult run(const CleanupMode& mode, std::vector<CleanupLocation> locations = {}) {
        if (locations.empty()) locations.push_back(plain({root()}));
        return clean_locations(ctx, locations, running, rules, mode, temp.file("DeliveryCache"));
    }
    // Sets only the label and the roots. Tests add a pattern, owners, exclusions or the
    // administrator gate on top, so each shows the effect of the field it sets.
    static CleanupLocation plain(std::vector<std::string> roots) {
        CleanupLocation location;
        location.label = i18n::Msg::text("Temporary files");
        location.roots = std::move(roots);
        return location;
    }
    // Program names handed to each run as the ones now running. Empty by default, so no location
    // is held back by an open program.
    std::unordered_set<std::string> running;
};

// A root holding files of both sides of the day boundary, a read-only file and a young folder.
void fill(Engine& e) {
    // Ages are in hours: 25 is just past the one-day limit and 23 just short of it. The sizes
    // differ by powers of ten, so a wrong byte total tells which file was wrongly taken: 1120
    // would mean young.tmp, 10120 readonly.tmp.
    e.tree.file(e.host("old.tmp"), 100, 25);
    e.tree.file(e.host("young.tmp"), 1000, 23);
    e.tree.file(e.host("readonly.tmp"), 10000, 72);
    // Done after the file is written and aged. At 72 hours it is old enough to go, so only the
    // missing write permission can keep it.
    fs::permissions(e.host("readonly.tmp"),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    e.tree.file(e.host("sub\\inner.bin"), 20, 30);
    // Creating inner.bin has just refreshed the folder's own time. Without this line sub would
    // count as young and would not be entered.
    e.tree.set_age(e.host("sub"), 30);
    e.tree.file(e.host("fresh\\old-inside.bin"), 3, 100);
    e.tree.set_age(e.host("fresh"), 2); // something changed in it today: not entered
}

TEST(CleanLocations, MeasureCountsAndDeletesNothing) {
    Engine e;
    fill(e);
    // Taken after the layout is complete, so any difference later comes from the run itself.
    const auto before = testing::snapshot(e.host(""));
    const CleanupResult result = e.run(CleanupMode::measure());
    ASSERT_TRUE(result);
    // old.tmp with 100 bytes and sub\inner.bin with 20 make 2 files and 120 bytes. Folders are not
    // counted as files.
    EXPECT_EQ(result->files, 2u);
    EXPECT_EQ(result->bytes, 120u);
    EXPECT_EQ(result->skipped_for_admin, 1u); // the Delivery Optimization cache
    EXPECT_EQ(testing::snapshot(e.host("")), before);
    EXPECT_TRUE(e.runner->commands.empty()); // no DNS flush when measuring
}

TEST(CleanLocations, DeleteRemovesExactlyWhatMeasureCounted) {
    Engine e;
    fill(e);
    // Measuring has to come first, because the delete run takes away the very files to be
    // compared. Both runs use the same fixed time, so no file crosses the day boundary between
    // them.
    const CleanupResult measured = e.run(CleanupMode::measure());
    const CleanupResult deleted = e.run(CleanupMode::remove());
    ASSERT_TRUE(measured && deleted);
    EXPECT_EQ(deleted->files, measured->files);
    EXPECT_EQ(deleted->bytes, measured->bytes);
    EXPECT_FALSE(fs::exists(e.host("old.tmp")));
    EXPECT_FALSE(fs::exists(e.host("sub"))); // emptied, then removed itself
    EXPECT_TRUE(fs::exists(e.host("young.tmp")));
    EXPECT_TRUE(fs::exists(e.host("readonly.tmp")));
    EXPECT_TRUE(fs::exists(e.host("fresh\\old-inside.bin")));
    EXPECT_TRUE(fs::exists(e.host(""))); // the root itself stays
    // Two runs but one command: measuring starts nothing, and without administrator rights the
    // delete run starts only the flush.
    ASSERT_EQ(e.runner->commands.size(), 1u);
    // The leading backslash demands a program given with its folder; a bare ipconfig.exe, left to
    // the search path, would fail here.
    EXPECT_TRUE(e.runner->commands[0].program.ends_with("\\ipconfig.exe"));
    EXPECT_EQ(e.runner->commands[0].args, std::vector<std::string>{"/flushdns"});
    const CleanupResult again = e.run(CleanupMode::remove());
    ASSERT_TRUE(again);
    EXPECT_EQ(again->files, 0u);
    EXPECT_EQ(e.runner->commands.size(), 2u); // the flush runs even when nothing went
}

TEST(CleanLocations, NamePatternTakesOnlyMatchingFilesDirectlyInTheRoot) {
    Engine e;
    e.tree.file(e.host("MINI1.DMP"), 7, 30);
    e.tree.file(e.host("notes.txt"), 11, 30);
    e.tree.file(e.host("deeper.dmp\\x.dmp"), 13, 30);
    // Made old on purpose: the folder's name fits the pattern and its age would let it be entered,
    // so only the rule that a pattern stays in the root itself protects x.dmp.
    e.tree.set_age(e.host("deeper.dmp"), 30);
    CleanupLocation dumps = Engine::plain({e.root()});
    // Lower case against MINI1.DMP on disk, so the match must ignore case. The expected 7 bytes
    // are that file alone; entering deeper.dmp would make 20.
    dumps.name_pattern = "*.dmp";
    const CleanupResult result = e.run(CleanupMode::remove(), {dumps});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->files, 1u);
    EXPECT_EQ(result->bytes, 7u);
    EXPECT_TRUE(fs::exists(e.host("notes.txt")));
    EXPECT_TRUE(fs::exists(e.host("deeper.dmp\\x.dmp")));
}

TEST(CleanLocations, SeenSetProcessesAFolderOncePerPattern) {
    Engine e;
    e.tree.file(e.host("a.dmp"), 5, 30);
    e.tree.file(e.host("b.log"), 6, 30);
    CleanupLocation all = Engine::plain({e.root()});
    // The trailing backslash spells the same folder differently, and must not make it a second
    // one.
    CleanupLocation twice = Engine::plain({e.root(), e.root() + "\\"});
    CleanupLocation dumps = Engine::plain({e.root()});
    dumps.name_pattern = "*.DMP";
    CleanupLocation dumps_lower = dumps;
    dumps_lower.name_pattern = "*.dmp";
    // Measuring leaves the files in place, so a folder visited twice would show in the totals; a
    // delete run would find nothing the second time and hide it.
    const CleanupResult result = e.run(CleanupMode::measure(), {all, twice, dumps, dumps_lower});
    ASSERT_TRUE(result);
    // The first location gives 5 + 6 = 11 bytes and the second adds nothing. The *.DMP location
    // adds 5 for a.dmp, and *.dmp is the same pattern in other letters, so the total stays at 16.
    EXPECT_EQ(result->files, 3u); // both files once, the dump once more under its pattern
    EXPECT_EQ(result->bytes, 16u);
}

TEST(CleanLocations, OwnersBusyProgramsAndAdministratorGate) {
    Engine e;
    e.tree.file(e.host("x.tmp"), 9, 30);
    CleanupLocation browser = Engine::plain({e.root()});
    browser.label = i18n::Msg::raw("Chrome");
    browser.owners = {"chrome.exe"};
    browser.is_browser = true;
    CleanupLocation app = Engine::plain({e.root()});
    app.label = i18n::Msg::raw("Slack");
    app.owners = {"slack.exe"};
    // Its owner is running like that of app, but its root does not exist, so there is nothing the
    // open program holds back and nothing to report.
    CleanupLocation absent_app = Engine::plain({e.temp.file("nothing-here")});
    absent_app.owners = {"slack.exe"};
    CleanupLocation busy = Engine::plain({e.root()});
    // Mixed case here against lower case in the running set: the names are compared without regard
    // to case.
    busy.busy_processes = {"TiWorker.exe"};
    CleanupLocation machine_wide = Engine::plain({e.root()});
    machine_wide.admin_only = true;
    e.running = {"chrome.exe", "slack.exe", "tiworker.exe"};
    const CleanupResult result =
        e.run(CleanupMode::measure(), {browser, app, absent_app, busy, machine_wide});
    ASSERT_TRUE(result);
    ASSERT_EQ(result->browsers_open.size(), 1u);
    EXPECT_EQ(i18n::render(result->browsers_open[0], i18n::Lang::En), "Chrome");
    ASSERT_EQ(result->apps_open.size(), 1u); // not for a location none of whose roots exist
    EXPECT_EQ(i18n::render(result->apps_open[0], i18n::Lang::En), "Slack");
    // The three existing roots with a running program and the administrator location all lead to
    // x.tmp, so a gate that let one through would count it. The busy location is passed over
    // without appearing in either list of open programs.
    EXPECT_EQ(result->files, 0u);
    // One for machine_wide and one for the Delivery Optimization cache.
    EXPECT_EQ(result->skipped_for_admin, 2u);

    // The context shares this machine object, so the change reaches the next run without a new
    // Engine. The same location now counts x.tmp, and both skips disappear.
    e.machine->admin = true;
    const CleanupResult elevated = e.run(CleanupMode::measure(), {machine_wide});
    ASSERT_TRUE(elevated);
    EXPECT_EQ(elevated->files, 1u);
    EXPECT_EQ(elevated->skipped_for_admin, 0u);
}

TEST(CleanLocations, ExclusionsSkipRootsAndFoldersInside) {
    Engine e;
    e.tree.file(e.host("MicrosoftTeams_8\\AC\\Temp\\keep.tmp"), 4, 30);
    e.tree.file(e.host("Calculator_8\\AC\\Temp\\go.tmp"), 8, 30);
    e.tree.file(e.host("Other\\keep\\x.tmp"), 16, 30);
    e.tree.file(e.host("Other\\go.tmp"), 32, 30);
    // Both folders are made old, so Other is entered and Other\keep can only be spared by its
    // exclusion, not by its age.
    for (const char* folder : {"Other\\keep", "Other"})
        e.tree.set_age(e.host(folder), 30);
    CleanupLocation store = Engine::plain({e.root() + "\\*\\AC\\Temp", e.root() + "\\Other"});
    // The first exclusion names a folder above the expanded root: MicrosoftTeams_8 fits *Teams*,
    // which rules out MicrosoftTeams_8\AC\Temp below it. The second names a folder met during the
    // walk of Other.
    store.excluded = {e.root() + "\\*Teams*", e.root() + "\\Other\\keep"};
    const CleanupResult result = e.run(CleanupMode::remove(), {store});
    ASSERT_TRUE(result);
    // The sizes 4, 8, 16 and 32 have a different sum for each choice of files, so 40 can only be 8
    // + 32, the two files named go.tmp.
    EXPECT_EQ(result->bytes, 40u);
    EXPECT_TRUE(fs::exists(e.host("MicrosoftTeams_8\\AC\\Temp\\keep.tmp")));
    EXPECT_TRUE(fs::exists(e.host("Other\\keep\\x.tmp")));
    EXPECT_FALSE(fs::exists(e.host("Other\\go.tmp")));
}

TEST(CleanLocations, CancelStopsWithinOneEntry) {
    Engine e;
    // Five sub-folders, so a walk that ignored the flag would go on to further listings after the
    // second.
    for (int i = 0; i < 5; ++i) {
        e.tree.file(e.host("d" + std::to_string(i) + "\\f"), 1, 30);
        e.tree.set_age(e.host("d" + std::to_string(i)), 30);
    }
    std::atomic<bool> flag{false};
    int listings = 0;
    // The first call lists the root and the second a sub-folder. The flag goes up before that
    // second listing returns, so the walk has entries in hand and still must not open another
    // folder.
    e.rules.list_dir = [&](std::string_view folder) {
        if (++listings == 2) flag.store(true); // raised while the first sub-folder is listed
        return platform::list_dir(folder);
    };
    // A cancelled run gives no result at all, not the part counted so far.
    EXPECT_FALSE(e.run(CleanupMode::measure(&flag)));
    EXPECT_EQ(listings, 2);

    flag.store(true);
    listings = 0;
    EXPECT_FALSE(e.run(CleanupMode::measure(&flag))); // raised before the root is opened
    EXPECT_EQ(listings, 0);
    // The flag is still raised here, yet all five files go, one from each folder.
    const CleanupResult deleting = e.run(CleanupMode::remove()); // delete mode has no flag to look at
    ASSERT_TRUE(deleting);
    EXPECT_EQ(deleting->files, 5u);
}

TEST(CleanLocations, DeliveryOptimizationCacheWhenElevated) {
    Engine e;
    e.machine->admin = true;
    const std::string cache = e.temp.file("DeliveryCache");
    // Only one hour old: the age limit for junk files does not apply to this cache, which is
    // emptied as a whole.
    e.tree.file(host_of(cache + "\\a\\seg.bin"), 500, 1);
    // Plays the part of the cmdlet by removing the file while the command runs. The check on the
    // program name keeps the DNS flush from triggering it too, as fs::remove runs for PowerShell
    // alone.
    e.runner->on_run = [&](const system::proc::Cmd& cmd) {
        if (cmd.program.ends_with("powershell.exe")) fs::remove(host_of(cache + "\\a\\seg.bin"));
    };
    // The location has no existing root, so whatever the result holds comes from the cache.
    const CleanupResult cleaned = e.run(CleanupMode::remove(), {Engine::plain({e.temp.file("none")})});
    ASSERT_TRUE(cleaned);
    // The cache held 500 bytes before the command and none after it. The space is reported, but
    // the files inside are not counted.
    EXPECT_EQ(cleaned->bytes, 500u);
    EXPECT_EQ(cleaned->files, 0u);
    // The cache command comes first and the DNS flush after it.
    ASSERT_EQ(e.runner->commands.size(), 2u);
    EXPECT_EQ(e.runner->commands[0].args.back(), "Delete-DeliveryOptimizationCache -Force -ErrorAction Stop");
    ASSERT_TRUE(e.runner->commands[0].timeout);
    EXPECT_EQ(e.runner->commands[0].timeout->seconds, 120u);

    e.tree.file(host_of(cache + "\\b\\seg.bin"), 70, 1);
    // Applies to every command of the next run. With no hook the 70 bytes stay on disk, so nothing
    // may be reported as freed, and the failed commands do not fail the cleanup as a whole.
    e.runner->exit_code = 1;
    e.runner->on_run = nullptr;
    const CleanupResult refused = e.run(CleanupMode::remove(), {Engine::plain({e.temp.file("none")})});
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->bytes, 0u);
    const CleanupResult measured = e.run(CleanupMode::measure(), {Engine::plain({e.temp.file("none")})});
    ASSERT_TRUE(measured);
    EXPECT_EQ(measured->bytes, 0u); // the cache is not measured
    EXPECT_EQ(measured->skipped_for_admin, 0u);
}

#ifndef _WIN32
TEST(CleanLocations, DepthBoundKeepsTheDeepestContent) {
    Engine e;
    std::string chain;
    // Builds 257 nested folders all named d, the first without a separator, as in d\d\d for three.
    for (int i = 0; i < 257; ++i)
        chain += (i ? "\\d" : "d");
    e.tree.file(e.host(chain + "\\deep.bin"), 1, 30);
    e.tree.file(e.host("shallow.bin"), 2, 30);
    // Cuts the last name off in each round, so the folders are aged from the deepest up: d\d, then
    // d, then the empty string, which ends the loop. Each level must be old, or the walk would
    // stop at a young folder before it reached the depth bound.
    for (std::string folder = chain; !folder.empty();
         folder = folder.substr(0, folder.rfind('\\') == std::string::npos ? 0 : folder.rfind('\\')))
        e.tree.set_age(e.host(folder), 30);
    const CleanupResult result = e.run(CleanupMode::remove());
    ASSERT_TRUE(result);
    // Only shallow.bin. The file below the bound is left, and so is each folder above it, because
    // a folder goes only once it is empty.
    EXPECT_EQ(result->files, 1u);
    EXPECT_TRUE(fs::exists(e.host(chain + "\\deep.bin")));
    EXPECT_TRUE(fs::exists(e.host("d")));
}

// Links of every kind inside a root: nothing outside the root changes.
TEST(CleanLocations, LinksNeverLeadOutside) {
    Engine e;
    const fs::path outside = host_of(e.temp.file("outside"));
    e.tree.file(outside / "secret.txt", 5, 100);
    e.tree.file(outside / "folder" / "inner.txt", 6, 100);
    e.tree.file(outside / "hard.txt", 7, 100);
    e.tree.set_age(outside / "folder", 100);
    // Created explicitly, since making a link does not create the folder that is to hold it.
    e.tree.folder(e.host(""), 100);
    fs::create_symlink(outside / "secret.txt", e.host("file-link"));
    fs::create_directory_symlink(outside / "folder", e.host("folder-link"));
    // A second name for the same file, not a link that can be recognised as one. Deleting it
    // leaves hard.txt and its content in place.
    fs::create_hard_link(outside / "hard.txt", e.host("hard-name"));
    e.tree.set_age(e.host("hard-name"), 100);
    e.tree.folder(e.host("nested\\deeper"), 100);
    // Two levels down, to check that links met deeper in the walk are treated like those directly
    // in the root. As the link stays, neither nested nor deeper becomes empty.
    fs::create_directory_symlink(outside / "folder", e.host("nested\\deeper\\link"));
    e.tree.set_age(e.host("nested\\deeper"), 100);
    e.tree.set_age(e.host("nested"), 100);
    e.tree.file(e.host("victim\\v.txt"), 8, 100);
    e.tree.set_age(e.host("victim"), 100);
    // Passed as a root itself, so a root that is a link must not be entered either.
    fs::create_directory_symlink(outside / "folder", host_of(e.temp.file("root-link")));
    // The victim folder is swapped for a link to the outside after it was inspected.
    const auto list = e.rules.list_dir;
    // The former function is captured by value, because the member is being replaced; calling
    // e.rules.list_dir from inside would call this lambda again.
    e.rules.list_dir = [&, list](std::string_view folder) {
        // symlink_status does not follow links, so once victim has become a link the condition is
        // false and the swap happens only once.
        if (std::string(folder).ends_with("\\victim") &&
            fs::is_directory(fs::symlink_status(e.host("victim")))) {
            fs::rename(e.host("victim"), host_of(e.temp.file("moved-victim")));
            fs::create_directory_symlink(outside / "folder", e.host("victim"));
        }
        return list(folder);
    };
    const auto before = testing::snapshot(outside);
    const CleanupResult result =
        e.run(CleanupMode::remove(), {Engine::plain({e.root(), e.temp.file("root-link")})});
    ASSERT_TRUE(result);
    EXPECT_EQ(testing::snapshot(outside), before);
    EXPECT_TRUE(fs::is_symlink(e.host("file-link")));
    EXPECT_TRUE(fs::is_symlink(e.host("folder-link")));
    EXPECT_TRUE(fs::is_symlink(e.host("nested\\deeper\\link")));
    // The walk had inspected victim at its old place. Its file is old enough to go, but after the
    // move it is no longer inside the root and must stay.
    EXPECT_TRUE(fs::exists(host_of(e.temp.file("moved-victim\\v.txt"))));
    EXPECT_FALSE(fs::exists(e.host("hard-name"))); // only this name of the file goes
    EXPECT_EQ(result->files, 1u);
}

// A host name may hold a backslash, which a Windows path reads as a separator: a folder named
// x\..\..\Documents under a star row, or inside a root, leads nowhere.
TEST(CleanLocations, ANameHoldingASeparatorLeadsNowhere) {
    Engine e;
    const fs::path documents = host_of(e.temp.file("Documents"));
    e.tree.file(documents / "cache2" / "old.bin", 9, 100);
    e.tree.set_age(documents / "cache2", 100);
    e.tree.set_age(documents, 100);
    // On this host a backslash is an ordinary character, so this makes one folder with a long
    // name. Read as a Windows path, x\.. cancels out, the next .. leaves Profiles, and the rest is
    // the Documents folder above, whose cache2 holds an old file.
    e.tree.folder(host_of(e.temp.file("Profiles")) / "x\\..\\..\\Documents", 100);
    // The same trap inside a plain root: junk\y\..\..\Documents would also come out at Documents.
    e.tree.folder(host_of(e.root()) / "y\\..\\..\\Documents", 100);
    const std::string star_row = e.temp.file("Profiles\\*\\cache2");
    EXPECT_TRUE(expand_pattern(star_row).empty());
    std::uint64_t total = 0;
    // The call succeeds, and the odd folder adds nothing; following its name would have given the
    // 9 bytes of old.bin.
    ASSERT_TRUE(folder_size(e.root(), total));
    EXPECT_EQ(total, 0u);
    const auto before = testing::snapshot(documents);
    for (const CleanupMode& mode : {CleanupMode::measure(), CleanupMode::remove()}) {
        const CleanupResult result = e.run(mode, {Engine::plain({star_row}), Engine::plain({e.root()})});
        ASSERT_TRUE(result);
        EXPECT_EQ(result->bytes, 0u);
    }
    EXPECT_EQ(testing::snapshot(documents), before);
}

// Entries are told apart by identity, not by name: a dangling link beside a file whose name differs
// only in case, or a name holding a backslash, is no second way to the file.
TEST(CleanLocations, MeasureAndDeleteAgreeWhateverTheNames) {
    // Runs once with the listing by path and once with none set, so the walk's other way of
    // listing must give the same answer. Each round needs a new Engine because the delete run
    // takes Data.bin away.
    for (const bool path_listing : {true, false}) {
        Engine e;
        if (!path_listing) e.rules.list_dir = nullptr;
        const fs::path root = host_of(e.root());
        e.tree.file(root / "Data.bin", 10, 30);
        fs::create_symlink("nowhere", root / "data.bin");
        // One file whose whole name is y\..\Data.bin. Read as a Windows path it would be Data.bin
        // itself, which would then be counted twice; its 20 bytes would show if it were taken
        // under its own name.
        e.tree.file(root / "y\\..\\Data.bin", 20, 30);
        const CleanupResult measured = e.run(CleanupMode::measure());
        const CleanupResult deleted = e.run(CleanupMode::remove());
        ASSERT_TRUE(measured && deleted);
        EXPECT_EQ(measured->files, 1u) << path_listing;
        EXPECT_EQ(measured->bytes, 10u) << path_listing;
        EXPECT_EQ(deleted->files, measured->files) << path_listing;
        EXPECT_EQ(deleted->bytes, measured->bytes) << path_listing;
        EXPECT_FALSE(fs::exists(root / "Data.bin"));
        EXPECT_TRUE(fs::is_symlink(root / "data.bin"));
        EXPECT_TRUE(fs::exists(root / "y\\..\\Data.bin"));
    }
}

// Folders whose host path is far longer than a path the system takes in one piece.
TEST(CleanLocations, TreesBeyondTheHostPathLimitAreWalked) {
    Engine e;
    e.rules.list_dir = nullptr; // a listing by path cannot reach there
    e.tree.folder(e.host(""), 30);
    // Thirty names of 200 characters with their separators come to 6030, beyond the 4096 that
    // Linux accepts for one path.
    const std::string name(200, 'n');
    const double old = e.tree.now() - 30 * 3600.0;
    const struct timespec times[2] = {{static_cast<time_t>(old), 0}, {static_cast<time_t>(old), 0}};
    // From here on everything is made relative to an open folder, so no call receives more than
    // one name.
    int fd = ::open(host_of(e.root()).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    // Keeps each level open, as the way back up needs the parent of every folder to set its time.
    std::vector<int> chain{fd};
    for (int level = 0; level < 30; ++level) {
        ASSERT_EQ(::mkdirat(chain.back(), name.c_str(), 0755), 0);
        chain.push_back(::openat(chain.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        ASSERT_GE(chain.back(), 0);
    }
    const int file = ::openat(chain.back(), "deep.bin", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(file, 0);
    ASSERT_EQ(::write(file, "abc", 3), 3);
    ::close(file);
    // After the write, which would otherwise leave the file with the present time.
    ASSERT_EQ(::utimensat(chain.back(), "deep.bin", times, 0), 0);
    // Ages each folder through its parent, deepest first, and then closes it. It stops before
    // index 0: the root is young again since the first mkdirat, but a root is walked whatever its
    // own age.
    for (std::size_t i = chain.size() - 1; i > 0; --i) {
        ASSERT_EQ(::utimensat(chain[i - 1], name.c_str(), times, 0), 0);
        ::close(chain[i]);
    }
    ::close(fd);
    const CleanupResult measured = e.run(CleanupMode::measure());
    ASSERT_TRUE(measured);
    EXPECT_EQ(measured->files, 1u);
    EXPECT_EQ(measured->bytes, 3u);
    const CleanupResult deleted = e.run(CleanupMode::remove());
    ASSERT_TRUE(deleted);
    EXPECT_EQ(deleted->files, 1u);
    EXPECT_TRUE(fs::is_empty(e.host(""))); // the emptied chain went too
}
#endif

// An old folder renamed away after it was opened, a young empty one made in its place: the walk keeps
// to the folder it inspected, which has left its place, and never takes the young one for it.
TEST(CleanLocations, AFolderReplacedWhileWalkedIsLeftWithItsReplacement) {
    Engine e;
    e.tree.file(e.host("sub\\inner.bin"), 4, 30);
    e.tree.set_age(e.host("sub"), 30);
    const auto list = e.rules.list_dir;
    e.rules.list_dir = [&, list](std::string_view folder) {
        // The test for sub-old limits the swap to the first listing of sub; a second one would try
        // to rename the new folder onto the old.
        if (std::string(folder).ends_with("\\sub") && !fs::exists(e.host("sub-old"))) {
            fs::rename(e.host("sub"), e.host("sub-old"));
            fs::create_directory(e.host("sub"));
        }
        return list(folder);
    };
    const CleanupResult result = e.run(CleanupMode::remove());
    ASSERT_TRUE(result);
    // inner.bin is old enough to go, but its folder is no longer where the walk found it, so it is
    // left alone.
    EXPECT_EQ(result->files, 0u);
    EXPECT_TRUE(fs::is_directory(e.host("sub")));
    EXPECT_TRUE(fs::exists(e.host("sub-old\\inner.bin")));
}

TEST(CleanLocations, AFileHeldWithoutDeleteSharingIsSkipped) {
    Engine e;
    e.tree.file(e.host("held.tmp"), 50, 30);
    e.tree.file(e.host("free.tmp"), 60, 30);
    // Has to stay alive through the run, as the file is held only as long as this object exists.
    const testing::HeldWithoutDeleteSharing held(e.root() + "\\held.tmp");
    if (!held.held()) GTEST_SKIP() << "no program can refuse deletion here";
    const CleanupResult result = e.run(CleanupMode::remove());
    ASSERT_TRUE(result);
    // A file that cannot be deleted is left out of the total, and the run goes on and still
    // succeeds.
    EXPECT_EQ(result->bytes, 60u);
    EXPECT_TRUE(fs::exists(e.host("held.tmp")));
    EXPECT_FALSE(fs::exists(e.host("free.tmp")));
}

TEST(FolderSize, SumsFilesAndFailsOnAMissingFolder) {
    Engine e;
    // One hour old, and still counted: the size of a folder has no age limit, and files in
    // sub-folders belong to it, 3 + 4 = 7.
    e.tree.file(e.host("a"), 3, 1);
    e.tree.file(e.host("b\\c"), 4, 1);
    std::uint64_t total = 0;
    EXPECT_TRUE(folder_size(e.root(), total));
    EXPECT_EQ(total, 7u);
    EXPECT_FALSE(folder_size(e.temp.file("missing"), total));
}

} // namespace
} // namespace kes::cleanup

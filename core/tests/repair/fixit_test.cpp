/*
 * Checks how run_tool drives the gpu, memory, bin, icons, explorer and memtest jobs without
 * touching a real PC. A test sets the answers of a FakeRepairActions, runs one id with a
 * ProgressLog as its sink, and then compares the outcome, the progress events or the calls that
 * the fake recorded in order. The answers have to be set before the run, and each case of a table
 * gets a new fake and a new log, because both collect what happens to them. Messages are compared
 * as whole texts, so rewording one means changing it here as well.
 */
#include <algorithm>

#include <gtest/gtest.h>

#include "i18n/msg.h"
#include "repair/repair.h"
#include "support/repair_fakes.h"

namespace kes::repair {
namespace {

using testing::FakeRepairActions;
using testing::ProgressLog;

// The language is fixed, so the expected texts don't depend on the language set on the PC that
// runs the tests.
std::string en(const RepairLine& line) {
    return render(line, i18n::Lang::En);
}

// For runs that must end in an outcome. A failed result is reported with the tool's id and
// replaced by an empty outcome, so the test goes on to its comparisons without reading a value
// that isn't there. A run that should end in an error calls run_tool directly.
RepairOutcome run_ok(std::string_view id, FakeRepairActions& actions, ProgressLog& log) {
    auto result = run_tool(id, actions, log.sink());
    EXPECT_TRUE(result.ok()) << id;
    return result.ok() ? std::move(result).value() : RepairOutcome{};
}

// The outcome's message in English, its tone, and whether it asks for a restart.
void expect_outcome(const RepairOutcome& outcome, std::string_view message, RepairTone tone,
                    bool restart = false) {
    // None of these checks ends the test, so a wrong outcome shows its message, tone and restart
    // flag in one run. A case that leaves restart out still asserts that no restart is asked for.
    EXPECT_EQ(en(outcome.message), message);
    EXPECT_EQ(outcome.tone, tone);
    EXPECT_EQ(outcome.restart, restart);
}

// Both the icons and the explorer job end with this text when Explorer stays away.
constexpr const char* kExplorerNotBack = "File Explorer didn't come back. Press Ctrl+Shift+Esc, choose "
                                         "\u201cRun new task\u201d and type explorer.";

TEST(RunTool, AnIdOutsideTheTableIsAnUnknownToolAndTouchesNothing) {
    // Ids are matched exactly: a different case, a trailing space or newline and the empty string
    // are all refused. The refusal has to come before the first progress event and the first call,
    // which is why both logs must stay empty.
    for (const char* id : {"GPU", "", "Sfc", "gpu ", "internet\n", "fixit"}) {
        SCOPED_TRACE(id);
        FakeRepairActions actions;
        ProgressLog log;
        const auto result = run_tool(id, actions, log.sink());
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.error(), "unknown tool");
        EXPECT_TRUE(log.events.empty());
        EXPECT_TRUE(actions.calls.empty());
    }
}

// The chord consists of eight key events, so only a count of 8 earns the good message. With 7
// accepted the chord is incomplete, and the outcome is the same as with none.
TEST(RunTool, GpuSendsTheChordAndTrustsOnlyAFullCount) {
    const struct {
        std::uint32_t accepted;
        const char* message;
        RepairTone tone;
    } cases[] = {
        {8, "Restart signal sent. If the screen flashed, the graphics driver restarted.", RepairTone::Good},
        {7, "Windows blocked the restart signal. Restart your PC instead.", RepairTone::Bad},
        {0, "Windows blocked the restart signal. Restart your PC instead.", RepairTone::Bad},
    };
    // Each key code appears twice: 0x5B, 0x11, 0x10, 0x42 and then the same four in reverse, with
    // 2 added to the second number (0 becomes 2, 1 becomes 3). The order is compared too, so
    // swapping two events fails the test.
    const std::vector<KeyEvent> chord = {{0x5B, 1}, {0x11, 0}, {0x10, 0}, {0x42, 0},
                                         {0x42, 2}, {0x10, 2}, {0x11, 2}, {0x5B, 3}};
    for (const auto& c : cases) {
        FakeRepairActions actions;
        actions.accepted_keys = c.accepted;
        ProgressLog log;
        const RepairOutcome outcome = run_ok("gpu", actions, log);
        expect_outcome(outcome, c.message, c.tone);
        EXPECT_EQ(actions.keys_sent, chord);
        EXPECT_EQ(log.events, (std::vector<RepairProgress>{{0, "Restarting the graphics driver\u2026"}}));
    }
}

// The number of trimmed programs outweighs the size: 5 GB freed with none trimmed is still a
// failure. With one trimmed, 1048576 bytes is the first amount shown as freed. One byte less gives
// the text that nothing extra was there, which still counts as good.
TEST(RunTool, MemoryNeedsATrimmedProgramAndAMegabyteToSayFreed) {
    const struct {
        std::uint64_t freed;
        std::uint32_t trimmed;
        const char* message;
        RepairTone tone;
    } cases[] = {
        {1048575, 1, "Done. There was nothing extra to free right now.", RepairTone::Good},
        {1048576, 1, "Freed 1.0 MB of memory. It fills up again as you use your apps \u2014 that's normal.",
         RepairTone::Good},
        {5ull << 30, 0, "Couldn't free memory from any app.", RepairTone::Bad},
        {0, 0, "Couldn't free memory from any app.", RepairTone::Bad},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freed);
        FakeRepairActions actions;
        actions.memory = {c.freed, c.trimmed, 0, true};
        ProgressLog log;
        const RepairOutcome outcome = run_ok("memory", actions, log);
        expect_outcome(outcome, c.message, c.tone);
        EXPECT_EQ(log.events, (std::vector<RepairProgress>{{0, "Freeing memory\u2026"}}));
    }
}

// The outcome holds a line that isn't rendered yet, so one result can be shown in either language.
// 3u << 20 is 3145728 bytes, exactly 3 MB, and Portuguese writes it with a decimal comma.
TEST(RunTool, FreedSizeFollowsTheLanguageWhenShown) {
    FakeRepairActions actions;
    actions.memory = {3u << 20, 4, 0, true};
    ProgressLog log;
    const RepairOutcome outcome = run_ok("memory", actions, log);
    EXPECT_EQ(render(outcome.message, i18n::Lang::PtBr),
              "3,0 MB de mem\u00f3ria liberados. Ela volta a encher conforme voc\u00ea usa seus aplicativos "
              "\u2014 isso "
              "\u00e9 normal.");
}

// The last reading decides when there is one: items left mean failure even though the empty call
// returned 0. Only when that reading is missing does the call's code count. The first reading
// supplies the size, so 2048 bytes before and an empty bin after give "2 KB freed". Without a
// first reading, or with a bin that was empty from the start, the text just says that the bin is
// empty.
TEST(RunTool, BinJudgesByTheLastReadingThenByTheEmptyCall) {
    using Reading = std::optional<RecycleBinInfo>;
    const struct {
        const char* name;
        Reading before, after;
        // Signed, so the failure 0x80070020 is stored as -2147024864; 0 is success.
        std::int32_t code;
        const char* message;
        RepairTone tone;
    } cases[] = {
        {"one item left", RecycleBinInfo{500, 3}, RecycleBinInfo{20, 1}, 0,
         "Couldn't empty the Recycle Bin completely. 1 item is still there. Some files may be in use.",
         RepairTone::Bad},
        {"items left", RecycleBinInfo{500, 3}, RecycleBinInfo{20, 2}, 0,
         "Couldn't empty the Recycle Bin completely. 2 items are still there. Some files may be in use.",
         RepairTone::Bad},
        {"emptied with its size", RecycleBinInfo{2048, 3}, RecycleBinInfo{0, 0}, 0,
         "Recycle Bin emptied. 2 KB freed.", RepairTone::Good},
        {"first query failed, last empty", std::nullopt, RecycleBinInfo{0, 0}, 0, "Recycle Bin is empty.",
         RepairTone::Good},
        {"was empty already", RecycleBinInfo{0, 0}, RecycleBinInfo{0, 0}, 0, "Recycle Bin is empty.",
         RepairTone::Good},
        {"last query failed, empty call succeeded", RecycleBinInfo{2048, 3}, std::nullopt, 0,
         "Recycle Bin emptied.", RepairTone::Good},
        {"last query failed, empty call failed", RecycleBinInfo{2048, 3}, std::nullopt,
         static_cast<std::int32_t>(0x80070020),
         "Couldn't empty the Recycle Bin completely. Some files may be in use.", RepairTone::Bad},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRepairActions actions;
        actions.bin_readings = {c.before, c.after};
        actions.empty_code = c.code;
        ProgressLog log;
        const RepairOutcome outcome = run_ok("bin", actions, log);
        expect_outcome(outcome, c.message, c.tone);
        // The same three calls are expected in every case, so the bin is emptied even when the
        // first reading failed or already showed no items.
        EXPECT_EQ(actions.calls, (std::vector<std::string>{"bin info", "empty", "bin info"}));
        EXPECT_EQ(log.events, (std::vector<RepairProgress>{{0, "Emptying the Recycle Bin\u2026"}}));
    }
}

// Numbers start at 0, so files(10)[7] ends in iconcache_7.db. The list depends only on n, which
// lets a test call this again to name a path instead of keeping a copy.
std::vector<std::string> files(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
        out.push_back("C:\\Users\\Bob\\AppData\\Local\\Microsoft\\Windows\\Explorer\\iconcache_" +
                      std::to_string(i) + ".db");
    return out;
}

// Of ten files, 2, 5 and 9 use up all their tries and 7 goes at its last one. That leaves seven
// cleared, a warning instead of a good outcome, and the only request for a restart in these tests.
TEST(RunTool, IconsClosesExplorerClearsWithRetriesAndBringsItBack) {
    FakeRepairActions actions;
    actions.icon_files = files(10);
    // The number says how many tries fail before the file can go. The job makes three tries, so
    // these files are still there at the end.
    for (int i : {2, 5, 9})
        actions.failed_tries[files(10)[i]] = 3;
    actions.failed_tries[files(10)[7]] = 2; // goes at the third try
    // Explorer stays away after the kill until it is started…
    ProgressLog log;
    const RepairOutcome outcome = run_ok("icons", actions, log);
    expect_outcome(outcome, "Cleared 7 of 10 icon files; some were in use. Restart your PC to finish.",
                   RepairTone::Warn, true);
    EXPECT_EQ(log.events, (std::vector<RepairProgress>{{0, "Closing File Explorer\u2026"},
                                                       {0, "Clearing saved icons\u2026"},
                                                       {0, "Starting File Explorer\u2026"}}));
    const std::vector<std::string> calls = actions.actions();
    // A shorter list ends the test here, before the indexing below. The positions matter: Explorer
    // is closed and given a second before the cache files are even listed.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0], "kill");
    EXPECT_EQ(calls[1], "sleep 1000");
    EXPECT_EQ(calls[2], "list");
    // A file that never goes is tried three times with a pause after each try.
    const std::string stuck = "remove " + files(10)[2];
    EXPECT_EQ(std::count(calls.begin(), calls.end(), stuck), 3);
    const auto first = std::find(calls.begin(), calls.end(), stuck);
    // Six entries in a row show that the job finishes with one file before it goes on to the next,
    // with nothing else between the tries.
    EXPECT_EQ(std::vector<std::string>(first, first + 6),
              (std::vector<std::string>{stuck, "sleep 300", stuck, "sleep 300", stuck, "sleep 300"}));
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "remove " + files(10)[7]), 3);
    // A pause follows each failed try, even the last one. The three stuck files give 3 * 3 pauses
    // and file 7 adds two before its third try succeeds, eleven in all.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "sleep 300"), 3 * 3 + 2);
    // …so the wait starts it after its four seconds.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "start"), 1);
}

// When Explorer doesn't come back, that message wins over how the clearing went, whether all four
// files were removed or only three. Finding no files is a warning rather than a failure, and
// Explorer is restarted all the same.
TEST(RunTool, IconsOutcomes) {
    const struct {
        const char* name;
        int files;
        int stuck;
        // start_ok answers the request to start Explorer, back says whether it is then seen
        // running. A start that succeeds isn't enough, as the third case shows.
        bool start_ok;
        bool back;
        const char* message;
        RepairTone tone;
    } cases[] = {
        {"no files", 0, 0, true, true,
         "No saved icons were found, so there was nothing to clear. File Explorer was restarted.",
         RepairTone::Warn},
        {"all removed", 4, 0, true, true,
         "Icons cleared. Windows is redrawing them now. If something still looks off, restart your PC.",
         RepairTone::Good},
        {"Explorer never came back", 4, 0, true, false, kExplorerNotBack, RepairTone::Bad},
        {"Explorer can't be started", 4, 1, false, false, kExplorerNotBack, RepairTone::Bad},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRepairActions actions;
        actions.icon_files = files(c.files);
        // Three failures outlast the job's three tries, so one file stays.
        if (c.stuck) actions.failed_tries[files(c.files)[0]] = 3;
        actions.start_ok = c.start_ok;
        actions.comes_back = c.back;
        ProgressLog log;
        const RepairOutcome outcome = run_ok("icons", actions, log);
        // The restart flag is expected to be false here, even where the text suggests restarting
        // the PC: the flag is separate from the wording.
        expect_outcome(outcome, c.message, c.tone);
    }
}

// A link named like a cache file is neither deleted nor counted as a file in use.
TEST(RunTool, IconsPassOverALinkInTheCachesPlace) {
    FakeRepairActions actions;
    actions.icon_files = files(4);
    actions.links.insert(files(4)[1]);
    ProgressLog log;
    const RepairOutcome outcome = run_ok("icons", actions, log);
    expect_outcome(
        outcome,
        "Icons cleared. Windows is redrawing them now. If something still looks off, restart your PC.",
        RepairTone::Good);
    const auto calls = actions.actions();
    // The linked path drops out before a single try is made. The other three files go at their
    // first try, so three removals stand for three files. Had the link counted as in use, the
    // outcome would be a warning with a count.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "remove " + files(4)[1]), 0);
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.starts_with("remove"); }),
              3);
}

// By the time the listing fails, Explorer has already been closed. The error becomes the result of
// the whole run, but the job has to start Explorer first, or the user would be left without a
// taskbar. The running flag and the last progress event show that it did.
TEST(RunTool, IconsListingErrorEndsTheJobOnlyAfterExplorerIsBack) {
    FakeRepairActions actions;
    actions.icon_files = fail(IoError::make(IoErrorKind::PermissionDenied, "Access is denied. (os error 5)"));
    actions.comes_back = true;
    ProgressLog log;
    const auto result = run_tool("icons", actions, log.sink());
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error(), "Access is denied. (os error 5)");
    EXPECT_TRUE(actions.running);
    const auto calls = actions.actions();
    EXPECT_EQ(std::count_if(calls.begin(), calls.end(),
                            [](const std::string& c) { return c.starts_with("remove"); }),
              0);
    EXPECT_EQ(log.events.back(), (RepairProgress{0, "Starting File Explorer\u2026"}));
}

// The first look at Explorer splits the job in two. A running one is killed and waited for, while
// one that isn't running is never killed, only waited for and started. A failed kill with Explorer
// still running is just a warning, since nothing changed.
TEST(RunTool, ExplorerRestartOutcomes) {
    const struct {
        const char* name;
        bool running, kill_ok, start_ok, back;
        const char* message;
        RepairTone tone;
        // Whether a kill was asked for, not whether it worked: the case where it fails has true
        // here as well.
        bool killed;
    } cases[] = {
        {"restarted", true, true, true, true, "File Explorer restarted.", RepairTone::Good, true},
        {"was not running", false, true, true, true, "File Explorer wasn't running. It has been started.",
         RepairTone::Good, false},
        {"was not running and won't start", false, true, false, false, kExplorerNotBack, RepairTone::Bad,
         false},
        {"kill failed, still running", true, false, true, true,
         "Couldn't close File Explorer, so nothing changed. Restarting your PC will fix a frozen taskbar.",
         RepairTone::Warn, true},
        {"killed, never back", true, true, true, false, kExplorerNotBack, RepairTone::Bad, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRepairActions actions;
        actions.running = c.running;
        actions.kill_ok = c.kill_ok;
        actions.start_ok = c.start_ok;
        actions.comes_back = c.back;
        ProgressLog log;
        const RepairOutcome outcome = run_ok("explorer", actions, log);
        expect_outcome(outcome, c.message, c.tone);
        const auto calls = actions.actions();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "kill"), c.killed ? 1 : 0);
        EXPECT_EQ(log.events, (std::vector<RepairProgress>{{0, "Restarting File Explorer\u2026"}}));
    }
}

TEST(RunTool, ExplorerNotRunningIsStartedOnlyAfterFourSeconds) {
    FakeRepairActions actions;
    actions.running = false;
    ProgressLog log;
    run_ok("explorer", actions, log);
    const auto calls = actions.actions();
    // Eight pauses of 500 ms make up the four seconds. After the start, one more pause leads to
    // the check that finds Explorer and ends the wait. Comparing the whole list also shows that no
    // kill was asked for.
    std::vector<std::string> expected(8, "sleep 500");
    expected.push_back("start");
    expected.push_back("sleep 500");
    EXPECT_EQ(calls, expected);
}

// The diagnostic is first started plainly. Only error 740, which says that elevation is needed,
// leads to a second start with a permission request. Another error, such as 2, ends the job at
// once and is shown in the details.
TEST(RunTool, MemtestStartsTheDiagnosticAndAsksForElevationWhenWindowsWantsIt) {
    const std::string open_text =
        "Windows Memory Diagnostic is open. Save your work, then choose \u201cRestart now\u201d. The test "
        "runs for a "
        "few minutes before Windows starts; the result shows on Live monitor afterwards.";
    const struct {
        const char* name;
        // With false the job reports the diagnostic as unavailable and asks for no elevation,
        // although the 42 in that case would let it succeed.
        bool plain;
        std::optional<IoError> start_error;
        // Read the way ShellExecute defines its result: above 32 is success, so 42 means started.
        // 5 is access denied and is shown as a cancelled request, while 2 is an ordinary failure
        // whose number goes into the details.
        std::intptr_t elevated;
        std::string message;
        RepairTone tone;
        std::vector<std::string> details;
        bool asked_elevation;
    } cases[] = {
        {"a folder, a link or missing",
         false,
         std::nullopt,
         42,
         "Windows Memory Diagnostic isn't available on this PC.",
         RepairTone::Bad,
         {},
         false},
        {"started", true, std::nullopt, 42, open_text, RepairTone::Good, {}, false},
        {"elevated",
         true,
         IoError::from_os(740, "The requested operation requires elevation."),
         42,
         open_text,
         RepairTone::Good,
         {},
         true},
        {"elevation refused",
         true,
         IoError::from_os(740, "The requested operation requires elevation."),
         5,
         "Not started \u2014 Windows' permission request was cancelled.",
         RepairTone::Warn,
         {},
         true},
        {"elevated start failed",
         true,
         IoError::from_os(740, "The requested operation requires elevation."),
         2,
         "Couldn't open Windows Memory Diagnostic.",
         RepairTone::Bad,
         {"ShellExecute returned 2"},
         true},
        {"another error",
         true,
         IoError::from_os(2, "The system cannot find the file specified."),
         42,
         "Couldn't open Windows Memory Diagnostic.",
         RepairTone::Bad,
         {"The system cannot find the file specified. (os error 2)"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRepairActions actions;
        actions.plain_file = c.plain;
        actions.elevated = c.elevated;
        actions.scripted.scripts["mdsched.exe"] = {{}, 0, c.start_error};
        ProgressLog log;
        const RepairOutcome outcome = run_ok("memtest", actions, log);
        expect_outcome(outcome, c.message, c.tone);
        std::vector<std::string> details;
        for (const RepairLine& line : outcome.details)
            details.push_back(en(line));
        EXPECT_EQ(details, c.details);
        const auto calls = actions.actions();
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "elevate mdsched.exe"), c.asked_elevation ? 1 : 0);
        // The file check has to be the first call, so that nothing is started from a path that is
        // a folder or a link.
        EXPECT_EQ(calls.front(), "plain mdsched.exe");
        if (c.plain) {
            // front() needs at least one entry. The first one is the plain start, which is made
            // whenever the file check passes, even if an elevated start follows.
            ASSERT_FALSE(actions.scripted.ran.empty());
            EXPECT_TRUE(actions.scripted.ran.front().breakaway); // outlives the program
            EXPECT_TRUE(actions.scripted.ran.front().args.empty());
        }
        EXPECT_EQ(log.events, (std::vector<RepairProgress>{{0, "Opening Windows Memory Diagnostic\u2026"}}));
    }
}

} // namespace
} // namespace kes::repair

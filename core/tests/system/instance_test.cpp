/*
 * Checks how a second copy of the program notices the first: by claiming a named mutex, then
 * finding the other copy's window and handing over to it. Scripted mutexes and a stepping clock
 * fix the answers and move time without real waiting, so the tests can compare attempts, waits and
 * closed handles. Further tests use the platform's mutex, its lock folder on Linux and a real
 * window on Windows. The last test joins the steps through a fake host and checks the decision
 * together with the log lines.
 */
#include "system/instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <thread>

#include <fmt/format.h>

#include "platform/process.h"
#include "support/json.h"
#include "support/settings_fakes.h"

#include "helpers/test_window.h"

#ifndef _WIN32
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include "platform/linux/runtime_dir.h"
#endif

namespace kes::system::instance {
namespace {

using namespace std::chrono_literals;
using testing::LogRecorder;

// A clock whose time moves only when the code sleeps.
class SteppingClock : public Clock {
public:
    std::chrono::nanoseconds now{};
    std::vector<std::chrono::nanoseconds> sleeps;

    LocalDateTime local_now() override { return {}; }
    double wall_now() override { return 0; }
    std::chrono::nanoseconds monotonic_now() override { return now; }
    void sleep(std::chrono::nanoseconds d) override {
        sleeps.push_back(d);
        now += d;
    }
};

// Answers each create_owned with the next scripted answer, the last one repeating.
class ScriptedMutexes : public NamedMutexes {
public:
    // Fresh and Existing both give a handle, Existing with the flag that the mutex was there
    // before; Denied and Broken give errors.
    enum Answer { Fresh, Existing, Denied, Broken };
    std::vector<Answer> answers;
    // What a wait answers: whether the mutex was obtained before the time ran out.
    bool wait_owns = false;
    int creates = 0;
    std::vector<std::uint32_t> waits;
    std::vector<MutexHandle> closed;

    Result<Created> create_owned(std::string_view) override {
        // Past the end of the script the last answer repeats: with {Denied}, attempts 0 to 50 all
        // read index 0. answers must not be empty, because size() - 1 would wrap round.
        const Answer a = answers[std::min<std::size_t>(creates, answers.size() - 1)];
        // The number goes up on failed attempts too, so a handle tells which attempt made it: 101
        // comes from the second.
        const auto handle = static_cast<MutexHandle>(100 + creates++);
        if (a == Denied) return fail(testing::denied());
        if (a == Broken) return fail(IoError::from_os(87, "The parameter is incorrect."));
        return Created{handle, a == Existing};
    }
    bool wait(MutexHandle, std::uint32_t ms) override {
        waits.push_back(ms);
        return wait_owns;
    }
    void close(MutexHandle handle) override { closed.push_back(handle); }
};

// Time slept after denials is taken off the wait. With 1 s and one denial, 200 ms are gone and the
// mutex is waited on for 800 ms; with 200 ms nothing is left and there is no wait at all. Denials
// for 10 s give 50 sleeps of 200 ms and 51 attempts, the last one at the deadline. Sixty days are
// 5,184,000,000 ms, more than 32 bits hold, so the wait is cut to 4,294,967,294.
TEST(InstanceAcquire, AnswersByWhatTheMutexSaysAndRetriesOnlyADenial) {
    using A = ScriptedMutexes;
    const struct {
        const char* name;
        std::vector<A::Answer> answers;
        bool wait_owns;
        std::chrono::milliseconds wait;
        Claim claim;
        int creates;
        std::vector<std::uint32_t> waits;
        // Handles closed: one when the claim ends as Held, none when it is owned, since the handle
        // has to stay open for the hold, and none when no handle was made.
        std::size_t closed;
        std::size_t sleeps;
    } cases[] = {
        {"created here", {A::Fresh}, false, 0ms, Claim::Owned, 1, {}, 0, 0},
        {"held, no wait", {A::Existing}, true, 0ms, Claim::Held, 1, {}, 1, 0},
        {"held, the wait used up by a denial",
         {A::Denied, A::Existing},
         true,
         200ms,
         Claim::Held,
         2,
         {},
         1,
         1},
        {"held until the other copy ends", {A::Existing}, true, 10s, Claim::Owned, 1, {10000}, 0, 0},
        {"held past the wait", {A::Existing}, false, 10s, Claim::Held, 1, {10000}, 1, 0},
        {"a wait of days stops one short of INFINITE",
         {A::Existing},
         false,
         std::chrono::hours(24 * 60),
         Claim::Held,
         1,
         {4'294'967'294u},
         1,
         0},
        {"denied, no wait: one attempt", {A::Denied}, false, 0ms, Claim::AccessDenied, 1, {}, 0, 0},
        {"denied for 10 s: every 200 ms", {A::Denied}, false, 10s, Claim::AccessDenied, 51, {}, 0, 50},
        {"denied, then created", {A::Denied, A::Denied, A::Fresh}, false, 10s, Claim::Owned, 3, {}, 0, 2},
        {"denied, then held with the rest of the wait",
         {A::Denied, A::Existing},
         false,
         1s,
         Claim::Held,
         2,
         {800},
         1,
         1},
        {"any other failure at once", {A::Broken}, false, 10s, Claim::Failed, 1, {}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMutexes mutexes;
        mutexes.answers = c.answers;
        mutexes.wait_owns = c.wait_owns;
        SteppingClock clock;
        EXPECT_EQ(acquire(mutexes, clock, kMutexName, c.wait), c.claim);
        EXPECT_EQ(mutexes.creates, c.creates);
        EXPECT_EQ(mutexes.waits, c.waits);
        EXPECT_EQ(mutexes.closed.size(), c.closed);
        EXPECT_EQ(clock.sleeps, std::vector<std::chrono::nanoseconds>(c.sleeps, 200ms));
    }
}

// The platform's mutex: ownership belongs to a thread on Windows and to an open lock file on Linux,
// so a second claim from another thread meets the first one's hold either way.
TEST(InstanceAcquire, PlatformMutexIsHeldAgainstASecondClaim) {
#ifndef _WIN32
    // A runtime folder of the test's own, named by process id, so its lock file doesn't meet those
    // of a running program.
    const auto runtime =
        std::filesystem::temp_directory_path() / fmt::format("kes-rt-{}", platform::process_id());
    std::filesystem::create_directories(runtime);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
#endif
    const std::string name = fmt::format("Local\\Kestrune.Test.{}", platform::process_id());
    Claim first = Claim::Failed;
    Claim second = Claim::Failed;
    Claim second_waiting = Claim::Failed;
    // Joined before the next claim starts, so the first claim is settled and its thread has ended
    // by then.
    std::thread([&] { first = acquire(name, 0ms); }).join();
    std::thread([&] {
        // With no wait, a mutex that already exists answers Held at once, even though on Windows
        // its owner thread has ended.
        second = acquire(name, 0ms);
        second_waiting = acquire(name, 300ms);
    }).join();
    EXPECT_EQ(first, Claim::Owned);
    EXPECT_EQ(second, Claim::Held);
#ifdef _WIN32
    // The first thread ended without releasing it: an abandoned mutex counts as owned.
    EXPECT_EQ(second_waiting, Claim::Owned);
#else
    // On Linux the hold doesn't end with the thread, so 300 ms of waiting change nothing.
    EXPECT_EQ(second_waiting, Claim::Held);
    std::filesystem::remove_all(runtime);
#endif
}

#ifndef _WIN32
// A runtime folder another user could write in is not trusted: the lock then lives in a folder of the
// user's own under the temporary folder, and when even that one is not the user's, the claim fails.
TEST(InstanceAcquire, OnlyAPrivateRuntimeFolderOfTheUsersOwnIsTrusted) {
    namespace fs = std::filesystem;
    const fs::path work = fs::temp_directory_path() / fmt::format("kes-rt-check-{}", platform::process_id());
    // TMPDIR is pointed at work below, so the fallback is expected there, with the effective user
    // id at the end of its name.
    const fs::path fallback = work / fmt::format("{}{}", platform::kRuntimeFolderPrefix, ::geteuid());
    // The mode is set in a second step because the one used at creation is cut down by the umask.
    const auto make = [](const fs::path& path, fs::perms mode) {
        fs::create_directories(path);
        fs::permissions(path, mode);
    };
    // Copies the value, since the pointer from getenv may not survive a later setenv; none means
    // the variable wasn't set.
    const auto saved = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    // A variable that wasn't set before is removed again instead of being left empty.
    const auto restore = [](const char* name, const std::optional<std::string>& value) {
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    };
    const auto runtime_before = saved("XDG_RUNTIME_DIR");
    const auto tmp_before = saved("TMPDIR");
    struct Case {
        const char* name;
        std::function<void()> arrange; // makes the folders; XDG_RUNTIME_DIR is work/run
        std::optional<fs::path> used;  // none: the claim fails
    };
    const fs::perms open_to_all = fs::perms::all;
    // The link cases point at a folder that would pass by itself, so the link is what is refused.
    // A bad runtime folder leads to the fallback; a bad fallback leaves nothing to use.
    const Case cases[] = {
        {"the user's own, mode 0700", [&] { make(work / "run", fs::perms::owner_all); }, work / "run"},
        {"open to others", [&] { make(work / "run", open_to_all); }, fallback},
        {"a link to a private folder",
         [&] {
             make(work / "real", fs::perms::owner_all);
             fs::create_directory_symlink(work / "real", work / "run");
         },
         fallback},
        {"missing", [] {}, fallback},
        {"missing, the fallback open to others", [&] { make(fallback, open_to_all); }, std::nullopt},
        {"missing, the fallback a link",
         [&] {
             make(work / "real", fs::perms::owner_all);
             fs::create_directory_symlink(work / "real", fallback);
         },
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts over with an empty folder: the lock name is the same in every round, and a lock
        // file left in the fallback by an earlier one would answer Held.
        fs::remove_all(work);
        fs::create_directories(work);
        ::setenv("XDG_RUNTIME_DIR", (work / "run").c_str(), 1);
        ::setenv("TMPDIR", work.c_str(), 1);
        c.arrange();
        const auto folder = platform::runtime_dir();
        EXPECT_EQ(folder ? std::optional<fs::path>(*folder) : std::nullopt, c.used);
        EXPECT_EQ(acquire(fmt::format("Local\\Kestrune.Test.Rt.{}", platform::process_id()), 0ms),
                  c.used ? Claim::Owned : Claim::Failed);
    }
    // Owned by another user (only root can arrange that).
    if (::geteuid() == 0) {
        fs::remove_all(work);
        make(work / "run", fs::perms::owner_all);
        ASSERT_EQ(::chown((work / "run").c_str(), 12345, 12345), 0);
        // The mode is 0700 as required, so the refusal comes from the owner.
        EXPECT_FALSE(platform::check_private_dir((work / "run").string()).ok());
    }
    fs::remove_all(work);
    restore("XDG_RUNTIME_DIR", runtime_before);
    restore("TMPDIR", tmp_before);
}
#endif

// The defaults describe a window that counts as the other copy's main window, still hidden; a case
// changes the field it is about.
struct FakeWindow {
    std::string title = "Kestrune";
    std::string class_name = "Kestrune.Window";
    std::uint32_t pid = 42;
    std::optional<std::string> image = "C:\\Apps\\Kestrune.exe";
    bool visible = false;
    bool throws = false;
};

class FakeProbe : public WindowProbe {
public:
    // Ordered by handle, which is also the order in which enumerate visits the windows.
    std::map<WindowHandle, FakeWindow> windows;

    // Shared by the queries that take a window: one marked throws fails here, like a window that
    // closed while being read.
    const FakeWindow& at(WindowHandle w) {
        const FakeWindow& window = windows.at(w);
        if (window.throws) throw std::runtime_error("gone");
        return window;
    }
    std::string title(WindowHandle w) override { return at(w).title; }
    std::string class_name(WindowHandle w) override { return at(w).class_name; }
    std::uint32_t owner_pid(WindowHandle w) override { return at(w).pid; }
    // Looks up by process and takes the first window with that pid, so windows sharing a pid also
    // share the first one's image. A pid without a window gives none.
    std::optional<std::string> image_path(std::uint32_t pid) override {
        for (const auto& [w, window] : windows) {
            if (window.pid == pid) return window.image;
        }
        return std::nullopt;
    }
    bool visible(WindowHandle w) override { return at(w).visible; }
};

// Runs the callback over the windows in order, as EnumWindows does; the handles it saw.
std::vector<WindowHandle> enumerate(FakeProbe& probe, WindowSearch& search) {
    std::vector<WindowHandle> seen;
    for (const auto& [w, window] : probe.windows) {
        // Noted before the callback runs, so the window that ends the search is in the list too.
        seen.push_back(w);
        if (!find_window_cb(probe, w, search)) break;
    }
    return seen;
}

// The pid 7 differs from the fake windows' 42, so they count as another process unless a case says
// otherwise.
WindowSearch search_record() {
    WindowSearch search;
    search.program_name = "kestrune.exe";
    search.pid = 7;
    return search;
}

// The title must match as a whole, while the class may be our own or a Qt one. An image path that
// can't be read or has no file name doesn't rule a window out; a readable one with another name
// does.
TEST(InstanceWindowSearch, KeepsOnlyTheOtherCopysMainWindows) {
    const struct {
        const char* name;
        FakeWindow window;
        bool candidate;
    } cases[] = {
        {"our window class", {}, true},
        {"a Qt window class", {.class_name = "Qt660QWindowIcon"}, true},
        {"another class", {.class_name = "Chrome_WidgetWin_1"}, false},
        {"the right class, another title", {.title = "Kestrune - Notes"}, false},
        {"a window of this very process", {.pid = 7}, false},
        {"a window without a process", {.pid = 0}, false},
        {"another program", {.image = "C:\\Apps\\notepad.exe"}, false},
        {"the program name in other capitals", {.image = "D:\\X\\KESTRUNE.EXE"}, true},
        {"a process that can't be opened", {.image = std::nullopt}, true},
        {"an image path without a file name", {.image = "C:\\Apps\\"}, true},
        {"a window that fails while being read", {.throws = true}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeProbe probe;
        probe.windows[1] = c.window;
        WindowSearch search = search_record();
        // True asks for the next window. The callback gives it even when reading the window
        // throws, so one bad window doesn't end the search.
        EXPECT_TRUE(find_window_cb(probe, 1, search));
        EXPECT_EQ(search.candidates.size(), c.candidate ? 1u : 0u);
    }
}

TEST(InstanceWindowSearch, StopsAtTheFirstVisibleCandidateKeepingTheHiddenOnesBefore) {
    FakeProbe probe;
    probe.windows[1] = {.visible = false};
    probe.windows[2] = {.title = "Other", .visible = true};
    // Has a pid of its own because the image is looked up by pid: with 42, the image of window 1
    // would be found instead.
    probe.windows[3] = {.pid = 43, .image = std::nullopt, .visible = true};
    probe.windows[4] = {.visible = true};
    WindowSearch search = search_record();
    EXPECT_EQ(enumerate(probe, search), (std::vector<WindowHandle>{1, 2, 3}));
    EXPECT_EQ(search.candidates, (std::vector<Candidate>{{1, false}, {3, true}}));
    // The visible 3 wins over the hidden 1 found before it; among hidden ones alone the first is
    // taken.
    EXPECT_EQ(best_candidate(search), WindowHandle{3});

    search.candidates = {{5, false}, {6, false}};
    EXPECT_EQ(best_candidate(search), WindowHandle{5});
    search.candidates.clear();
    EXPECT_EQ(best_candidate(search), std::nullopt);
}

#ifdef _WIN32
// The real probe finds a hidden window of our class; the record's pid pretends it is another copy's.
TEST(InstanceWindowSearch, FindsARealWindowThroughEnumWindows) {
    const testing::TestWindow window("Kestrune.Window", "Kestrune");
    // Wine without a display has no window station to create windows on.
    if (!window.handle()) GTEST_SKIP() << "no window can be created here (" << window.failure() << ")";
    WindowSearch search = search_for_this_process();
    EXPECT_EQ(search.program_name, "kes_core_tests.exe");
    search.pid = search.pid + 1;
    search_windows(search);
    EXPECT_NE(
        std::find(search.candidates.begin(), search.candidates.end(), Candidate{window.handle(), false}),
        search.candidates.end());
    // With the real pid the same window is left out, as it belongs to this process.
    WindowSearch own = search_for_this_process();
    search_windows(own);
    EXPECT_TRUE(own.candidates.empty());
}
#endif

class FakeHost : public StartupHost {
public:
    Claim answer = Claim::Owned;
    bool throws = false;
    std::optional<WindowHandle> window;
    std::vector<std::chrono::milliseconds> waits;
    std::vector<std::string> names;
    std::vector<WindowHandle> activated;
    int searches = 0;

    Claim claim(std::string_view name, std::chrono::milliseconds wait) override {
        if (throws) throw std::runtime_error("broken");
        names.emplace_back(name);
        waits.push_back(wait);
        return answer;
    }
    std::optional<WindowHandle> find_window() override {
        ++searches;
        return window;
    }
    bool activate(WindowHandle w) override {
        activated.push_back(w);
        return true;
    }
};

// Held and AccessDenied both mean another copy is running, and the start ends even when its window
// isn't found. Failed and an exception let the program start. The argument --relaunched raises the
// wait from 0 to 10 s, but not in first place, where the program's name stands.
TEST(InstanceClaimOrActivate, HandsOverToTheRunningCopyAndStartsAnywayOnFailure) {
    using Level = base::logging::Level;
    const std::vector<std::string> plain = {"kestrune.exe", "--background"};
    const std::vector<std::string> relaunched = {"kestrune.exe", "--relaunched"};
    const struct {
        const char* name;
        std::vector<std::string> args;
        Claim answer;
        bool throws;
        std::optional<WindowHandle> window;
        Start start;
        std::chrono::milliseconds wait;
        std::vector<LogRecorder::Line> log;
    } cases[] = {
        {"owned", plain, Claim::Owned, false, 9, Start::Continue, 0ms, {}},
        {"owned after the relaunch wait", relaunched, Claim::Owned, false, 9, Start::Continue, 10s, {}},
        {"the program's own name doesn't count",
         {"--relaunched"},
         Claim::Owned,
         false,
         9,
         Start::Continue,
         0ms,
         {}},
        {"held, window found",
         plain,
         Claim::Held,
         false,
         9,
         Start::AnotherCopy,
         0ms,
         {{Level::Info, "kes_core::instance", "Another copy is already open; bringing it to the front."}}},
        {"denied after the relaunch wait, no window",
         relaunched,
         Claim::AccessDenied,
         false,
         std::nullopt,
         Start::AnotherCopy,
         10s,
         {{Level::Info, "kes_core::instance",
           "Another copy is already open (still open after the relaunch wait); its window wasn't found."}}},
        {"mutex unavailable",
         plain,
         Claim::Failed,
         false,
         9,
         Start::Continue,
         0ms,
         {{Level::Warn, "kes_core::instance", "Single-instance mutex unavailable; starting anyway"}}},
        {"the check itself fails",
         plain,
         Claim::Owned,
         true,
         9,
         Start::Continue,
         0ms,
         {{Level::Error, "kes_core::instance", "Single-instance check failed; starting anyway"}}},
    };
    LogRecorder* recorder = LogRecorder::instance();
    ASSERT_NE(recorder, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Empties the recorder so that the comparison below sees just this case's lines.
        recorder->take();
        FakeHost host;
        host.answer = c.answer;
        host.throws = c.throws;
        host.window = c.window;
        EXPECT_EQ(claim_or_activate(c.args, host), c.start);
        EXPECT_EQ(recorder->take(), c.log);
        // The host throws before it notes the name and the wait, so the checks below have nothing
        // to compare.
        if (c.throws) continue;
        EXPECT_EQ(host.names, std::vector<std::string>{std::string(kMutexName)});
        EXPECT_EQ(host.waits, std::vector<std::chrono::milliseconds>{c.wait});
        // The window is searched for just in a hand-over, and activated only when that search
        // found one.
        const bool handed_over = c.start == Start::AnotherCopy;
        EXPECT_EQ(host.searches, handed_over ? 1 : 0);
        EXPECT_EQ(host.activated.size(), handed_over && c.window ? 1u : 0u);
    }
}

} // namespace
} // namespace kes::system::instance

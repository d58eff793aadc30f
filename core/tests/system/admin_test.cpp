/*
 * Checks two decisions about elevation: starting an elevated copy of the program, and telling
 * whether the process runs elevated as someone other than the signed-in user. For the first, fake
 * operations append to one list, so the tests compare the order of steps as well as the answer.
 * For the second, a fake probe answers from plain fields that a case changes as needed. Further
 * tests run the real functions.
 */
#include "system/admin.h"

#include <gtest/gtest.h>

#include "support/json.h"
#include "support/settings_fakes.h"

namespace kes::system::admin {
namespace {

using testing::LogRecorder;

struct Recorded {
    std::vector<std::string> calls;
};

// Builds operations that write their calls to r in order. The lambdas hold r by reference, so r
// must outlive the returned operations; program and answer are copied.
RelaunchOps recording_ops(Recorded& r, Result<std::string> program, std::intptr_t answer) {
    RelaunchOps ops;
    ops.own_program = [program] { return program; };
    ops.system32 = [] { return std::string("C:\\Windows\\System32"); };
    ops.set_kill_on_close = [&r](bool on) { r.calls.push_back(on ? "kill on" : "kill off"); };
    ops.shell_execute = [&r, answer](std::string_view verb, std::string_view file,
                                     std::optional<std::string_view> params,
                                     std::optional<std::string_view> cwd) {
        // Missing parameters or a missing folder are written as "-", which keeps them apart from
        // empty ones.
        r.calls.push_back(std::string(verb) + " " + std::string(file) + " " +
                          std::string(params.value_or("-")) + " in " + std::string(cwd.value_or("-")));
        return answer;
    };
    return ops;
}

// An answer above 32 means started, as ShellExecute reports it: 33 passes and 32 fails.
// Kill-on-close goes off before the launch and comes back on when the launch failed. The working
// folder is the program's parent, with the backslash kept for a drive root, or System32 when the
// path has no parent.
TEST(AdminRelaunch, StartsTheElevatedCopyOutsideTheJobAndRestoresTheJobWhenDeclined) {
    const struct {
        const char* name;
        std::string program;
        std::intptr_t answer;
        bool started;
        std::vector<std::string> calls;
    } cases[] = {
        {"started",
         "C:\\Apps\\Kestrune\\kestrune.exe",
         42,
         true,
         {"kill off", "runas C:\\Apps\\Kestrune\\kestrune.exe --relaunched in C:\\Apps\\Kestrune"}},
        {"declined at the prompt",
         "C:\\Apps\\kestrune.exe",
         5,
         false,
         {"kill off", "runas C:\\Apps\\kestrune.exe --relaunched in C:\\Apps", "kill on"}},
        {"exactly 32 is a failure",
         "C:\\kestrune.exe",
         32,
         false,
         {"kill off", "runas C:\\kestrune.exe --relaunched in C:\\", "kill on"}},
        {"no parent folder",
         "kestrune.exe",
         33,
         true,
         {"kill off", "runas kestrune.exe --relaunched in C:\\Windows\\System32"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Recorded r;
        EXPECT_EQ(relaunch_elevated(recording_ops(r, c.program, c.answer)), c.started);
        EXPECT_EQ(r.calls, c.calls);
    }
}

TEST(AdminRelaunch, WithoutItsOwnFileNothingIsStarted) {
    LogRecorder* recorder = LogRecorder::instance();
    ASSERT_NE(recorder, nullptr);
    // Drops lines left by earlier tests, since the recorder is shared by the whole process.
    recorder->take();
    Recorded r;
    // The answer 42 would count as a start, so false comes from the missing path; the empty list
    // shows that the job setting wasn't touched either.
    EXPECT_FALSE(relaunch_elevated(recording_ops(r, fail(testing::denied()), 42)));
    EXPECT_TRUE(r.calls.empty());
    const std::vector<LogRecorder::Line> expected = {
        {base::logging::Level::Warn, "kes_core::system::admin",
         "Couldn't find the app's own file to relaunch it (Access is denied. (os error 5))"}};
    EXPECT_EQ(recorder->take(), expected);
}

struct FakeAccounts : AccountProbe {
    bool elevated = true;
    std::optional<std::string> own_sid = "S-1-5-21-1-1001";
    std::optional<std::string> shell_sid;
    std::optional<std::string> session;
    std::optional<std::string> account;
    bool throws = false;

    bool token_elevated() override {
        if (throws) throw std::runtime_error("broken");
        return elevated;
    }
    std::optional<std::string> token_user_sid() override { return own_sid; }
    std::optional<std::string> shell_user_sid() override { return shell_sid; }
    std::optional<std::string> session_account() override { return session; }
    std::optional<std::string> account_of(const std::string& sid) override {
        // The account name must be looked up for the process's own SID, so own_sid has to be set
        // when this is called.
        EXPECT_EQ(sid, *own_sid);
        return account;
    }
};

// With a shell SID the cases compare the two SIDs; without one, they compare the session's account
// name with the account of the own SID. Both comparisons ignore case, for names also in letters
// such as Á. A missing part or an exception gives false.
TEST(AdminElevation, OtherUserOnlyWhenElevatedAndTheAccountsDiffer) {
    const auto with = [](auto change) {
        FakeAccounts probe;
        change(probe);
        return probe;
    };
    const struct {
        const char* name;
        FakeAccounts probe;
        bool other;
    } cases[] = {
        {"not elevated", with([](FakeAccounts& p) { p.elevated = false, p.shell_sid = "S-1-5-21-1-1002"; }),
         false},
        {"no own SID",
         with([](FakeAccounts& p) { p.own_sid = std::nullopt, p.shell_sid = "S-1-5-21-1-1002"; }), false},
        {"the shell runs as another user", with([](FakeAccounts& p) { p.shell_sid = "S-1-5-21-1-1002"; }),
         true},
        {"the shell's SID in other capitals", with([](FakeAccounts& p) { p.shell_sid = "s-1-5-21-1-1001"; }),
         false},
        {"no shell: the account names differ",
         with([](FakeAccounts& p) { p.session = "PC\\Ana", p.account = "PC\\Administrator"; }), true},
        {"no shell: names in other capitals",
         with([](FakeAccounts& p) { p.session = "PC\\ÁNA", p.account = "pc\\ána"; }), false},
        {"no shell: no session account", with([](FakeAccounts& p) { p.account = "PC\\Administrator"; }),
         false},
        {"no shell: no account of the SID", with([](FakeAccounts& p) { p.session = "PC\\Ana"; }), false},
        {"a failure inside", with([](FakeAccounts& p) { p.throws = true; }), false},
    };
    // Copied because the probe's methods aren't const while the table is.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(is_elevated_as_other_user(c.probe), c.other);
    }
}

// Under Wine the process runs as the signed-in user, so the real probe must answer no.
TEST(AdminElevation, ThisProcessRunsAsTheSignedInUser) {
    EXPECT_FALSE(is_elevated_as_other_user());
}

#ifndef _WIN32
TEST(AdminShellExecute, IsNotSupportedOnTheSimulatedPc) {
    LogRecorder* recorder = LogRecorder::instance();
    ASSERT_NE(recorder, nullptr);
    recorder->take();
    // The launch reports failure and logs exactly one line; its end, where the verb is named, is
    // what gets compared.
    EXPECT_FALSE(relaunch_elevated());
    const auto lines = recorder->take();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].message.ends_with("with the verb \"runas\" is not supported here"))
        << lines[0].message;
}
#endif

} // namespace
} // namespace kes::system::admin

/*
 * Checks which targets open_target hands to Explorer, in what form, and what it logs. The start
 * function passed in by open_recorded starts nothing: it keeps each command and answers with the
 * errors the test supplied. The tests then compare the commands and log lines with the expected
 * ones. A real temporary folder is used because a path is opened only when it is an existing
 * folder.
 */
#include "system/open.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "base/applog.h"
#include "base/paths.h"
#include "base/unicode.h"
#include "platform/files.h"
#include "support/json.h"
#include "support/settings_fakes.h"
#include "support/temp_folder.h"

namespace kes::system::open {
namespace {

using testing::LogRecorder;

struct Opened {
    std::vector<proc::Cmd> started;
    std::vector<std::string> log;
};

// Opens the target with a start function that records every command and answers with the errors.
Opened open_recorded(std::string_view target, std::vector<IoError> errors = {}) {
    LogRecorder* recorder = LogRecorder::instance();
    EXPECT_NE(recorder, nullptr);
    // Drops lines left by earlier calls, so the returned log holds only this target's.
    recorder->take();
    Opened out;
    open_target(
        [&](const proc::Cmd& cmd) -> Result<void> {
            // Kept before the answer is chosen, so a start that fails is counted as well.
            out.started.push_back(cmd);
            if (errors.empty()) return {};
            const IoError e = errors.front();
            // Each error answers one call; once they run out, starting succeeds.
            errors.erase(errors.begin());
            return fail(e);
        },
        target);
    for (const auto& line : recorder->take()) {
        EXPECT_EQ(line.target, "kes_core::system::open");
        out.log.push_back(line.message);
    }
    return out;
}

TEST(OpenTarget, OpensLinksAndExistingDriveFoldersThroughExplorerAndRefusesTheRest) {
    const testing::TempFolder temp;
    // This file exists so that its refusal below shows a path must be a folder, not merely be
    // present.
    ASSERT_TRUE(base::applog::rewrite_file(temp.file("file.txt"), "x").ok());
    ASSERT_TRUE(platform::create_dir_all(temp.file("a,b")).ok()); // exists, and still refused
    // Targets are trimmed before they are judged: U+0085 at the end is dropped and the link opens,
    // but inside a link it is refused. A comma in a link becomes %2C, while a folder with a comma
    // is refused, since a path rewritten that way would name another folder.
    const struct {
        std::string target;
        std::optional<std::string> opened; // the argument Explorer gets; none: refused
    } cases[] = {
        {"  HTTPS://Example.COM/Path?q=1  ", "HTTPS://Example.COM/Path?q=1"},
        {"\u00a0http://x\u3000", "http://x"},
        {"https://", std::nullopt},
        {"http://", std::nullopt},
        {"https:", std::nullopt},
        {"https:example.com", std::nullopt},
        {"ms-settings:", "ms-settings:"},
        {"ms-settings:privacy-general", "ms-settings:privacy-general"},
        {"MS-WINDOWS-STORE:", "MS-WINDOWS-STORE:"},
        {"mailto:help@example.com", "mailto:help@example.com"},
        {"file:///C:/Windows", std::nullopt},
        {"ftp://example.com", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"https://example.com/\"a\" /select", std::nullopt},
        {"https://example.com/\ta", std::nullopt},
        {"https://example.com/\x7f/", std::nullopt},
        {"https://example.com/\u0085a", std::nullopt},
        {"https://example.com/a\u0085", "https://example.com/a"},
        // Explorer splits its argument at commas into switches.
        {"https://x,/select,C:\\Windows\\notepad.exe", "https://x%2C/select%2CC:\\Windows\\notepad.exe"},
        {"mailto:a@example.com,b@example.com", "mailto:a@example.com%2Cb@example.com"},
        {temp.file("a,b"), std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {temp.path(), temp.path()},
        {temp.path() + "\\", temp.path() + "\\"},
        {fmt::format(" {} ", temp.path()), temp.path()},
        {temp.file("file.txt"), std::nullopt},
        {temp.file("missing"), std::nullopt},
        {temp.path().substr(0, 2), std::nullopt},
        {"\\\\server\\share", std::nullopt},
        {"//server/share", std::nullopt},
        {"\\/server/share", std::nullopt},
        {"\\\\?\\" + temp.path(), std::nullopt},
        {"\\\\.\\C:", std::nullopt},
        {"\\Windows", std::nullopt},
        {"Windows", std::nullopt},
    };
    const std::string explorer = base::paths::join(base::paths::windows_dir(), "explorer.exe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const Opened o = open_recorded(c.target);
        if (!c.opened) {
            EXPECT_TRUE(o.started.empty());
            ASSERT_EQ(o.log.size(), 1u);
            EXPECT_TRUE(o.log[0].starts_with("Refused to open ")) << o.log[0];
            continue;
        }
        ASSERT_EQ(o.started.size(), 1u);
        EXPECT_EQ(o.started[0].program, explorer);
        EXPECT_EQ(o.started[0].args, std::vector<std::string>{*c.opened});
        EXPECT_TRUE(o.started[0].breakaway);
        // The log shows the target as given apart from the trimming: a comma that reaches Explorer
        // as %2C is still a comma here.
        EXPECT_EQ(o.log, std::vector<std::string>{"Opened " + std::string(base::unicode::trim(c.target))});
    }
}

TEST(OpenTarget, LogsTheTrimmedTargetCutToTwoHundredCharacters) {
    std::string long_target = "  ";
    // Each é takes two bytes in UTF-8, so the 200 kept are 400 bytes: the cut counts characters,
    // and the two leading spaces are gone before it counts.
    for (int i = 0; i < 1000; ++i)
        long_target += "é";
    const Opened refused = open_recorded(long_target);
    std::string expected = "Refused to open ";
    for (int i = 0; i < 200; ++i)
        expected += "é";
    EXPECT_EQ(refused.log, std::vector<std::string>{expected});

    // The first denial answers the start outside the job and the second the retry inside it;
    // together they give a single log line.
    const Opened failed = open_recorded("https://example.com", {testing::denied(), testing::denied()});
    EXPECT_EQ(failed.started.size(), 2u) << "breaking away was refused, so it was started inside the job";
    EXPECT_FALSE(failed.started.back().breakaway);
    EXPECT_EQ(failed.log,
              std::vector<std::string>{"Couldn't open https://example.com: Access is denied. (os error 5)"});

    EXPECT_EQ(log_excerpt("abc", 2), "ab");
    // The three characters kept are five bytes (1 + 2 + 2); a cut at three bytes would leave just
    // "aç".
    EXPECT_EQ(log_excerpt("ação", 3), "açã");
    EXPECT_EQ(log_excerpt("ab", 200), "ab");
}

} // namespace
} // namespace kes::system::open

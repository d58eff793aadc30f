/*
 * Checks logging from its text helpers up to the files on disk. The first tests call the helpers
 * directly: scrubbing the profile path, turning targets into logger names, line endings, marks for
 * bidirectional controls and tails. The ApplogFiles tests point a Logger at a temporary folder and
 * compare what it leaves in app.log, app.log.1 and crash.log. Thread labels depend on the calling
 * thread, so tests of them start their own threads and join them before looking at the results.
 */
#include "base/applog.h"

#include <future>
#include <regex>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/thread_name.h"
#include "platform/files.h"
#include "support/temp_folder.h"

#ifndef _WIN32
#include <unistd.h>

#include "platform/linux/sim_pc.h"
#endif

namespace kes::base::applog {
namespace {

// Widens byte by byte, so it is right for ASCII only: the two UTF-8 bytes of é would become two
// elements.
std::u32string u32(std::string_view ascii) {
    return std::u32string(ascii.begin(), ascii.end());
}

// A file that can't be read gives a visible marker, so it can't be mistaken for an empty one.
std::string read(const std::string& path) {
    return platform::read_file(path).value_or("<missing>");
}

// A failed ASSERT returns from this helper only; the calling test is marked failed but goes on.
void write(const std::string& path, const std::string& bytes) {
    ASSERT_TRUE(rewrite_file(path, bytes).ok());
}

TEST(ApplogScrub, ReplacesEveryWrittenFormOfTheProfileAsAWholeName) {
    const ScrubList list = build_scrub_list("C:\\Users\\Bob");
    // A letter, digit, dot, hyphen or underscore after the match continues the name, so Bobby and
    // Bob.old stay. A slash, quote, space or the end of the text closes it.
    const struct {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {"Saved C:\\users\\BOB\\notes.txt", "Saved %USERPROFILE%\\notes.txt"},
        {"C:/Users/Bob/x", "%USERPROFILE%/x"},
        {"C:\\\\Users\\\\Bob\\\\x", "%USERPROFILE%\\\\x"},
        {"C:\\Users\\Bobby", "C:\\Users\\Bobby"},
        {"C:\\Users\\Bob.old", "C:\\Users\\Bob.old"},
        {"C:\\Users\\Bob-2", "C:\\Users\\Bob-2"},
        {"C:\\Users\\Bob_x", "C:\\Users\\Bob_x"},
        {"C:\\Users\\Bobé", "C:\\Users\\Bobé"},
        {"at C:\\Users\\Bob", "at %USERPROFILE%"},
        {"\"C:\\Users\\Bob\" and C:\\Users\\Bob x", "\"%USERPROFILE%\" and %USERPROFILE% x"},
        {"xC:\\Users\\Bob", "x%USERPROFILE%"}, // only the end of a match is tested
    };
    for (const auto& c : cases)
        EXPECT_EQ(scrub(list, c.in), c.out) << c.in;
}

TEST(ApplogScrub, ComparesLettersBeyondAsciiWithoutCase) {
    const ScrubList list = build_scrub_list("C:\\Users\\Élodie");
    // É and é are different bytes in UTF-8, so folding ASCII letters alone would miss this match.
    EXPECT_EQ(scrub(list, "C:\\USERS\\éLODIE\\a"), "%USERPROFILE%\\a");
    EXPECT_EQ(scrub(list, "C:\\Users\\Élodie2"), "C:\\Users\\Élodie2");
}

TEST(ApplogScrub, BuildsTheListLongestFirstInTheOrderAdded) {
    // The form with doubled backslashes has 14 characters and comes first; the other two have 12
    // each and keep the order they were added in.
    EXPECT_EQ(build_scrub_list("C:/Users/./Bob/"),
              (ScrubList{u32("C:\\\\Users\\\\Bob"), u32("C:\\Users\\Bob"), u32("C:/Users/Bob")}));
    for (const auto& profile :
         {std::optional<std::string>(), std::optional<std::string>("C:\\"), std::optional<std::string>("")}) {
        EXPECT_TRUE(build_scrub_list(profile).empty());
    }
    EXPECT_EQ(scrub({}, "C:\\Users\\Bob"), "C:\\Users\\Bob");
}

TEST(ApplogScrub, SortsByLengthKeepingTiesInOrder) {
    // bb and cc tie, as do a and e, so the sort has to be stable.
    ScrubList list{u32("bb"), u32("a"), u32("cc"), u32("dddd"), u32("e")};
    sort_scrub_list(list);
    EXPECT_EQ(list, (ScrubList{u32("dddd"), u32("bb"), u32("cc"), u32("a"), u32("e")}));
}

TEST(ApplogScrub, NormalisesTheProfileLexically) {
    // Only the text is worked on, not the disk. A .. removes the part before it and is dropped at
    // a drive root, but stays when a relative path has nothing left to remove: a\..\..\b gives
    // ..\b.
    const struct {
        std::string_view in;
        std::string_view out;
    } cases[] = {
        {"C:/Users/./Bob/", "C:\\Users\\Bob"},
        {"C:\\Users\\x\\..\\Bob", "C:\\Users\\Bob"},
        {"C:\\..\\Bob", "C:\\Bob"},
        {"a\\..\\..\\b", "..\\b"},
        {"\\\\srv\\home\\bob", "\\srv\\home\\bob"},
        {".\\.", "."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(normalize_profile(c.in), c.out) << c.in;
}

TEST(ApplogNames, WritesTargetsAsLoggerNames) {
    // Only a whole first segment kes_core is renamed, so kes_core_extra keeps its name.
    const struct {
        std::string_view target;
        std::string_view name;
    } cases[] = {
        {"kes_core", "kestrune"},
        {"kes_core::system::paths", "kestrune.system.paths"},
        {"Kestrune::bridge::home", "Kestrune.bridge.home"},
        {"kes_core_extra::x", "kes_core_extra.x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(logger_name(c.target), c.name);
}

TEST(ApplogText, EndsEveryLineWithCrLf) {
    // An existing CRLF is not doubled, and the last line gets an ending even when the input has
    // none.
    EXPECT_EQ(crlf_lines("a\r\nb\nc"), "a\r\nb\r\nc\r\n");
    EXPECT_EQ(crlf_lines(""), "\r\n");
}

TEST(ApplogText, WritesBidirectionalControlsAsMarks) {
    // U+202E makes the text after it display reversed, so this name would look like Evilexe.jpg.
    // Hebrew letters and the mark U+200F pass unchanged.
    EXPECT_EQ(mark_bidi_controls("Evil\u202Egpj.exe \u2068x\u2069 \u05D0 \u200F"),
              "Evil<U+202E>gpj.exe <U+2068>x<U+2069> \u05D0 \u200F");
    // \xE2 is also the first UTF-8 byte of these controls; alone at the end it must come back as
    // it was.
    EXPECT_EQ(mark_bidi_controls("plain \xE2"), "plain \xE2");
    // Each end of both ranges, and what stands just outside them.
    EXPECT_EQ(mark_bidi_controls("\u2029\u202A\u202E\u202F \u2065\u2066\u2069\u206A"),
              "\u2029<U+202A><U+202E>\u202F \u2065<U+2066><U+2069>\u206A");
}

TEST(ApplogText, TailsByCharacters) {
    // é takes two bytes, so counting bytes would return it without the d.
    EXPECT_EQ(tail_chars("abcdé", 2), "dé");
    EXPECT_EQ(tail_chars("abc", 5), "abc");
    EXPECT_EQ(tail_chars("abc", 0), "");
}

class ApplogFiles : public ::testing::Test {
protected:
    // Declared before logger, which needs its path: members are built in this order and destroyed
    // in reverse.
    testing::TempFolder folder;
    Logger logger{folder.path(), build_scrub_list("C:\\Users\\Bob")};

    std::string app_log() { return read(folder.file("app.log")); }
};

TEST_F(ApplogFiles, WritesOneScrubbedLinePerRecord) {
    logger.log(base::logging::Level::Info, "kes_core::applog", "Saved C:\\users\\BOB\\x.txt");
    logger.log(base::logging::Level::Warn, "kes_core", "careful");
    logger.log(base::logging::Level::Debug, "kes_core", "not written");
    logger.log(base::logging::Level::Trace, "kes_core", "not written");
    logger.log(base::logging::Level::Error, "Kestrune::window", "broken");
    // Replaces the changing timestamps with T. One of another shape would stay in the text and
    // fail the comparison.
    const std::regex line(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} )");
    const std::string text = std::regex_replace(app_log(), line, "T ");
    EXPECT_EQ(text, "T INFO [MainThread] kestrune.applog: Saved %USERPROFILE%\\x.txt\r\n"
                    "T WARNING [MainThread] kestrune: careful\r\n"
                    "T ERROR [MainThread] Kestrune.window: broken\r\n");
}

TEST_F(ApplogFiles, ContinuationLinesCarryNoPrefix) {
    logger.write_record("INFO", "MainThread", "kestrune", "one\r\ntwo\nthree");
    const std::string text = app_log();
    EXPECT_THAT(text, ::testing::EndsWith(" INFO [MainThread] kestrune: one\r\ntwo\r\nthree\r\n"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST_F(ApplogFiles, RotatesBeforeALineWouldReachTheLimit) {
    write(folder.file("app.log"), std::string(262'000, 'x'));
    write(folder.file("app.log.1"), "older generation");
    const std::string message(150, 'm');
    // The prefix and line ending add 54 bytes to the 150 of the message. That 204-byte line must
    // start a new app.log, while the full one replaces the older generation.
    logger.write_record("INFO", "MainThread", "kestrune", message);
    EXPECT_EQ(read(folder.file("app.log.1")), std::string(262'000, 'x'));
    EXPECT_THAT(app_log(), ::testing::EndsWith(message + "\r\n"));
    EXPECT_LT(app_log().size(), 300u);
}

TEST_F(ApplogFiles, KeepsWritingBelowTheLimitAndPutsAnOversizedLineWhole) {
    write(folder.file("app.log"), std::string(100, 'x'));
    logger.write_record("INFO", "MainThread", "kestrune", "short");
    EXPECT_THAT(app_log(), ::testing::StartsWith(std::string(100, 'x')));
    EXPECT_FALSE(platform::file_size(folder.file("app.log.1")));

    // No rotation can make this line fit, so it is written whole rather than cut.
    const std::string huge(kSizeLimit + 10, 'h');
    logger.write_record("INFO", "MainThread", "kestrune", huge);
    EXPECT_THAT(app_log(), ::testing::EndsWith(huge + "\r\n"));
    // The exact size shows that the earlier content is gone from app.log; the sample line only
    // supplies the length of the prefix and ending.
    EXPECT_EQ(app_log().size(),
              huge.size() +
                  std::string_view("2025-01-01 00:00:00,000 INFO [MainThread] kestrune: \r\n").size());
}

TEST_F(ApplogFiles, LabelsThreads) {
    std::thread([&] {
        // The name belongs to the running thread, so it is set inside the thread that asks for the
        // label.
        base::thread_name::set("job apps_scan");
        logger.write_record("INFO", thread_label(), "kestrune", "named");
    }).join();
    std::string unnamed_label;
    std::thread([&] { unnamed_label = thread_label(); }).join();
    EXPECT_THAT(app_log(), ::testing::HasSubstr("[job apps_scan] kestrune: named"));
    EXPECT_TRUE(std::regex_match(unnamed_label, std::regex(R"(ThreadId\([0-9]+\))"))) << unnamed_label;
    EXPECT_NE(unnamed_label, "ThreadId(1)");
    EXPECT_EQ(thread_label(), "MainThread");
}

TEST(ApplogThreads, NumbersThreadsInTheOrderTheyAreCreated) {
    // The second thread asks first; the first one still has the lower number.
    std::promise<void> second_asked;
    std::future<void> asked = second_asked.get_future();
    std::string first;
    std::string second;
    // The number has to be fixed by start itself. If it were given out at the first thread_label
    // call, b would get the lower one, since a waits until b has asked.
    std::thread a = base::thread_name::start([&] {
        asked.wait();
        first = thread_label();
    });
    std::thread b = base::thread_name::start([&] {
        second = thread_label();
        second_asked.set_value();
    });
    b.join();
    a.join();
    std::smatch m1;
    std::smatch m2;
    ASSERT_TRUE(std::regex_match(first, m1, std::regex(R"(ThreadId\(([0-9]+)\))"))) << first;
    ASSERT_TRUE(std::regex_match(second, m2, std::regex(R"(ThreadId\(([0-9]+)\))"))) << second;
    // Compared as numbers, because as text "10" would sort before "9".
    EXPECT_LT(std::stoull(m1[1]), std::stoull(m2[1]));
}

TEST_F(ApplogFiles, CrashHookWritesCriticalRecordAndCrashLog) {
    std::thread([&] {
        base::thread_name::set("job apps_scan");
        // Called directly, without a real failure, on a named thread whose label must appear in
        // both files.
        crash_hook(logger,
                   base::panic::FailureInfo{"core/src/x.cpp", 12, 5, "it broke in C:\\Users\\Bob\\y"});
    }).join();
    const std::string log = app_log();
    EXPECT_THAT(log, ::testing::HasSubstr(
                         " CRITICAL [job apps_scan] kestrune: Unhandled error in thread job apps_scan"
                         "\r\npanicked at core/src/x.cpp:12:5:\r\nit broke in %USERPROFILE%\\y\r\n"));
    const std::string crash = read(folder.file("crash.log"));
    // Unlike app.log, this timestamp has no milliseconds. [\s\S]* accepts further lines after the
    // message, and the ending demands exactly one blank line.
    const std::regex expected(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d Unhandled error in thread job apps_scan)"
                              R"(\r\npanicked at core/src/x\.cpp:12:5:\r\nit broke in %USERPROFILE%\\y\r\n)"
                              R"([\s\S]*[^\n]\r\n\r\n)");
    EXPECT_TRUE(std::regex_match(crash, expected)) << crash;
}

TEST_F(ApplogFiles, RewritesAndReadsLogText) {
    // Longer than the next write, so a rewrite that didn't truncate would leave its tail behind.
    write(folder.file("t.log"), "first version that is long");
    // The literal is split because d is a hex digit and would otherwise be read as part of \xFF.
    write(folder.file("t.log"), "a\r\nb\rc\n\xFF"
                                "d");
    // CRLF, a lone CR and LF all come back as LF, and the invalid byte becomes U+FFFD.
    EXPECT_EQ(read_log_text(folder.path(), "t.log"), "a\nb\nc\n\xEF\xBF\xBD"
                                                     "d");
    EXPECT_EQ(read_log_text(folder.path(), "missing.log"), "");
}

#ifndef _WIN32
TEST_F(ApplogFiles, RefusesToWriteThroughALinkedFile) {
    write(folder.file("target.log"), "");
    // symlink needs the host's path, not the simulated Windows one.
    const auto host = [&](const std::string& name) {
        return platform::sim::to_host(folder.file(name))->string();
    };
    ASSERT_EQ(::symlink(host("target.log").c_str(), host("app.log").c_str()), 0);
    const auto opened = open_no_link(folder.file("app.log"), platform::OpenFor::Append);
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error().kind, IoErrorKind::PermissionDenied);
    EXPECT_EQ(opened.error().text, folder.file("app.log") + " is a link; not written through it");
    logger.write_record("INFO", "MainThread", "kestrune", "dropped");
    // The record is dropped: following the link would have put it here.
    EXPECT_EQ(read(folder.file("target.log")), "");
}
#endif

} // namespace
} // namespace kes::base::applog

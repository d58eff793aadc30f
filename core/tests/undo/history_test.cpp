/*
 * Exercises the undo log, a JSON list kept as changes.json in a folder, from its exact bytes to
 * its behaviour under faults, contention and sudden death. Most tests plant bytes or install a
 * fault, call the history functions, and then compare three things: the returned value or rendered
 * message, the notice handed out by take_notice, and what is left on disk. A notice is taken after
 * the call that raised it, and taking it clears it, so the order of those calls matters. Later
 * tests run threads, writer processes and a killed child against one folder and count the entries
 * that survive.
 */
#include "undo/history.h"

#include <atomic>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <thread>

#ifndef _WIN32
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/linux/sim_pc.h"
#endif

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/file_system.h"
#include "base/paths.h"
#include "helpers/test_child.h"
#include "helpers/writers.h"
#include "support/fakes.h"
#include "support/json.h"
#include "support/settings_fakes.h"
#include "support/temp_folder.h"

namespace kes::undo::history {
namespace {

using testing::parse;

using std::chrono::milliseconds;

// Gives each test its own folder and a History built on controllable parts. Faults are installed
// on fs, while real_fs plants and inspects files, so a check still works while a fault is active.
class HistoryTest : public ::testing::Test {
protected:
    testing::TempFolder folder;
    // Time comes from here, which is why tests can name exact timestamps, and requested waits are
    // noted in its sleeps list.
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    std::shared_ptr<Ids> ids = std::make_shared<testing::CountingIds>();
    std::shared_ptr<RealFs> real_fs = std::make_shared<RealFs>(ids);
    std::shared_ptr<testing::FaultyFs> fs = std::make_shared<testing::FaultyFs>(ids);
    // Declared last because its initializer uses the folder, file system, clock and ids above;
    // members are built in declaration order.
    History history{folder.path(), fs, clock, ids, folder_lock_for(folder.path())};

    std::string log_path() const { return base::paths::join(folder.path(), "changes.json"); }
    // A folder that can't be listed yields a name no test expects, so the comparison fails visibly
    // instead of passing as an empty folder.
    std::set<std::string> folder_names() const {
        const auto names = base::paths::list_dir(folder.path());
        return names ? std::set<std::string>(names->begin(), names->end())
                     : std::set<std::string>{"<unlisted>"};
    }
    // Reads through real_fs with no practical size limit. A failed read gives text that is not
    // JSON, so it can't be taken for an empty log.
    std::string log_text() { return real_fs->read(log_path(), SIZE_MAX).value_or("<missing>"); }
    // The assertion returns from this helper alone; the calling test runs on after a failed write,
    // though it is marked failed.
    void put_log(std::string_view bytes) { ASSERT_TRUE(real_fs->write(log_path(), bytes).ok()); }

    // Builds an entry with one fixed operation, so tests vary just the title, key and source.
    // RemembersRecordedOperationsByCanonicalText relies on this exact operation.
    UndoEntrySpec change(std::string title, std::optional<std::string> key = std::nullopt,
                         std::string source = "optimize") {
        return {{parse(R"({"op": "spi", "set": 4115, "value": true})")},
                std::move(title),
                "tweaks",
                std::move(source),
                std::move(key)};
    }
};

TEST_F(HistoryTest, RecordsTheFirstEntryInTheFixedLayout) {
    const auto id = record(history, change("Turned off “fade”", "menu_fade"));
    ASSERT_TRUE(id.ok());
    // The id is 32 characters long, a width the kill test depends on when it cuts a stream of ids
    // apart.
    EXPECT_EQ(*id, "00000000000000000000000000000001");
    EXPECT_EQ(log_text(), "[\r\n"
                          "  {\r\n"
                          "    \"id\": \"00000000000000000000000000000001\",\r\n"
                          "    \"v\": 1,\r\n"
                          "    \"time\": \"2025-01-05T14:03:09\",\r\n"
                          "    \"title\": \"Turned off \\u201cfade\\u201d\",\r\n"
                          "    \"group\": \"tweaks\",\r\n"
                          "    \"undone\": false,\r\n"
                          "    \"undo\": [\r\n"
                          "      {\r\n"
                          "        \"op\": \"spi\",\r\n"
                          "        \"set\": 4115,\r\n"
                          "        \"value\": true\r\n"
                          "      }\r\n"
                          "    ],\r\n"
                          "    \"key\": \"menu_fade\",\r\n"
                          "    \"source\": \"optimize\"\r\n"
                          "  }\r\n"
                          "]");
    // An empty key is treated like no key: the stored entry has no "key" member at all, rather
    // than an empty one.
    ASSERT_TRUE(record(history, change("Second", std::string(""))).ok());
    const auto all = entries(history).value();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[1].find("key"), nullptr);
}

TEST_F(HistoryTest, ReadsEmptyLogsAsEmptyWithoutNotice) {
    // Zero bytes, null, an empty object and an empty list all count as an empty log, with or
    // without blanks around them, and a byte order mark before the list is accepted. A non-empty
    // object is a different matter, see SetsALogThatHoldsNoListAside.
    for (std::string_view bytes : {"", "\xEF\xBB\xBF[]", "{}", "[]", "null", " { } "}) {
        put_log(bytes);
        EXPECT_TRUE(pending_entries(history, std::nullopt, std::nullopt).value().empty()) << bytes;
        EXPECT_EQ(take_notice(history).kind, UndoLogNotice::Kind::None) << bytes;
        // Reading must not tidy the file either: the planted bytes stay exactly as they were.
        EXPECT_EQ(log_text(), bytes) << "nothing is set aside";
    }
    // A log that does not exist reads as empty too, and is not an error.
    ASSERT_TRUE(real_fs->remove(log_path()).ok());
    EXPECT_TRUE(entries(history).value().empty());
}

TEST_F(HistoryTest, KeepsOnlyObjectEntriesAndUnknownKeysOnRewrite) {
    // The number and the string are dropped when the list is rewritten, while the object keeps its
    // unknown "extra" member, nested null included, and its member order. "undone" is replaced in
    // place rather than moved to the end.
    put_log(R"([1, {"id": "a", "undone": false, "extra": [1, {"x": null}], "group": "tweaks"}, "s"])");
    ASSERT_TRUE(update_entry(history, "a", {{"undone", JsonValue(true)}}).ok());
    EXPECT_EQ(log_text(),
              "[\r\n  {\r\n    \"id\": \"a\",\r\n    \"undone\": true,\r\n    \"extra\": [\r\n      1,\r\n"
              "      {\r\n        \"x\": null\r\n      }\r\n    ],\r\n    \"group\": \"tweaks\"\r\n  }\r\n]");
}

// An entry is pending when "undone" is exactly false; 0 (entry 2) and an absent member (entry 3)
// don't qualify. A "v" of 2 hides entry 4, while the string "2", negative numbers and even one too
// large for a machine integer don't hide theirs.
TEST_F(HistoryTest, SelectsPendingEntries) {
    put_log(R"([
        {"id": "1", "undone": false, "group": "tweaks", "source": "optimize", "key": "k"},
        {"id": "2", "undone": 0, "group": "tweaks"},
        {"id": "3", "group": "tweaks"},
        {"id": "4", "undone": false, "v": 2},
        {"id": "5", "undone": false, "v": "2"},
        {"id": "6", "undone": false, "v": -7},
        {"id": "7", "undone": false, "group": "startup"},
        {"id": "8", "undone": false, "source": "", "group": "startup"},
        {"id": "9", "undone": false, "source": 5},
        {"id": "10", "undone": true, "source": "optimize"},
        {"id": "11", "undone": false, "source": "advanced", "key": "k"},
        {"id": "12", "undone": false, "v": -123456789012345678901234567890123456789012}
    ])");
    // Joins the ids in list order, so the expectations below check order as well as membership.
    // Each planted entry needs a string id, as the lookups are not checked.
    const auto ids_of = [](const std::vector<JsonObject>& list) {
        std::string out;
        for (const auto& e : list)
            out += e.find("id")->as_str()->text() + " ";
        return out;
    };
    EXPECT_EQ(ids_of(pending_entries(history, std::nullopt, std::nullopt).value()), "1 5 6 7 8 9 11 12 ");
    // Entries 5, 6 and 12 have neither source nor group and still count as "optimize". Entry 9 has
    // a source that is not text, so it shows up unfiltered but under neither source asked for
    // here.
    EXPECT_EQ(ids_of(pending_entries(history, std::nullopt, "optimize").value()), "1 5 6 12 ");
    // Entry 7 has no source and entry 8 an empty one; both take theirs from the "startup" group.
    EXPECT_EQ(ids_of(pending_entries(history, std::nullopt, "startup").value()), "7 8 ");
    // A key alone matches across sources, so entries 1 and 11 both come back; adding a source
    // below narrows that to 11.
    EXPECT_EQ(ids_of(pending_entries(history, "k", std::nullopt).value()), "1 11 ");
    EXPECT_EQ(ids_of(pending_entries(history, "k", "advanced").value()), "11 ");
}

// Ids are not assumed unique: the update reaches both entries named "x", at indexes 0 and 2, and
// leaves "y" between them alone.
TEST_F(HistoryTest, MarksEveryEntryWithTheId) {
    put_log(R"([{"id": "x", "undone": false}, {"id": "y", "undone": false}, {"id": "x", "undone": false}])");
    ASSERT_TRUE(update_entry(history, "x", {{"undone", JsonValue(true)}, {"failed", JsonValue(true)}}).ok());
    const auto all = entries(history).value();
    ASSERT_EQ(all.size(), 3u);
    for (std::size_t i : {0u, 2u}) {
        // Canonical text sorts the members, so the check doesn't depend on where the update put
        // the new "failed" member.
        EXPECT_EQ(base::pyjson::dumps(JsonValue(all[i]), base::pyjson::CANONICAL_OPTIONS),
                  R"({"failed":true,"id":"x","undone":true})");
    }
    EXPECT_EQ(*all[1].find("undone")->as_bool(), false);
}

TEST_F(HistoryTest, SetsADamagedLogAsideOnceWithANotice) {
    // A list cut off in the middle, which can't be parsed. The read still succeeds with no
    // entries, and the bytes move to another file instead of being lost.
    put_log("[{\"id\": ");
    EXPECT_TRUE(entries(history).value().empty());
    const UndoLogNotice first = take_notice(history);
    EXPECT_EQ(first.kind, UndoLogNotice::Kind::SetAside);
    // The suffix is the fake clock's time, 2025-01-05 14:03:09, with its separators reduced to one
    // hyphen.
    EXPECT_EQ(first.file, "changes.json.bad-20250105-140309");
    EXPECT_EQ(first.folder, folder.path());
    // The notice is handed out once; a second take finds nothing.
    EXPECT_EQ(take_notice(history).kind, UndoLogNotice::Kind::None);
    EXPECT_EQ(real_fs->read(folder.file("changes.json.bad-20250105-140309"), SIZE_MAX).value_or(""),
              "[{\"id\": ");

    // Bytes that aren't valid UTF-8 are damage as well. The time is unchanged, so the first name
    // is already taken and this copy gets "-2" instead of overwriting the earlier one.
    put_log("\xFF not UTF-8");
    EXPECT_TRUE(entries(history).value().empty());
    EXPECT_EQ(take_notice(history).file, "changes.json.bad-20250105-140309-2");
    // Setting aside moves the log away, so the record below starts a new list.
    EXPECT_FALSE(real_fs->exists(log_path()));
    ASSERT_TRUE(record(history, change("fresh")).ok());
    EXPECT_EQ(entries(history).value().size(), 1u);
}

// A log that parses but holds no list is not what this program writes: rewriting it as an empty list
// would lose what it holds, so it is kept aside as a damaged log is.
TEST_F(HistoryTest, SetsALogThatHoldsNoListAside) {
    testing::LogRecorder* recorder = testing::LogRecorder::instance();
    ASSERT_NE(recorder, nullptr);
    // Pairs each non-list value with the type name expected in the log message. The object here
    // has a member; an empty one would read as an empty log.
    const struct {
        std::string_view bytes;
        std::string_view detail;
    } cases[] = {
        {R"({"entries": [{"id": "a", "undone": false}]})", "not an array (object)"},
        {R"("text")", "not an array (string)"},
        {"5", "not an array (number)"},
        {"-0.5", "not an array (number)"},
        {"false", "not an array (boolean)"},
    };
    for (const auto& c : cases) {
        put_log(c.bytes);
        // Drops lines gathered earlier, so the damage messages counted below belong to this case.
        recorder->take();
        EXPECT_TRUE(entries(history).value().empty()) << c.bytes;
        const UndoLogNotice notice = take_notice(history);
        EXPECT_EQ(notice.kind, UndoLogNotice::Kind::SetAside) << c.bytes;
        // Looks up the name from the notice rather than a fixed one, since cases sharing the same
        // clock time need different names.
        EXPECT_EQ(real_fs->read(folder.file(notice.file), SIZE_MAX).value_or(""), c.bytes);
        EXPECT_FALSE(real_fs->exists(log_path())) << c.bytes;
        std::vector<std::string> damaged;
        for (const testing::LogRecorder::Line& line : recorder->take()) {
            if (line.message.starts_with("Undo log is damaged")) damaged.push_back(line.message);
        }
        // Comparing whole vectors also proves that the damage was logged exactly once, not again
        // by a later step.
        EXPECT_EQ(damaged, std::vector<std::string>{"Undo log is damaged: " + std::string(c.detail)});
    }
    ASSERT_TRUE(record(history, change("fresh")).ok());
    EXPECT_EQ(entries(history).value().size(), 1u);
}

// A zero-byte file is an empty log and a mark followed by [] is too, but a mark with nothing after
// it is set aside, with its three bytes kept.
TEST_F(HistoryTest, AByteOrderMarkAloneIsADamagedLog) {
    put_log("\xEF\xBB\xBF");
    EXPECT_TRUE(entries(history).value().empty());
    const UndoLogNotice notice = take_notice(history);
    EXPECT_EQ(notice.kind, UndoLogNotice::Kind::SetAside);
    EXPECT_EQ(real_fs->read(folder.file(notice.file), SIZE_MAX).value_or(""), "\xEF\xBB\xBF");
    EXPECT_FALSE(real_fs->exists(log_path()));
}

TEST_F(HistoryTest, RetriesABusyLogThenReportsItCouldNotBeRead) {
    testing::LogRecorder* recorder = testing::LogRecorder::instance();
    ASSERT_NE(recorder, nullptr);
    recorder->take();
    put_log("[]");
    int reads = 0;
    // Fails each read and counts the attempts, so the log never becomes readable during the call.
    fs->fail_read = [&](std::string_view) {
        ++reads;
        return std::optional<IoError>(testing::sharing_violation());
    };
    const auto recorded = record(history, change("blocked"));
    ASSERT_FALSE(recorded.ok());
    EXPECT_EQ(
        i18n::render(recorded.error(), i18n::Lang::En),
        "Your undo list couldn't be opened right now, so nothing was changed. Another program may be using "
        "it. Please try again in a moment.");
    // One first try plus one after each of the five waits. The waits double from 50 to 800 ms, so
    // a caller is held up for 1550 ms in total before the error comes back.
    EXPECT_EQ(reads, 6);
    EXPECT_EQ(clock->sleeps,
              (std::vector<std::chrono::nanoseconds>{milliseconds(50), milliseconds(100), milliseconds(200),
                                                     milliseconds(400), milliseconds(800)}));
    EXPECT_EQ(take_notice(history).kind, UndoLogNotice::Kind::ReadFailed);
    std::vector<std::string> busy;
    for (const testing::LogRecorder::Line& line : recorder->take()) {
        if (line.target == "kes_core::history" && line.level == base::logging::Level::Info)
            busy.push_back(line.message);
    }
    // One line per wait: the sixth failure ends the attempts and is not logged as a retry.
    EXPECT_EQ(busy, std::vector<std::string>(5, "Undo log busy (Uncategorized), retrying"));
    fs->fail_read = nullptr;
    EXPECT_EQ(log_text(), "[]");
}

// A ReadFailed notice nobody took must not outlive the trouble: once a read works, the stale
// notice is gone.
TEST_F(HistoryTest, AReadThatSucceedsClearsReadFailed) {
    put_log("[]");
    fs->fail_read = [](std::string_view) { return std::optional<IoError>(testing::sharing_violation()); };
    (void)entries(history);
    fs->fail_read = nullptr;
    EXPECT_TRUE(entries(history).value().empty());
    EXPECT_EQ(take_notice(history).kind, UndoLogNotice::Kind::None);
}

TEST_F(HistoryTest, AFailedReplaceLeavesTheLogAndNoTemporaryFile) {
    ASSERT_TRUE(record(history, change("kept")).ok());
    const std::string before = log_text();
    // Fails the last step of a save, moving the finished temporary file over the log. The old log
    // must stay whole and the temporary file must be removed.
    fs->fail_replace = [](std::string_view, std::string_view) {
        return std::optional<IoError>(testing::sharing_violation());
    };
    EXPECT_FALSE(record(history, change("lost")).ok());
    EXPECT_EQ(log_text(), before);
    // The lock file remains after a cycle by design of these expectations; it is not a leftover.
    EXPECT_EQ(folder_names(), (std::set<std::string>{"changes.json", "changes.json.lock"}));
}

// Another process holding the log's lock keeps this one from reading or writing the log; it is told as a
// log that can't be opened, and nothing is written.
TEST_F(HistoryTest, ALockThatCannotBeHadReadsAndWritesNothing) {
    ASSERT_TRUE(record(history, change("kept")).ok());
    const std::string before = log_text();
    fs->fail_lock = [](std::string_view) { return std::optional<IoError>(IoError::from_os(33, "locked")); };
    const auto recorded = record(history, change("lost"));
    ASSERT_FALSE(recorded.ok());
    // A lock that can't be had gives the same text as error_msg(), so the user sees the ordinary
    // "couldn't be opened" wording.
    EXPECT_EQ(i18n::render(recorded.error(), i18n::Lang::En), i18n::render(error_msg(), i18n::Lang::En));
    EXPECT_EQ(take_notice(history).kind, UndoLogNotice::Kind::ReadFailed);
    EXPECT_FALSE(
        update_entry(history, "00000000000000000000000000000001", {{"undone", JsonValue(true)}}).ok());
    // Even a plain listing needs the lock, so it fails here and doesn't return an unlocked view.
    EXPECT_FALSE(entries(history).ok());
    EXPECT_EQ(log_text(), before);
    fs->fail_lock = nullptr;
    EXPECT_EQ(pending_entries(history, std::nullopt, std::nullopt).value().size(), 1u);
    EXPECT_EQ(take_notice(history).kind, UndoLogNotice::Kind::None);
}

// A full drive and something in the lock file's place never clear by waiting: each is told as what it is,
// with the folder or the path, not as a busy log; nothing is written, and the entries stay.
TEST_F(HistoryTest, AFullDriveOrSomethingInTheLocksPlaceIsToldAsSuch) {
    ASSERT_TRUE(record(history, change("kept")).ok());
    const std::string before = log_text();
    const std::string lock = folder.file("changes.json.lock");
    const IoError full = IoError::from_os(112, "There is not enough space on the disk.");
    const std::string no_space = fmt::format(
        "Your undo list couldn't be saved because the drive that holds {} is full, so nothing was changed. "
        "Free up some space, then try again.",
        folder.path());
    const auto in_the_way = [](std::string_view path) {
        return fmt::format(
            "Your undo list couldn't be opened, so nothing was changed. Something that isn't a "
            "file or folder of this app is in the way: {}. Remove it, then try again.",
            path);
    };
    // Each case installs one fault through make, then expects the same text from writing and,
    // where kind is not None, from reading.
    const struct {
        const char* name;
        std::function<void()> make;
        UndoLogNotice::Kind kind; // of a read's notice; None: only writing fails
        std::string text;
    } cases[] = {
        {"the drive is full when the lock file is made",
         [&] { fs->fail_lock = [&](std::string_view) { return std::optional<IoError>(full); }; },
         UndoLogNotice::Kind::NoSpace, no_space},
        {"the drive is full when the log is written",
         [&] { fs->fail_create_temp = [&](std::string_view) { return std::optional<IoError>(full); }; },
         UndoLogNotice::Kind::None, no_space},
        {"a link at the lock file's place",
         [&] { fs->fail_lock = [](std::string_view path) { return std::optional(link_refusal(path)); }; },
         UndoLogNotice::Kind::InTheWay, in_the_way(lock)},
        {"a data folder that is a link",
         [&] {
             // The refusal names the folder, not the lock, so the message must carry the path from
             // the error and not assume the lock file is at fault.
             fs->fail_lock = [&](std::string_view) { return std::optional(link_refusal(folder.path())); };
         },
         UndoLogNotice::Kind::InTheWay, in_the_way(folder.path())},
        {"a busy lock",
         [&] {
             fs->fail_lock = [](std::string_view) { return std::optional(IoError::from_os(33, "locked")); };
         },
         UndoLogNotice::Kind::ReadFailed, i18n::render(error_msg(), i18n::Lang::En)},
        {"a log this app may not read",
         [&] {
             fs->fail_read = [](std::string_view) {
                 return std::optional(IoError::from_os(5, "Access is denied."));
             };
         },
         UndoLogNotice::Kind::ReadDenied,
         fmt::format("Your undo list couldn't be opened, so nothing was changed: this app isn't allowed to "
                     "read {}. Check that file's permissions, then try again.",
                     log_path())},
        {"a folder this app may not write in",
         [&] {
             // Reading needs no temporary file, so with this fault a listing works and leaves no
             // notice; the same holds for the full drive at write time.
             fs->fail_create_temp = [](std::string_view) {
                 return std::optional(IoError::from_os(5, "Access is denied."));
             };
         },
         UndoLogNotice::Kind::None,
         fmt::format("Your undo list couldn't be saved, so nothing was changed: this app isn't allowed to "
                     "change {} or write in {}. Check their permissions, then try again.",
                     log_path(), folder.path())},
        // Last: the folder stays.
        {"a folder at the lock file's place",
         [&] {
             (void)real_fs->remove(lock);
             // A folder with something in it now stands where the lock file goes. An assertion in
             // a lambda ends just the lambda, so the loop would carry on after a failure.
             ASSERT_TRUE(real_fs->create_dir_all(base::paths::join(lock, "inside")).ok());
         },
         UndoLogNotice::Kind::InTheWay, in_the_way(lock)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make();
        const auto recorded = record(history, change("lost"));
        ASSERT_FALSE(recorded.ok());
        EXPECT_EQ(i18n::render(recorded.error(), i18n::Lang::En), c.text);
        // Listing comes after recording and before the notice is taken, so the kind checked
        // reflects a read.
        const auto listed = entries(history);
        EXPECT_EQ(take_notice(history).kind, c.kind);
        if (c.kind != UndoLogNotice::Kind::None) {
            ASSERT_FALSE(listed.ok());
            EXPECT_EQ(i18n::render(listed.error(), i18n::Lang::En), c.text);
        }
        EXPECT_EQ(log_text(), before);
        // A full drive and something in the way are not waited on.
        if (c.kind == UndoLogNotice::Kind::NoSpace || c.kind == UndoLogNotice::Kind::InTheWay) {
            EXPECT_TRUE(clock->sleeps.empty());
        }
        // Busy and denied cases may have waited; clearing the list keeps those waits out of the
        // next case's check.
        clock->sleeps.clear();
        fs->fail_lock = nullptr;
        fs->fail_read = nullptr;
        fs->fail_create_temp = nullptr;
    }
}

// A save killed between its temporary file and the move leaves that file; the first cycle that holds the
// lock removes every such file of ours, and nothing else.
TEST_F(HistoryTest, RemovesItsOwnStaleTemporaryFilesOnceItHoldsTheLock) {
    // A name is ours when it is "changes-", eight lowercase hex digits and ".tmp". The others miss
    // by one detail each, such as seven digits, a "g", a longer ending or a different stem.
    const std::set<std::string> ours = {"changes-0123abcd.tmp", "changes-89abcdef.tmp"};
    const std::set<std::string> others = {"changes-0123abc.tmp",    "changes-0123abcg.tmp",
                                          "changes-0123abcd.tmp.x", "other-0123abcd.tmp",
                                          "changes-0123abcd.txt",   "ui.json.tmp"};
    for (const std::set<std::string>* names : {&ours, &others}) {
        for (const std::string& name : *names)
            ASSERT_TRUE(real_fs->write(folder.file(name), "[]").ok()) << name;
    }
    // While the lock is out of reach, such a file could belong to a save in progress, so nothing
    // may be removed yet.
    fs->fail_lock = [](std::string_view) { return std::optional<IoError>(IoError::from_os(33, "locked")); };
    EXPECT_FALSE(entries(history).ok());
    for (const std::string& name : ours)
        EXPECT_TRUE(real_fs->exists(folder.file(name))) << name << " removed without the lock";
    fs->fail_lock = nullptr;
    EXPECT_TRUE(entries(history).value().empty());
    std::set<std::string> left = others;
    // The read creates the lock file but no changes.json, so just that one name joins the files
    // that must be left.
    left.insert("changes.json.lock");
    EXPECT_EQ(folder_names(), left);
}

// Two processes recording at once, again and again: every entry of both lands.
TEST_F(HistoryTest, TwoProcessesRecordingAtOnceLoseNoEntry) {
    constexpr int kEach = 25;
    // Rounds add to the same log, so the expected counts grow: after round 3 there are 75 entries
    // titled "a", 75 titled "b" and 150 different ids.
    for (int round = 1; round <= 4; ++round) {
        const std::string count = std::to_string(kEach);
        const auto runs = testing::run_writers_at_once(
            {{{"history", folder.path(), count, "a"}, {"history", folder.path(), count, "b"}}});
        for (const testing::WriterRun& run : runs)
            ASSERT_EQ(run.exit_code, 0) << run.errors;
        std::map<std::string, int> titles;
        // Hides the fixture's ids inside the loop. A set exposes an id given out by both
        // processes, which the title counts alone would not.
        std::set<std::string> ids;
        const auto all = entries(history).value();
        for (const JsonObject& entry : all) {
            ++titles[entry.find("title")->as_str()->text()];
            ids.insert(entry.find("id")->as_str()->text());
        }
        EXPECT_EQ(titles, (std::map<std::string, int>{{"a", kEach * round}, {"b", kEach * round}}))
            << "round " << round;
        EXPECT_EQ(ids.size(), static_cast<std::size_t>(2 * kEach * round));
        EXPECT_EQ(take_notice(history).kind, UndoLogNotice::Kind::None);
    }
    EXPECT_EQ(folder_names(), (std::set<std::string>{"changes.json", "changes.json.lock"}));
}

#ifndef _WIN32
// Something in the log's place that is no file is told as what it is, with its path, at once: waiting
// never clears it. Nothing is recorded over it, and it stays.
TEST_F(HistoryTest, SomethingInTheLogsPlaceIsToldAtOnce) {
    // The planting below uses system calls, which need the host's path rather than the one History
    // works with.
    const std::string host = platform::sim::to_host(log_path())->string();
    const std::string lock_host = host + ".lock";
    const std::string lock = log_path() + ".lock";
    // Bound at a short name, as a socket's name has a small limit, then moved into place.
    const auto socket_at = [](const std::string& place) {
        // The process id keeps test processes running at the same time from using one name.
        const std::string bound_at = fmt::format("/tmp/kes-socket-{}", ::getpid());
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than the field holds; the zeroed struct then supplies the
        // terminator.
        bound_at.copy(address.sun_path, sizeof address.sun_path - 1);
        ::unlink(bound_at.c_str());
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0) ::close(fd);
        // The name outlives the closed descriptor, so the socket can still be moved. A rename
        // works within one file system only, so the test folder must share one with /tmp.
        return bound && ::rename(bound_at.c_str(), place.c_str()) == 0;
    };
    // The loop is a link that points at its own name, and the device is a link to an endless
    // source, so opening or reading through either without checking would fail oddly or not
    // finish.
    const struct {
        const char* name;
        std::function<bool()> plant;
        bool at_lock = false;
    } cases[] = {
        {"a folder",
         [&] { return ::mkdir(host.c_str(), 0700) == 0 && ::mkdir((host + "/inside").c_str(), 0700) == 0; }},
        {"a pipe", [&] { return ::mkfifo(host.c_str(), 0600) == 0; }},
        {"a socket", [&] { return socket_at(host); }},
        {"a loop of links", [&] { return ::symlink("changes.json", host.c_str()) == 0; }},
        {"a device", [&] { return ::symlink("/dev/zero", host.c_str()) == 0; }},
        {"a socket at the lock", [&] { return socket_at(lock_host); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears both places, because a plant from the previous case or a lock file made by it
        // would get in the way. Links are removed themselves, not followed.
        std::filesystem::remove_all(host);
        std::filesystem::remove_all(lock_host);
        ASSERT_TRUE(c.plant());
        const std::string refused = c.at_lock ? lock : log_path();
        const std::string told = fmt::format("Your undo list couldn't be opened, so nothing was changed. "
                                             "Something that isn't a file or folder "
                                             "of this app is in the way: {}. Remove it, then try again.",
                                             refused);
        clock->sleeps.clear();
        const auto listed = entries(history);
        ASSERT_FALSE(listed.ok());
        EXPECT_EQ(i18n::render(listed.error(), i18n::Lang::En), told);
        const UndoLogNotice notice = take_notice(history);
        EXPECT_EQ(notice.kind, UndoLogNotice::Kind::InTheWay);
        // Here the notice carries the full path, unlike a SetAside notice, which has a bare file
        // name and the folder separately.
        EXPECT_EQ(notice.file, refused);
        const auto recorded = record(history, change("lost"));
        ASSERT_FALSE(recorded.ok());
        EXPECT_EQ(i18n::render(recorded.error(), i18n::Lang::En), told);
        EXPECT_TRUE(clock->sleeps.empty());
        struct stat st {};
        // lstat looks at the link itself, so a planted link isn't judged by its target. The plant
        // must still be there and not have been replaced by a regular file.
        EXPECT_EQ(::lstat((c.at_lock ? lock_host : host).c_str(), &st), 0);
        EXPECT_FALSE(S_ISREG(st.st_mode));
    }
    std::filesystem::remove_all(host);
    std::filesystem::remove_all(lock_host);
}
#endif

// Operations are compared by content: another member order still matches, a changed value does
// not.
TEST_F(HistoryTest, RemembersRecordedOperationsByCanonicalText) {
    const JsonValue op = parse(R"({"op": "spi", "set": 4115, "value": true})");
    EXPECT_FALSE(was_recorded(history, op));
    ASSERT_TRUE(record(history, change("x")).ok());
    EXPECT_TRUE(was_recorded(history, parse(R"({"value": true, "op": "spi", "set": 4115})")));
    EXPECT_FALSE(was_recorded(history, parse(R"({"op": "spi", "set": 4115, "value": false})")));
}

TEST_F(HistoryTest, TwoContextsOfOneFolderLoseNoEntry) {
    // A second History on the same folder, sharing the clock and ids but not the file system
    // object. Both take their lock from folder_lock_for with the same path.
    History other{folder.path(), real_fs, clock, ids, folder_lock_for(folder.path())};
    constexpr int kEach = 40;
    std::thread a([&] {
        for (int i = 0; i < kEach; ++i)
            ASSERT_TRUE(record(history, change("a")).ok());
    });
    std::thread b([&] {
        for (int i = 0; i < kEach; ++i)
            ASSERT_TRUE(record(other, change("b")).ok());
    });
    a.join();
    b.join();
    // Two read-and-rewrite cycles that overlapped would drop an entry, and the total would fall
    // below 80.
    EXPECT_EQ(entries(history).value().size(), 2u * kEach);
}

#ifndef _WIN32
// A child records entries in a loop and is killed at a random moment, again and again: the log must
// always read back and hold every entry whose record call had returned.
TEST_F(HistoryTest, SurvivesBeingKilledAtAnyMoment) {
    // Counted ids won't do here: each forked child would advance its own copy of the counter and
    // repeat earlier ids, hiding a lost entry.
    auto real_ids = std::make_shared<RealIds>();
    History store{folder.path(), std::make_shared<RealFs>(real_ids), clock, real_ids,
                  folder_lock_for(folder.path())};
    std::set<std::string> acknowledged;
    // The fixed seed repeats the sequence of delays, though scheduling still varies where each
    // kill lands.
    std::mt19937 random(20261216);
    for (int rounds = 0; rounds < 100; ++rounds) {
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ends[0]);
            for (;;) {
                const auto id = record(store, change("loop"));
                // The id goes into the pipe after record has returned, so whatever the parent
                // reads was acknowledged. A write this small to a pipe is not split. _exit skips
                // destructors and test teardown, which belong to the parent.
                if (!id || ::write(ends[1], id->data(), id->size()) != static_cast<ssize_t>(id->size()))
                    ::_exit(3);
            }
        }
        ::close(ends[1]);
        std::string ids;
        char buffer[4096];
        // The first round lets one record finish however slow the machine is, so some entry is always
        // acknowledged; every later round is killed at a random moment.
        if (rounds == 0) {
            // Waits for exactly one whole 32-character id. A read of 0 would mean the child had
            // ended by itself.
            while (ids.size() < 32) {
                const ssize_t n = ::read(ends[0], buffer, 32 - ids.size());
                ASSERT_GT(n, 0);
                ids.append(buffer, static_cast<std::size_t>(n));
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 15000));
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        // Collects what the child wrote before it died. The loop ends because the parent closed
        // its own writing end and the child's went with it; otherwise the last read would block.
        for (ssize_t n; (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
            ids.append(buffer, static_cast<std::size_t>(n));
        ::close(ends[0]);
        // Cuts the stream into ids of 32 characters: 96 bytes give three, and an incomplete tail
        // would be ignored.
        for (std::size_t at = 0; at + 32 <= ids.size(); at += 32)
            acknowledged.insert(ids.substr(at, 32));

        std::set<std::string> stored;
        // Checked one way round on purpose: the log may hold an entry whose child died after
        // saving but before reporting its id.
        const auto all = entries(store).value();
        for (const auto& entry : all)
            stored.insert(entry.find("id")->as_str()->text());
        // Any notice means a kill left a log that had to be set aside or couldn't be read.
        ASSERT_EQ(take_notice(store).kind, UndoLogNotice::Kind::None) << "round " << rounds;
        // The acknowledged set spans the rounds, so entries from early rounds are checked again
        // after each later kill.
        for (const auto& id : acknowledged)
            ASSERT_TRUE(stored.contains(id)) << id << " lost in round " << rounds;
    }
    EXPECT_GT(acknowledged.size(), 0u);
}
#endif

// A filled-in source wins over the group. With an absent or empty one, "startup" stays "startup"
// and "tweaks" becomes "optimize". A source that isn't a string, or is a lone surrogate with no
// valid text, gives no source.
TEST(HistorySource, FollowsTheGroupForOlderEntries) {
    const struct {
        const char* entry;
        std::optional<std::string> source;
    } cases[] = {
        {R"({"group": "startup"})", "startup"},
        {R"({"group": "tweaks"})", "optimize"},
        {R"({"source": "", "group": "startup"})", "startup"},
        {R"({"source": "", "group": "tweaks"})", "optimize"},
        {R"({"source": 5})", std::nullopt},
        {R"({"source": "advanced", "group": "startup"})", "advanced"},
        {R"({"source": "\ud800"})", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(entry_source(*parse(c.entry).as_object()), c.source) << c.entry;
    }
}

} // namespace
} // namespace kes::undo::history

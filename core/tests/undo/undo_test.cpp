/*
 * Replays recorded undo entries against fake or simulated PCs and checks what was put back, what
 * was counted, what was logged and which entries stay pending. The fixture tests write entries
 * through the history, read the pending ones back and hand them to undo_entries with the allowlist
 * check, then inspect the calls the fakes collected. Two table-driven tests build a new FakePc for
 * each case, so a case never sees what another left behind. The round-trip tests at the end apply
 * real catalogue tweaks and compare snapshots taken before the apply and after the undo: the whole
 * simulated state file off Windows, the touched HKCU keys and the live system parameters on
 * Windows. The log recorder is shared by the whole process, so its lines have to be drained before
 * a run whose errors are compared.
 */
#include "undo/undo.h"

#include <functional>
#include <set>

#include <gtest/gtest.h>

#include <fmt/format.h>

#include "ctx.h"
#include "platform/process.h"
#include "platform/services.h"
#include "reg/codec.h"
#include "support/json.h"
#include "support/registry_values.h"
#include "support/settings_fakes.h"
#include "support/temp_folder.h"
#include "system/power.h"
#include "tweaks/allowlist.h"
#include "tweaks/apply.h"
#include "tweaks/catalogue.h"
#include "undo/history.h"

#ifndef _WIN32
#include <fstream>
#include <sstream>

#include "platform/linux/sim_state.h"
#endif

namespace kes::undo {
namespace {

using testing::canonical;
using testing::denied;
using testing::parse;
using testing::put;
using testing::value_of;

using base::pyjson::JsonObject;
using base::pyjson::JsonValue;
using reg::Hive;
using testing::FakePc;
using testing::FaultyRegistry;
using testing::LogRecorder;

// Relative to the hive. The JSON operations spell the same path with two backslashes inside raw
// strings, which the JSON parser turns into this single one.
constexpr std::string_view kTestKey = "Software\\KestruneTest";

// A lookup that fails reads as an absent key, so a test expecting the key to be there fails on an
// error as well.
bool key_exists(reg::Registry& registry, std::string_view path) {
    return registry.key_exists(Hive::CurrentUser, path, reg::RegView::Bits64).value_or(false);
}

// The error lines the runner logged since the last call.
std::vector<std::string> errors() {
    // Taking the lines empties the recorder, including the lines this filter drops, so a test
    // can't ask a second time for the same run.
    std::vector<std::string> out;
    LogRecorder* recorder = LogRecorder::instance();
    // Without a recorder the result must not look like "nothing was logged", or each check for an
    // empty list would pass without testing anything.
    if (!recorder) return {"<no log recorder>"};
    for (const auto& line : recorder->take()) {
        // Other targets and lower levels are left out, so unrelated logging can't disturb the
        // exact comparisons.
        if (line.target == "kes_core::optimizer" && line.level == base::logging::Level::Error)
            out.push_back(line.message);
    }
    return out;
}

// One line for all four counters lets a test compare them at once and shows the whole summary on a
// mismatch. An entry counted as unmarked is counted in failed too, so the numbers don't add up to
// the number of entries.
std::string summary_text(const UndoSummary& s) {
    return fmt::format("undone {} failed {} needs_admin {} unmarked {}", s.undone, s.failed, s.needs_admin,
                       s.unmarked);
}

class UndoTest : public ::testing::Test {
protected:
    // Throws away the lines an earlier test left in the shared recorder.
    void SetUp() override { errors(); }

    // Records one entry in this process, so its operations pass without the allowlist.
    std::string record(const std::vector<std::string>& ops, std::string key = "test",
                       std::string source = "optimize") {
        // The entry's own list of operations starts empty and is filled below in the order given.
        // Replay goes through it backwards, so tests list the operations in the order a tweak
        // would have made its changes.
        undo::history::UndoEntrySpec request{{}, "title", "tweaks", std::move(source), std::move(key)};
        for (const std::string& op : ops)
            request.ops.push_back(parse(op));
        const auto id = undo::history::record(*pc.ctx.history, request);
        // EXPECT and not ASSERT, because a gtest ASSERT can't be used in a function that returns a
        // value. A failed record is reported here and gives an empty id.
        EXPECT_TRUE(id.ok());
        return id.value_or("");
    }

    // Both filters are left empty, so entries of every key and source come back, newest first.
    // undo_entries is handed this list as it is.
    std::vector<JsonObject> pending() {
        return undo::history::pending_entries(*pc.ctx.history, {}, {}).value();
    }

    // The entries are read through the fixture's own history while the replay runs in the context
    // passed in. That lets a test replay the same entries as this process or as one started later.
    UndoSummary undo_pending(Ctx& ctx) {
        return undo_entries(ctx, pending(), tweaks::allowlist::check_op, nullptr);
    }

    // Must stay above pc: members are initialised in the order they are declared, and pc needs the
    // folder's path. Destruction runs the other way round, so the folder also outlives the PC that
    // keeps its files there.
    testing::TempFolder folder;
    FakePc pc{folder.path()};
};

TEST_F(UndoTest, ReplaysNewestEntryFirstAndEachEntrysOperationsLastToFirst) {
    record({R"({"op": "spi", "set": 4099, "value": true})", R"({"op": "spi", "set": 4101, "value": true})"},
           "a");
    record({R"({"op": "spi_anim", "value": true})"}, "b");
    record({R"({"op": "sticky_hotkey", "was_on": true})", R"({"op": "spi", "set": 4115, "value": false})"},
           "c");
    // Progress is reported once for each entry and not for each operation: three entries with five
    // operations give the steps 0, 1 and 2.
    std::vector<std::string> progress;
    const UndoSummary summary = undo_entries(
        pc.ctx, pending(), tweaks::allowlist::check_op, [&](std::uint32_t step, const i18n::Msg& text) {
            progress.push_back(fmt::format("{} {}", step, i18n::render(text, i18n::Lang::En)));
        });
    EXPECT_EQ(summary_text(summary), "undone 3 failed 0 needs_admin 0 unmarked 0");
    // Entry c comes first, with 4115 before the sticky keys shortcut because 4115 is last in its
    // list, then b, then a with 4101 before 4099. Undoing in reverse matters when two changes
    // touch the same setting: the oldest recorded value has to be written last.
    EXPECT_EQ(pc.spi->calls,
              (std::vector<std::string>{"set_flag 4115 0", "set_sticky_keys 1", "set_animation 1",
                                        "set_flag 4101 1", "set_flag 4099 1"}));
    EXPECT_EQ(progress, (std::vector<std::string>{"0 Putting things back…", "1 Putting things back…",
                                                  "2 Putting things back…"}));
    EXPECT_TRUE(pending().empty());
    // Five changes in three entries still lead to a single broadcast for the run.
    EXPECT_EQ(pc.spi->broadcasts, 1u);
}

TEST_F(UndoTest, MalformedEntriesFailAndStayPending) {
    // The log is written by hand, since record() always stores a proper id and a list of
    // operations.
    ASSERT_TRUE(pc.fs
                    ->write(folder.file("changes.json"), R"([
        {"id": "no-ops", "v": 1, "undone": false, "source": "optimize"},
        {"id": "ops-as-text", "v": 1, "undone": false, "undo": "x", "source": "optimize"},
        {"id": 5, "v": 1, "undone": false, "undo": [], "source": "optimize"}
    ])")
                    .ok());
    // One of the three entries goes through and leaves the pending list. The two that fail do so
    // without being counted as unmarked, because nothing of them was put back.
    EXPECT_EQ(summary_text(undo_pending(pc.ctx)), "undone 1 failed 2 needs_admin 0 unmarked 0");
    EXPECT_EQ(pending().size(), 2u);
    // A second run meets the same two entries and fails them again, so a malformed entry neither
    // disappears nor blocks the others.
    EXPECT_EQ(summary_text(undo_pending(pc.ctx)), "undone 0 failed 2 needs_admin 0 unmarked 0");
    EXPECT_EQ(errors(), std::vector<std::string>{});
    // Still the broadcast of the first run: the second one undid nothing and adds none.
    EXPECT_EQ(pc.spi->broadcasts, 1u);
}

TEST_F(UndoTest, AnEntryTheAllowlistRefusesIsNotTouchedAtAll) {
    // 4098 is a get code: no tweak records it, so only this process may replay it.
    record({R"({"op": "spi", "set": 4099, "value": true})", R"({"op": "spi", "set": 4098, "value": true})"});
    // The same PC and log, but a context for which the entry no longer counts as recorded by this
    // process, so each operation has to pass the allowlist.
    Ctx restarted = pc.restarted();
    EXPECT_EQ(summary_text(undo_pending(restarted)), "undone 0 failed 1 needs_admin 0 unmarked 0");
    // One refused operation holds back the whole entry: 4099 is allowed on its own, as the next
    // test shows, yet it isn't replayed either.
    EXPECT_TRUE(pc.spi->calls.empty());
    EXPECT_EQ(pending().size(), 1u);
    // A refusal shows up only in the failed count and leaves no error line.
    EXPECT_EQ(errors(), std::vector<std::string>{});
    EXPECT_EQ(pc.spi->broadcasts, 0u);

    // The context that recorded the entry can still replay all of it, which shows that the refusal
    // left the entry pending and complete.
    EXPECT_EQ(summary_text(undo_pending(pc.ctx)), "undone 1 failed 0 needs_admin 0 unmarked 0");
    EXPECT_EQ(pc.spi->calls, (std::vector<std::string>{"set_flag 4098 1", "set_flag 4099 1"}));
}

TEST_F(UndoTest, AllowedOperationsReplayAfterARestart) {
    // Both operations are of a kind that tweaks record, so the allowlist lets them through without
    // help from the recording process.
    record({R"({"op": "spi", "set": 4099, "value": true})", R"({"op": "sticky_hotkey", "was_on": false})"});
    Ctx restarted = pc.restarted();
    EXPECT_EQ(summary_text(undo_pending(restarted)), "undone 1 failed 0 needs_admin 0 unmarked 0");
    EXPECT_EQ(pc.spi->calls, (std::vector<std::string>{"set_sticky_keys 0", "set_flag 4099 1"}));
}

TEST_F(UndoTest, OneBroadcastOnlyWhenSomethingWasUndone) {
    record({R"({"op": "nothing"})"});
    record({R"({"op": "nothing"})"});
    // An unknown operation fails its entry, and a run in which each entry failed has changed
    // nothing that other programs would need to hear about.
    EXPECT_EQ(summary_text(undo_pending(pc.ctx)), "undone 0 failed 2 needs_admin 0 unmarked 0");
    EXPECT_EQ(pc.spi->broadcasts, 0u);
    record({R"({"op": "spi_anim", "value": false})"});
    record({R"({"op": "spi_anim", "value": true})"});
    // The two failed entries are still pending, so this run sees four: the two new ones are undone
    // and the two old ones fail again. One success is enough for the broadcast, and two don't
    // cause a second.
    EXPECT_EQ(summary_text(undo_pending(pc.ctx)), "undone 2 failed 2 needs_admin 0 unmarked 0");
    EXPECT_EQ(pc.spi->broadcasts, 1u);
}

TEST_F(UndoTest, EntryPutBackButNotMarkedCountsAsFailed) {
    record({R"({"op": "spi_anim", "value": false})"});
    // Taken before replacing files is made to fail, so that the failure meets only the run's
    // attempt to save its marks.
    auto entries = pending();
    pc.fs->fail_replace = [](std::string_view, std::string_view) {
        return std::optional<IoError>(testing::sharing_violation());
    };
    // The same entry is counted twice here, once as failed and once as unmarked: its operations
    // ran, but the log couldn't record that.
    EXPECT_EQ(summary_text(undo_entries(pc.ctx, std::move(entries), tweaks::allowlist::check_op, nullptr)),
              "undone 0 failed 1 needs_admin 0 unmarked 1");
    // The setting really was put back, although the summary calls the entry failed.
    EXPECT_EQ(pc.spi->calls, std::vector<std::string>{"set_animation 0"});
    EXPECT_EQ(errors(), std::vector<std::string>{
                            "Undo applied but the log couldn't be updated: Your undo list couldn't "
                            "be opened right now, so nothing was changed. Another program may "
                            "be using it. Please try again in a moment."});
    pc.fs->fail_replace = nullptr;
    // Without a saved mark the entry stays pending, so the next run replays it. Replaying writes a
    // recorded value again, which does no harm when it is already there.
    EXPECT_EQ(pending().size(), 1u);
}

TEST_F(UndoTest, ALongRunRewritesTheLogAFewTimesNotOncePerEntry) {
    // 3 entries lie below the limit of eight saves and 100 well above it. With 100 entries in
    // eight saves, at least one save has to cover 13 entries or more.
    for (const int count : {3, 100}) {
        // The codes 5000 and up don't need to exist: the fake only notes the call, and entries
        // recorded by this process pass without the allowlist.
        for (int i = 0; i < count; ++i)
            record({fmt::format(R"({{"op": "spi", "set": {}, "value": true}})", 5000 + i)});
        int saves = 0;
        // Saving the log creates a temporary file, so counting those counts the saves. The hook is
        // set after the entries were recorded, as recording saves too, and it returns no error, so
        // each save goes ahead.
        pc.fs->fail_create_temp = [&](std::string_view) {
            ++saves;
            return std::optional<IoError>();
        };
        EXPECT_EQ(summary_text(undo_pending(pc.ctx)),
                  fmt::format("undone {} failed 0 needs_admin 0 unmarked 0", count));
        pc.fs->fail_create_temp = nullptr;
        // min(3, 8) gives 3 saves, one for each entry, and min(100, 8) gives 8.
        EXPECT_EQ(saves, std::min(count, 8)) << count << " entries";
        EXPECT_TRUE(pending().empty());
        EXPECT_EQ(pc.spi->calls.size(), static_cast<std::size_t>(count));
        // Both rounds share the fixture's PC, so the calls of the first would otherwise be counted
        // in the second.
        pc.spi->calls.clear();
    }
}

// Marks are saved only after their entries were put back, so whatever stops a run part way, an entry
// marked undone was put back and every other one stays pending for the next run.
TEST_F(UndoTest, OnlyEntriesPutBackAreMarkedWhenASaveFailsPartWay) {
    std::vector<std::string> ids;
    for (int i = 0; i < 40; ++i) {
        // Entry 20 holds an operation that can't be replayed, to show that an ordinary failure
        // inside a later batch doesn't keep the rest of that batch from being marked.
        const std::string op = i == 20
                                   ? R"({"op": "nothing"})"
                                   : fmt::format(R"({{"op": "spi", "set": {}, "value": true}})", 5000 + i);
        ids.push_back(record({op}));
    }
    int saves = 0;
    // Only the second save of the run is refused; the ones after it succeed again. A run that gave
    // up after one failed save would therefore show up in the counts.
    pc.fs->fail_create_temp = [&](std::string_view) {
        return ++saves == 2
                   ? std::optional<IoError>(IoError::from_os(112, "There is not enough space on the disk."))
                   : std::nullopt;
    };
    // Of 40 entries, five were put back but not marked and one couldn't be replayed. That makes 5
    // + 1 = 6 failed and 40 - 6 = 34 undone, with only the five counted as unmarked.
    EXPECT_EQ(summary_text(undo_pending(pc.ctx)), "undone 34 failed 6 needs_admin 0 unmarked 5");
    pc.fs->fail_create_temp = nullptr;
    // Newest first in batches of five: 39-35 marked, 34-30 put back but their save refused.
    std::set<std::string> left;
    for (const JsonObject& entry : pending())
        left.insert(entry.find("id")->as_str()->text());
    // A later save must not carry the marks the second one failed to write: 30 to 34 were already
    // reported as failed, so they have to stay pending.
    EXPECT_EQ(left, (std::set<std::string>{ids[20], ids[30], ids[31], ids[32], ids[33], ids[34]}));
    // Every entry but number 20 reached the system, the five unmarked ones included.
    EXPECT_EQ(pc.spi->calls.size(), 39u);
    const std::vector<std::string> logged = errors();
    // The refused save is logged once for its whole batch and not five times. It comes first
    // because the batch of 34 to 30 ends before entry 20 is reached.
    ASSERT_EQ(logged.size(), 2u);
    // Only the first 45 characters, the fixed part up to and including the colon, are compared;
    // the reason behind it comes from the failed save.
    EXPECT_EQ(logged[0].substr(0, 45), "Undo applied but the log couldn't be updated:");
    EXPECT_EQ(logged[1], "Undo of one entry failed: unknown undo op \"nothing\"");
}

// One registry operation replayed on a PC of its own. The expected value is written the way
// value_of prints it: "missing", or the value as JSON followed by its type number, such as "7 type
// 4".
struct RegOpCase {
    std::string name;
    std::function<void(FakePc&)> setup;
    std::string op;
    std::string error; // empty: success
    std::string value; // the value afterwards
    // Whether the test key exists after the replay. Only the cases that expect the key to be
    // deleted, or never to have been there, set it to false.
    bool key_stays = true;
};

TEST_F(UndoTest, ReplaysRegistryOperations) {
    // Puts a DWORD of 7 in place. A case that must fail before it writes then still reads "7 type
    // 4", as type 4 is REG_DWORD.
    const auto with_value = [](FakePc& pc) {
        put(*pc.memory, Hive::CurrentUser, kTestKey, "V", "7", reg::kRegDword);
    };
    // The second value keeps the key from being empty once V is deleted, so the key has to stay
    // even though the operation says it was created by the tweak.
    const auto with_two_values = [](FakePc& pc) {
        put(*pc.memory, Hive::CurrentUser, kTestKey, "V", "7", reg::kRegDword);
        put(*pc.memory, Hive::CurrentUser, kTestKey, "W", "8", reg::kRegDword);
    };
    // The inside of a JSON object without its braces; each case adds the braces and the fields it
    // is about.
    const std::string where = R"("hive": "HKCU", "path": "Software\\KestruneTest", "name": "V")";
    // The key goes only if key_existed is the boolean false and nothing else is left in it; the
    // number 0 or an absent field keeps it. Deleting a value that is already gone succeeds. The
    // type follows Python's rule for integers, where true counts as 1, so it is written as type 1,
    // while text, null and 4.0 are refused. 4294967296 is one more than 32 bits can hold. With
    // both hive and name of the wrong type, the error names existed, which is examined first.
    // Every failing case expects the old value untouched.
    const std::vector<RegOpCase> cases = {
        {"value and created key deleted", with_value,
         "{" + where + R"(, "existed": false, "key_existed": false})", "", "missing", false},
        {"created key kept while it holds something", with_two_values,
         "{" + where + R"(, "existed": false, "key_existed": false})", "", "missing"},
        {"key that existed kept", with_value, "{" + where + R"(, "existed": false, "key_existed": true})", "",
         "missing"},
        {"key kept without key_existed", with_value, "{" + where + R"(, "existed": false})", "", "missing"},
        {"key kept when key_existed is not the boolean false", with_value,
         "{" + where + R"(, "existed": false, "key_existed": 0})", "", "missing"},
        {"value already gone", [](FakePc&) {}, "{" + where + R"(, "existed": false, "key_existed": false})",
         "", "missing", false},
        {"dword written", [](FakePc&) {}, "{" + where + R"(, "existed": true, "type": 4, "value": 1})", "",
         "1 type 4"},
        {"boolean type", [](FakePc&) {}, "{" + where + R"(, "existed": 1, "type": true, "value": "x"})", "",
         "\"x\" type 1"},
        {"type as text", with_value, "{" + where + R"(, "existed": true, "type": "4", "value": 1})",
         "'str' object cannot be interpreted as an integer", "7 type 4"},
        {"type null", with_value, "{" + where + R"(, "existed": true, "type": null, "value": 1})",
         "'NoneType' object cannot be interpreted as an integer", "7 type 4"},
        {"type float", with_value, "{" + where + R"(, "existed": true, "type": 4.0, "value": 1})",
         "'float' object cannot be interpreted as an integer", "7 type 4"},
        {"type list", with_value, "{" + where + R"(, "existed": true, "type": [4], "value": 1})",
         "'list' object cannot be interpreted as an integer", "7 type 4"},
        {"type object", with_value, "{" + where + R"(, "existed": true, "type": {}, "value": 1})",
         "'dict' object cannot be interpreted as an integer", "7 type 4"},
        {"type out of range", with_value,
         "{" + where + R"(, "existed": true, "type": 4294967296, "value": 1})", "registry type out of range",
         "7 type 4"},
        {"negative type", with_value, "{" + where + R"(, "existed": true, "type": -1, "value": 1})",
         "registry type out of range", "7 type 4"},
        {"value that does not fit its type", with_value,
         "{" + where + R"(, "existed": true, "type": 4, "value": "x"})",
         "Objects of type 'str' can not be used as this registry value type", "7 type 4"},
        {"hive in small letters", with_value,
         R"({"hive": "hkcu", "path": "Software\\KestruneTest", "name": "V", "existed": false})",
         "bad registry undo op: hive", "7 type 4"},
        {"fields examined in order", with_value, R"({"hive": 1, "name": 2})", "bad registry undo op: existed",
         "7 type 4"},
        {"path missing", with_value, R"({"existed": false, "hive": "HKCU", "name": "V"})",
         "bad registry undo op: path", "7 type 4"},
        {"name not a string", with_value,
         R"({"existed": false, "hive": "HKCU", "path": "Software\\KestruneTest", "name": 1})",
         "bad registry undo op: name", "7 type 4"},
        {"value missing", with_value, "{" + where + R"(, "existed": true, "type": 4})",
         "bad registry undo op: value", "7 type 4"},
        {"type missing", with_value, "{" + where + R"(, "existed": true, "value": 1})",
         "bad registry undo op: type", "7 type 4"},
        {"not an object", with_value, "[]", "bad registry undo op: op", "7 type 4"},
    };
    for (const RegOpCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder data;
        // Hides the fixture's pc on purpose: each case needs an empty registry, as several of them
        // delete the key or the value.
        FakePc pc(data.path());
        c.setup(pc);
        // Called directly, without history, allowlist or log, so the error text compared below is
        // the bare one, without the "Undo of one entry failed" in front.
        const auto replayed = undo::replay_reg_op(*pc.registry, parse(c.op));
        if (c.error.empty()) {
            EXPECT_TRUE(replayed.ok()) << replayed.error().describe();
        } else {
            // Stops the test here if the replay succeeded, because there would be no error to read
            // on the next line.
            ASSERT_FALSE(replayed.ok());
            EXPECT_EQ(replayed.error().describe(), c.error);
        }
        // Read from the memory registry behind the one the replay used, so the check doesn't pass
        // through the layer that can inject faults.
        EXPECT_EQ(value_of(*pc.memory, Hive::CurrentUser, kTestKey, "V"), c.value);
        EXPECT_EQ(key_exists(*pc.memory, kTestKey), c.key_stays);
    }
}

TEST(UndoOutcome, RefusalForLackOfRightsNeedsAdministratorRights) {
    // Access denied, code 5, is the one of these errors that administrator rights would cure, so
    // it gets its own kind. Another system error such as 2, a bad field or a plain message counts
    // as failed.
    EXPECT_EQ(outcome_of(UndoError::from_io(denied())),
              (UndoOutcome{UndoOutcome::Kind::NeedsAdmin, "Access is denied. (os error 5)"}));
    EXPECT_EQ(outcome_of(UndoError::from_io(IoError::from_os(2, "Not found."))),
              (UndoOutcome{UndoOutcome::Kind::Failed, "Not found. (os error 2)"}));
    EXPECT_EQ(outcome_of(UndoError::bad_field("key")),
              (UndoOutcome{UndoOutcome::Kind::Failed, "bad registry undo op: key"}));
    EXPECT_EQ(outcome_of(UndoError::message("registry type out of range")),
              (UndoOutcome{UndoOutcome::Kind::Failed, "registry type out of range"}));
}

// One entry replayed through the whole path: recorded, read back, checked and undone. The lists
// default to empty, so a case that leaves them out expects no error line and no call of that sort,
// which is itself checked.
struct ReplayCase {
    std::string name;
    std::function<void(FakePc&)> setup;
    std::vector<std::string> ops;
    // Only the first word counts: "undone", "needs_admin", or anything else for failed. The loop
    // turns it into the full line for a run of one entry.
    std::string summary;
    std::vector<std::string> errors = {};
    std::vector<std::string> spi_calls = {};
    std::vector<std::string> power_calls = {};
    std::function<void(FakePc&)> check = nullptr;
};

// The fields are spliced in as raw JSON after the fixed ones, so they must be written without a
// comma at either end. Doubled braces are how fmt writes a single one.
std::string list_op(std::string_view fields) {
    return fmt::format(
        R"({{"op": "reg_flag", "hive": "HKCU", "path": "Software\\KestruneTest", "name": "List", "key": "B", {}}})",
        fields);
}

// Sets the list value as it stands at the time of the undo. The text goes between quotes without
// escaping because put takes JSON, so it must hold no quote or backslash.
void put_list(FakePc& pc, std::string_view text) {
    put(*pc.memory, Hive::CurrentUser, kTestKey, "List", fmt::format("\"{}\"", text), reg::kRegSz);
}

// Undoing one change to the list value "List" that held `before`: the value then reads `after` in a key
// that stays, or the key is gone (none).
ReplayCase list_case(std::string name, std::string before, std::string_view fields,
                     std::optional<std::string> after) {
    // With the list at "A=1;B=9;", old "2" gives "A=1;B=2;", and had_key false drops B and gives
    // "A=1;". From "B=9;" the same removal leaves nothing: as the value didn't exist before, it is
    // deleted, and its key goes as well unless key_existed is true. What other programs added to
    // the list in between, here A, has to survive.
    return {std::move(name),
            [before](FakePc& pc) { put_list(pc, before); },
            {list_op(fields)},
            "undone 1",
            {},
            {},
            {},
            [after](FakePc& pc) {
                if (!after) {
                    EXPECT_FALSE(key_exists(*pc.memory, kTestKey));
                    return;
                }
                EXPECT_EQ(value_of(*pc.memory, Hive::CurrentUser, kTestKey, "List"), *after);
                EXPECT_TRUE(key_exists(*pc.memory, kTestKey));
            }};
}

// The registry half of a mouse operation: the speed as text "1" of type 1, in a key that existed.
constexpr std::string_view kMouseReg =
    R"([{"op": "reg", "hive": "HKCU", "path": "Control Panel\\Mouse", "name": "MouseSpeed", "existed": true, "type": 1, "value": "1", "key_existed": true}])";

TEST_F(UndoTest, ReplaysEveryKindOfOperation) {
    using namespace system::power;
    // Builds a setup that makes the system parameter calls fail with the given error. Only calls
    // whose name starts with "set_" are hit, so reading still works and it is the replay's write
    // that fails.
    const auto spi_fails = [](IoError error) {
        return [error](FakePc& pc) {
            pc.spi->fail = [error](std::string_view call, std::uint32_t) -> std::optional<IoError> {
                if (call.starts_with("set_")) return error;
                return std::nullopt;
            };
        };
    };
    // The high performance plan is active, so going back to balanced is a real switch and has to
    // appear among the calls.
    const auto balanced = [](FakePc& pc) {
        pc.power->schemes = {std::string(kBalancedPlan), std::string(kHighPerformancePlan)};
        pc.power->active = std::string(kHighPerformancePlan);
    };
    const std::string scheme = std::string(kBalancedPlan);
    // Each power value is a triple of subgroup, setting and number: 5 for the minimum processor
    // state and 90 for the maximum.
    const std::string minimum = fmt::format(R"(["{}", "{}", 5])", kProcessorSubgroup, kMinProcessorState);
    const std::string maximum = fmt::format(R"(["{}", "{}", 90])", kProcessorSubgroup, kMaxProcessorState);
    const std::string set_minimum =
        fmt::format("set_ac_value_index {} {} {} 5", scheme, kProcessorSubgroup, kMinProcessorState);
    const std::string set_maximum =
        fmt::format("set_ac_value_index {} {} {} 90", scheme, kProcessorSubgroup, kMaxProcessorState);
    // The plan is spelled in capitals here while the expected calls are built from kBalancedPlan.
    // The replay has to bring both to one spelling, or it wouldn't notice that the active plan is
    // the one it changed.
    const std::string ac_index =
        fmt::format(R"({{"op": "power_ac_index", "scheme": "{}", "values": [{}, {}]}})",
                    "381B4222-F694-41F0-9685-FF5BB260DF2E", minimum, maximum);
    const auto none = [](FakePc&) {};
    // Values are read by truthiness: 1 and "yes" switch on, an absent value switches off.
    // Operation names are compared exactly, so "REG" is unknown. Cases that end in needs_admin
    // expect no error line, unlike failed ones. Operations run last to first and stop at the first
    // failure: 4101 is set, "nothing" fails, 4099 is never reached. Power values are written one
    // by one, so a bad second triple still leaves the first one written, and the plan is activated
    // again only if it is the active one.
    const std::vector<ReplayCase> cases = {
        {"system parameter",
         none,
         {R"({"op": "spi", "set": 4099, "value": 1})"},
         "undone 1",
         {},
         {"set_flag 4099 1"}},
        {"system parameter without value",
         none,
         {R"({"op": "spi", "set": 4099})"},
         "undone 1",
         {},
         {"set_flag 4099 0"}},
        {"system parameter code as text",
         none,
         {R"({"op": "spi", "set": "4099", "value": true})"},
         "failed 1",
         {"Undo of one entry failed: bad spi op"}},
        {"system parameter code too large",
         none,
         {R"({"op": "spi", "set": 4294967296, "value": true})"},
         "failed 1",
         {"Undo of one entry failed: bad spi op"}},
        {"system parameter refused for lack of rights",
         spi_fails(denied()),
         {R"({"op": "spi", "set": 4099, "value": true})"},
         "needs_admin 1"},
        {"system parameter failing",
         spi_fails(IoError::from_os(1439, "Invalid parameter.")),
         {R"({"op": "spi_anim", "value": true})"},
         "failed 1",
         {"Undo of one entry failed: Invalid parameter. (os error 1439)"}},
        {"window animation",
         none,
         {R"({"op": "spi_anim", "value": "yes"})"},
         "undone 1",
         {},
         {"set_animation 1"}},
        {"sticky keys shortcut without was_on",
         none,
         {R"({"op": "sticky_hotkey"})"},
         "undone 1",
         {},
         {"set_sticky_keys 0"}},
        {"mouse",
         none,
         {fmt::format(R"({{"op": "mouse", "live": [6, "x", 10, 1.5, 1], "reg": {}}})", kMouseReg)},
         "undone 1",
         {},
         {"set_mouse 6 10 1"},
         {},
         [](FakePc& pc) {
             // Entries of "live" that aren't whole numbers are skipped: of 6, "x", 10, 1.5 and 1
             // the numbers 6, 10 and 1 remain, exactly the three that set_mouse needs. The
             // registry half has to be replayed as well.
             EXPECT_EQ(value_of(*pc.memory, Hive::CurrentUser, tweaks::kMouseKey, "MouseSpeed"),
                       "\"1\" type 1");
         }},
        {"mouse with two numbers, registry already put back",
         none,
         {fmt::format(R"({{"op": "mouse", "live": [6, 10, 99999999999], "reg": {}}})", kMouseReg)},
         "failed 1",
         {"Undo of one entry failed: bad mouse op"},
         {},
         {},
         [](FakePc& pc) {
             // 99999999999 doesn't fit, which leaves two numbers and fails the operation. The
             // registry value is back all the same, because that half is replayed before the live
             // one; the entry as a whole still counts as failed.
             EXPECT_EQ(value_of(*pc.memory, Hive::CurrentUser, tweaks::kMouseKey, "MouseSpeed"),
                       "\"1\" type 1");
         }},
        {"registry value",
         none,
         {R"({"op": "reg", "hive": "HKCU", "path": "Software\\KestruneTest", "name": "V", "existed": true, "type": "4", "value": 1})"},
         "failed 1",
         {"Undo of one entry failed: 'str' object cannot be interpreted as an integer"}},
        {"registry write refused",
         [](FakePc& pc) {
             // Refuses each registry call for lack of rights. The same operation with "4" as text
             // fails in the case above, so here it is the refusal and not the data that decides.
             pc.registry->fail = [](const FaultyRegistry::Call&) { return std::optional<IoError>(denied()); };
         },
         {R"({"op": "reg", "hive": "HKCU", "path": "Software\\KestruneTest", "name": "V", "existed": true, "type": 4, "value": 1})"},
         "needs_admin 1"},
        {"op in capitals",
         none,
         {R"({"op": "REG"})"},
         "failed 1",
         {"Undo of one entry failed: unknown undo op \"REG\""}},
        {"op escaped",
         none,
         {R"({"op": "a\"b\\c\n\u0001"})"},
         "failed 1",
         {"Undo of one entry failed: unknown undo op \"a\\\"b\\\\c\\n\\u{1}\""}},
        {"no op",
         none,
         {R"({"kind": "reg"})"},
         "failed 1",
         {"Undo of one entry failed: unknown undo op (the operation has no plain-string \"op\")"}},
        {"stops at the first failing operation, last to first",
         none,
         {R"({"op": "spi", "set": 4099, "value": true})", R"({"op": "nothing"})",
          R"({"op": "spi", "set": 4101, "value": true})"},
         "failed 1",
         {"Undo of one entry failed: unknown undo op \"nothing\""},
         {"set_flag 4101 1"}},
        list_case("list entry put back", "A=1;B=9;",
                  R"("had_key": true, "old": "2", "value_existed": true, "key_existed": true)",
                  "\"A=1;B=2;\" type 1"),
        list_case("list entry removed", "A=1;B=9;",
                  R"("had_key": false, "old": null, "value_existed": true, "key_existed": true)",
                  "\"A=1;\" type 1"),
        list_case("list value that did not exist removed with its key", "B=9;",
                  R"("had_key": false, "old": null, "value_existed": false, "key_existed": false)",
                  std::nullopt),
        list_case("list value that did not exist kept while it holds other entries", "A=1;B=9;",
                  R"("had_key": false, "old": null, "value_existed": false, "key_existed": false)",
                  "\"A=1;\" type 1"),
        list_case("list value emptied in a key that existed", "B=9;",
                  R"("had_key": false, "old": null, "value_existed": false, "key_existed": true)", "missing"),
        {"list entry without key",
         none,
         {R"({"op": "reg_flag", "hive": "HKCU", "path": "Software\\KestruneTest", "name": "List"})"},
         "failed 1",
         {"Undo of one entry failed: bad registry undo op: key"}},
        {"power plan back",
         balanced,
         {R"({"op": "power", "previous": "381b4222-f694-41f0-9685-ff5bb260df2e", "created": null})"},
         "undone 1",
         {},
         {},
         {"set_active 381b4222-f694-41f0-9685-ff5bb260df2e"}},
        {"power plan that is gone falls back to balanced",
         [](FakePc& pc) {
             // The plan to return to isn't among the schemes, so the balanced one has to take its
             // place.
             pc.power->schemes = {std::string(kBalancedPlan), std::string(kOwnHighPerformancePlan)};
             // The plan to be deleted is the active one. Windows refuses to delete an active plan,
             // so the switch has to come before the deletion, as the expected calls show.
             pc.power->active = std::string(kOwnHighPerformancePlan);
         },
         {R"({"op": "power", "previous": "a1841308-3541-4fab-bc81-f71556f20b4a", "created": "6f3d8a52-1c7e-4b9a-9d2f-5e0c4b7a1e93"})"},
         "undone 1",
         {},
         {},
         {"set_active 381b4222-f694-41f0-9685-ff5bb260df2e",
          "powercfg -delete 6f3d8a52-1c7e-4b9a-9d2f-5e0c4b7a1e93"},
         [](FakePc& pc) { EXPECT_FALSE(pc.power->schemes.contains(std::string(kOwnHighPerformancePlan))); }},
        {"extra plan already gone",
         balanced,
         {R"({"op": "power", "previous": "381b4222-f694-41f0-9685-ff5bb260df2e", "created": "6f3d8a52-1c7e-4b9a-9d2f-5e0c4b7a1e93"})"},
         "undone 1",
         {},
         {},
         {"set_active 381b4222-f694-41f0-9685-ff5bb260df2e"}},
        {"extra plan not removed",
         [](FakePc& pc) {
             // The extra plan must be listed here: in the case before, where it is absent, no
             // deletion is attempted and the undo succeeds.
             pc.power->schemes = {std::string(kBalancedPlan), std::string(kOwnHighPerformancePlan)};
             // The switch has already happened when the deletion fails. The entry still fails and
             // so stays pending, which leaves the removal to be tried again.
             pc.power->delete_fails = true;
         },
         {R"({"op": "power", "previous": "381b4222-f694-41f0-9685-ff5bb260df2e", "created": "6f3d8a52-1c7e-4b9a-9d2f-5e0c4b7a1e93"})"},
         "failed 1",
         {"Undo of one entry failed: could not remove the extra power plan"},
         {},
         {"set_active 381b4222-f694-41f0-9685-ff5bb260df2e",
          "powercfg -delete 6f3d8a52-1c7e-4b9a-9d2f-5e0c4b7a1e93"}},
        {"power plan not switched",
         [](FakePc& pc) {
             pc.power->schemes = {std::string(kBalancedPlan)};
             // The plan exists but switching to it is refused. There is no second attempt, as the
             // single expected call shows, and the result is failed and not needs_admin.
             pc.power->refused_plans = {std::string(kBalancedPlan)};
         },
         {R"({"op": "power", "previous": "381b4222-f694-41f0-9685-ff5bb260df2e", "created": null})"},
         "failed 1",
         {"Undo of one entry failed: could not switch power plan back"},
         {},
         {"set_active 381b4222-f694-41f0-9685-ff5bb260df2e"}},
        {"power plan not a text",
         balanced,
         {R"({"op": "power", "previous": 1})"},
         "failed 1",
         {"Undo of one entry failed: malformed undo op"}},
        {"power mode back, lower-cased",
         none,
         {R"({"op": "power_ac_mode", "previous": "961CC777-2547-4F9D-8174-7D86181B8A7A"})"},
         "undone 1",
         {},
         {},
         {"set_ac_power_mode 961cc777-2547-4f9d-8174-7d86181b8a7a"}},
        {"power mode refused",
         [](FakePc& pc) { pc.power->set_mode_code = 5; },
         {R"({"op": "power_ac_mode", "previous": "961cc777-2547-4f9d-8174-7d86181b8a7a"})"},
         "needs_admin 1",
         {},
         {},
         {"set_ac_power_mode 961cc777-2547-4f9d-8174-7d86181b8a7a"}},
        {"power mode without the library",
         [](FakePc& pc) { pc.power->set_mode_code = 50; },
         {R"({"op": "power_ac_mode", "previous": "961cc777-2547-4f9d-8174-7d86181b8a7a"})"},
         "failed 1",
         {"Undo of one entry failed: could not put the plugged-in power mode back"},
         {},
         {"set_ac_power_mode 961cc777-2547-4f9d-8174-7d86181b8a7a"}},
        {"power values of the active plan",
         [](FakePc& pc) { pc.power->active = std::string(kBalancedPlan); },
         {ac_index},
         "undone 1",
         {},
         {},
         {set_minimum, set_maximum, "set_active " + scheme}},
        {"power values of another plan", none, {ac_index}, "undone 1", {}, {}, {set_minimum, set_maximum}},
        {"power values without administrator rights",
         [](FakePc& pc) { pc.machine->admin = false; },
         {ac_index},
         "needs_admin 1"},
        {"power value refused",
         [](FakePc& pc) { pc.power->refused_settings = {std::string(kMinProcessorState)}; },
         {ac_index},
         "failed 1",
         {"Undo of one entry failed: could not put the plugged-in power values back"},
         {},
         {set_minimum}},
        {"bad power value after a good one",
         none,
         {fmt::format(R"({{"op": "power_ac_index", "scheme": "{}", "values": [{}, ["a", "b", -1]]}})", scheme,
                      minimum)},
         "failed 1",
         {"Undo of one entry failed: bad power values"},
         {},
         {set_minimum}},
        {"power values absent",
         none,
         {fmt::format(R"({{"op": "power_ac_index", "scheme": "{}"}})", scheme)},
         "undone 1"},
    };
    for (const ReplayCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder data;
        // Every case gets its own PC and log folder, so the run below sees exactly one pending
        // entry.
        FakePc replay_pc(data.path());
        c.setup(replay_pc);
        undo::history::UndoEntrySpec request{{}, "title", "tweaks", "optimize", "test"};
        for (const std::string& op : c.ops)
            request.ops.push_back(parse(op));
        ASSERT_TRUE(undo::history::record(*replay_pc.ctx.history, request).ok());
        // Leaves only the calls of the replay itself to be compared, not those made while the PC
        // was set up.
        replay_pc.power->calls.clear();
        // Drains the recorder, so that an error line from an earlier case isn't blamed on this
        // one.
        errors();
        const UndoSummary summary = undo_entries(
            replay_pc.ctx, undo::history::pending_entries(*replay_pc.ctx.history, {}, {}).value(),
            tweaks::allowlist::check_op, nullptr);
        // With one entry in the log exactly one of the three counters can be 1, so the first word
        // of the case is enough to build the whole line.
        const std::string expected =
            c.summary.starts_with("undone")        ? "undone 1 failed 0 needs_admin 0 unmarked 0"
            : c.summary.starts_with("needs_admin") ? "undone 0 failed 0 needs_admin 1 unmarked 0"
                                                   : "undone 0 failed 1 needs_admin 0 unmarked 0";
        EXPECT_EQ(summary_text(summary), expected);
        EXPECT_EQ(errors(), c.errors);
        EXPECT_EQ(replay_pc.spi->calls, c.spi_calls);
        EXPECT_EQ(replay_pc.power->calls, c.power_calls);
        if (c.check) c.check(replay_pc);
    }
}

TEST_F(UndoTest, PowerReplaysFailWithoutAPowerService) {
    // Taken out before the replay, so the power operations have nothing to call. They must end as
    // ordinary failures with their usual messages.
    pc.ctx.power = nullptr;
    record({R"({"op": "power", "previous": "381b4222-f694-41f0-9685-ff5bb260df2e", "created": null})"});
    record({R"({"op": "power_ac_mode", "previous": "961cc777-2547-4f9d-8174-7d86181b8a7a"})"});
    EXPECT_EQ(summary_text(undo_pending(pc.ctx)), "undone 0 failed 2 needs_admin 0 unmarked 0");
    // The power mode comes first although it was recorded second, because the newest entry is
    // replayed first.
    EXPECT_EQ(errors(), (std::vector<std::string>{
                            "Undo of one entry failed: could not put the plugged-in power mode back",
                            "Undo of one entry failed: could not switch power plan back"}));
}

// A failed apply is reported here and read as Refused. The callers don't accept that outcome as a
// change, so they fail too instead of going on as if the tweak had been applied.
tweaks::TweakOutcome apply(Ctx& ctx, const tweaks::TweakEntry& entry) {
    const auto applied = tweaks::apply::apply_tweak(ctx, entry, "advanced");
    EXPECT_TRUE(applied.ok());
    return applied.value_or(tweaks::apply::Applied{tweaks::TweakOutcome::Refused}).outcome;
}

// Switching the tweak off: its pending entries put back.
UndoSummary undo_tweak(Ctx& ctx, const tweaks::TweakEntry& entry) {
    // Filtered by the tweak's id, so entries that other tweaks left pending aren't touched.
    return undo_entries(ctx, undo::history::pending_entries(*ctx.history, entry.id, std::nullopt).value(),
                        tweaks::allowlist::check_op, nullptr);
}

#ifndef _WIN32

// One line per registry key and value, so that an empty "keys" or "values" object left behind by a
// deletion reads like an absent one; one line for each other section of the state.
void registry_lines(const std::string& path, const JsonObject& key, std::set<std::string>& lines) {
    // The key gets a line of its own, so an empty key that an undo left behind still shows up as a
    // difference.
    lines.insert(path + " [key]");
    for (std::string_view field : {"values", "keys"}) {
        const JsonValue* children = key.find(field);
        // A key without the field, or with something other than an object in it, adds no lines
        // beyond its own.
        if (!children || !children->as_object()) continue;
        for (const base::pyjson::JsonEntry& child : children->as_object()->entries) {
            const std::string name = path + "\\" + child.key.text();
            if (field == "values") {
                // The canonical text makes equal values give equal lines, however the file happens
                // to write them.
                lines.insert(name + " = " + canonical(child.value));
            } else if (const JsonObject* subkey = child.value.as_object()) {
                registry_lines(name, *subkey, lines);
            }
        }
    }
}

std::set<std::string> state_on_disk() {
    // Reads the file and not the services, so the comparison covers what was really stored,
    // sections outside the registry included.
    std::ifstream in(platform::sim::state_file(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const auto state = base::pyjson::loads(bytes.str());
    std::set<std::string> lines;
    // Gives a line no proper state has, so a file that became unreadable after the apply or the
    // undo shows up as a difference.
    if (!state.ok() || !state->as_object()) return {"<unreadable state>"};
    for (const base::pyjson::JsonEntry& section : state->as_object()->entries) {
        // Sections other than the registry go in whole: one changed field there shows the complete
        // section before and after.
        if (section.key.text() != "registry" || !section.value.as_object()) {
            lines.insert(section.key.text() + " = " + canonical(section.value));
            continue;
        }
        for (const base::pyjson::JsonEntry& hive : section.value.as_object()->entries) {
            if (const JsonObject* root = hive.value.as_object())
                registry_lines(hive.key.text(), *root, lines);
        }
    }
    return lines;
}

// The lines only one of the two states has, marked with the state that has them.
std::string difference(const std::set<std::string>& before, const std::set<std::string>& after) {
    // Empty when both states are equal, which is what the round trip expects. A value that changed
    // from 1 to 2 gives two lines, "- ... = 1" and "+ ... = 2".
    std::string out;
    for (const std::string& line : before) {
        if (!after.contains(line)) out += "- " + line + "\n";
    }
    for (const std::string& line : after) {
        if (!before.contains(line)) out += "+ " + line + "\n";
    }
    return out;
}

TEST(UndoRoundTrip, EveryTweakLeavesTheSimulatedPcAsItWas) {
    testing::TempFolder folder;
    // Makes the simulated user an administrator before any tweak is applied, as those that need
    // the rights couldn't be applied otherwise.
    ASSERT_TRUE(platform::sim::change_state([](JsonObject& state) {
        platform::sim::section(state, "machine").set_bool("is_admin", true);
        return true;
    }));
    Ctx ctx = Ctx::make(folder.path(), platform::make_services(), nullptr);
    // Every Windows has this key; an undo entry records only whether a value's own key existed, so a
    // parent the apply had to create would stay behind.
    ASSERT_TRUE(ctx.registry->set_value(Hive::CurrentUser, "Software\\Microsoft\\DirectX", "x", {}).ok());
    // Writing the value was only a way to create the key. Deleting the value again leaves the
    // empty key in place.
    ASSERT_TRUE(ctx.registry->delete_value(Hive::CurrentUser, "Software\\Microsoft\\DirectX", "x").ok());
    const tweaks::TweakCatalogue catalogue = tweaks::catalogue(platform::windows_build());
    for (const tweaks::TweakEntry* entry : tweaks::all_entries(catalogue)) {
        SCOPED_TRACE(entry->id);
        // Taken anew for each tweak. All tweaks share one state, so a tweak that left something
        // behind is named by its own trace and doesn't fail the ones after it.
        const std::set<std::string> before = state_on_disk();
        const tweaks::TweakOutcome outcome = apply(ctx, *entry);
        // Nothing was to be done, so nothing may have been written. There is no entry to undo
        // either, which is why the rest is skipped.
        if (outcome == tweaks::TweakOutcome::NotApplicable || outcome == tweaks::TweakOutcome::AlreadySet) {
            EXPECT_EQ(difference(before, state_on_disk()), "");
            continue;
        }
        EXPECT_EQ(outcome, tweaks::TweakOutcome::Changed);
        // Without this a tweak that reports a change but writes nothing would pass the round trip
        // unnoticed.
        EXPECT_NE(difference(before, state_on_disk()), "");
        // However many steps the tweak has, they form one entry, so undoing it counts 1.
        EXPECT_EQ(summary_text(undo_tweak(ctx, *entry)), "undone 1 failed 0 needs_admin 0 unmarked 0");
        EXPECT_EQ(difference(before, state_on_disk()), "");
    }
}

#else

// The keys above the path, from the first below the hive.
std::vector<std::string> parents_of(std::string_view path) {
    // "Software\\Microsoft\\DirectX" gives "Software" and "Software\\Microsoft". The path itself
    // isn't included, and a path without a backslash gives nothing.
    std::vector<std::string> keys;
    for (std::size_t cut = path.find('\\'); cut != std::string_view::npos; cut = path.find('\\', cut + 1))
        keys.emplace_back(path.substr(0, cut));
    return keys;
}

// Picks the tweaks that can run against the real registry without reaching beyond the current
// user, and collects the keys to watch. When it returns false the set may already hold some keys,
// so the caller passes a new one for each tweak. Steps of other kinds add no key and don't rule
// the tweak out.
bool touches_only_the_user(const tweaks::TweakEntry& entry, std::set<std::string>& keys) {
    if (entry.needs_admin) return false;
    for (const tweaks::TweakStep& step : entry.steps) {
        if (const auto* value = std::get_if<tweaks::RegistryValue>(&step)) {
            if (value->hive != Hive::CurrentUser) return false;
            keys.insert(std::string(value->path));
        } else if (const auto* list = std::get_if<tweaks::ListEntry>(&step)) {
            if (list->hive != Hive::CurrentUser) return false;
            keys.insert(std::string(list->path));
        } else if (std::holds_alternative<tweaks::Mouse>(step)) {
            keys.insert(std::string(tweaks::kMouseKey));
        }
    }
    return true;
}

// A key of HKCU and everything below it as JSON, or the error that reading it gave.
JsonValue export_tree(reg::Registry& registry, const std::string& path) {
    const auto values = registry.list_values(Hive::CurrentUser, path, reg::RegView::Bits64);
    const auto subkeys = registry.list_subkeys(Hive::CurrentUser, path, reg::RegView::Bits64);
    // An error becomes a plain JSON text where a readable key gives an object. A key that is
    // missing both before and after therefore compares equal, and one that appeared or vanished
    // doesn't.
    if (!values.ok() || !subkeys.ok())
        return JsonValue(base::pyjson::JsonStr(values.ok() ? subkeys.error().text : values.error().text));
    JsonObject stored_values;
    for (const reg::NamedValue& value : *values) {
        JsonObject stored;
        // The type is stored next to the data, so a value put back with the right content but the
        // wrong type still counts as a difference.
        reg::codec::set_u32(stored, "type", value.value.type);
        stored.set("data", reg::codec::decode(value.value));
        stored_values.set(value.name, JsonValue(std::move(stored)));
    }
    JsonObject stored_keys;
    for (const std::string& name : *subkeys)
        stored_keys.set(name, export_tree(registry, path + "\\" + name));
    JsonObject key;
    key.set("values", JsonValue(std::move(stored_values)));
    key.set("keys", JsonValue(std::move(stored_keys)));
    return JsonValue(std::move(key));
}

// The keys the tweak touches with everything below them, and whether each key above them exists.
// Other keys are left out: other programs using the same Wine prefix may change them meanwhile.
std::string export_keys(reg::Registry& registry, const std::set<std::string>& paths) {
    JsonObject out;
    for (const std::string& path : paths) {
        // For the keys above only their existence is noted, not their content, and a failed lookup
        // reads as absent.
        for (const std::string& parent : parents_of(path))
            out.set(
                parent,
                JsonValue(
                    registry.key_exists(Hive::CurrentUser, parent, reg::RegView::Bits64).value_or(false)));
        out.set(path, export_tree(registry, path));
    }
    return canonical(JsonValue(std::move(out)));
}

// Undo puts back a value and the key that held it, not the folders above that key; on Windows they
// always exist, in a fresh Wine prefix not yet, so they are made first, as Windows has them.
void make_parent_keys(reg::Registry& registry, const std::set<std::string>& paths) {
    constexpr std::string_view kProbe = "kes-test-probe";
    for (const std::string& path : paths) {
        for (const std::string& parent : parents_of(path)) {
            // A lookup that fails counts as existing, so nothing is written to a place whose state
            // isn't known. The parents come topmost first.
            if (registry.key_exists(Hive::CurrentUser, parent, reg::RegView::Bits64).value_or(true)) continue;
            // Writing a value creates the key that holds it. A failed ASSERT leaves only this
            // function, so the test that called it still goes on.
            ASSERT_TRUE(
                registry
                    .set_value(Hive::CurrentUser, parent, kProbe, reg::RegValue{{0, 0, 0, 0}, reg::kRegDword})
                    .ok());
            // The probe value goes again and the empty key stays, which is all that is wanted.
            ASSERT_TRUE(registry.delete_value(Hive::CurrentUser, parent, kProbe).ok());
        }
    }
}

// The live settings as one text that can be compared. A read that fails puts its error text in the
// place of the value, so it takes part in the comparison. The flags to read are those of the
// entry's SpiFlag steps; animation, mouse and sticky keys are always added.
std::string system_parameters(Spi& spi, const tweaks::TweakEntry& visual_effects) {
    std::string out;
    for (const tweaks::TweakStep& step : visual_effects.steps) {
        const auto* flag_step = std::get_if<tweaks::SpiFlag>(&step);
        if (!flag_step) continue;
        // The name must be one that spi_codes_for knows, as its result is used without a check.
        // The get code is needed here; the recorded operations carry the set code.
        const auto flag = spi.get_flag(tweaks::spi_codes_for(flag_step->name)->get);
        out += fmt::format("{}={} ", flag_step->name, flag.ok() ? (*flag ? "1" : "0") : flag.error().text);
    }
    const auto animation = spi.get_animation();
    const auto mouse = spi.get_mouse();
    const auto sticky = spi.get_sticky_keys();
    out += fmt::format("animation={} ", animation.ok() ? (*animation ? "1" : "0") : animation.error().text);
    out += mouse.ok()
               ? fmt::format("mouse={},{},{} ", mouse->threshold1, mouse->threshold2, mouse->acceleration)
               : "mouse=" + mouse.error().text + " ";
    out += sticky.ok() ? fmt::format("sticky={}", *sticky) : "sticky=" + sticky.error().text;
    return out;
}

TEST(UndoRoundTrip, UserTweaksLeaveHkcuAndTheSystemParametersAsTheyWere) {
    testing::TempFolder folder;
    // Kept beside the context because the snapshots read the registry and the system parameters
    // directly.
    const platform::Services services = platform::make_services();
    Ctx ctx = Ctx::make(folder.path(), services, nullptr);
    // Every build, so the build-gated user tweaks are exercised too.
    const tweaks::TweakCatalogue catalogue = tweaks::catalogue(tweaks::kEveryBuild);
    for (const tweaks::TweakEntry* entry : tweaks::all_entries(catalogue)) {
        // Declared inside the loop, so keys of a tweak that was skipped half way through don't end
        // up in the next one's snapshot.
        std::set<std::string> keys;
        if (!touches_only_the_user(*entry, keys)) continue;
        SCOPED_TRACE(entry->id);
        // Must come before the snapshot: parents made by the apply would otherwise count as
        // leftovers that the undo failed to remove.
        make_parent_keys(*services.registry, keys);
        const std::string registry_before = export_keys(*services.registry, keys);
        // The first tweak of the catalogue supplies the list of flags for every entry, so it has
        // to be the one with the SpiFlag steps. If it moved, the flags would drop out of the
        // comparison.
        const std::string spi_before = system_parameters(*services.spi, catalogue.tweaks[0]);
        const tweaks::TweakOutcome outcome = apply(ctx, *entry);
        // A tweak that was already set has no entry to undo, but the comparison below still
        // applies to it: checking must not have changed anything.
        if (outcome != tweaks::TweakOutcome::AlreadySet) {
            EXPECT_EQ(outcome, tweaks::TweakOutcome::Changed);
            // Both texts are joined because a tweak may change only the registry or only the live
            // parameters; a difference in either is enough.
            EXPECT_NE(export_keys(*services.registry, keys) +
                          system_parameters(*services.spi, catalogue.tweaks[0]),
                      registry_before + spi_before);
            EXPECT_EQ(summary_text(undo_tweak(ctx, *entry)), "undone 1 failed 0 needs_admin 0 unmarked 0");
        }
        EXPECT_EQ(export_keys(*services.registry, keys), registry_before);
        EXPECT_EQ(system_parameters(*services.spi, catalogue.tweaks[0]), spi_before);
    }
}

#endif

} // namespace
} // namespace kes::undo

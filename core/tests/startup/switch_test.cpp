/*
 * Tests switching a startup entry on or off through the approval value Windows keeps beside its
 * Run keys. The path under test is set_entry_enabled: it needs the entry to still exist, compares
 * the stored state with the one asked for, puts an undo entry in the log and then writes the
 * approval value. The fixture tests share a simulated PC, whose memory registry they read directly
 * and whose faults they set to stop the switch at a chosen step. The later tests swap in the
 * platform registry, to check names that are hard to carry exactly.
 */
#include "startup/switch.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fmt/format.h>

#include "reg/codec.h"
#include "startup/startup.h"
#include "support/json.h"
#include "support/registry_values.h"
#include "support/settings_fakes.h"
#include "support/temp_folder.h"
#include "tweaks/allowlist.h"
#include "undo/history.h"
#include "undo/undo.h"

#include "platform/process.h"

#ifdef _WIN32
#include "native_values.h"
#endif

namespace kes::startup {
namespace {

using reg::Hive;
using testing::FaultyRegistry;
using testing::parse;
using Kind = StartupSwitchOutcome::Kind;

// The parent key only. An entry carries this path and the name of a subkey such as Run or Run32,
// and approved_path joins the two with a backslash.
constexpr const char* kApproved = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved";
constexpr const char* kUserRun =
    "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\StartupApproved\\Run";
// As a Windows file time, in 100 ns ticks since 1601, this is (1735689600 + 11644473600) * 10^7 =
// 133801632000000000, or 0x01DB5BE019BA4000. Stored low byte first it reads 0040ba19e05bdb01, the
// tail of the disabled values expected below.
constexpr double kNewYear2025 = 1735689600.0; // 2025-01-01 00:00:00 UTC

// Holds the wall time still, so that the bytes written by a disable can be compared whole and not
// just by their state byte.
class NewYearClock : public testing::FakeClock {
public:
    double wall_now() override { return kNewYear2025; }
};

std::string hex(const reg::Bytes& bytes) {
    return reg::codec::to_hex(bytes);
}

// The value is 12 bytes: a four-byte little-endian state, 2 or 3, then an eight-byte little-endian
// file time. Enabling leaves the time at zero even when a time is passed in. Half a second after
// 1601 is 5000000 ticks, 0x4C4B40, hence 404b4c. A time of 1.0e13 seconds would need about 10^20
// ticks, more than the 1.8 * 10^19 that 64 bits hold, so it stops at the top and does not wrap.
TEST(StartupApprovedBytes, EnabledIsTwoAndZerosDisabledCarriesTheTime) {
    const struct {
        bool enabled;
        double seconds;
        const char* hex;
    } cases[] = {
        {false, kNewYear2025, "030000000040ba19e05bdb01"},
        {true, kNewYear2025, "020000000000000000000000"},
        {false, 0.0, "0300000000803ed5deb19d01"},                  // 1970 itself
        {false, -11644473599.5, "03000000404b4c0000000000"},       // half a second after 1601
        {false, -11644473600.0 - 5.0, "030000000000000000000000"}, // before 1601: clamped to 0
        {false, 1.0e13, "03000000ffffffffffffffff"},               // past 64 bits: clamped to the top
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(hex(approved_bytes(c.enabled, c.seconds)), c.hex);
    }
}

// The undo key carries hive, approval subkey and value name, so the same name under HKCU and HKLM,
// or under Run and Run32, gives separate undo entries. Scope 0 is the current user and scope 1 the
// whole machine.
TEST(StartupApprovedBytes, KeyPathsAndUndoKeys) {
    StartupEntry user{"MyTool", "Run", "", "", "", "", kApproved, 0};
    StartupEntry all{"Helper", "Run32", "", "", "", "", kApproved, 1};
    EXPECT_EQ(undo_key(user), "startup:HKCU:Run:MyTool");
    EXPECT_EQ(undo_key(all), "startup:HKLM:Run32:Helper");
    EXPECT_EQ(approved_path(all), std::string(kApproved) + "\\Run32");
    EXPECT_EQ(entry_hive(user), Hive::CurrentUser);
    EXPECT_EQ(entry_hive(all), Hive::LocalMachine);
}

class StartupSwitchTest : public ::testing::Test {
protected:
    // Declared before pc because pc is built from its path; members are made in this order and
    // destroyed in reverse, so the folder outlives the PC that uses it.
    testing::TempFolder folder;
    testing::FakePc pc{folder.path()};

    // The entries switched here are in their Run keys, as a listed entry is.
    void SetUp() override {
        // Set before any switch, since a disable stamps the time into its value.
        pc.ctx.clock = std::make_shared<NewYearClock>();
        // Puts MyTool in each registry source of both scopes, so a test may pick any hive or
        // subkey. The cast relies on scope numbers being equal to the Hive values. Folder sources
        // are skipped and get no file, which a later test relies on for an entry that is gone. A
        // failed assertion here keeps the test body from running.
        for (const StartupSource& source : sources()) {
            if (source.is_folder()) continue;
            ASSERT_TRUE(pc.memory->set_value(static_cast<Hive>(source.scope), source.location, "MyTool",
                                             testing::text_value("C:\\Tools\\MyTool.exe")));
        }
    }

    // Builds an entry as a listing would give it, switched on. Its display name "My Tool" differs
    // from the value name "MyTool", so a title made from the wrong one, or a key recorded under
    // the wrong one, shows up in the checks.
    static StartupEntry tool(std::uint8_t scope = 0, std::string approved = "Run") {
        return {"MyTool",
                std::move(approved),
                "C:\\Tools\\MyTool.exe",
                "C:\\Tools\\MyTool.exe",
                "My Tool",
                "",
                kApproved,
                scope,
                true,
                true};
    }
    // Reads pc.memory and not pc.registry, where the tests set their faults, so it shows what was
    // really stored. It gives nullopt for a missing value and also for a read that fails; a value
    // of any type but binary fails the test.
    std::optional<std::string> stored(Hive hive = Hive::CurrentUser, const char* path = kUserRun) {
        const auto value = pc.memory->read_value(hive, path, "MyTool", reg::RegView::Bits64);
        if (!value || !*value) return std::nullopt;
        EXPECT_EQ((*value)->type, reg::kRegBinary);
        return hex((*value)->data);
    }
    std::vector<base::pyjson::JsonObject> log() { return undo::history::entries(*pc.ctx.history).value(); }
    // Stores an approval value for MyTool from hex text, in the same JSON form that an undo entry
    // keeps an old value in. The assertion ends only this helper when it fails: the calling test
    // runs on.
    void put(const char* hex_text) {
        ASSERT_TRUE(reg::codec::encode(*pc.memory, Hive::CurrentUser, kUserRun, "MyTool",
                                       parse(std::string(R"({"hex": ")") + hex_text + "\"}"),
                                       reg::kRegBinary));
    }
};

TEST_F(StartupSwitchTest, DisablingWritesTheTimeAndRecordsOneRegistryOperation) {
    StartupEntry entry = tool();
    const auto outcome = set_entry_enabled(pc.ctx, entry, false);
    EXPECT_EQ(outcome.kind, Kind::Switched);
    EXPECT_FALSE(entry.enabled);
    EXPECT_EQ(stored(), "030000000040ba19e05bdb01");

    const auto entries = log();
    ASSERT_EQ(entries.size(), 1u);
    const base::pyjson::JsonObject& recorded = entries[0];
    EXPECT_EQ(recorded.find("title")->as_str()->text(), "Stopped My Tool from starting with Windows");
    EXPECT_EQ(recorded.find("group")->as_str()->text(), "startup");
    EXPECT_EQ(recorded.find("source")->as_str()->text(), "startup");
    EXPECT_EQ(recorded.find("key")->as_str()->text(), "startup:HKCU:Run:MyTool");
    const base::pyjson::JsonArray& ops = *recorded.find("undo")->as_array();
    ASSERT_EQ(ops.size(), 1u);
    const base::pyjson::JsonObject& op = *ops[0].as_object();
    EXPECT_EQ(op.find("op")->as_str()->text(), "reg");
    EXPECT_EQ(op.find("hive")->as_str()->text(), "HKCU");
    EXPECT_EQ(op.find("path")->as_str()->text(), kUserRun);
    EXPECT_EQ(op.find("name")->as_str()->text(), "MyTool");
    // No approval value was there before the switch, and not even its key, since SetUp fills only
    // the Run keys. The operation records the two facts separately.
    EXPECT_EQ(testing::canonical(*op.find("existed")), "false");
    EXPECT_EQ(testing::canonical(*op.find("key_existed")), "false");
    // Undo-all of the optimisation leaves startup switches alone.
    EXPECT_TRUE(undo::history::pending_entries(*pc.ctx.history, std::nullopt, "optimize").value().empty());
    EXPECT_EQ(undo::history::pending_entries(*pc.ctx.history, std::nullopt, "startup").value().size(), 1u);
}

// A value's name is listed, switched and recorded as it came; the undo entry's title, a text for people,
// shows each name in a form of its own: every mark opens with "‹", which a name's own "‹" shows as too, and
// the name is marked once.
TEST_F(StartupSwitchTest, EachNameIsRecordedAsItCameAndTitledInAFormOfItsOwn) {
    using namespace std::string_literals;
    // The s suffix keeps the NUL inside the first name, which a plain C string would end at. ED A0
    // 80 is the unpaired surrogate U+D800 in WTF-8, and its literal is split before "B" because B
    // is a hex digit and would join the \x80 escape. The third name spells out the mark that the
    // second gets: its own "‹" becomes "‹U+2039›", so the titles "A‹U+200B›B" and
    // "A‹U+2039›U+200B›B" stay apart.
    const struct {
        std::string name, shown;
    } cases[] = {
        {"A\0B"s, "A‹U+0000›B"},
        {"A\u200BB", "A‹U+200B›B"},
        {"A‹U+200B›B", "A‹U+2039›U+200B›B"},
        {"A‹U+0000›B", "A‹U+2039›U+0000›B"},
        {"A\u2400B", "A\u2400B"},
        {"A\xED\xA0\x80"
         "B",
         "A‹U+D800›B"},
        {"A\uFFFDB", "A\uFFFDB"},
        {"AB", "AB"},
    };
    const auto case_of = [&](auto&& matches) {
        return std::find_if(std::begin(cases), std::end(cases), matches);
    };
    for (const auto& c : cases)
        ASSERT_TRUE(pc.memory->set_value(Hive::CurrentUser,
                                         "Software\\Microsoft\\Windows\\CurrentVersion\\Run", c.name,
                                         testing::text_value("C:\\Tools\\x.exe")));
    for (StartupEntry& entry : list_entries(*pc.ctx.registry, sources())) {
        const auto c = case_of([&](auto& c) { return c.name == entry.name; });
        // SetUp's MyTool values are listed as well and belong to no case.
        if (c == std::end(cases)) continue;
        EXPECT_EQ(entry.display_name, c->name);
        EXPECT_EQ(set_entry_enabled(pc.ctx, entry, false).kind, Kind::Switched);
    }
    const auto entries = log();
    // Catches a name that was never listed, or listed in another form: the loop above passes over
    // it in silence, and only the count would then fall short.
    ASSERT_EQ(entries.size(), std::size(cases));
    for (const base::pyjson::JsonObject& recorded : entries) {
        // Read with wtf8() because one of the names holds an unpaired surrogate, which UTF-8
        // cannot encode. Entries are matched by key, so the order of the listing does not matter.
        const std::string key = recorded.find("key")->as_str()->wtf8();
        const auto c = case_of([&](auto& c) { return "startup:HKCU:Run:" + c.name == key; });
        ASSERT_NE(c, std::end(cases)) << key;
        EXPECT_EQ(recorded.find("title")->as_str()->wtf8(),
                  "Stopped " + c->shown + " from starting with Windows");
        EXPECT_EQ(recorded.find("undo")->as_array()->at(0).as_object()->find("name")->as_str()->wtf8(),
                  c->name);
    }
}

// Starts from a stored disabled value, so the undo operation has something to keep: the old bytes
// with their time, and the registry type 3, which is REG_BINARY. The new value drops the time.
TEST_F(StartupSwitchTest, EnablingClearsTheTimeAndKeepsTheOldValueForUndo) {
    put("030000000040ba19e05bdb01");
    StartupEntry entry = tool();
    entry.enabled = false;
    EXPECT_EQ(set_entry_enabled(pc.ctx, entry, true).kind, Kind::Switched);
    EXPECT_TRUE(entry.enabled);
    EXPECT_EQ(stored(), "020000000000000000000000");
    const auto entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].find("title")->as_str()->text(), "Let My Tool start with Windows");
    const base::pyjson::JsonObject& op = *entries[0].find("undo")->as_array()->at(0).as_object();
    EXPECT_EQ(testing::canonical(*op.find("value")),
              testing::canonical(parse(R"({"hex": "030000000040ba19e05bdb01"})")));
    EXPECT_EQ(testing::canonical(*op.find("type")), "3");
}

// What counts as on or off is read from the stored value: no value, 02 and 06 are on, while 03, 01
// and ff are off, which fits the low bit of the first byte deciding. Short values such as "06"
// stay as they are and are not rewritten to the full 12 bytes.
TEST_F(StartupSwitchTest, AStateAlreadyAsAskedWritesAndRecordsNothing) {
    const struct {
        const char* value; // nullptr: no value
        bool enabled;
    } cases[] = {{nullptr, true}, {"020000000000000000000000", true},
                 {"06", true},    {"030000000040ba19e05bdb01", false},
                 {"01", false},   {"ff00", false}};
    // The case without a value has to come first: put() overwrites the value of the case before,
    // and nothing removes it between rounds.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "no value");
        if (c.value) put(c.value);
        StartupEntry entry = tool();
        entry.enabled = !c.enabled; // the entry's own field is not what decides
        EXPECT_EQ(set_entry_enabled(pc.ctx, entry, c.enabled).kind, Kind::Switched);
        EXPECT_EQ(entry.enabled, c.enabled);
        EXPECT_EQ(stored(), c.value ? std::optional<std::string>(hex(*reg::codec::bytes_fromhex(c.value)))
                                    : std::nullopt);
        EXPECT_TRUE(log().empty());
    }
}

// The undo entry is saved before the registry write, so a refused write leaves one for a change
// that never happened. It stays in the log but is marked undone and failed, which keeps it out of
// the pending entries and so out of a later undo.
TEST_F(StartupSwitchTest, ARefusedWriteNeedsAdminAndNeutralisesItsUndoEntry) {
    pc.registry->fail = [](const FaultyRegistry::Call& call) -> std::optional<IoError> {
        // Only writes under HKLM are refused. Reads still work, so the switch gets as far as
        // recording its undo entry before it fails.
        if (call.access != FaultyRegistry::Access::Write || call.hive != Hive::LocalMachine)
            return std::nullopt;
        // 5 is the Windows code ERROR_ACCESS_DENIED, and the switch answers it with NeedsAdmin.
        return IoError::from_os(5, "Access is denied.");
    };
    StartupEntry entry = tool(1, "Run32");
    EXPECT_EQ(set_entry_enabled(pc.ctx, entry, false).kind, Kind::NeedsAdmin);
    EXPECT_TRUE(entry.enabled);
    const auto entries = log();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].find("key")->as_str()->text(), "startup:HKLM:Run32:MyTool");
    EXPECT_EQ(testing::canonical(*entries[0].find("undone")), "true");
    EXPECT_EQ(testing::canonical(*entries[0].find("failed")), "true");
    EXPECT_TRUE(undo::history::pending_entries(*pc.ctx.history, std::nullopt, std::nullopt).value().empty());
}

// The kind of error picks the outcome: a permission error on a read asks for admin rights, and
// another error is a plain failure whether a read or a write met it. In each case the entry's own
// field stays on, matching the registry.
TEST_F(StartupSwitchTest, FailuresBeforeTheWriteChangeNothing) {
    const struct {
        FaultyRegistry::Access access;
        IoErrorKind error;
        Kind outcome;
    } cases[] = {
        {FaultyRegistry::Access::Read, IoErrorKind::PermissionDenied, Kind::NeedsAdmin},
        {FaultyRegistry::Access::Read, IoErrorKind::Uncategorized, Kind::SwitchFailed},
        {FaultyRegistry::Access::Write, IoErrorKind::Uncategorized, Kind::SwitchFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.outcome));
        pc.registry->fail = [&c](const FaultyRegistry::Call& call) -> std::optional<IoError> {
            if (call.access != c.access) return std::nullopt;
            return IoError::make(c.error, "refused");
        };
        StartupEntry entry = tool();
        EXPECT_EQ(set_entry_enabled(pc.ctx, entry, false).kind, c.outcome);
        EXPECT_TRUE(entry.enabled);
        EXPECT_EQ(stored(), std::nullopt);
        // Asks for pending entries and not for an empty log, because a failed write may leave its
        // entry there, marked as undone.
        EXPECT_TRUE(
            undo::history::pending_entries(*pc.ctx.history, std::nullopt, std::nullopt).value().empty());
    }
}

TEST_F(StartupSwitchTest, AnUndoLogThatCannotBeWrittenStopsTheSwitch) {
    // Makes the file replacement that saves the log fail. The switch must stop there: a registry
    // write without its undo entry could not be taken back from the log.
    pc.fs->fail_replace = [](std::string_view, std::string_view) { return testing::sharing_violation(); };
    StartupEntry entry = tool();
    const auto outcome = set_entry_enabled(pc.ctx, entry, false);
    EXPECT_EQ(outcome.kind, Kind::UndoLogError);
    EXPECT_EQ(i18n::render(outcome.undo_error, i18n::Lang::En),
              i18n::render(undo::history::error_msg(), i18n::Lang::En));
    EXPECT_TRUE(entry.enabled);
    EXPECT_EQ(stored(), std::nullopt);
}

// The list is read before the switch: a Run value or file gone since gets no approval value, which
// would switch off whatever program later takes its name.
TEST_F(StartupSwitchTest, AnEntryGoneSinceItWasListedIsRefusedAndWritesNothing) {
    const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    ASSERT_TRUE(pc.memory->delete_value(Hive::CurrentUser, run, "MyTool"));
    // Covers both kinds of source. The Run value was deleted just above, and the startup folder
    // never held a file for MyTool.
    for (const char* approved : {"Run", "StartupFolder"}) {
        SCOPED_TRACE(approved);
        StartupEntry entry = tool(0, approved);
        EXPECT_EQ(set_entry_enabled(pc.ctx, entry, false).kind, Kind::Gone);
        EXPECT_TRUE(entry.enabled);
        EXPECT_EQ(stored(Hive::CurrentUser, approved_path(entry).c_str()), std::nullopt);
        EXPECT_TRUE(log().empty());
    }
    // The same entry for all users is still there and switches.
    StartupEntry everyone = tool(1);
    // The check for existence looks in the entry's own hive, so deleting the HKCU value does not
    // affect the HKLM one of the same name.
    EXPECT_EQ(set_entry_enabled(pc.ctx, everyone, false).kind, Kind::Switched);
}

// Two Run values whose names differ only where one holds an unpaired surrogate and the other U+FFFD
// are two programs: each is listed under a name of its own and switched, recorded and undone by its
// exact name. In the real Run key under Wine, in the simulated PC's on Linux.
TEST(StartupSwitchNames, ANameWithAnUnpairedSurrogateIsSwitchedByItsExactUnits) {
    // The process id keeps runs side by side from touching each other's values, and the tag picks
    // this test's entries out of whatever else the registry lists.
    const std::string tag = fmt::format("KesTest{}", platform::process_id());
    const std::string lone = tag + "Sur\xED\xA0\x80";
    const std::string replaced = tag + "Sur\uFFFD";
    const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    testing::TempFolder folder; // moves the simulated PC aside on Linux
    testing::FakePc pc{folder.path()};
    // From here on the switch works on the platform registry, while the undo log is still the one
    // of the simulated PC. The clock is not replaced in this test, so only the state byte of an
    // approval is compared.
    pc.ctx.registry = reg::make_platform_registry();
    reg::Registry& registry = *pc.ctx.registry;
    // Runs at the start as well as the end: an assertion that stops the test skips the last call,
    // and a later process can be given the same id. Results are dropped because the values are
    // often not there.
    const auto forget = [&] {
        for (const std::string& name : {lone, replaced}) {
            (void)registry.delete_value(Hive::CurrentUser, run, name);
            (void)registry.delete_value(Hive::CurrentUser, kUserRun, name);
        }
    };
    forget();
    ASSERT_TRUE(registry.set_value(Hive::CurrentUser, run, lone, testing::text_value("C:\\Tools\\lone.exe")));
    ASSERT_TRUE(
        registry.set_value(Hive::CurrentUser, run, replaced, testing::text_value("C:\\Tools\\other.exe")));
    std::vector<StartupEntry> ours;
    for (StartupEntry& entry : list_entries(registry, sources()))
        if (entry.scope == 0 && entry.name.starts_with(tag)) ours.push_back(std::move(entry));
    ASSERT_EQ(ours.size(), 2u);
    // Sorting by command fixes the order whatever the registry lists first: "lone.exe" comes
    // before "other.exe", so ours[0] is the name with the surrogate.
    std::sort(ours.begin(), ours.end(), [](auto& a, auto& b) { return a.command < b.command; });
    EXPECT_EQ(ours[0].name, lone);
    EXPECT_EQ(ours[0].display_name, lone);
    EXPECT_EQ(ours[1].name, replaced);
    EXPECT_EQ(ours[1].display_name, replaced);

    // Gives the state byte alone, 3 after a disable, or nullopt where the name has no approval
    // value.
    const auto approval = [&](const std::string& name) {
        const auto value = registry.read_value(Hive::CurrentUser, kUserRun, name, reg::RegView::Bits64);
        return value && *value ? std::optional<std::uint8_t>((*value)->data.at(0)) : std::nullopt;
    };
    EXPECT_EQ(set_entry_enabled(pc.ctx, ours[0], false).kind, Kind::Switched);
    EXPECT_EQ(approval(lone), std::optional<std::uint8_t>(3));
    EXPECT_EQ(approval(replaced), std::nullopt) << "the other program's approval is untouched";
    EXPECT_EQ(set_entry_enabled(pc.ctx, ours[1], false).kind, Kind::Switched);
    EXPECT_EQ(approval(replaced), std::optional<std::uint8_t>(3));

    // Each switch is recorded under its own key and name, and its undo puts back only its own value.
    const auto entries = undo::history::entries(*pc.ctx.history).value();
    ASSERT_EQ(entries.size(), 2u);
    // Only the surrogate gets a mark. U+FFFD is an ordinary character and is shown as it is, so
    // the two titles differ just as the names do.
    const std::string shown[] = {tag + "Sur‹U+D800›", replaced};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(entries[i].find("key")->as_str()->wtf8(), "startup:HKCU:Run:" + ours[i].name);
        EXPECT_EQ(entries[i].find("title")->as_str()->wtf8(),
                  "Stopped " + shown[i] + " from starting with Windows");
        const auto& op = entries[i].find("undo")->as_array()->at(0);
        EXPECT_EQ(op.as_object()->find("name")->as_str()->wtf8(), ours[i].name);
        // After a restart, when the log is all there is, the operation is still one a switch makes.
        EXPECT_TRUE(tweaks::allowlist::check_op(op, "startup"));
    }
    const std::string text =
        base::pyjson::dumps(base::pyjson::JsonValue(entries[0]), base::pyjson::UNDO_LOG_OPTIONS);
    EXPECT_NE(text.find("Sur\\ud800"), std::string::npos) << text;
    // Replays the first switch only. No approval value existed before it, so undoing it removes
    // the value, and the neighbour's stays at 3.
    ASSERT_TRUE(undo::replay_reg_op(registry, entries[0].find("undo")->as_array()->at(0)));
    EXPECT_EQ(approval(lone), std::nullopt);
    EXPECT_EQ(approval(replaced), std::optional<std::uint8_t>(3));

    // Gone before its switch: refused, and no approval made for its name.
    ASSERT_TRUE(registry.delete_value(Hive::CurrentUser, run, lone));
    // ours[0] still describes the deleted value, as a list read earlier would. The undo has just
    // removed its approval, so one found below could come only from this refused switch.
    EXPECT_EQ(set_entry_enabled(pc.ctx, ours[0], false).kind, Kind::Gone);
    EXPECT_EQ(approval(lone), std::nullopt);
    forget();
}

#ifdef _WIN32
// Under Wine, in the real Run keys: a value whose name holds a NUL, made through the native call that
// takes a name with its length as any program may, hides none of its neighbours and is switched by its
// exact name.
TEST(StartupWindows, ARunValueNamedWithANulHidesNoOtherAndIsSwitchedByItsExactName) {
    using namespace std::string_literals;
    const std::string tag = fmt::format("KesTest{}", platform::process_id());
    const std::string plain = tag + "Plain";
    // The s suffix makes a string that runs past the NUL; without it the name would end at "Good".
    const std::string nul_name = tag + "Good\0Hidden"s;
    const std::string run = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
    testing::TempFolder folder;
    testing::FakePc pc{folder.path()};
    pc.ctx.registry = reg::make_platform_registry();
    testing::NativeValues values;
    // Lists afresh on each call, so enabled comes from the registry and not from the field that
    // set_entry_enabled changed. The names are compared over their full length, past a NUL.
    const auto listed = [&](std::uint8_t scope, const std::string& name) -> std::optional<StartupEntry> {
        for (const StartupEntry& entry : list_entries(*pc.ctx.registry, sources())) {
            if (entry.scope == scope && entry.name == name) return entry;
        }
        return std::nullopt;
    };
    for (const std::uint8_t scope : {0, 1}) {
        SCOPED_TRACE(scope == 0 ? "HKCU" : "HKLM");
        const reg::Hive root = scope == 0 ? reg::Hive::CurrentUser : reg::Hive::LocalMachine;
        for (const std::string& name : {plain, nul_name})
            values.forget(root, std::string(kUserRun), name);
        ASSERT_TRUE(values.set(root, run, plain, "C:\\Tools\\plain.exe"));
        ASSERT_TRUE(values.set(root, run, nul_name, "C:\\Tools\\hidden.exe"));
        auto shown = listed(scope, plain);
        auto hidden = listed(scope, nul_name);
        ASSERT_TRUE(shown.has_value());
        ASSERT_TRUE(hidden.has_value());
        EXPECT_EQ(shown->display_name, plain);
        EXPECT_EQ(hidden->display_name, nul_name);
        EXPECT_EQ(hidden->command, "C:\\Tools\\hidden.exe");

        for (StartupEntry* entry : {&*shown, &*hidden})
            EXPECT_EQ(set_entry_enabled(pc.ctx, *entry, false).kind, Kind::Switched);
        // The key includes the hive, so each round finds one entry although the log still holds
        // those of the round before. This has to come before the entry is switched back on, which
        // records under the same key.
        const auto titled = undo::history::pending_entries(*pc.ctx.history, undo_key(*hidden), "startup");
        ASSERT_TRUE(titled && titled->size() == 1u);
        EXPECT_EQ(titled->back().find("title")->as_str()->wtf8(),
                  "Stopped " + tag + "Good‹U+0000›Hidden from starting with Windows");
        EXPECT_FALSE(listed(scope, plain).value_or(StartupEntry{}).enabled);
        EXPECT_FALSE(listed(scope, nul_name).value_or(StartupEntry{}).enabled);
        // A name cut at its NUL would have put the approval under "Good", so nothing may be stored
        // there.
        EXPECT_FALSE(
            pc.ctx.registry->read_value(entry_hive(*hidden), kUserRun, tag + "Good", reg::RegView::Bits64)
                .value_or(std::nullopt)
                .has_value());
        EXPECT_EQ(set_entry_enabled(pc.ctx, *hidden, true).kind, Kind::Switched);
        EXPECT_TRUE(listed(scope, nul_name).value_or(StartupEntry{}).enabled);
    }
}
#endif

} // namespace
} // namespace kes::startup

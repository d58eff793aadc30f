/*
 * Runs tweak entries against a fake PC and checks what applying gives back, what it changes in the
 * registry and system parameters, and what it leaves in the undo log. The order under test is
 * fixed: gate on availability and rights, capture the current state, stop if it is already as
 * wanted, record an undo entry, write, broadcast, then mark the entry if nothing changed. Faults
 * are injected through hooks on the fake registry, system parameters and file system. Later tests
 * cover the pieces on their own: capturing, comparing, list text, and the status shown for an
 * item.
 */
#include "tweaks/apply.h"

#include <functional>

#include <gtest/gtest.h>

#include "support/json.h"
#include "support/registry_values.h"
#include "support/settings_fakes.h"
#include "support/temp_folder.h"
#include "tweaks/allowlist.h"
#include "undo/history.h"

namespace kes::tweaks {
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
using undo::list_entry::ListEntries;

constexpr std::string_view kGameBar = "Software\\Microsoft\\GameBar";
// Key for the entries and list values built by hand here, apart from the keys that the catalogue
// entries used in these tests write to.
constexpr std::string_view kTestKey = "Software\\KestruneTest";
constexpr std::string_view kGpuPreferences = "Software\\Microsoft\\DirectX\\UserGpuPreferences";
// Holds HibernateEnabled and HibernateEnabledDefault, which decide whether fast_startup applies at
// all. The next key holds HiberbootEnabled, the value that tells whether that tweak is on.
constexpr std::string_view kPowerKey = "SYSTEM\\CurrentControlSet\\Control\\Power";
constexpr std::string_view kSessionPower = "SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Power";

// A failure that is not a lack of rights. Applying must answer it with Refused and a logged
// warning, where denied() gives NeedsAdmin and no warning. The text and the number 1009 reappear
// in the expected warnings, so change them together.
IoError broken() {
    return IoError::from_os(1009, "The configuration registry database is corrupt.");
}

// put() takes the value as JSON text, and the decimal digits of a number already are that: 7
// becomes "7".
void put_dword(reg::Registry& registry, Hive hive, std::string_view path, std::string_view name,
               std::uint32_t n) {
    put(registry, hive, path, name, std::to_string(n), reg::kRegDword);
}

// The text goes through canonical() so that quotes and backslashes are escaped. A bare 1 would be
// read as a number, while "1" in quotes stays text.
void put_text(reg::Registry& registry, Hive hive, std::string_view path, std::string_view name,
              std::string_view text) {
    put(registry, hive, path, name, canonical(JsonValue(base::pyjson::JsonStr(std::string(text)))),
        reg::kRegSz);
}

// The field's canonical text, or "absent".
std::string field(const JsonObject& object, std::string_view key) {
    // A JSON string comes back with its quotes, so a field that holds the text absent can't be
    // mistaken for a missing one.
    const JsonValue* value = object.find(key);
    return value ? canonical(*value) : "absent";
}

// Gives a reference, not a copy, so the catalogue must outlive its use. An unknown id throws at
// once, which makes a renamed tweak fail the test instead of comparing against the wrong entry.
const TweakEntry& entry_of(const TweakCatalogue& catalogue, std::string_view id) {
    for (const TweakEntry* entry : all_entries(catalogue)) {
        if (entry->id == id) return *entry;
    }
    throw std::invalid_argument(std::string(id));
}

// Built on first use and kept for the whole run, because tests hold references to its entries. It
// covers tweaks of differing Windows builds, so an entry's availability on one build does not get
// in the way.
const TweakCatalogue& every_build() {
    static const TweakCatalogue catalogue = tweaks::catalogue(kEveryBuild);
    return catalogue;
}

// Builds an entry outside the catalogue, so a test picks its own steps. Passing false for
// available is what leads to NotApplicable.
TweakEntry test_entry(std::string_view id, std::vector<TweakStep> steps, bool available = true) {
    return {.id = id,
            .done_text = "Changed a test setting",
            .group = "advanced",
            .available = available,
            .steps = std::move(steps)};
}

// Two values of different types under one key, written in the order A, B. Since faults are chosen
// by value name, a test can fail either write alone, and B is the last failure when both fail.
TweakEntry two_values() {
    return test_entry("two_values", {RegistryValue{kTestKey, "A", 1u},
                                     RegistryValue{kTestKey, "B", std::string_view("on")}});
}

// Fails writes of the named values with the given errors.
std::function<std::optional<IoError>(const FaultyRegistry::Call&)>
failing_writes(std::map<std::string, IoError> errors) {
    // Reads pass untouched, so capturing succeeds and the fault falls on the write. Only the value
    // name is compared, not the key or hive, so a name shared by two keys would fail in both.
    return [errors = std::move(errors)](const FaultyRegistry::Call& call) -> std::optional<IoError> {
        if (call.access != FaultyRegistry::Access::Write) return std::nullopt;
        const auto error = errors.find(std::string(call.name));
        if (error == errors.end()) return std::nullopt;
        return error->second;
    };
}

// Taking the lines empties the recorder, so each call gives only what was logged since the one
// before.
std::vector<std::string> warnings() {
    std::vector<std::string> out;
    LogRecorder* recorder = LogRecorder::instance();
    // Without a recorder the placeholder makes the comparison fail even where no warnings are
    // expected. An empty list would let those cases pass without checking anything.
    if (!recorder) return {"<no log recorder>"};
    for (const auto& line : recorder->take()) {
        if (line.target == "kes_core::tweaks::apply") out.push_back(line.message);
    }
    return out;
}

// Shared by the tests that need a fake PC. Tests that loop over cases build their own FakePc per
// case, which hides the member of the same name, so that log entries, counters and faults of one
// case don't reach the next.
class TweakApply : public ::testing::Test {
protected:
    // Drops what earlier tests logged, so that the first comparison sees only this test's
    // warnings.
    void SetUp() override { warnings(); }

    // Reads the log of the fixture's pc. A test with its own pc per case has to ask that one's
    // history instead.
    std::vector<JsonObject> log_entries() { return undo::history::entries(*pc.ctx.history).value(); }

    // Must stay declared before pc, which is built from its path. Members are destroyed in reverse
    // order, so the folder also outlives the PC that uses it.
    testing::TempFolder folder;
    FakePc pc{folder.path()};
};

// One row of the outcome table. The defaults describe a tweak that stops early and quietly: no
// undo entry, no mark and no warning.
struct OutcomeCase {
    std::string name;
    TweakEntry entry;
    std::function<void(FakePc&)> setup;
    TweakOutcome outcome;
    bool recorded = false;      // one undo entry exists afterwards
    // Looked at only when recorded is true.
    bool marked_failed = false; // …and it is marked undone and failed
    std::vector<std::string> warnings = {};
    // Set for the two rows that must stop before the first look at the system.
    bool reads_nothing = false;
};

// Each row gets a fresh PC, so the expected entry count is exactly 0 or 1. The rows follow the
// path through applying: stops before any read, stops after reading, then writes that succeed,
// fail or do both.
TEST_F(TweakApply, EveryOutcome) {
    const std::vector<OutcomeCase> cases = {
        {"not available",
         test_entry("x", {RegistryValue{kTestKey, "A", 1u}}, false),
         [](FakePc&) {},
         TweakOutcome::NotApplicable,
         false,
         false,
         {},
         true},
        {"needs rights the user lacks",
         entry_of(every_build(), "responsiveness"),
         [](FakePc& pc) { pc.machine->admin = false; },
         TweakOutcome::NeedsAdmin,
         false,
         false,
         {},
         true},
        {"already as wanted", entry_of(every_build(), "game_mode"),
         [](FakePc& pc) { put_dword(*pc.memory, Hive::CurrentUser, kGameBar, "AutoGameModeEnabled", 1); },
         TweakOutcome::AlreadySet},
        {"no steps", test_entry("empty", {}), [](FakePc&) {}, TweakOutcome::AlreadySet},
        {"changed", entry_of(every_build(), "game_mode"), [](FakePc&) {}, TweakOutcome::Changed, true},
        {"reading refused for lack of rights", entry_of(every_build(), "game_mode"),
         [](FakePc& pc) {
             // Refuses reads as well as writes, so applying ends while it captures the state. That
             // is why no entry is expected here, unlike the rows where only writes are refused.
             pc.registry->fail = [](const FaultyRegistry::Call&) { return std::optional<IoError>(denied()); };
         },
         TweakOutcome::NeedsAdmin},
        {"reading fails",
         entry_of(every_build(), "visual_effects"),
         [](FakePc& pc) {
             pc.spi->fail = [](std::string_view call, std::uint32_t action) -> std::optional<IoError> {
                 // One flag among several fails to read, and that is enough to stop the whole
                 // tweak before an entry is recorded. The warning names the tweak's id and not the
                 // step.
                 if (call == "get_flag" && action == 0x1012) return broken();
                 return std::nullopt;
             };
         },
         TweakOutcome::Refused,
         false,
         false,
         {"Reading visual_effects failed: The configuration registry database is corrupt. (os error 1009)"}},
        {"unknown visual effect",
         test_entry("odd", {SpiFlag{"no_such_effect"}}),
         [](FakePc&) {},
         TweakOutcome::Refused,
         false,
         false,
         {"Reading odd failed: unknown visual effect no_such_effect"}},
        {"every write refused for lack of rights", two_values(),
         [](FakePc& pc) {
             // The entry is recorded before the writes, so it exists even though both fail. As
             // nothing changed, it must end up marked undone and failed. A refusal for lack of
             // rights adds no warning.
             pc.registry->fail = failing_writes({{"A", denied()}, {"B", denied()}});
         },
         TweakOutcome::NeedsAdmin, true, true},
        {"first written, second refused", two_values(),
         [](FakePc& pc) {
             // A is written and B is not, so the entry stays pending: A's old value must still be
             // restorable.
             pc.registry->fail = failing_writes({{"B", denied()}});
         },
         TweakOutcome::PartlyChanged, true},
        {"last failure for another reason",
         two_values(),
         [](FakePc& pc) {
             // With no write done, the last failure decides the outcome: A alone would give
             // NeedsAdmin, but B turns it into Refused. Only B's failure is logged.
             pc.registry->fail = failing_writes({{"A", denied()}, {"B", broken()}});
         },
         TweakOutcome::Refused,
         true,
         true,
         {"A step of two_values failed: The configuration registry database is corrupt. (os error 1009)"}},
        {"last failure for lack of rights",
         two_values(),
         [](FakePc& pc) {
             // The same two failures in the other order. B decides again, now for NeedsAdmin,
             // while the warning for A is still logged although it does not set the outcome.
             pc.registry->fail = failing_writes({{"A", broken()}, {"B", denied()}});
         },
         TweakOutcome::NeedsAdmin,
         true,
         true,
         {"A step of two_values failed: The configuration registry database is corrupt. (os error 1009)"}},
        // The mouse step fails at its second value, after the first was already changed: that change
        // must stay undoable.
        {"mouse step stopped half way", entry_of(every_build(), "mouse_acceleration"),
         [](FakePc& pc) {
             // The step as a whole counts as failed, so the outcome is NeedsAdmin and not
             // PartlyChanged. The entry is nevertheless left unmarked, because a failed step may
             // have changed something.
             pc.registry->fail = failing_writes({{"MouseThreshold2", denied()}});
         },
         TweakOutcome::NeedsAdmin, true, false},
        {"system parameter refused", test_entry("fade", {SpiFlag{"menu_fade"}}),
         [](FakePc& pc) {
             pc.spi->fail = [](std::string_view call, std::uint32_t) -> std::optional<IoError> {
                 // Only setting is refused. Reading the flag still works, so the step gets as far
                 // as its write and an entry is recorded first.
                 if (call == "set_flag") return denied();
                 return std::nullopt;
             };
         },
         TweakOutcome::NeedsAdmin, true, true},
    };
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder data;
        FakePc pc(data.path());
        c.setup(pc);
        // Taken after the setup so that only reads made by applying count. Both counters are added
        // because a tweak may look at the registry, the system parameters or both.
        const unsigned reads_before = pc.registry->reads + pc.spi->reads;
        const auto outcome = apply::apply_tweak(pc.ctx, c.entry, "advanced");
        // Refused and NeedsAdmin are ordinary results, not errors. An error is what comes back
        // when the undo log itself can't be read.
        ASSERT_TRUE(outcome.ok());
        EXPECT_EQ(outcome->outcome, c.outcome);
        // A note appears only when an entry that should be marked could not be, which no row here
        // brings about.
        EXPECT_FALSE(outcome->note.has_value());
        const auto entries = undo::history::entries(*pc.ctx.history).value();
        // Stops the test on a wrong count, because the checks below index the first entry.
        ASSERT_EQ(entries.size(), c.recorded ? 1u : 0u);
        if (c.recorded) {
            EXPECT_EQ(field(entries[0], "undone"), c.marked_failed ? "true" : "false");
            // The failed field is missing from an unmarked entry, whereas undone is there from the
            // start as false.
            EXPECT_EQ(field(entries[0], "failed"), c.marked_failed ? "true" : "absent");
            EXPECT_EQ(field(entries[0], "key"),
                      canonical(JsonValue(base::pyjson::JsonStr(std::string(c.entry.id)))));
            EXPECT_EQ(field(entries[0], "source"), "\"advanced\"");
        }
        // Compared for each row, also where none are expected, since this call clears the recorder
        // for the next row as well.
        EXPECT_EQ(warnings(), c.warnings);
        if (c.reads_nothing) {
            EXPECT_EQ(pc.registry->reads + pc.spi->reads, reads_before);
        }
    }
}

// The order matters if the program ends in the middle of a tweak: with the entry recorded first, a
// changed setting is never without its old value in the log.
TEST_F(TweakApply, EntryExistsBeforeTheFirstWriteAndIsMarkedWhenNoWriteSucceeds) {
    // Stays empty if no write is ever tried, and then the comparison with 1 fails too.
    std::optional<std::size_t> entries_at_first_write;
    // The fault hook doubles as a probe. It runs inside the write, which makes it the one place
    // where the log can be seen as it stands at that moment.
    pc.registry->fail = [&](const FaultyRegistry::Call& call) -> std::optional<IoError> {
        if (call.access != FaultyRegistry::Access::Write) return std::nullopt;
        // Only the first write is sampled; the second one would say nothing about the order.
        if (!entries_at_first_write)
            entries_at_first_write = undo::history::pending_entries(*pc.ctx.history, {}, {}).value().size();
        return denied();
    };
    const auto outcome = apply::apply_tweak(pc.ctx, two_values(), "optimize");
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->outcome, TweakOutcome::NeedsAdmin);
    EXPECT_EQ(entries_at_first_write, 1u);
    const auto entries = log_entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(field(entries[0], "undone"), "true");
    EXPECT_EQ(field(entries[0], "failed"), "true");
    // Marking takes the entry off the pending list, so a tweak that changed nothing is not offered
    // for undoing.
    EXPECT_TRUE(undo::history::pending_entries(*pc.ctx.history, {}, {}).value().empty());
}

// The undo log can still be written when the entry is recorded, and no longer when the entry of a
// tweak that changed nothing is to be marked.
TEST_F(TweakApply, EntryThatCannotBeMarkedKeepsTheOutcomeAndGivesTheUndoLogMessage) {
    const struct {
        std::string name;
        // Given to both writes of two_values, so nothing changes and the entry is due to be
        // marked.
        IoError write_error;
        TweakOutcome outcome;
        // For the second case the step warning comes twice, once for A and once for B, followed by
        // the one about the mark.
        std::vector<std::string> warnings;
    } cases[] = {
        {"refused for lack of rights",
         denied(),
         TweakOutcome::NeedsAdmin,
         {"The undo entry of two_values changed nothing but could not be marked so"}},
        {"refused",
         broken(),
         TweakOutcome::Refused,
         {"A step of two_values failed: The configuration registry database is corrupt. (os error 1009)",
          "A step of two_values failed: The configuration registry database is corrupt. (os error 1009)",
          "The undo entry of two_values changed nothing but could not be marked so"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder data;
        FakePc pc(data.path());
        pc.registry->fail = [&](const FaultyRegistry::Call& call) -> std::optional<IoError> {
            if (call.access != FaultyRegistry::Access::Write) return std::nullopt;
            // Set from inside the first write, which is after the entry was saved. From here on
            // replacing a file fails, so saving the mark fails. Set before applying, it would
            // already hit the recording and test something else.
            pc.fs->fail_replace = [](std::string_view, std::string_view) {
                return std::optional<IoError>(testing::sharing_violation());
            };
            return c.write_error;
        };
        const auto applied = apply::apply_tweak(pc.ctx, two_values(), "optimize");
        ASSERT_TRUE(applied.ok());
        EXPECT_EQ(applied->outcome, c.outcome);
        // The failed mark is reported beside the outcome and does not replace it: the user still
        // learns that rights were lacking.
        ASSERT_TRUE(applied->note.has_value());
        EXPECT_EQ(i18n::render(*applied->note, i18n::Lang::En),
                  i18n::render(undo::history::error_msg(), i18n::Lang::En));
        // The mark was not saved, so the entry still counts as pending although the tweak changed
        // nothing. Reading the log works, since only replacing fails.
        EXPECT_EQ(undo::history::pending_entries(*pc.ctx.history, {}, {}).value().size(), 1u);
        EXPECT_EQ(warnings(), c.warnings);
    }
}

// The text "1" is not the number 1, so game_mode counts as not set and is written.
TEST_F(TweakApply, ValueStoredAsTextIsCapturedWithItsTypeAndRewrittenAsDword) {
    put_text(*pc.memory, Hive::CurrentUser, kGameBar, "AutoGameModeEnabled", "1");
    const auto outcome = apply::apply_tweak(pc.ctx, entry_of(every_build(), "game_mode"), "optimize");
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->outcome, TweakOutcome::Changed);
    const auto entries = log_entries();
    ASSERT_EQ(entries.size(), 1u);
    // Type 1 and the quoted "1" are both kept, so the undo entry describes the text value as it
    // was and not the number that replaces it.
    EXPECT_EQ(field(entries[0], "undo"),
              R"([{"existed":true,"hive":"HKCU","key_existed":true,"name":"AutoGameModeEnabled","op":"reg",)"
              R"("path":"Software\\Microsoft\\GameBar","type":1,"value":"1"}])");
    EXPECT_EQ(field(entries[0], "title"), "\"Turned on Game Mode\"");
    EXPECT_EQ(field(entries[0], "group"), "\"gaming\"");
    // The value has the same digit as before but is now of type 4, a DWORD.
    EXPECT_EQ(value_of(*pc.memory, Hive::CurrentUser, kGameBar, "AutoGameModeEnabled"), "1 type 4");
}

TEST_F(TweakApply, RecordsAndWritesOnlyTheStepsNotSetAndBroadcasts) {
    // Off is what the tweak wants for these flags, so its flag steps are already set and must
    // appear neither in the entry nor among the calls.
    for (auto& [code, on] : pc.spi->flags)
        on = false;
    const auto outcome = apply::apply_tweak(pc.ctx, entry_of(every_build(), "visual_effects"), "optimize");
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->outcome, TweakOutcome::Changed);
    const auto entries = log_entries();
    ASSERT_EQ(entries.size(), 1u);
    std::vector<std::string> ops;
    for (const JsonValue& op : *entries[0].find("undo")->as_array()) {
        const JsonValue* name = op.as_object()->find("name");
        // Registry operations carry a value name and the animation operation does not, so the name
        // is added only where there is one. Order counts: it is the order of the steps.
        ops.push_back(canonical(*op.as_object()->find("op")) + (name ? " " + name->as_str()->text() : ""));
    }
    EXPECT_EQ(
        ops, (std::vector<std::string>{"\"reg\" VisualFXSetting", "\"spi_anim\"", "\"reg\" TaskbarAnimations",
                                       "\"reg\" EnableAeroPeek", "\"reg\" EnableTransparency"}));
    // The calls list holds changes to system parameters only. The registry steps of the same tweak
    // don't show up here.
    EXPECT_EQ(pc.spi->calls, std::vector<std::string>{"set_animation 0"});
    // One broadcast for the whole tweak, not one per step.
    EXPECT_EQ(pc.spi->broadcasts, 1u);
    EXPECT_EQ(value_of(*pc.memory, Hive::CurrentUser, "Software\\Microsoft\\Windows\\DWM", "EnableAeroPeek"),
              "0 type 4");
}

// Uses one PC for both runs, so the broadcast count adds up: 1 after the failed write, and still 1
// after the run that finds nothing to do.
TEST_F(TweakApply, BroadcastFollowsTheWritesWhateverTheyGaveButNotAnEarlyReturn) {
    const TweakEntry& file_extensions = entry_of(every_build(), "file_extensions");
    pc.registry->fail = failing_writes({{"HideFileExt", denied()}});
    // The fallback is Changed, which neither check expects, so an error result fails the
    // comparison instead of slipping through.
    EXPECT_EQ(apply::apply_tweak(pc.ctx, file_extensions, "advanced")
                  .value_or(apply::Applied{TweakOutcome::Changed})
                  .outcome,
              TweakOutcome::NeedsAdmin);
    EXPECT_EQ(pc.spi->broadcasts, 1u);
    pc.registry->fail = nullptr;
    // 0 is the value the tweak wants. The second run therefore returns AlreadySet before the
    // writes and the broadcast that follows them.
    put_dword(*pc.memory, Hive::CurrentUser,
              "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", "HideFileExt", 0);
    EXPECT_EQ(apply::apply_tweak(pc.ctx, file_extensions, "advanced")
                  .value_or(apply::Applied{TweakOutcome::Changed})
                  .outcome,
              TweakOutcome::AlreadySet);
    EXPECT_EQ(pc.spi->broadcasts, 1u);
}

TEST_F(TweakApply, UnreadableUndoLogStopsTheTweakBeforeAnyChange) {
    // Recording needs the existing log, so a log that can't be read ends the tweak while nothing
    // has been written yet.
    pc.fs->fail_read = [](std::string_view) { return std::optional<IoError>(testing::sharing_violation()); };
    const JsonObject before = pc.memory->snapshot();
    const auto outcome = apply::apply_tweak(pc.ctx, entry_of(every_build(), "visual_effects"), "optimize");
    // An error, not an outcome: without an undo entry no change may be made, whatever the tweak
    // would have given.
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(i18n::render(outcome.error(), i18n::Lang::En),
              i18n::render(undo::history::error_msg(), i18n::Lang::En));
    // Compares the whole registry, which also catches a write to a key the tweak is not known to
    // touch.
    EXPECT_EQ(pc.memory->snapshot(), before);
    EXPECT_TRUE(pc.spi->calls.empty());
    EXPECT_EQ(pc.spi->broadcasts, 0u);
}

TEST_F(TweakApply, ListEntryKeepsTheOtherEntries) {
    // The wanted entry is there with 0 and has a neighbour. Only the 0 may turn into 1; X=5 keeps
    // its value and its place.
    put_text(*pc.memory, Hive::CurrentUser, kGpuPreferences, "DirectXUserGlobalSettings",
             "SwapEffectUpgradeEnable=0;X=5;");
    const auto outcome = apply::apply_tweak(pc.ctx, entry_of(every_build(), "windowed_games"), "optimize");
    ASSERT_TRUE(outcome.ok());
    EXPECT_EQ(outcome->outcome, TweakOutcome::Changed);
    EXPECT_EQ(value_of(*pc.memory, Hive::CurrentUser, kGpuPreferences, "DirectXUserGlobalSettings"),
              "\"SwapEffectUpgradeEnable=1;X=5;\" type 1");
}

// One row: a step, the PC it meets, and the exact undo data that must come out. The names in the
// JSON are in sorted order, as canonical text has them.
struct CaptureCase {
    std::string name;
    TweakStep step;
    std::function<void(FakePc&)> setup;
    std::string capture; // canonical JSON, or "error: {text}"
};

// The three list rows differ in had_key, value_existed and key_existed, which keeps a missing
// entry, a missing value and a missing key apart. In the mouse row only MouseSpeed exists, yet
// key_existed is true for the two thresholds too, because it speaks of the key and not of the
// value.
TEST_F(TweakApply, CapturesEveryStepKind) {
    const std::vector<CaptureCase> cases = {
        {"registry value", RegistryValue{kTestKey, "A", 1u},
         [](FakePc& pc) { put_dword(*pc.memory, Hive::CurrentUser, kTestKey, "A", 7); },
         R"({"existed":true,"hive":"HKCU","key_existed":true,"name":"A","op":"reg","path":"Software\\KestruneTest","type":4,"value":7})"},
        {"list entry present",
         ListEntry{kGpuPreferences, "DirectXUserGlobalSettings", "SwapEffectUpgradeEnable", "1"},
         [](FakePc& pc) {
             put_text(*pc.memory, Hive::CurrentUser, kGpuPreferences, "DirectXUserGlobalSettings",
                      "SwapEffectUpgradeEnable=0;X=5;");
         },
         R"({"had_key":true,"hive":"HKCU","key":"SwapEffectUpgradeEnable","key_existed":true,"name":"DirectXUserGlobalSettings",)"
         R"("old":"0","op":"reg_flag","path":"Software\\Microsoft\\DirectX\\UserGpuPreferences","value_existed":true})"},
        {"list entry of a value without it",
         ListEntry{kGpuPreferences, "DirectXUserGlobalSettings", "SwapEffectUpgradeEnable", "1"},
         [](FakePc& pc) {
             // The value exists but lacks the entry: value_existed is true while had_key is false
             // and old is null. When the value is missing altogether, value_existed is false as
             // well.
             put_text(*pc.memory, Hive::CurrentUser, kGpuPreferences, "DirectXUserGlobalSettings", "X=5;");
         },
         R"({"had_key":false,"hive":"HKCU","key":"SwapEffectUpgradeEnable","key_existed":true,"name":"DirectXUserGlobalSettings",)"
         R"("old":null,"op":"reg_flag","path":"Software\\Microsoft\\DirectX\\UserGpuPreferences","value_existed":true})"},
        {"list entry of a missing value",
         ListEntry{kGpuPreferences, "DirectXUserGlobalSettings", "SwapEffectUpgradeEnable", "1"},
         [](FakePc&) {},
         R"({"had_key":false,"hive":"HKCU","key":"SwapEffectUpgradeEnable","key_existed":false,"name":"DirectXUserGlobalSettings",)"
         R"("old":null,"op":"reg_flag","path":"Software\\Microsoft\\DirectX\\UserGpuPreferences","value_existed":false})"},
        {"system parameter", SpiFlag{"menu_fade"}, [](FakePc&) {}, R"({"op":"spi","set":4115,"value":true})"},
        {"unknown system parameter", SpiFlag{"Menu_fade"}, [](FakePc&) {},
         "error: unknown visual effect Menu_fade"},
        {"animation", Animation{}, [](FakePc& pc) { pc.spi->animation = false; },
         R"({"op":"spi_anim","value":false})"},
        {"mouse", Mouse{},
         [](FakePc& pc) { put_text(*pc.memory, Hive::CurrentUser, kMouseKey, "MouseSpeed", "1"); },
         R"({"live":[6,10,1],"op":"mouse","reg":[)"
         R"({"existed":false,"hive":"HKCU","key_existed":true,"name":"MouseThreshold1","op":"reg","path":"Control Panel\\Mouse","type":null,"value":null},)"
         R"({"existed":false,"hive":"HKCU","key_existed":true,"name":"MouseThreshold2","op":"reg","path":"Control Panel\\Mouse","type":null,"value":null},)"
         R"({"existed":true,"hive":"HKCU","key_existed":true,"name":"MouseSpeed","op":"reg","path":"Control Panel\\Mouse","type":1,"value":"1"}]})"},
        {"sticky keys shortcut on", StickyHotkey{}, [](FakePc&) {},
         R"({"op":"sticky_hotkey","was_on":true})"},
        {"sticky keys shortcut off", StickyHotkey{}, [](FakePc& pc) { pc.spi->sticky_keys = 0x1FA; },
         R"({"op":"sticky_hotkey","was_on":false})"},
        {"refused read", RegistryValue{kTestKey, "A", 1u},
         [](FakePc& pc) {
             pc.registry->fail = [](const FaultyRegistry::Call&) { return std::optional<IoError>(denied()); };
         },
         "error: Access is denied. (os error 5)"},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder data;
        FakePc pc(data.path());
        c.setup(pc);
        const auto captured = apply::capture_step(pc.ctx, c.step);
        // Success and failure are both turned into text, so one column can hold either
        // expectation.
        EXPECT_EQ(captured.ok() ? canonical(*captured) : "error: " + captured.error().text, c.capture);
    }
}

// A step, a capture as JSON and whether the two match. The captures leave out path, hive and name,
// because the comparison does not depend on them.
struct AlreadySetCase {
    TweakStep step;
    std::string capture;
    bool set;
};

// Needs no PC, as the answer follows from the step and the capture alone. A capture that is
// incomplete or of the wrong shape must count as not set, so that the tweak is applied and not
// skipped by mistake.
TEST(TweakApplyAlreadySet, ComparesTheCaptureWithTheWantedState) {
    // Set only when existed is the boolean true, the type is 4 and the value is the integer 1. So
    // 1 for existed, "4" for the type and 1.0 for the value each fail, and a type too large for 64
    // bits must be turned down without wrapping round.
    const TweakStep dword = RegistryValue{kTestKey, "A", 1u};
    // The text must match in case, so "high" is not "High", and type 2 does not pass for type 1
    // even with the same text.
    const TweakStep text = RegistryValue{kTestKey, "B", std::string_view("High")};
    // The old value must be the text "1". A number 1, or had_key false beside a fitting old value,
    // is not set.
    const TweakStep list =
        ListEntry{kGpuPreferences, "DirectXUserGlobalSettings", "SwapEffectUpgradeEnable", "1"};
    // The three stored values, each the text "0". Of the live numbers only the third decides:
    // [6,10,0] is set and [6,10,1] is not. A fourth number is ignored, while fewer than three, or
    // "0" as text, means not set.
    const std::string mouse_reg =
        R"([{"existed":true,"type":1,"value":"0"},{"existed":true,"type":1,"value":"0"},{"existed":true,"type":1,"value":"0"}])";
    const std::vector<AlreadySetCase> cases = {
        {dword, R"({"existed":true,"type":4,"value":1})", true},
        {dword, R"({"existed":true,"type":1,"value":"1"})", false},
        {dword, R"({"existed":true,"type":1,"value":1})", false},
        {dword, R"({"existed":false,"type":4,"value":1})", false},
        {dword, R"({"existed":1,"type":4,"value":1})", false},
        {dword, R"({"existed":true,"type":"4","value":1})", false},
        {dword, R"({"existed":true,"type":4,"value":1.0})", false},
        {dword, R"({"existed":true,"type":4,"value":2})", false},
        {dword, R"({"existed":true,"type":99999999999999999999,"value":1})", false},
        {dword, R"({"existed":true,"value":1})", false},
        {dword, R"([{"existed":true,"type":4,"value":1}])", false},
        {text, R"({"existed":true,"type":1,"value":"High"})", true},
        {text, R"({"existed":true,"type":2,"value":"High"})", false},
        {text, R"({"existed":true,"type":1,"value":"high"})", false},
        {list, R"({"had_key":true,"old":"1"})", true},
        {list, R"({"had_key":true,"old":1})", false},
        {list, R"({"had_key":false,"old":"1"})", false},
        {list, R"({"had_key":1,"old":"1"})", false},
        {SpiFlag{"menu_fade"}, R"({"value":false})", true},
        {SpiFlag{"menu_fade"}, R"({"value":0})", false},
        {SpiFlag{"menu_fade"}, R"({"value":true})", false},
        {Animation{}, R"({"value":false})", true},
        {Animation{}, R"({})", false},
        {Mouse{}, R"({"live":[6,10,0],"reg":)" + mouse_reg + "}", true},
        {Mouse{}, R"({"live":[6,10,0,4],"reg":)" + mouse_reg + "}", true},
        {Mouse{}, R"({"live":[6,10,1],"reg":)" + mouse_reg + "}", false},
        {Mouse{}, R"({"live":[0,0],"reg":)" + mouse_reg + "}", false},
        {Mouse{}, R"({"live":[0,0,"0"],"reg":)" + mouse_reg + "}", false},
        {Mouse{}, R"({"live":[0,0,0],"reg":[{"existed":true,"type":4,"value":"0"}]})", false},
        {Mouse{}, R"({"live":[0,0,0],"reg":[{"existed":true,"type":1,"value":"00"}]})", false},
        {Mouse{}, R"({"live":[0,0,0],"reg":[1]})", false},
        {Mouse{}, R"({"live":[0,0,0]})", false},
        {StickyHotkey{}, R"({"was_on":false})", true},
        {StickyHotkey{}, R"({"was_on":true})", false},
        {StickyHotkey{}, R"({})", false},
    };
    for (const AlreadySetCase& c : cases) {
        EXPECT_EQ(apply::step_already_set(c.step, parse(c.capture)), c.set)
            << c.step.index() << " " << c.capture;
    }
}

// Names and values are trimmed, including Unicode spaces, and pieces without an equals sign are
// dropped. The first equals sign splits, so x==y gives x the value =y. Of a repeated name the last
// value stays: a=1 and then a=3 gives 3. An array is first turned into the text ['a=1'], which
// splits into ['a and 1'].
TEST(TweakApplyListEntries, ReadsTheListLeniently) {
    const std::vector<std::pair<std::string, ListEntries>> cases = {
        {R"("a=1; b = 2;;a=3")", {{"a", "3"}, {"b", "2"}}},
        {R"("SwapEffectUpgradeEnable=0;X=5;")", {{"SwapEffectUpgradeEnable", "0"}, {"X", "5"}}},
        {R"("no equals sign")", {}},
        {R"("x==y;=5;")", {{"x", "=y"}, {"", "5"}}},
        {R"("\u00a0a\u3000=\t1 \u2028;b=;")", {{"a", "1"}, {"b", ""}}},
        {R"("")", {}},
        {"5", {}},
        {"null", {}},
        {R"(["a=1"])", {{"['a", "1']"}}},
    };
    for (const auto& [json, entries] : cases)
        EXPECT_EQ(undo::list_entry::parse_list_entries(parse(json)), entries) << json;
}

// Zero, false, null and empty values give empty text, also inside an array: [0, 1, null] becomes
// [, 1, ]. Texts inside an array or object get quotes, while a text on its own does not.
TEST(TweakApplyListEntries, ValueAndQuotedTexts) {
    const std::vector<std::pair<std::string, std::string>> values = {
        {"0", ""},
        {"0.0", ""},
        {"false", ""},
        {"null", ""},
        {R"("")", ""},
        {"[]", ""},
        {"{}", ""},
        {"true", "True"},
        {"-12", "-12"},
        {"1.5", "1.5"},
        {R"("text")", "text"},
        {R"([1, "a"])", "[1, 'a']"},
        {R"({"hex": "00ff"})", "{'hex': '00ff'}"},
        {R"([[1, true], {"k": [2.5]}])", "[[1, True], {'k': [2.5]}]"},
        {R"([0, 1, null])", "[, 1, ]"},
    };
    for (const auto& [json, text] : values)
        EXPECT_EQ(undo::list_entry::value_text(parse(json)), text) << json;
    // Single quotes are the rule. Double quotes are used only if the text has a single quote and
    // no double one; with both, single quotes stay and the inner one is escaped. Tab, line breaks
    // and backslash are escaped, but other control characters and UTF-8 bytes pass through
    // unchanged.
    const std::vector<std::pair<std::string, std::string>> quoted = {
        {"plain", "'plain'"},
        {"it's", "\"it's\""},
        {"say \"hi\"", "'say \"hi\"'"},
        {"it's \"both\"", "'it\\'s \"both\"'"},
        {"a\tb\nc\rd\\", "'a\\tb\\nc\\rd\\\\'"},
        {"\x01\xC3\xA9", "'\x01\xC3\xA9'"},
    };
    for (const auto& [text, out] : quoted)
        EXPECT_EQ(undo::list_entry::quoted_text(text), out) << text;
}

struct WriteListCase {
    std::optional<std::string> before; // the string value; none: missing
    std::string entry;
    // None removes the entry.
    std::optional<std::string> value;
    // Given as value_of() shows it: the JSON text with its quotes, then the registry type.
    std::string after;
};

TEST_F(TweakApply, WritesOneListEntry) {
    // Rewriting also tidies the list: " A = 1 ;junk;" with A set to 2 becomes "A=2;", without the
    // spaces and the junk. Names match by case, so removing b leaves B alone. Removing from a
    // missing value still writes an empty text.
    const std::vector<WriteListCase> cases = {
        {"A=1;B=2;", "B", std::nullopt, "\"A=1;\" type 1"},
        {"A=1;B=2;", "C", "3", "\"A=1;B=2;C=3;\" type 1"},
        {"A=1;B=2;", "B", "5", "\"A=1;B=5;\" type 1"},
        {"A=1;B=2;", "b", std::nullopt, "\"A=1;B=2;\" type 1"},
        {" A = 1 ;junk;", "A", "2", "\"A=2;\" type 1"},
        {std::nullopt, "C", "3", "\"C=3;\" type 1"},
        {std::nullopt, "C", std::nullopt, "\"\" type 1"},
    };
    for (const WriteListCase& c : cases) {
        SCOPED_TRACE(c.before.value_or("missing") + " " + c.entry);
        testing::TempFolder data;
        FakePc pc(data.path());
        if (c.before) put_text(*pc.memory, Hive::CurrentUser, kTestKey, "List", *c.before);
        // Goes through the registry with the fault hook, while the value is prepared and checked
        // in the memory behind it.
        const auto written = undo::list_entry::write_list_entry(
            *pc.registry, Hive::CurrentUser, kTestKey, "List", c.entry,
            c.value ? std::optional<std::string_view>(*c.value) : std::nullopt);
        ASSERT_TRUE(written.ok()) << written.error().describe();
        EXPECT_EQ(value_of(*pc.memory, Hive::CurrentUser, kTestKey, "List"), c.after);
    }
    // This is the fixture's pc again; the ones from the loop are gone by now.
    pc.registry->fail = [](const FaultyRegistry::Call&) { return std::optional<IoError>(denied()); };
    const auto refused =
        undo::list_entry::write_list_entry(*pc.registry, Hive::CurrentUser, kTestKey, "List", "A", "1");
    ASSERT_FALSE(refused.ok());
    // The registry error is carried inside the undo error, so a caller can still tell a lack of
    // rights from other failures.
    EXPECT_EQ(refused.error().kind, undo::UndoError::Kind::Io);
    EXPECT_EQ(refused.error().io.kind, IoErrorKind::PermissionDenied);
}

// The four expected states. An unreadable item still has applies set, which keeps it apart from
// one that does not apply and has no flags at all.
constexpr TweakStatus kOff{};
constexpr TweakStatus kApplies{.applies = true};
constexpr TweakStatus kOn{.applies = true, .on = true};
constexpr TweakStatus kUnreadable{.applies = true, .unreadable = true};

// Comparing texts makes a failed check show all four fields by name.
std::string describe(const TweakStatus& s) {
    return fmt::format("applies {} on {} undoable {} unreadable {}", s.applies, s.on, s.undoable,
                       s.unreadable);
}

// The graphics answer is passed in as a plain function pointer, so a test can decide it without a
// real adapter.
bool gpu_yes() {
    return true;
}
bool gpu_no() {
    return false;
}

struct StatusCase {
    std::string name;
    std::string id;
    std::function<void(FakePc&)> setup;
    TweakStatus status;
    // Matters only for the gpu_scheduling rows; the others keep the default.
    bool (*gpu_probe)() = gpu_yes;
};

// Makes the plan both active and listed. Without this call the fake has no active plan, which the
// rows for an unknown plan rely on.
void plan(FakePc& pc, std::string_view active) {
    pc.power->active = std::string(active);
    pc.power->schemes.insert(std::string(active));
}

// Sets the plugged-in values only, under the given plan. The plan is made active as well, since
// the values are looked up for the active one.
void processor_values(FakePc& pc, std::string_view active, std::uint32_t minimum, std::uint32_t maximum) {
    using namespace system::power;
    plan(pc, active);
    pc.power
        ->ac_values[{std::string(active), std::string(kProcessorSubgroup), std::string(kMinProcessorState)}] =
        minimum;
    pc.power
        ->ac_values[{std::string(active), std::string(kProcessorSubgroup), std::string(kMaxProcessorState)}] =
        maximum;
}

// A plan that power_ac treats neither as high performance nor as having a power mode here, so the
// processor values have to decide.
constexpr std::string_view kOtherPlan = "a1841308-3541-4fab-bc81-f71556f20b4a";

// For power_ac the questions come in order: a high performance plan is on at once; otherwise the
// power mode decides where modes are supported; otherwise the minimum and maximum processor state
// do. With both at 100 the item is on, with a minimum of 5 it is not, and a missing answer makes
// it unreadable.
TEST_F(TweakApply, ReadsTheStateOfEveryKindOfItem) {
    using namespace system::power;
    const std::vector<StatusCase> cases = {
        {"set", "game_mode",
         [](FakePc& pc) { put_dword(*pc.memory, Hive::CurrentUser, kGameBar, "AutoGameModeEnabled", 1); },
         kOn},
        {"not set", "game_mode", [](FakePc&) {}, kApplies},
        {"unreadable step", "game_mode",
         [](FakePc& pc) {
             pc.registry->fail = [](const FaultyRegistry::Call&) { return std::optional<IoError>(broken()); };
         },
         kUnreadable},
        {"steps read up to the first not set", "visual_effects",
         [](FakePc& pc) {
             // The flags can't be read, but the registry step before them is already not set.
             // Reading stops there, so the answer is a plain "not on" and the failure is never
             // met.
             pc.spi->fail = [](std::string_view call, std::uint32_t) -> std::optional<IoError> {
                 if (call == "get_flag") return broken();
                 return std::nullopt;
             };
         },
         kApplies},
        {"gpu scheduling without a capable adapter", "gpu_scheduling", [](FakePc&) {}, kOff, gpu_no},
        {"gpu scheduling with one", "gpu_scheduling", [](FakePc&) {}, kApplies},
        {"hibernation off", "fast_startup",
         [](FakePc& pc) {
             put_dword(*pc.memory, Hive::LocalMachine, kPowerKey, "HibernateEnabled", 0);
             // This is the tweak's wanted value, yet the item is still off: with hibernation
             // disabled it does not apply, however the value stands.
             put_dword(*pc.memory, Hive::LocalMachine, kSessionPower, "HiberbootEnabled", 0);
         },
         kOff},
        {"hibernation off by default", "fast_startup",
         [](FakePc& pc) {
             // HibernateEnabled is missing here, so the default value decides.
             put_dword(*pc.memory, Hive::LocalMachine, kPowerKey, "HibernateEnabledDefault", 0);
         },
         kOff},
        {"hibernation on decides before the default", "fast_startup",
         [](FakePc& pc) {
             // An explicit 1 outweighs a default of 0, so the item applies and HiberbootEnabled
             // then makes it on. Of the two values, only a number counts: in the next row the text
             // "0" does not switch the item off.
             put_dword(*pc.memory, Hive::LocalMachine, kPowerKey, "HibernateEnabled", 1);
             put_dword(*pc.memory, Hive::LocalMachine, kPowerKey, "HibernateEnabledDefault", 0);
             put_dword(*pc.memory, Hive::LocalMachine, kSessionPower, "HiberbootEnabled", 0);
         },
         kOn},
        {"hibernation value as text does not decide", "fast_startup",
         [](FakePc& pc) { put_text(*pc.memory, Hive::LocalMachine, kPowerKey, "HibernateEnabled", "0"); },
         kApplies},
        {"hibernation unreadable", "fast_startup",
         [](FakePc& pc) {
             pc.registry->fail = [](const FaultyRegistry::Call& call) -> std::optional<IoError> {
                 // Only the hibernation key fails. Not knowing whether the tweak applies must show
                 // as unreadable and not as "does not apply".
                 if (call.path == kPowerKey) return denied();
                 return std::nullopt;
             };
         },
         kUnreadable},
        {"power plan high performance", "power_plan", [](FakePc& pc) { plan(pc, kUltimatePlan); }, kOn},
        {"power plan balanced", "power_plan", [](FakePc& pc) { plan(pc, kBalancedPlan); }, kApplies},
        {"power plan unknown", "power_plan", [](FakePc&) {}, kUnreadable},
        {"plugged in under high performance", "power_ac",
         [](FakePc& pc) { plan(pc, kOwnHighPerformancePlan); }, kOn},
        {"plugged in, best performance mode", "power_ac",
         [](FakePc& pc) {
             plan(pc, kBalancedPlan);
             pc.power->mode_supported = true;
             // On a balanced plan with modes supported, the mode alone gives the answer; no
             // processor values are set.
             pc.power->mode = std::string(kBestPerformanceMode);
         },
         kOn},
        {"plugged in, another mode", "power_ac",
         [](FakePc& pc) {
             plan(pc, kBalancedPlan);
             pc.power->mode_supported = true;
             pc.power->mode = std::string(kAcPowerModes[1]);
         },
         kApplies},
        {"plugged in, mode unreadable", "power_ac",
         [](FakePc& pc) {
             plan(pc, kBalancedPlan);
             // Modes are supported but none is set in the fake, which stands for a mode that can't
             // be read. The processor values are not used as a fallback.
             pc.power->mode_supported = true;
         },
         kUnreadable},
        {"plugged in, balanced without modes, values at 100", "power_ac",
         [](FakePc& pc) { processor_values(pc, kBalancedPlan, 100, 100); }, kOn},
        {"plugged in, another plan, minimum at 5", "power_ac",
         [](FakePc& pc) { processor_values(pc, kOtherPlan, 5, 100); }, kApplies},
        {"plugged in, values unreadable", "power_ac", [](FakePc& pc) { plan(pc, kOtherPlan); }, kUnreadable},
        {"plugged in, no plan", "power_ac", [](FakePc&) {}, kUnreadable},
    };
    const TweakCatalogue catalogue = tweaks::catalogue(22631);
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.name);
        testing::TempFolder data;
        FakePc pc(data.path());
        c.setup(pc);
        // The power items have no catalogue entry, so they are built by hand from their id. The
        // others are cloned from the catalogue for this build.
        const TweakState item = c.id.starts_with("power_")
                                    ? TweakState{c.id, std::nullopt, c.id == "power_ac"}
                                    : clone_tweak(entry_of(catalogue, c.id));
        const auto states = tweaks::tweak_states(pc.ctx, c.gpu_probe, {item});
        ASSERT_EQ(states.size(), 1u);
        EXPECT_EQ(describe(states[0]), describe(c.status));
    }
}

TEST_F(TweakApply, UndoableFollowsThePendingEntriesOfTheTweak) {
    // A build on which end_task is not available, needed for the second item below.
    const TweakCatalogue old_build = tweaks::catalogue(22000);
    // Leaves a pending entry for each key without applying anything, so undoable can be seen apart
    // from on.
    for (std::string_view key : {"game_mode", "end_task", "power_plan"}) {
        ASSERT_TRUE(
            undo::history::record(*pc.ctx.history, {{}, "t", "gaming", "optimize", std::string(key)}).ok());
    }
    const auto undone =
        undo::history::record(*pc.ctx.history, {{}, "t", "advanced", "advanced", "file_extensions"});
    ASSERT_TRUE(undone.ok());
    // Turns the fourth entry into one already undone, which must no longer make its tweak
    // undoable.
    ASSERT_TRUE(undo::history::update_entry(*pc.ctx.history, *undone, {{"undone", JsonValue(true)}}).ok());
    // Without an active plan the power_plan item would be unreadable, and its undoable flag would
    // not be seen beside a normal state.
    plan(pc, system::power::kBalancedPlan);
    const std::vector<TweakState> items = {clone_tweak(entry_of(old_build, "game_mode")),
                                           clone_tweak(entry_of(old_build, "end_task")),
                                           clone_tweak(entry_of(old_build, "file_extensions")),
                                           {"power_plan", std::nullopt, false}};
    const auto states = tweaks::tweak_states_with_undo(pc.ctx, gpu_yes, items);
    ASSERT_TRUE(states.ok());
    ASSERT_EQ(states->size(), 4u);
    // Undoable but not on: the log alone decides the first, the present settings the second.
    EXPECT_EQ(describe((*states)[0]), describe({.applies = true, .undoable = true}));
    EXPECT_EQ(describe((*states)[1]), describe(kOff)); // not on this build, so nothing to show
    EXPECT_EQ(describe((*states)[2]), describe(kApplies));
    // Matched by its key in the log, with no catalogue entry needed.
    EXPECT_EQ(describe((*states)[3]), describe({.applies = true, .undoable = true}));
}

// A log that can't be read tells nothing of what can be undone: the states come back as its message, not
// as tweaks that nothing of this program changed.
TEST_F(TweakApply, AnUndoLogThatCannotBeReadIsAnErrorOfTheStates) {
    // Recorded while the log still works, so the last check has an entry to find.
    ASSERT_TRUE(undo::history::record(*pc.ctx.history, {{}, "t", "gaming", "optimize", "game_mode"}).ok());
    pc.fs->fail_lock = [](std::string_view) {
        return std::optional<IoError>(IoError::from_os(33, "locked"));
    };
    const std::vector<TweakState> items = {clone_tweak(entry_of(tweaks::catalogue(22000), "game_mode"))};
    const auto states = tweaks::tweak_states_with_undo(pc.ctx, gpu_yes, items);
    ASSERT_FALSE(states.ok());
    EXPECT_EQ(i18n::render(states.error(), i18n::Lang::En),
              i18n::render(undo::history::error_msg(), i18n::Lang::En));
    // With the lock working again the same items come back undoable, which shows that the entry
    // was there all along and that only reading it had failed.
    pc.fs->fail_lock = nullptr;
    EXPECT_TRUE(tweaks::tweak_states_with_undo(pc.ctx, gpu_yes, items).value().at(0).undoable);
}

TEST_F(TweakApply, PowerItemsAreUnreadableWithoutAPowerService) {
    // The service is optional in the context. Both items must then say that their state is
    // unknown, rather than that they are off or do not apply.
    pc.ctx.power = nullptr;
    const auto states = tweaks::tweak_states(
        pc.ctx, gpu_yes, {{"power_plan", std::nullopt, false}, {"power_ac", std::nullopt, true}});
    ASSERT_EQ(states.size(), 2u);
    EXPECT_EQ(describe(states[0]), describe(kUnreadable));
    EXPECT_EQ(describe(states[1]), describe(kUnreadable));
}

} // namespace
} // namespace kes::tweaks

/*
 * Checks GUID parsing, then the two power tweaks, then the platform's power service. The tweak
 * tests run against an in-memory fake: a table row sets it up, the tweak runs, and the outcome,
 * the exact order of change calls and the saved undo entry are compared. The service tests instead
 * start a real powercfg process and compare its answers with the JSON state that process reads and
 * rewrites. Both halves hold the tweaks to one order: the undo entry is saved before the first
 * change, so an undo can restore what was there.
 */
#include "optimize/power_settings.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "base/file_system.h"
#include "ctx.h"
#include "helpers/test_child.h"
#include "platform/services.h"
#include "support/fakes.h"
#include "support/json.h"
#include "support/temp_folder.h"
#include "system/power.h"
#include "system/proc.h"
#include "tweaks/allowlist.h"
#include "undo/history.h"
#include "undo/undo.h"

#ifndef _WIN32
#include "platform/linux/sim_pc.h"
#include "platform/linux/sim_state.h"
#endif

namespace kes::system::power {
namespace {

using testing::canonical;
using testing::parse;

using base::pyjson::JsonObject;
using base::pyjson::JsonValue;
using optimize::apply_power_ac;
using optimize::apply_power_plan;
using tweaks::TweakOutcome;

constexpr std::string_view kPowerSaver = "a1841308-3541-4fab-bc81-f71556f20b4a";
// A power mode, not a plan. The fake and power_section start with it, and the undo entry of a mode
// change must name it as the previous value.
constexpr std::string_view kBalancedMode = "00000000-0000-0000-0000-000000000000";

// --- identifiers -----------------------------------------------------------------------------------

TEST(PowerGuidTest, ParsesOnlyTheExactShape) {
    struct Case {
        std::string_view text;
        bool valid;
    };
    // The rejected texts include added braces, 35 and 37 characters, a hyphen one place late, an
    // underscore for a hyphen, a non-hex letter and a trailing space. The leading plus is there
    // because number parsers such as strtoul accept a sign, so handing each group to one would let
    // it through.
    const Case cases[] = {
        {"381b4222-f694-41f0-9685-ff5bb260df2e", true},  {"381B4222-F694-41F0-9685-FF5BB260DF2E", true},
        {"381b4222-F694-41f0-9685-fF5bb260Df2e", true},  {"{381b4222-f694-41f0-9685-ff5bb260df2e}", false},
        {"381b4222-f694-41f0-9685-ff5bb260df2", false},  {"381b4222-f694-41f0-9685-ff5bb260df2e0", false},
        {"381b4222f-694-41f0-9685-ff5bb260df2e", false}, {"381b4222-f694-41f0-9685_ff5bb260df2e", false},
        {"381b4222-f694-41f0-9685-ff5bb260df2g", false}, {"381b4222-f694-41f0-9685-ff5bb260df2 ", false},
        {"+81b4222-f694-41f0-9685-ff5bb260df2e", false}, {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parse_guid(c.text).has_value(), c.valid) << c.text;
    }
}

TEST(PowerGuidTest, FieldsComeFromTheDigitsInReadingOrder) {
    const auto guid = parse_guid("0123ABCD-4567-89ef-FEDC-ba9876543210");
    ASSERT_TRUE(guid);
    EXPECT_EQ(guid->data1, 0x0123abcdu);
    EXPECT_EQ(guid->data2, 0x4567u);
    EXPECT_EQ(guid->data3, 0x89efu);
    // The first three fields are compared as numbers, but the last two groups are compared as
    // eight single bytes in reading order: fedc gives fe, dc and ba9876543210 gives the other six.
    const std::uint8_t tail[8] = {0xfe, 0xdc, 0xba, 0x98, 0x76, 0x54, 0x32, 0x10};
    EXPECT_TRUE(std::equal(std::begin(tail), std::end(tail), std::begin(guid->data4)));
    // Formatting always yields lower case, so a parsed GUID need not come back as the text it was
    // read from.
    EXPECT_EQ(guid_text(*guid), "0123abcd-4567-89ef-fedc-ba9876543210");
}

TEST(PowerGuidTest, FindsEveryPieceInOrder) {
    struct Case {
        std::string_view name;
        std::string text;
        std::vector<std::string> found;
    };
    const std::string a = "381b4222-f694-41f0-9685-ff5bb260df2e";
    const std::string b = "8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C";
    // In the overlapping case a second GUID could begin four digits into the first one's last
    // group, at b260df2e-4567, but the search resumes after the whole first match and finds no
    // other. In the near miss the extra 0 puts a digit where the first hyphen belongs, so the
    // search must move on by one character, not by a whole GUID length.
    const Case cases[] = {
        {"a powercfg line", "Power Scheme GUID: " + a + "  (Balanced)\r\n", {a}},
        {"the same one twice", a + " " + a, {a, a}},
        {"written as found", "x" + b + "y", {b}},
        {"back to back", a + b, {a, b}},
        // a GUID also starts inside the first one, at its last group
        {"the scan goes on after a piece", a + "-4567-89ef-fedc-ba9876543210", {a}},
        {"a near miss, then a piece one character on", "0" + a + "0", {a}},
        {"too short", a.substr(0, 35), {}},
        {"braces are not part of it", "{" + a + "}", {a}},
    };
    for (const Case& c : cases) {
        // The pieces are compared as written, capitals included; lower-casing is left to the
        // service, which IdentifiersInCapitalsAreLowerCased checks.
        EXPECT_EQ(find_guids(c.text), c.found) << c.name;
    }
}

// --- the two tweaks over a fake service --------------------------------------------------------------

class FakeMachine : public Machine {
public:
    // True by default, so only the rows that clear it exercise the path without administrator
    // rights.
    bool admin = true;
    bool is_admin() override { return admin; }
    bool has_battery() override { return true; }
};

// Plans, mode and plugged-in values in memory, with failures to inject. Every call that changes
// something is logged, and before_change runs first.
class FakePower : public PowerControl {
public:
    // The defaults describe a PC on the balanced plan with the high-performance plan installed, no
    // power mode and processor limits of 5 and 100. A row's setup states just what differs.
    std::optional<std::string> active = std::string(kBalancedPlan);
    std::set<std::string, std::less<>> installed = {std::string(kBalancedPlan),
                                                    std::string(kHighPerformancePlan)};
    // Plans in this set stay installed and visible to queries but cannot be activated, unlike a
    // plan erased from installed.
    std::set<std::string, std::less<>> refuse_activation;
    bool duplicate_fails = false;
    // False by default, so the plugged-in tweak goes to the processor values unless a row uses
    // with_mode.
    bool mode_supported = false;
    std::optional<std::string> mode = std::string(kBalancedMode);
    // Returned as it is by set_ac_power_mode. Zero stores the new mode; any other code leaves the
    // old one in place.
    std::uint32_t set_mode_code = 0;
    // Keyed by setting alone: reads and writes ignore which plan they were asked about, so a row
    // can describe the values of one plan only.
    std::map<std::string, std::uint32_t, std::less<>> values = {{std::string(kMinProcessorState), 5},
                                                                {std::string(kMaxProcessorState), 100}};
    std::set<std::string, std::less<>> refuse_values;
    bool values_readable = true;

    // Holds attempts, not successes: a refused call appears here too, which lets the tables prove
    // that a fallback came after a failed first try.
    std::vector<std::string> changes;
    // Counts every query, so a test can prove that a tweak stopped before it looked at anything.
    unsigned reads = 0;
    std::function<void()> before_change;

    // The comma operator counts the read first and then yields the value; the other queries use
    // the same form.
    std::optional<std::string> active_scheme() override { return ++reads, active; }
    std::vector<std::string> list_schemes() override {
        return ++reads, std::vector(installed.begin(), installed.end());
    }
    // The lookup by string_view needs no temporary string because the set is declared with
    // std::less<>, which allows mixed key types.
    bool query_scheme(std::string_view plan) override { return ++reads, installed.contains(plan); }

    bool set_active(std::string_view plan) override {
        change(fmt::format("set_active {}", plan));
        // The active plan is left as it was when activation fails, as the tweaks expect when they
        // go on to the next step.
        if (!installed.contains(plan) || refuse_activation.contains(plan)) return false;
        active = std::string(plan);
        return true;
    }

    std::pair<bool, std::string> run_powercfg(const std::vector<std::string>& args) override {
        change(fmt::format("powercfg {}", fmt::join(args, " ")));
        if (args.size() == 3 && args[0] == "-duplicatescheme") {
            // An existing target makes the copy fail, but the source is not checked. That is what
            // lets a plan erased from installed still be copied, which the hidden-plan row depends
            // on.
            if (duplicate_fails || installed.contains(args[2])) return {false, "failed"};
            installed.insert(args[2]);
            return {true, "Power Scheme GUID: " + args[2]};
        }
        // erase returns the number removed, so deleting a plan that is not there reports failure.
        if (args.size() == 2 && args[0] == "-delete") return {installed.erase(args[1]) == 1, ""};
        return {false, "unexpected"};
    }

    bool ac_power_mode_supported() override { return ++reads, mode_supported; }
    std::optional<std::string> get_ac_power_mode() override { return ++reads, mode; }

    std::uint32_t set_ac_power_mode(std::string_view new_mode) override {
        change(fmt::format("set_ac_power_mode {}", new_mode));
        if (set_mode_code == 0) mode = std::string(new_mode);
        return set_mode_code;
    }

    std::optional<std::uint32_t> read_ac_value_index(std::string_view, std::string_view subgroup,
                                                     std::string_view setting) override {
        ++reads;
        const auto found = values.find(setting);
        // An unreadable value, a foreign subgroup and an unknown setting all give the same empty
        // answer.
        if (!values_readable || subgroup != kProcessorSubgroup || found == values.end()) return std::nullopt;
        return found->second;
    }

    bool set_ac_value_index(std::string_view plan, std::string_view subgroup, std::string_view setting,
                            std::uint32_t value) override {
        change(fmt::format("set_ac_value_index {} {} {} {}", plan, subgroup, setting, value));
        if (refuse_values.contains(setting)) return false;
        values[std::string(setting)] = value;
        return true;
    }

private:
    // Every changing method calls this before it touches any field, so the hook sees the undo log
    // as it stood before the change took effect.
    void change(std::string call) {
        if (before_change) before_change();
        changes.push_back(std::move(call));
    }
};

// Builds the expected log line. The text must match the format used in FakePower::set_active
// exactly, since the logs are compared as strings.
std::string set_active(std::string_view plan) {
    return fmt::format("set_active {}", plan);
}

// The value is fixed at 100 because the tweak raises either processor limit to that figure and
// writes no other.
std::string set_value(std::string_view plan, std::string_view setting) {
    return fmt::format("set_ac_value_index {} {} {} 100", plan, kProcessorSubgroup, setting);
}

// The case tables are built from these strings during static initialization, which runs from top
// to bottom within a file, so they must stay above the tables.
const std::string kDuplicate =
    fmt::format("powercfg -duplicatescheme {} {}", kHighPerformancePlan, kOwnHighPerformancePlan);
const std::string kDelete = fmt::format("powercfg -delete {}", kOwnHighPerformancePlan);
// Doubled braces become single ones in fmt. The keys stand in alphabetical order, as in the
// canonical text, and not in the written order that PowerOpTest checks.
const std::string kBalancedOp =
    fmt::format(R"({{"created":null,"op":"power","previous":"{}"}})", kBalancedPlan);
// Names the copied plan as created, which tells the undo that there is a plan to delete as well as
// a previous one to activate.
const std::string kBalancedCopyOp =
    fmt::format(R"({{"created":"{}","op":"power","previous":"{}"}})", kOwnHighPerformancePlan, kBalancedPlan);

// What the undo log holds after a case: nothing, or one entry with its operations and flags.
struct EntryShape {
    std::string undo; // canonical text of the "undo" array
    // Also decides the expected "undone" flag: a failed attempt is stored as undone and failed,
    // while a successful one has undone false and no "failed" key at all.
    bool failed = false;
};

struct TweakCase {
    std::string_view name;
    std::function<void(FakePower&, FakeMachine&)> setup;
    TweakOutcome outcome;
    // Compared in order and in full, so an extra, missing or swapped call fails the row.
    std::vector<std::string> changes;
    // Empty means that the undo log must hold nothing, which goes with the rows that make no
    // change.
    std::optional<EntryShape> entry;
};

class PowerTweakFixture : public ::testing::Test {
protected:
    // Must precede ctx, as must the fakes below: members are initialized in declaration order and
    // ctx is built from all of them.
    testing::TempFolder folder;
    // Shared with ctx, so a setup that alters the fake after ctx was built still reaches the
    // tweak.
    std::shared_ptr<FakePower> power = std::make_shared<FakePower>();
    std::shared_ptr<FakeMachine> machine = std::make_shared<FakeMachine>();
    std::shared_ptr<Ids> ids = std::make_shared<testing::CountingIds>();
    Ctx ctx = Ctx::make(folder.path(),
                        {nullptr, nullptr, power, machine, nullptr, std::make_shared<testing::FakeClock>(),
                         ids, std::make_shared<RealFs>(ids)},
                        nullptr);

    std::vector<JsonObject> entries() { return undo::history::entries(*ctx.history).value(); }

    // Runs one row: prepare the fakes, apply the tweak, then compare outcome, change log and undo
    // entry. The key is passed in because it is what differs between the entries of the two
    // tweaks.
    void check(const TweakCase& c, const std::function<Result<TweakOutcome, i18n::Msg>()>& apply,
               std::string_view key) {
        c.setup(*power, *machine);
        std::vector<std::size_t> entries_at_change;
        // Notes how many entries are saved just before each change. A row with four changes must
        // give 1, 1, 1, 1: the entry exists before the first change, and naming the copy later
        // rewrites it instead of adding a second.
        power->before_change = [&] { entries_at_change.push_back(entries().size()); };
        const auto outcome = apply();
        // Stops here on an error, because the next line dereferences the outcome.
        ASSERT_TRUE(outcome.ok());
        EXPECT_EQ(*outcome, c.outcome);
        EXPECT_EQ(power->changes, c.changes);
        // The entry is written before the first change is made.
        EXPECT_EQ(entries_at_change, std::vector<std::size_t>(c.changes.size(), 1));
        const auto all = entries();
        ASSERT_EQ(all.size(), c.entry ? 1u : 0u);
        if (!c.entry) return;
        const JsonObject& entry = all.front();
        EXPECT_EQ(canonical(*entry.find("undo")), c.entry->undo);
        EXPECT_EQ(canonical(*entry.find("key")), fmt::format("\"{}\"", key));
        EXPECT_EQ(canonical(*entry.find("group")), "\"gaming\"");
        EXPECT_EQ(canonical(*entry.find("source")), "\"advanced\"");
        EXPECT_EQ(*entry.find("undone"), JsonValue(c.entry->failed));
        // A missing key gives a null pointer. Mapping that to the word absent tells it apart from
        // a stored false, which would fail the comparison.
        const JsonValue* failed = entry.find("failed");
        EXPECT_EQ(failed ? canonical(*failed) : "absent", c.entry->failed ? "true" : "absent");
    }
};

// Two separate classes, because a parameterized suite runs its tests with every table given to it,
// and each tweak needs its own rows.
class PowerPlanTest : public PowerTweakFixture, public ::testing::WithParamInterface<TweakCase> {};
class PowerAcTest : public PowerTweakFixture, public ::testing::WithParamInterface<TweakCase> {};

TEST_P(PowerPlanTest, Applies) {
    check(
        GetParam(), [&] { return apply_power_plan(ctx, "advanced"); }, "power_plan");
    // Rows that expect no entry leave the list empty, where front() would be undefined.
    if (GetParam().entry) {
        EXPECT_EQ(canonical(*entries().front().find("title")),
                  "\"Turned on the high-performance power setting\"");
    }
}

TEST_P(PowerAcTest, Applies) {
    check(
        GetParam(), [&] { return apply_power_ac(ctx, "advanced"); }, "power_ac");
    if (GetParam().entry) {
        EXPECT_EQ(canonical(*entries().front().find("title")),
                  "\"Best performance when plugged in; battery settings unchanged\"");
    }
}

// The plan disappears from queries and cannot be activated. The tweak still tries it first, as the
// expected log shows, before it makes a copy.
void hide_high_performance(FakePower& p, FakeMachine&) {
    p.installed.erase(std::string(kHighPerformancePlan));
}

// The plan stays installed but refuses activation, which leads to the same copy as a hidden plan
// does.
void refuse_high_performance(FakePower& p, FakeMachine&) {
    p.refuse_activation.insert(std::string(kHighPerformancePlan));
}

// The lambda keeps a string_view, so the text passed in must outlive the table; the callers pass
// constants.
std::function<void(FakePower&, FakeMachine&)> with_active(std::string_view plan) {
    return [plan](FakePower& p, FakeMachine&) { p.active = std::string(plan); };
}

// The rows walk down one ladder: activate the high-performance plan; if that fails, name the copy
// in the undo entry, create it unless it exists, and activate it; if that fails too, delete the
// copy just made. Any of the three high-performance plans being active already ends the run before
// the first step.
const TweakCase kPlanCases[] = {
    {"HighPerformanceActive", with_active(kHighPerformancePlan), TweakOutcome::AlreadySet, {}, std::nullopt},
    {"OwnCopyActive", with_active(kOwnHighPerformancePlan), TweakOutcome::AlreadySet, {}, std::nullopt},
    {"UltimateActive", with_active(kUltimatePlan), TweakOutcome::AlreadySet, {}, std::nullopt},
    {"ActiveUnreadable",
     [](FakePower& p, FakeMachine&) { p.active.reset(); },
     TweakOutcome::Refused,
     {},
     std::nullopt},
    {"Activated",
     [](FakePower&, FakeMachine&) {},
     TweakOutcome::Changed,
     {set_active(kHighPerformancePlan)},
     EntryShape{"[" + kBalancedOp + "]"}},
    {"ActivatedWithoutAdministratorRights",
     [](FakePower&, FakeMachine& m) { m.admin = false; },
     TweakOutcome::Changed,
     {set_active(kHighPerformancePlan)},
     EntryShape{"[" + kBalancedOp + "]"}},
    {"HiddenPlanCopiedAndActivated",
     hide_high_performance,
     TweakOutcome::Changed,
     {set_active(kHighPerformancePlan), kDuplicate, set_active(kOwnHighPerformancePlan)},
     EntryShape{"[" + kBalancedCopyOp + "]"}},
    {"ExistingCopyActivated",
     [](FakePower& p, FakeMachine& m) {
         // The copy is already there, so the expected log has no duplicate call, yet the undo
         // entry still names it as created.
         refuse_high_performance(p, m);
         p.installed.insert(std::string(kOwnHighPerformancePlan));
     },
     TweakOutcome::Changed,
     {set_active(kHighPerformancePlan), set_active(kOwnHighPerformancePlan)},
     EntryShape{"[" + kBalancedCopyOp + "]"}},
    {"CopyCannotBeCreated",
     [](FakePower& p, FakeMachine& m) {
         // The failed entry still names the copy although none came into being, because the name
         // is saved before powercfg is asked to create it.
         refuse_high_performance(p, m);
         p.duplicate_fails = true;
     },
     TweakOutcome::Refused,
     {set_active(kHighPerformancePlan), kDuplicate},
     EntryShape{"[" + kBalancedCopyOp + "]", true}},
    {"CopyCannotBeActivatedAndIsDeleted",
     [](FakePower& p, FakeMachine& m) {
         // Here the copy is made but cannot be used, so the last expected call removes it and no
         // stray plan stays behind.
         refuse_high_performance(p, m);
         p.refuse_activation.insert(std::string(kOwnHighPerformancePlan));
     },
     TweakOutcome::Refused,
     {set_active(kHighPerformancePlan), kDuplicate, set_active(kOwnHighPerformancePlan), kDelete},
     EntryShape{"[" + kBalancedCopyOp + "]", true}},
};

// The surrounding brackets are part of the text, since it is compared with the whole "undo" array.
std::string mode_op(std::string_view previous) {
    return fmt::format(R"([{{"op":"power_ac_mode","previous":"{}"}}])", previous);
}

// Lists only the settings the tweak means to change, each with its old value. For the power saver
// at 100 and 0 that is just the maximum with 0, because the minimum needs no change.
std::string index_op(std::string_view plan, std::vector<std::pair<std::string_view, int>> values) {
    std::vector<std::string> triples;
    for (const auto& [setting, old] : values)
        triples.push_back(fmt::format(R"(["{}","{}",{}])", kProcessorSubgroup, setting, old));
    return fmt::format(R"([{{"op":"power_ac_index","scheme":"{}","values":[{}]}}])", plan,
                       fmt::join(triples, ","));
}

// An empty mode stands for one that is supported but cannot be read. The active plan is left on
// balanced, where the tweak prefers the mode over the processor values.
std::function<void(FakePower&, FakeMachine&)> with_mode(std::optional<std::string> mode,
                                                        std::uint32_t code = 0) {
    return [mode, code](FakePower& p, FakeMachine&) {
        p.mode_supported = true;
        p.mode = mode;
        p.set_mode_code = code;
    };
}

// Installs the plan as well as making it active, because the tweak ends by activating it again and
// the fake refuses plans that are not installed.
std::function<void(FakePower&, FakeMachine&)> with_values(std::string_view plan, std::uint32_t min,
                                                          std::uint32_t max,
                                                          std::vector<std::string_view> refused = {}) {
    // Copies the refused list into the lambda, but its elements are still views, so they too must
    // point at constants.
    return [=](FakePower& p, FakeMachine&) {
        p.active = std::string(plan);
        p.installed.insert(std::string(plan));
        p.values = {{std::string(kMinProcessorState), min}, {std::string(kMaxProcessorState), max}};
        for (std::string_view setting : refused)
            p.refuse_values.insert(std::string(setting));
    };
}

const std::string kBestMode = fmt::format("set_ac_power_mode {}", kBestPerformanceMode);

// The rows follow the order of the decisions: administrator rights, a readable active plan, and a
// high-performance plan that needs nothing more. On the balanced plan with a supported mode the
// mode is changed; in other cases each processor limit below 100 is raised. After value writes the
// plan is activated again, since Windows applies new values of the active plan only then. That
// step is skipped when every write was refused.
const TweakCase kAcCases[] = {
    {"WithoutAdministratorRights",
     [](FakePower&, FakeMachine& m) { m.admin = false; },
     TweakOutcome::NeedsAdmin,
     {},
     std::nullopt},
    {"ActiveUnreadable",
     [](FakePower& p, FakeMachine&) { p.active.reset(); },
     TweakOutcome::Refused,
     {},
     std::nullopt},
    {"HighPerformanceActive",
     with_active(kOwnHighPerformancePlan),
     TweakOutcome::AlreadySet,
     {},
     std::nullopt},
    {"ModeAlreadyBest",
     with_mode(std::string(kBestPerformanceMode)),
     TweakOutcome::AlreadySet,
     {},
     std::nullopt},
    {"ModeUnknown",
     with_mode("11111111-2222-3333-4444-555555555555"),
     TweakOutcome::Refused,
     {},
     std::nullopt},
    {"ModeUnreadable", with_mode(std::nullopt), TweakOutcome::Refused, {}, std::nullopt},
    {"ModeSet",
     with_mode(std::string(kBalancedMode)),
     TweakOutcome::Changed,
     {kBestMode},
     EntryShape{mode_op(kBalancedMode)}},
    {"ModeDenied",
     with_mode(std::string(kBalancedMode), 5),
     TweakOutcome::NeedsAdmin,
     {kBestMode},
     EntryShape{mode_op(kBalancedMode), true}},
    {"ModeRefused",
     with_mode("961cc777-2547-4f9d-8174-7d86181b8a7a", 31),
     TweakOutcome::Refused,
     {kBestMode},
     EntryShape{mode_op("961cc777-2547-4f9d-8174-7d86181b8a7a"), true}},
    {"BalancedWithoutModeSetsOnlyTheMinimum",
     with_values(kBalancedPlan, 5, 100),
     TweakOutcome::Changed,
     {set_value(kBalancedPlan, kMinProcessorState), set_active(kBalancedPlan)},
     EntryShape{index_op(kBalancedPlan, {{kMinProcessorState, 5}})}},
    {"OtherPlanUsesValuesEvenWithAMode",
     [](FakePower& p, FakeMachine& m) {
         // The two setups touch different fields: the mode stays supported while the active plan
         // becomes the power saver. The expected log therefore proves that the plan, not mode
         // support alone, decides which path is taken.
         with_mode(std::string(kBalancedMode))(p, m);
         with_values(kPowerSaver, 5, 80)(p, m);
     },
     TweakOutcome::Changed,
     {set_value(kPowerSaver, kMinProcessorState), set_value(kPowerSaver, kMaxProcessorState),
      set_active(kPowerSaver)},
     EntryShape{index_op(kPowerSaver, {{kMinProcessorState, 5}, {kMaxProcessorState, 80}})}},
    {"OnlyTheMaximumIsLow",
     with_values(kPowerSaver, 100, 0),
     TweakOutcome::Changed,
     {set_value(kPowerSaver, kMaxProcessorState), set_active(kPowerSaver)},
     EntryShape{index_op(kPowerSaver, {{kMaxProcessorState, 0}})}},
    {"ValuesAlreadyFull", with_values(kPowerSaver, 100, 100), TweakOutcome::AlreadySet, {}, std::nullopt},
    {"ValuesUnreadable",
     [](FakePower& p, FakeMachine&) { p.values_readable = false; },
     TweakOutcome::Refused,
     {},
     std::nullopt},
    {"MaximumRefused",
     with_values(kPowerSaver, 5, 80, {kMaxProcessorState}),
     TweakOutcome::PartlyChanged,
     {set_value(kPowerSaver, kMinProcessorState), set_value(kPowerSaver, kMaxProcessorState),
      set_active(kPowerSaver)},
     EntryShape{index_op(kPowerSaver, {{kMinProcessorState, 5}, {kMaxProcessorState, 80}})}},
    {"EveryValueRefused",
     with_values(kPowerSaver, 5, 80, {kMinProcessorState, kMaxProcessorState}),
     TweakOutcome::Refused,
     {set_value(kPowerSaver, kMinProcessorState), set_value(kPowerSaver, kMaxProcessorState)},
     EntryShape{index_op(kPowerSaver, {{kMinProcessorState, 5}, {kMaxProcessorState, 80}}), true}},
};

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique within a suite, which is why the rows are named without spaces.
std::string case_name(const ::testing::TestParamInfo<TweakCase>& info) {
    return std::string(info.param.name);
}

INSTANTIATE_TEST_SUITE_P(Power, PowerPlanTest, ::testing::ValuesIn(kPlanCases), case_name);
INSTANTIATE_TEST_SUITE_P(Power, PowerAcTest, ::testing::ValuesIn(kAcCases), case_name);

using PowerTweakTest = PowerTweakFixture;

TEST_F(PowerTweakTest, WithoutAdministratorRightsNothingIsRead) {
    machine->admin = false;
    // The fallback passed to value_or is an outcome the test does not expect, so an error result
    // fails the comparison as well. The later tests use the same trick.
    ASSERT_EQ(apply_power_ac(ctx, "optimize").value_or(TweakOutcome::Changed), TweakOutcome::NeedsAdmin);
    // Zero reads proves that the rights check comes before the active plan is queried.
    EXPECT_EQ(power->reads, 0u);
}

// The undo log failing at its nth save stops the tweak there with the log's message.
TEST_F(PowerTweakTest, UndoLogFailuresStopWithTheirMessage) {
    struct Case {
        std::string_view name;
        std::function<void(FakePower&, FakeMachine&)> setup;
        bool plan;
        // Counted from 1; the saves before it succeed.
        int failing_save;
        std::vector<std::string> changes;
    };
    // The plan tweak can save three times: to record the entry, to add the name of the copy and to
    // mark the entry failed. The mode and value paths save at most twice. Failing save 2 of the
    // plan tweak must leave only the first activation attempt in the log: no copy is made whose
    // name could not be saved first.
    const Case cases[] = {
        {"plan: recording", [](FakePower&, FakeMachine&) {}, true, 1, {}},
        {"plan: naming the copy", refuse_high_performance, true, 2, {set_active(kHighPerformancePlan)}},
        {"plan: marking the entry failed",
         [](FakePower& p, FakeMachine& m) {
             // Both the activation and the copy must fail to reach the third save, the one that
             // marks the entry failed.
             refuse_high_performance(p, m);
             p.duplicate_fails = true;
         },
         true,
         3,
         {set_active(kHighPerformancePlan), kDuplicate}},
        {"mode: recording", with_mode(std::string(kBalancedMode)), false, 1, {}},
        {"mode: marking the entry failed", with_mode(std::string(kBalancedMode), 31), false, 2, {kBestMode}},
        {"values: recording", with_values(kPowerSaver, 5, 100), false, 1, {}},
        {"values: marking the entry failed",
         with_values(kPowerSaver, 5, 100, {kMinProcessorState}),
         false,
         2,
         {set_value(kPowerSaver, kMinProcessorState)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own folder and fakes, so neither saved entries nor logged changes
        // carry over from the row before.
        testing::TempFolder own;
        auto fake = std::make_shared<FakePower>();
        auto fake_machine = std::make_shared<FakeMachine>();
        c.setup(*fake, *fake_machine);
        auto faulty = std::make_shared<testing::FaultyFs>(ids);
        // Held through a shared pointer so that every copy of the callable counts in the same
        // place; a plain captured int would be const inside the lambda.
        auto count = std::make_shared<int>(0);
        faulty->fail_replace = [count, nth = c.failing_save](std::string_view, std::string_view) {
            // With nth 2 the first replace goes through, since 1 is less than 2, and the second
            // fails. All later ones fail too, so a retry would not get past it.
            return ++*count < nth ? std::nullopt : std::optional<IoError>(testing::sharing_violation());
        };
        const Ctx failing = Ctx::make(own.path(),
                                      {nullptr, nullptr, fake, fake_machine, nullptr,
                                       std::make_shared<testing::FakeClock>(), ids, faulty},
                                      nullptr);
        const auto outcome =
            c.plan ? apply_power_plan(failing, "optimize") : apply_power_ac(failing, "optimize");
        ASSERT_FALSE(outcome.ok());
        // Comparing the rendered text makes sure the caller sees the undo log's message and not
        // one about power settings.
        EXPECT_EQ(i18n::render(outcome.error(), i18n::Lang::En),
                  i18n::render(undo::history::error_msg(), i18n::Lang::En));
        EXPECT_EQ(fake->changes, c.changes);
    }
}

TEST_F(PowerTweakTest, TheCopyOperationCountsAsRecordedByThisProcess) {
    hide_high_performance(*power, *machine);
    ASSERT_EQ(apply_power_plan(ctx, "optimize").value_or(TweakOutcome::Refused), TweakOutcome::Changed);
    // The entry is first saved without a copy and then rewritten with its name. Both forms must be
    // recognized, so the operation is asked for with and without the copy.
    EXPECT_TRUE(undo::history::was_recorded(*ctx.history,
                                            optimize::power_op(kBalancedPlan, kOwnHighPerformancePlan)));
    EXPECT_TRUE(undo::history::was_recorded(*ctx.history, optimize::power_op(kBalancedPlan, std::nullopt)));
}

TEST(PowerOpTest, FieldsInTheirWrittenOrder) {
    // These options keep the fields in the order they were set, whereas the canonical text used
    // elsewhere sorts them and would hide a change of order.
    constexpr base::pyjson::DumpOptions kInOrder{std::nullopt, ",", ":", false, false};
    EXPECT_EQ(base::pyjson::dumps(optimize::power_op(kBalancedPlan, std::nullopt), kInOrder),
              fmt::format(R"({{"op":"power","previous":"{}","created":null}})", kBalancedPlan));
    EXPECT_EQ(base::pyjson::dumps(optimize::power_op(kPowerSaver, kOwnHighPerformancePlan), kInOrder),
              fmt::format(R"({{"op":"power","previous":"{}","created":"{}"}})", kPowerSaver,
                          kOwnHighPerformancePlan));
}

// --- the platform's service against its powercfg.exe ---------------------------------------------------
// On Linux the simulated PC's powercfg.exe (kes-sim-tool); under Wine, which has no powercfg.exe, a
// stand-in built for the tests is placed in the system folder. Either way the real process runner
// starts it and the service reads its output.

namespace stdfs = std::filesystem;

// One plan as the simulated powercfg stores it. The processor limits are kept separately for
// plugged-in use (ac) and battery use (dc).
struct Plan {
    std::string_view guid;
    std::string_view name;
    bool hidden = false;
    std::uint32_t min_ac = 5, min_dc = 5, max_ac = 100, max_dc = 100;
};

// Builds the state that the powercfg tool works from. Leaving out the mode key makes the simulated
// PC answer that power modes are not supported.
JsonObject power_section(std::string_view active, const std::vector<Plan>& plans, bool with_mode = true) {
    std::vector<std::string> entries;
    for (const Plan& p : plans) {
        // fmt prints the bool as true or false, which is valid JSON without quotes. The doubled
        // braces are literal ones.
        entries.push_back(fmt::format(
            R"({{"guid": "{}", "name": "{}", "hidden": {}, "settings": {{"{}": {{"{}": {{"ac": {}, "dc": {}}}, )"
            R"("{}": {{"ac": {}, "dc": {}}}}}}}}})",
            p.guid, p.name, p.hidden, kProcessorSubgroup, kMinProcessorState, p.min_ac, p.min_dc,
            kMaxProcessorState, p.max_ac, p.max_dc));
    }
    const std::string mode = with_mode ? fmt::format(R"("ac_power_mode": "{}", )", kBalancedMode) : "";
    return *parse(
                fmt::format(R"({{"active": "{}", {}"plans": [{}]}})", active, mode, fmt::join(entries, ", ")))
                .as_object();
}

// The power saver's maximum is 100 plugged in but 70 on battery, so a mix-up of the two sides
// shows. The high-performance plan is hidden, so the service must not list it.
const std::vector<Plan> kDesktopPlans = {
    {kBalancedPlan, "Balanced"},
    {kPowerSaver, "Power saver", false, 5, 5, 100, 70},
    {kHighPerformancePlan, "High performance", true, 100, 5, 100, 100},
};

// Looks in the stored state instead of asking the service, so a write is checked independently of
// the code that reads values back.
std::uint32_t stored_value(const JsonObject& power, std::string_view plan, std::string_view setting,
                           std::string_view side) {
    for (const JsonValue& value : *power.find("plans")->as_array()) {
        const JsonObject& entry = *value.as_object();
        if (entry.find("guid")->as_str()->text() != plan) continue;
        const JsonObject& settings = *entry.find("settings")->as_object();
        const JsonObject& values =
            *settings.find(kProcessorSubgroup)->as_object()->find(setting)->as_object();
        // The JSON type hands out integers as text, hence the conversion.
        return static_cast<std::uint32_t>(std::stoul(*values.find(side)->as_int()));
    }
    // An ASSERT macro returns without a value and cannot be used in this function, so the failure
    // is recorded and a dummy value returned.
    ADD_FAILURE() << "no plan " << plan;
    return 0;
}

std::string stored_active(const JsonObject& power) {
    return power.find("active")->as_str()->text();
}

#ifdef _WIN32
// Going through u8string makes the path decode the bytes as UTF-8; a plain narrow string would be
// read in the system's code page on Windows.
stdfs::path host_path(const std::string& windows_path) {
    return stdfs::path(std::u8string(windows_path.begin(), windows_path.end()));
}

// Places the stand-in as the system folder's powercfg.exe, with its state file beside it, and removes
// both again. A powercfg.exe that is already there is never replaced.
class PowerWorld {
public:
    PowerWorld() {
        const stdfs::path folder = host_path(proc::system32_dir());
        tool_ = folder / "powercfg.exe";
        state_ = folder / "powercfg.json";
        std::error_code ec;
        // Leaves placed_ false, so ready() is false, the tests skip themselves and the destructor
        // removes nothing.
        if (stdfs::exists(tool_, ec)) return;
        placed_ = stdfs::copy_file(
            host_path(testing::test_child_program()).parent_path() / "kes_test_powercfg.exe", tool_, ec);
    }
    ~PowerWorld() {
        // Only files that this object put there are removed.
        if (!placed_) return;
        // With an error code the removals cannot throw, which would end the program if it happened
        // in a destructor.
        std::error_code ec;
        stdfs::remove(tool_, ec);
        stdfs::remove(state_, ec);
    }
    bool ready() const { return placed_; }

    void put(const JsonObject& power) {
        // The stream is a temporary, so the file is flushed and closed at the end of the
        // statement, before the tool can be started to read it.
        std::ofstream(state_, std::ios::binary)
            << base::pyjson::dumps(JsonValue(power), base::pyjson::SETTINGS_OPTIONS);
    }
    // Reads the file afresh on every call, because the tool may have rewritten it in between.
    JsonObject get() const {
        std::ifstream in(state_, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return *parse(bytes.str()).as_object();
    }

private:
    stdfs::path tool_, state_;
    bool placed_ = false;
};
#else
// The "power" section of the fresh simulated PC that the test's TempFolder made.
class PowerWorld {
public:
    // The simulated PC belongs to the test, so there is no foreign tool that could stand in the
    // way.
    bool ready() const { return true; }
    void put(const JsonObject& power) {
        platform::sim::change_state([&](JsonObject& state) {
            state.set("power", JsonValue(power));
            return true;
        });
    }
    JsonObject get() const {
        JsonObject power;
        // Copies the section out inside the callback, so the result does not depend on the state
        // object it was given.
        platform::sim::read_state(
            [&](const JsonObject& state) { power = *platform::sim::find_section(state, "power"); });
        return power;
    }
};
#endif

class PowerServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The skip macro returns from SetUp, so no state is written, and GoogleTest then leaves
        // out the test body.
        if (!world.ready()) GTEST_SKIP() << "this system has its own powercfg.exe; it is left alone";
        world.put(power_section(kBalancedPlan, kDesktopPlans));
    }

    testing::TempFolder folder; // first: on Linux it makes the fresh simulated PC
    PowerWorld world;
    platform::Services services = platform::make_services();
    // Refers to the object held by services, so services must be declared earlier and live as long
    // as the reference.
    PowerControl& power = *services.power;
    Ctx ctx = Ctx::make(folder.path(), services, nullptr);
};

const std::string kDoesNotExist = "The power scheme, subgroup or setting specified does not exist.\r\n";

TEST_F(PowerServiceTest, ReadsThePlansFromTheToolsOutput) {
    // The raw call comes first so that a tool that did not start is reported with its own output,
    // and not as a puzzling wrong plan further down.
    const auto [answered, active] = power.run_powercfg({"/getactivescheme"});
    ASSERT_TRUE(answered) << "the stand-in's answer: " << active;
    EXPECT_EQ(power.active_scheme(), std::string(kBalancedPlan));
    // Two of the three desktop plans: the hidden one is missing, and the order is the order in the
    // state.
    EXPECT_EQ(power.list_schemes(),
              (std::vector<std::string>{std::string(kBalancedPlan), std::string(kPowerSaver)}));
    EXPECT_TRUE(power.query_scheme(kPowerSaver));
    EXPECT_FALSE(power.query_scheme(kHighPerformancePlan)) << "a hidden plan is not installed";
    EXPECT_FALSE(power.query_scheme("11111111-2222-3333-4444-555555555555"));
    const auto [ok, text] = power.run_powercfg({"/query", std::string(kPowerSaver)});
    EXPECT_TRUE(ok);
    EXPECT_NE(
        text.find(fmt::format("Power Setting GUID: {}  (Minimum processor state)\r\n", kMinProcessorState)),
        std::string::npos)
        << text;
}

TEST_F(PowerServiceTest, IdentifiersInCapitalsAreLowerCased) {
    const std::string upper = "8C5E7FDA-E8BF-4A96-9A85-A6E23A8C635C";
    // Both entries are the same GUID in different letter case. Once lower-cased they are
    // duplicates, so the list must contain it once.
    world.put(power_section(
        upper, {{upper, "High performance"}, {"8c5e7fda-e8bf-4a96-9a85-a6E23a8c635c", "Again"}}));
    EXPECT_EQ(power.active_scheme(), std::string(kHighPerformancePlan));
    EXPECT_EQ(power.list_schemes(), std::vector<std::string>{std::string(kHighPerformancePlan)});
    // The active plan is stored in capitals, so the tweak can only recognize it as high
    // performance if the service lower-cases what it reads.
    EXPECT_EQ(apply_power_plan(ctx, "optimize").value_or(TweakOutcome::Changed), TweakOutcome::AlreadySet);
    EXPECT_TRUE(undo::history::entries(*ctx.history).value().empty());
}

TEST_F(PowerServiceTest, ChangesAndFailuresAsTheToolReportsThem) {
    EXPECT_TRUE(power.set_active(kPowerSaver));
    EXPECT_EQ(stored_active(world.get()), kPowerSaver);
    // A hidden plan cannot be activated, and the check after it shows that the failed attempt left
    // the active plan alone.
    EXPECT_FALSE(power.set_active(kHighPerformancePlan));
    EXPECT_EQ(stored_active(world.get()), kPowerSaver);

    // A hidden plan can still be the source of a copy, and the copy itself is visible. The plan
    // tweak relies on both.
    const std::vector<std::string> duplicate = {"-duplicatescheme", std::string(kHighPerformancePlan),
                                                std::string(kOwnHighPerformancePlan)};
    EXPECT_EQ(power.run_powercfg(duplicate),
              std::pair(true, fmt::format("Power Scheme GUID: {}  (High performance)\r\n",
                                          kOwnHighPerformancePlan)));
    EXPECT_TRUE(power.query_scheme(kOwnHighPerformancePlan));
    // Copying onto a GUID that is in use fails, which is why the tweak must not ask for a copy
    // that already exists.
    const auto again = power.run_powercfg(duplicate);
    EXPECT_FALSE(again.first);
    EXPECT_NE(again.second.find("already exists"), std::string::npos) << again.second;
    // A successful delete prints nothing, so success has to be taken from the first half of the
    // pair and not from the text.
    EXPECT_EQ(power.run_powercfg({"-delete", std::string(kOwnHighPerformancePlan)}),
              std::pair(true, std::string()));
    EXPECT_FALSE(power.query_scheme(kOwnHighPerformancePlan));
    EXPECT_FALSE(power.run_powercfg({"-delete", std::string(kPowerSaver)}).first) << "the active plan stays";

    EXPECT_EQ(power.run_powercfg({"/setactive", "11111111-2222-3333-4444-555555555555"}),
              std::pair(false, kDoesNotExist));
    EXPECT_FALSE(power.run_powercfg({"/frobnicate"}).first);
}

TEST_F(PowerServiceTest, PluggedInValuesLeaveTheBatteryValues) {
    // 90 differs from the plan's 100 and 70, so the next two lines show both that the plugged-in
    // value changed and that the battery value did not.
    EXPECT_TRUE(power.set_ac_value_index(kPowerSaver, kProcessorSubgroup, kMaxProcessorState, 90));
    EXPECT_EQ(stored_value(world.get(), kPowerSaver, kMaxProcessorState, "ac"), 90u);
    EXPECT_EQ(stored_value(world.get(), kPowerSaver, kMaxProcessorState, "dc"), 70u);
    // One above the highest value the setting takes. This and the two refusals that follow, an
    // unknown setting and a hidden plan, must leave the stored 90 as it is.
    EXPECT_FALSE(power.set_ac_value_index(kPowerSaver, kProcessorSubgroup, kMaxProcessorState, 101));
    EXPECT_FALSE(
        power.set_ac_value_index(kPowerSaver, kProcessorSubgroup, "11111111-2222-3333-4444-555555555555", 1));
    EXPECT_FALSE(power.set_ac_value_index(kHighPerformancePlan, kProcessorSubgroup, kMaxProcessorState, 100));
    EXPECT_EQ(stored_value(world.get(), kPowerSaver, kMaxProcessorState, "ac"), 90u);
}

TEST_F(PowerServiceTest, HiddenPlanIsCopiedAndActivated) {
    ASSERT_EQ(apply_power_plan(ctx, "optimize").value_or(TweakOutcome::Refused), TweakOutcome::Changed);
    EXPECT_EQ(power.active_scheme(), std::string(kOwnHighPerformancePlan));
    const auto entries = undo::history::entries(*ctx.history).value();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(canonical(*entries[0].find("undo")), "[" + kBalancedCopyOp + "]");
    // The second run finds its own copy active and stops, so it does not try to create another.
    EXPECT_EQ(apply_power_plan(ctx, "optimize").value_or(TweakOutcome::Refused), TweakOutcome::AlreadySet);
}

// Applying and then undoing puts the power settings back as they were.
TEST_F(PowerServiceTest, UndoPutsThePlanBack) {
    const std::vector<Plan> hidden = {{kBalancedPlan, "Balanced"},
                                      {kHighPerformancePlan, "High performance", true}};
    const std::vector<Plan> installed = {{kBalancedPlan, "Balanced"},
                                         {kHighPerformancePlan, "High performance"}};
    // The installed list needs only an activation, while the hidden one also makes a copy. For the
    // second, the state matches again only if the undo deletes that copy too.
    for (const auto& plans : {installed, hidden}) {
        world.put(power_section(kBalancedPlan, plans));
        const JsonObject before = world.get();
        ASSERT_EQ(apply_power_plan(ctx, "advanced").value_or(TweakOutcome::Refused), TweakOutcome::Changed);
        // Makes sure the tweak changed something; otherwise the final comparison would hold even
        // if the undo did nothing.
        ASSERT_NE(world.get(), before);
        const auto summary = undo::undo_entries(
            ctx, undo::history::pending_entries(*ctx.history, "power_plan", std::nullopt).value(),
            tweaks::allowlist::check_op, [](auto, const auto&) {});
        // The count is still 1 on the second pass although both passes share one undo log, because
        // the entry of the first pass is no longer pending.
        EXPECT_EQ(summary, (undo::UndoSummary{1, 0, 0}));
        EXPECT_EQ(world.get(), before);
    }
}

#ifndef _WIN32
// The library side of the simulated PC and what only the Linux stand-in does.
class PowerStandInTest : public PowerServiceTest {
protected:
    void set_admin(bool admin) {
        platform::sim::change_state([&](JsonObject& state) {
            platform::sim::section(state, "machine").set_bool("is_admin", admin);
            return true;
        });
    }
    // Reads the stored key itself, so a test can tell a mode that was never written from one the
    // service merely declines to report.
    std::optional<std::string> stored_mode() const {
        const JsonObject power = world.get();
        const JsonValue* mode = power.find("ac_power_mode");
        return mode ? std::optional(mode->as_str()->text()) : std::nullopt;
    }
};

TEST_F(PowerStandInTest, PluggedInPowerMode) {
    EXPECT_TRUE(power.ac_power_mode_supported());
    EXPECT_EQ(power.get_ac_power_mode(), std::string(kBalancedMode));
    // The call is refused with 5 although the GUID is valid; the fake's ModeDenied row uses the
    // same code to get NeedsAdmin.
    set_admin(false);
    EXPECT_EQ(power.set_ac_power_mode(kBestPerformanceMode), 5u);
    set_admin(true);
    // A malformed text and a well-formed but unknown mode get the same code, and the stored mode
    // checked below is untouched by both.
    EXPECT_EQ(power.set_ac_power_mode("not a guid"), 87u);
    EXPECT_EQ(power.set_ac_power_mode("11111111-2222-3333-4444-555555555555"), 87u);
    EXPECT_EQ(stored_mode(), std::string(kBalancedMode));
    // Capitals are accepted on the way in, and the mode reads back in lower case.
    EXPECT_EQ(power.set_ac_power_mode("DED574B5-45A0-4F42-8737-46345C09C238"), 0u);
    EXPECT_EQ(power.get_ac_power_mode(), std::string(kBestPerformanceMode));

    // Without the mode key the service reports no support and no mode. The refused write must not
    // create the key either, as the last check shows.
    world.put(power_section(kBalancedPlan, kDesktopPlans, false));
    EXPECT_FALSE(power.ac_power_mode_supported());
    EXPECT_EQ(power.get_ac_power_mode(), std::nullopt);
    EXPECT_EQ(power.set_ac_power_mode(kBestPerformanceMode), 50u);
    EXPECT_EQ(stored_mode(), std::nullopt);
}

TEST_F(PowerStandInTest, ReadsPluggedInValuesOfInstalledPlans) {
    // Minimum first, then maximum, both for plugged-in use: 100 and not the battery's 70.
    EXPECT_EQ(read_processor_ac_values(power, kPowerSaver), std::pair(5u, 100u));
    EXPECT_EQ(power.read_ac_value_index("A1841308-3541-4FAB-BC81-F71556F20B4A", kProcessorSubgroup,
                                        kMaxProcessorState),
              100u);
    EXPECT_EQ(read_processor_ac_values(power, kHighPerformancePlan), std::nullopt) << "hidden";
    // First a text that is no GUID, then a proper GUID that names no setting of this subgroup;
    // both give an empty answer.
    EXPECT_EQ(power.read_ac_value_index(kPowerSaver, kProcessorSubgroup, "not a guid"), std::nullopt);
    EXPECT_EQ(power.read_ac_value_index(kPowerSaver, kProcessorSubgroup, kBestPerformanceMode), std::nullopt);
}

TEST_F(PowerStandInTest, BestPerformanceWhenPluggedIn) {
    set_admin(true);
    // The power saver takes the path through processor values. Its plugged-in limits are 5 and
    // 100, so only the minimum has to be raised.
    ASSERT_TRUE(power.set_active(kPowerSaver));
    ASSERT_EQ(apply_power_ac(ctx, "advanced").value_or(TweakOutcome::Refused), TweakOutcome::Changed);
    const JsonObject after = world.get();
    EXPECT_EQ(stored_value(after, kPowerSaver, kMinProcessorState, "ac"), 100u);
    // The battery side must keep 5 and 70, because the tweak promises to leave battery settings
    // unchanged.
    EXPECT_EQ(stored_value(after, kPowerSaver, kMinProcessorState, "dc"), 5u);
    EXPECT_EQ(stored_value(after, kPowerSaver, kMaxProcessorState, "dc"), 70u);
    EXPECT_EQ(stored_active(after), kPowerSaver);
    EXPECT_EQ(apply_power_ac(ctx, "advanced").value_or(TweakOutcome::Refused), TweakOutcome::AlreadySet);

    // Switching to balanced moves the next run onto the mode path, where the plan's own minimum
    // must stay at 5.
    ASSERT_TRUE(power.set_active(kBalancedPlan));
    ASSERT_EQ(apply_power_ac(ctx, "advanced").value_or(TweakOutcome::Refused), TweakOutcome::Changed);
    EXPECT_EQ(stored_mode(), std::string(kBestPerformanceMode));
    EXPECT_EQ(stored_value(world.get(), kBalancedPlan, kMinProcessorState, "ac"), 5u)
        << "the mode is used instead";
}

TEST_F(PowerStandInTest, UndoPutsThePluggedInSettingsBack) {
    set_admin(true);
    // The balanced plan covers the undo of a mode change, the power saver the undo of processor
    // values.
    for (std::string_view plan : {kBalancedPlan, kPowerSaver}) {
        SCOPED_TRACE(plan);
        // Activated before the snapshot is taken, so the choice of plan belongs to the state the
        // undo has to restore.
        ASSERT_TRUE(power.set_active(plan));
        const JsonObject before = world.get();
        ASSERT_EQ(apply_power_ac(ctx, "advanced").value_or(TweakOutcome::Refused), TweakOutcome::Changed);
        ASSERT_NE(world.get(), before);
        const auto summary = undo::undo_entries(
            ctx, undo::history::pending_entries(*ctx.history, "power_ac", std::nullopt).value(),
            tweaks::allowlist::check_op, [](auto, const auto&) {});
        EXPECT_EQ(summary, (undo::UndoSummary{1, 0, 0}));
        EXPECT_EQ(world.get(), before);
    }
}

// The tool rewrites the state file from its own process; a later change of this process must keep it.
TEST_F(PowerStandInTest, TheToolsChangeSurvivesLaterSavesOfThisProcess) {
    ASSERT_TRUE(power.set_active(kPowerSaver));
    // Writes an unrelated section from this process. Saving an older copy of the whole state here
    // would put the balanced plan back.
    set_admin(true);
    // Reads the file itself, because what this process holds in memory could differ from what was
    // saved.
    std::ifstream in(platform::sim::state_file(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const JsonObject on_disk = *parse(bytes.str()).as_object();
    EXPECT_EQ(stored_active(*platform::sim::find_section(on_disk, "power")), kPowerSaver);
}

TEST_F(PowerStandInTest, AStaleToolScriptIsReplaced) {
    const auto script = platform::sim::to_host("C:\\Windows\\System32\\powercfg.exe");
    ASSERT_TRUE(script);
    stdfs::create_directories(script->parent_path());
    // This script prints nothing and exits with 3, so if it were left in place no active plan
    // could be read.
    std::ofstream(*script) << "#!/bin/sh\nexit 3\n";
    // Made executable so that the old script would really run if it were not replaced.
    stdfs::permissions(*script, stdfs::perms::owner_all);
    EXPECT_EQ(power.active_scheme(), std::string(kBalancedPlan));
}

TEST(PowerDefaultProfileTest, AWindows11DesktopOnBalanced) {
    // Made before the services, since it sets up the fresh simulated PC. No state is written
    // afterwards, so the checks describe the default profile.
    testing::TempFolder fresh;
    const auto services = platform::make_services();
    PowerControl& power = *services.power;
    const auto active = power.active_scheme();
    ASSERT_EQ(active, std::string(kBalancedPlan));
    // In the default profile the high-performance plan is visible, unlike in kDesktopPlans, where
    // it is hidden.
    EXPECT_EQ(power.list_schemes(),
              (std::vector<std::string>{std::string(kBalancedPlan), std::string(kPowerSaver),
                                        std::string(kHighPerformancePlan)}));
    EXPECT_EQ(read_processor_ac_values(power, *active), std::pair(5u, 100u));
    EXPECT_EQ(power.get_ac_power_mode(), std::string(kBalancedMode));
}
#else
// Wine's power library lacks these functions; whatever the library has, the answers must agree.
TEST_F(PowerServiceTest, LibrarySideAnswersWithoutItsFunctions) {
    // A malformed GUID gets this code whether or not the library has the mode functions, so it can
    // be checked before asking about support.
    EXPECT_EQ(power.set_ac_power_mode("not a guid"), 87u);
    EXPECT_EQ(power.read_ac_value_index("not a guid", kProcessorSubgroup, kMinProcessorState), std::nullopt);
    // The checks below hold only where the functions are absent. Returning here also keeps the
    // test from changing the mode on a system that has them.
    if (power.ac_power_mode_supported()) return;
    EXPECT_EQ(power.get_ac_power_mode(), std::nullopt);
    EXPECT_EQ(power.set_ac_power_mode(kBestPerformanceMode), 50u);
}
#endif

} // namespace
} // namespace kes::system::power

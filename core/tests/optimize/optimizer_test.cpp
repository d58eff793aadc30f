#include "optimize/optimizer.h"

#include <stdexcept>

#include <gtest/gtest.h>

#include "base/file_system.h"
#include "base/ui_queue.h"
#include "i18n/numbers.h"
#include "support/fakes.h"
#include "support/json.h"
#include "support/settings_fakes.h"
#include "support/temp_folder.h"
#include "system/power.h"
#include "undo/history.h"

#ifndef _WIN32
#include "platform/services.h"
#endif

namespace kes::optimize {
namespace {

using i18n::Msg;

class FakeMachine : public Machine {
public:
    bool battery = false;
    bool is_admin() override { return true; }
    bool has_battery() override { return battery; }
};

// The high-performance plan is already active.
class SettledPower : public system::power::PowerControl {
public:
    std::optional<std::string> active_scheme() override {
        return std::string(system::power::kHighPerformancePlan);
    }
    std::vector<std::string> list_schemes() override {
        return {std::string(system::power::kHighPerformancePlan)};
    }
    bool query_scheme(std::string_view) override { return true; }
    bool set_active(std::string_view) override { return false; }
    std::pair<bool, std::string> run_powercfg(const std::vector<std::string>&) override {
        return {false, ""};
    }
    bool ac_power_mode_supported() override { return false; }
    std::optional<std::string> get_ac_power_mode() override { return std::nullopt; }
    std::uint32_t set_ac_power_mode(std::string_view) override { return 50; }
    std::optional<std::uint32_t> read_ac_value_index(std::string_view, std::string_view,
                                                     std::string_view) override {
        return 100;
    }
    bool set_ac_value_index(std::string_view, std::string_view, std::string_view, std::uint32_t) override {
        return false;
    }
};

std::string en(const i18n::SizedMsg& line) {
    return i18n::render_sized(line, i18n::Lang::En);
}

std::vector<std::string> texts(const std::vector<i18n::SizedMsg>& lines) {
    std::vector<std::string> out;
    for (const auto& line : lines)
        out.push_back(en(line));
    return out;
}

class OptimizeRun : public ::testing::Test {
protected:
    testing::TempFolder folder;
    std::shared_ptr<FakeMachine> machine = std::make_shared<FakeMachine>();
    std::shared_ptr<SettledPower> power = std::make_shared<SettledPower>();
    std::shared_ptr<testing::FakeClock> clock = std::make_shared<testing::FakeClock>();
    std::shared_ptr<Ids> ids = std::make_shared<testing::CountingIds>();
    Ctx ctx = Ctx::make(
        folder.path(), {nullptr, nullptr, power, machine, nullptr, clock, ids, std::make_shared<RealFs>(ids)},
        std::make_shared<QueuedPoster>());
    tweaks::TweakCatalogue catalogue; // no tweaks: only the hooks and the power step are booked
    std::vector<std::pair<unsigned, std::string>> events;

    OptimizeHooks hooks(StepResult<bool> restore, StepResult<MemoryFreed> memory,
                        StepResult<std::optional<JunkSummary>> junk) {
        return {ctx, [restore] { return restore; }, [memory] { return memory; }, [junk] { return junk; }};
    }
    OptimizeResult run_with(const OptimizeHooks& h, bool restore_point = false) {
        catalogue.game_mode.id = "game_mode";
        catalogue.game_mode.available = false;
        return run(
            catalogue, h,
            [&](unsigned step, const Msg& text) {
                events.emplace_back(step, i18n::render(text, i18n::Lang::En));
            },
            restore_point);
    }
};

TEST_F(OptimizeRun, ReportsEveryStepInOrder) {
    const auto result = run_with(hooks(true, MemoryFreed{}, std::optional<JunkSummary>()), true);
    EXPECT_EQ(events, (std::vector<std::pair<unsigned, std::string>>{{0, "Making a safety restore point…"},
                                                                     {0, "Freeing up memory…"},
                                                                     {1, "Cleaning up junk files…"},
                                                                     {2, "Tuning Windows for speed…"},
                                                                     {3, "Turning off ads and suggestions…"},
                                                                     {4, "Setting up for gaming…"},
                                                                     {5, "Wrapping up…"},
                                                                     {6, "Done"}}));
    EXPECT_TRUE(result.notes.empty());
    EXPECT_EQ(texts(result.already_set), std::vector<std::string>{"High-performance power setting on"});
    EXPECT_FALSE(result.any_applied);
    EXPECT_EQ(result.applied, 0u);
}

TEST_F(OptimizeRun, NotesAMissingRestorePointWithoutCountingAFailure) {
    const auto result = run_with(hooks(false, MemoryFreed{}, std::optional<JunkSummary>()), true);
    EXPECT_EQ(
        texts(result.notes),
        std::vector<std::string>{"A restore point couldn't be made this time, so we went ahead without it."});
    EXPECT_EQ(result.failed_steps, 0u);
    events.clear();
    run_with(hooks(false, MemoryFreed{}, std::optional<JunkSummary>()), false);
    EXPECT_EQ(events.front().second, "Freeing up memory…");
}

TEST_F(OptimizeRun, BooksMemoryByItsThreshold) {
    const struct {
        MemoryFreed memory;
        std::uint64_t booked;
        std::vector<std::string> done;
        std::size_t notes;
    } cases[] = {
        {{0, 3'000'000}, 0, {}, 0}, // no program trimmed: the rise is not ours to claim
        {{0, 0}, 0, {}, 0},
        {{1, 52'428'800}, 52'428'800, {"Freed up 50 MB of memory from 1 running program"}, 1},
        {{1, 52'428'799}, 52'428'799, {"Cleared unused memory from 1 running program"}, 0},
        {{3, 104'857'600}, 104'857'600, {"Freed up 100 MB of memory from 3 running programs"}, 1},
    };
    for (const auto& c : cases) {
        const auto result = run_with(hooks(true, c.memory, std::optional<JunkSummary>()));
        EXPECT_EQ(result.memory_freed, c.booked) << c.memory.freed;
        EXPECT_EQ(result.programs_trimmed, c.memory.trimmed);
        EXPECT_EQ(texts(result.done), c.done) << c.memory.freed;
        EXPECT_EQ(result.notes.size(), c.notes);
        if (!result.done.empty()) {
            EXPECT_EQ(result.done[0].bytes.has_value(), c.memory.freed >= 52'428'800);
        }
    }
}

TEST_F(OptimizeRun, BooksJunkAndTheProgramsThatWereOpen) {
    JunkSummary one{{"Edge"}, {"Spotify"}, 1'048'576, 2};
    auto result = run_with(hooks(true, MemoryFreed{}, std::optional<JunkSummary>(one)));
    EXPECT_EQ(result.junk_freed, 1'048'576u);
    ASSERT_EQ(result.done.size(), 1u);
    EXPECT_EQ(result.done[0].bytes, 1'048'576u);
    EXPECT_EQ(texts(result.notes)[0],
              "Edge was open, so its temporary browsing files were left alone. Close it and "
              "optimize again to clean those too.");
    EXPECT_EQ(texts(result.notes)[1], "Spotify was open, so its temporary files were left alone.");
    EXPECT_EQ(result.admin_skipped, 2u);

    JunkSummary many{{"Chrome", "Edge", "Firefox"}, {}, 1'048'575, 0};
    result = run_with(hooks(true, MemoryFreed{}, std::optional<JunkSummary>(many)));
    EXPECT_EQ(texts(result.done),
              std::vector<std::string>{"Checked for junk files — nothing worth removing right now"});
    EXPECT_EQ(
        texts(result.notes),
        std::vector<std::string>{"Chrome, Edge and Firefox were open, so their temporary browsing files were "
                                 "left alone. Close them and optimize again to clean those too."});
    const auto& args = std::get<Msg::Template>(result.notes[0].msg.parts()).args;
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(args[0].name, "browsers");
    EXPECT_EQ(std::get<Msg::List>(std::get<Msg>(args[0].value).parts()).items.size(), 3u);
}

// A clean-up that removed files too small to weigh says how many it removed, not that there was nothing.
TEST_F(OptimizeRun, CountsRemovedFilesWhateverTheirSize) {
    const struct {
        std::uint64_t bytes;
        std::uint64_t files;
        std::string line;
    } cases[] = {
        {0, 800, "Cleaned up 800 junk files (temporary files and caches)"},
        {1'048'575, 1, "Cleaned up 1 junk file (temporary files and caches)"},
        {0, 0, "Checked for junk files — nothing worth removing right now"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        JunkSummary junk{{}, {}, c.bytes, 0, c.files};
        const auto result = run_with(hooks(true, MemoryFreed{}, std::optional<JunkSummary>(junk)));
        EXPECT_EQ(texts(result.done), std::vector<std::string>{c.line});
    }
}

TEST_F(OptimizeRun, CountsFailingAndThrowingStepsAndKeepsGoing) {
    OptimizeHooks h = hooks(true, MemoryFreed{}, fail(StepError(LogText{"cancelled"})));
    h.free_memory = []() -> StepResult<MemoryFreed> { throw std::runtime_error("boom"); };
    const auto result = run_with(h);
    EXPECT_EQ(result.failed_steps, 2u);
    EXPECT_FALSE(result.memory_freed);
    EXPECT_EQ(
        texts(result.notes),
        std::vector<std::string>{"2 steps ran into a problem and were skipped. Everything else still ran."});
    EXPECT_EQ(events.back().second, "Done");
}

TEST_F(OptimizeRun, GivesAUserMessageOnceHoweverOftenItFails) {
    const Msg message =
        Msg::text("Your undo list couldn't be opened right now, so nothing was changed. Another "
                  "program may be using it. Please try again in a moment.");
    OptimizeHooks h = hooks(true, fail(StepError(message)), fail(StepError(message)));
    const auto result = run_with(h);
    EXPECT_EQ(result.failed_steps, 2u);
    ASSERT_EQ(result.notes.size(), 2u);
    EXPECT_EQ(en(result.notes[0]), i18n::render(message, i18n::Lang::En));
}

TEST_F(OptimizeRun, AppliesThePowerTweakThatSuitsTheMachine) {
    // The power is already as wanted, so each side books its own short line.
    auto result = run_with(hooks(true, MemoryFreed{}, std::optional<JunkSummary>()));
    EXPECT_EQ(texts(result.already_set), std::vector<std::string>{"High-performance power setting on"});
    machine->battery = true;
    result = run_with(hooks(true, MemoryFreed{}, std::optional<JunkSummary>()));
    EXPECT_EQ(texts(result.already_set), std::vector<std::string>{"Best performance when plugged in"});
}

TEST(OptimizeCatalogue, AppliesTheGroupsInOrderAndNeverTheAdvancedOnes) {
    testing::TempFolder folder;
    testing::FakePc pc(folder.path());
    pc.power->active = std::string(system::power::kBalancedPlan);
    pc.power->schemes = {std::string(system::power::kBalancedPlan),
                         std::string(system::power::kHighPerformancePlan)};
    // The first two undo-log writes fail, after their six tries each: the first two tweaks are skipped,
    // the rest go on.
    int replaces = 0;
    pc.fs->fail_replace = [&](std::string_view, std::string_view) {
        return ++replaces <= 12 ? std::optional<IoError>(testing::sharing_violation()) : std::nullopt;
    };
    const OptimizeHooks hooks{pc.ctx, [] { return StepResult<bool>(true); },
                              [] { return StepResult<MemoryFreed>(MemoryFreed{}); },
                              [] { return StepResult<std::optional<JunkSummary>>(std::nullopt); }};
    const OptimizeResult result = run(
        tweaks::catalogue(tweaks::kEveryBuild), hooks, [](unsigned, const Msg&) {}, false);

    std::vector<std::string> keys;
    const auto all = undo::history::entries(*pc.ctx.history).value();
    for (const base::pyjson::JsonObject& entry : all)
        keys.push_back(entry.find("key")->as_str()->text());
    EXPECT_EQ(keys, (std::vector<std::string>{"ads", "game_mode", "power_plan", "game_recording",
                                              "windowed_games"}));
    EXPECT_EQ(result.failed_steps, 2u);
    EXPECT_EQ(result.unrecorded, 2u);
    EXPECT_EQ(result.applied, 5u);
    EXPECT_EQ(
        texts(result.notes),
        (std::vector<std::string>{
            "Your undo list couldn't be opened right now, so nothing was changed. Another program may be "
            "using it. Please try again in a moment.",
            "2 steps ran into a problem and were skipped. Everything else still ran."}));
}

// Each tweak's entry is recorded, then every write fails and so does marking the entry as changing
// nothing: the tweaks are booked by their outcome, and the undo log's message is noted once.
TEST(OptimizeCatalogue, BooksTheOutcomeOfATweakWhoseEntryCouldNotBeMarked) {
    testing::TempFolder folder;
    testing::FakePc pc(folder.path());
    pc.power->active = std::string(system::power::kHighPerformancePlan);
    pc.power->schemes = {std::string(system::power::kHighPerformancePlan)};
    bool log_broken = false;
    pc.registry->fail = [&](const testing::FaultyRegistry::Call& call) -> std::optional<IoError> {
        log_broken = call.access == testing::FaultyRegistry::Access::Write;
        if (!log_broken) return std::nullopt;
        if (call.name == "Refused") return IoError::from_os(1009, "The registry is corrupt.");
        return testing::denied();
    };
    pc.fs->fail_replace = [&](std::string_view, std::string_view) {
        return log_broken ? std::optional<IoError>(testing::sharing_violation()) : std::nullopt;
    };
    tweaks::TweakCatalogue catalogue;
    catalogue.tweaks = {
        {.id = "needs_rights",
         .done_text = "Changed A",
         .group = "tweaks",
         .steps = {tweaks::RegistryValue{"Software\\KestruneTest", "Denied", 1u}}},
        {.id = "refused",
         .done_text = "Changed B",
         .group = "tweaks",
         .steps = {tweaks::RegistryValue{"Software\\KestruneTest", "Refused", 1u}}},
    };
    catalogue.game_mode.id = "game_mode";
    catalogue.game_mode.available = false;
    const OptimizeHooks hooks{pc.ctx, [] { return StepResult<bool>(true); },
                              [] { return StepResult<MemoryFreed>(MemoryFreed{}); },
                              [] { return StepResult<std::optional<JunkSummary>>(std::nullopt); }};
    const OptimizeResult result = run(
        catalogue, hooks, [](unsigned, const Msg&) {}, false);

    EXPECT_EQ(result.failed_steps, 0u);
    EXPECT_EQ(result.unrecorded, 0u); // recorded; only the marks failed
    EXPECT_EQ(result.admin_skipped, 1u);
    EXPECT_EQ(result.unchanged, 1u);
    EXPECT_EQ(undo::history::pending_entries(*pc.ctx.history, {}, {}).value().size(), 2u);
    EXPECT_EQ(
        texts(result.notes),
        (std::vector<std::string>{
            "Your undo list couldn't be opened right now, so nothing was changed. Another program may be "
            "using it. Please try again in a moment.",
            "A few extra steps need administrator permission, so they were skipped. To include them, use "
            "the “Reopen as administrator” button in this app, then optimize again.",
            "1 setting couldn't be changed on this PC and was left as it was."}));
}

TEST(OptimizeBooking, BooksEachOutcome) {
    const struct {
        std::uint8_t outcome;
        std::size_t done, already;
        std::uint32_t admin, unchanged, applied;
    } cases[] = {
        {0, 1, 0, 0, 0, 1},
        {1, 0, 1, 0, 0, 0},
        {2, 0, 0, 1, 0, 0},
        {3, 0, 0, 0, 1, 0},
        {4, 0, 0, 0, 0, 0},
        {5, 0, 0, 0, 1, 0},
        {kFailureBooked, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        OptimizeResult result;
        summary_line(result, c.outcome, "ads", "Turned off ads");
        EXPECT_EQ(result.done.size(), c.done);
        EXPECT_EQ(result.already_set.size(), c.already);
        EXPECT_EQ(result.admin_skipped, c.admin);
        EXPECT_EQ(result.unchanged, c.unchanged);
        EXPECT_EQ(result.applied, c.applied);
        EXPECT_EQ(result.any_applied, c.outcome == 0);
    }
    OptimizeResult result;
    summary_line(result, 1, "ads", "Turned off ads");
    summary_line(result, 1, "adsx", "Turned off something else");
    EXPECT_EQ(texts(result.already_set),
              (std::vector<std::string>{"Ads, tips and suggestions off", "Turned off something else"}));
}

TEST(OptimizeBooking, ComparesMessagesByKindAndContent) {
    const Msg nan_a = Msg::text("{x}").set_arg("x", std::numeric_limits<double>::quiet_NaN());
    const struct {
        Msg a, b;
        bool equal;
    } cases[] = {
        {Msg::text("a"), Msg::text("a"), true},
        {Msg::text("a"), Msg::raw("a"), false},
        {Msg::counted("{n} x", "{n} xs", 2), Msg::counted("{n} x", "{n} xs", 2), true},
        {Msg::counted("{n} x", "{n} xs", 2), Msg::counted("{n} x", "{n} xs", 3), false},
        {Msg::text("{v}").set_u32("v", 1), Msg::text("{v}").set_arg("v", 1.0), false},
        {nan_a, nan_a, false},
        {Msg::list({Msg::raw("a"), Msg::raw("b")}), Msg::list({Msg::raw("a"), Msg::raw("b")}), true},
        {Msg::list({Msg::raw("a"), Msg::raw("b")}), Msg::list({Msg::raw("b"), Msg::raw("a")}), false},
        {Msg::text("{m}").set_msg("m", Msg::text("x")), Msg::text("{m}").set_msg("m", Msg::text("x")), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(msg_equal(c.a, c.b), c.equal) << i18n::render(c.a, i18n::Lang::En);
}

} // namespace
} // namespace kes::optimize

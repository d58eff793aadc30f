/*
 * Drives the advanced provider against a fake PC: turning an item on changes the setting and
 * records a pending undo entry under "advanced", and turning it off plays that entry back. The
 * provider and the assertions work on the same fake registry, power plans and undo history, so
 * each test reads the effect where the provider wrote it. Turning off relies on the entry left by
 * turning on, so the order of the calls matters.
 */
#include "bridge/advanced/advanced_provider.h"

#include <gtest/gtest.h>

#include "support/settings_fakes.h"
#include "support/temp_folder.h"
#include "system/power.h"
#include "undo/history.h"

namespace kes::bridge::advanced {
namespace {

constexpr std::string_view kExplorer = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";

// A failed read and a missing value both come back as nullopt, so callers can't tell them apart.
std::optional<reg::RegValue> hide_file_ext(reg::Registry& registry) {
    auto value = registry.read_value(reg::Hive::CurrentUser, kExplorer, "HideFileExt", reg::RegView::Bits64);
    return value.ok() ? *value : std::nullopt;
}

// An id that isn't in the catalogue gives a state holding just that id, so a misspelt one fails
// later, in the caller's assertions.
tweaks::TweakState item(const tweaks::TweakCatalogue& catalogue, std::string_view id) {
    for (const tweaks::TweakEntry* entry : tweaks::all_entries(catalogue)) {
        if (entry->id == id) return tweaks::clone_tweak(*entry);
    }
    return {std::string(id), std::nullopt, false};
}

// The order of the members matters: the fake PC needs the folder's path, and the provider needs
// the PC's context and the catalogue.
struct Provider : ::testing::Test {
    testing::TempFolder folder;
    testing::FakePc pc{folder.path()};
    tweaks::TweakCatalogue catalogue = tweaks::catalogue(tweaks::kEveryBuild);
    std::shared_ptr<AdvancedProvider> provider = make_advanced_provider(pc.ctx, catalogue);
};

TEST_F(Provider, TurningOnRecordsAnAdvancedEntryAndTurningOffPutsTheValueBack) {
    // DWORD data is little-endian, so these bytes are 1. With a value already there, turning off
    // has to restore data, not just delete the value.
    const reg::RegValue one{reg::Bytes{1, 0, 0, 0}, reg::kRegDword};
    ASSERT_TRUE(pc.registry->set_value(reg::Hive::CurrentUser, kExplorer, "HideFileExt", one).ok());
    const auto before = hide_file_ext(*pc.registry);
    const tweaks::TweakState tweak = item(catalogue, "file_extensions");

    const auto on = provider->apply_tweak(tweak, true);
    ASSERT_TRUE(on.ok());
    // The result is a variant: an outcome after turning on, an undo summary after turning off.
    // Asking for the wrong one throws and fails the test.
    EXPECT_EQ(std::get<tweaks::TweakOutcome>(*on), tweaks::TweakOutcome::Changed);
    EXPECT_NE(hide_file_ext(*pc.registry), before);
    EXPECT_EQ(undo::history::pending_entries(*pc.ctx.history, "file_extensions", "advanced").value().size(),
              1U);
    const auto read = provider->read_states({tweak});
    ASSERT_TRUE(read.ok());
    EXPECT_EQ(std::get<std::vector<tweaks::TweakStatus>>(*read).at(0),
              (tweaks::TweakStatus{.applies = true, .on = true, .undoable = true}));
    // With the undo log's lock held elsewhere the reading is the log's message, not "changed elsewhere".
    pc.fs->fail_lock = [](std::string_view) {
        return std::optional<IoError>(IoError::from_os(33, "locked"));
    };
    const auto held = provider->read_states({tweak});
    ASSERT_TRUE(held.ok());
    // The reading itself still succeeds; the message takes the place of the list of statuses.
    ASSERT_TRUE(std::holds_alternative<i18n::Msg>(*held));
    EXPECT_EQ(i18n::render(std::get<i18n::Msg>(*held), i18n::Lang::En),
              i18n::render(undo::history::error_msg(), i18n::Lang::En));
    // The lock must work again before turning off, which reads the log to find what to undo.
    pc.fs->fail_lock = nullptr;

    const auto off = provider->apply_tweak(tweak, false);
    ASSERT_TRUE(off.ok());
    EXPECT_EQ(std::get<undo::UndoSummary>(*off), (undo::UndoSummary{1, 0, 0}));
    EXPECT_EQ(hide_file_ext(*pc.registry), before);
    EXPECT_TRUE(
        undo::history::pending_entries(*pc.ctx.history, "file_extensions", std::nullopt).value().empty());
}

TEST_F(Provider, TheTwoPowerItemsGoToThePowerEngine) {
    // Starting on Balanced with High performance also installed gives turning on a plan to move to
    // and turning off one to return to.
    pc.power->active = std::string(system::power::kBalancedPlan);
    pc.power->schemes = {std::string(system::power::kBalancedPlan),
                         std::string(system::power::kHighPerformancePlan)};
    const auto plan = provider->apply_tweak({std::string(tweaks::kPowerPlan), std::nullopt, false}, true);
    ASSERT_TRUE(plan.ok());
    EXPECT_EQ(std::get<tweaks::TweakOutcome>(*plan), tweaks::TweakOutcome::Changed);
    EXPECT_EQ(pc.power->active, std::string(system::power::kHighPerformancePlan));
    EXPECT_EQ(undo::history::pending_entries(*pc.ctx.history, "power_plan", "advanced").value().size(), 1U);

    const auto off = provider->apply_tweak({std::string(tweaks::kPowerPlan), std::nullopt, false}, false);
    ASSERT_TRUE(off.ok());
    EXPECT_EQ(std::get<undo::UndoSummary>(*off).undone, 1U);
    EXPECT_EQ(pc.power->active, std::string(system::power::kBalancedPlan));
}

} // namespace
} // namespace kes::bridge::advanced

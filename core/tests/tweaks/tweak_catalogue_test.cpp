// The tweak catalogue: its build gates, what an optimisation includes, the system-parameter names, and
// the graphics-scheduling probe it carries.

#include "tweaks/catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "monitor/kmt.h"
#include "platform/process.h"
#include "support/temp_folder.h"

namespace kes::tweaks {
namespace {

using reg::Hive;

// Keeps order and duplicates, so comparing the result with an expected vector checks the sequence
// of the entries as well as which ones are there.
std::vector<std::string> ids_of(const std::vector<const TweakEntry*>& entries) {
    std::vector<std::string> ids;
    for (const TweakEntry* entry : entries)
        ids.emplace_back(entry->id);
    return ids;
}

// Overload for the states that included_tweaks returns. They are compared in the same ordered way
// as catalogue entries.
std::vector<std::string> ids_of(const std::vector<TweakState>& items) {
    std::vector<std::string> ids;
    for (const TweakState& item : items)
        ids.push_back(item.id);
    return ids;
}

// Collects the entries whose available flag is off. A closed build gate leaves the entry in the
// catalogue and marks it, so a caller has to read the flag rather than look for a missing id. The
// result is a set, so the order in which the gates are listed doesn't matter.
std::set<std::string> unavailable_ids(const TweakCatalogue& catalogue) {
    std::set<std::string> ids;
    for (const TweakEntry* entry : all_entries(catalogue)) {
        if (!entry->available) ids.emplace(entry->id);
    }
    return ids;
}

// The order matters, since this is compared as a vector with what all_entries yields: the two
// tweaks, the one quiet entry, game_mode, the two gaming entries, then the eight advanced ones. A
// new entry must go in here at its catalogue position.
const std::vector<std::string> kAllIds = {
    "visual_effects",  "responsiveness",       "ads",
    "game_mode",       "game_recording",       "windowed_games",
    "background_apps", "file_extensions",      "mouse_acceleration",
    "game_capture",    "gpu_scheduling",       "fast_startup",
    "end_task",        "sticky_keys_shortcut",
};

// One Windows build with its expected results. unavailable is a set, while included is a vector
// because the order of the optimisation list is part of the check.
struct BuildCase {
    std::uint32_t build;
    std::set<std::string> unavailable;
    std::vector<std::string> included; // without the power item
};

// The rows sit on both sides of each gate: 19040 and 19041 for gpu_scheduling, 21999 and 22000 for
// windowed_games, 22630 and 22631 for end_task. Build 0 acts like the oldest build. Opening
// gpu_scheduling or end_task leaves the included list as it was, because both are in the advanced
// group, whereas windowed_games joins the list at 22000.
const BuildCase kBuildCases[] = {
    {0,
     {"gpu_scheduling", "windowed_games", "end_task"},
     {"visual_effects", "responsiveness", "ads", "game_mode", "game_recording"}},
    {19040,
     {"gpu_scheduling", "windowed_games", "end_task"},
     {"visual_effects", "responsiveness", "ads", "game_mode", "game_recording"}},
    {19041,
     {"windowed_games", "end_task"},
     {"visual_effects", "responsiveness", "ads", "game_mode", "game_recording"}},
    {21999,
     {"windowed_games", "end_task"},
     {"visual_effects", "responsiveness", "ads", "game_mode", "game_recording"}},
    {22000,
     {"end_task"},
     {"visual_effects", "responsiveness", "ads", "game_mode", "game_recording", "windowed_games"}},
    {22630,
     {"end_task"},
     {"visual_effects", "responsiveness", "ads", "game_mode", "game_recording", "windowed_games"}},
    {22631, {}, {"visual_effects", "responsiveness", "ads", "game_mode", "game_recording", "windowed_games"}},
    {26100, {}, {"visual_effects", "responsiveness", "ads", "game_mode", "game_recording", "windowed_games"}},
    {kEveryBuild,
     {},
     {"visual_effects", "responsiveness", "ads", "game_mode", "game_recording", "windowed_games"}},
};

TEST(TweakCatalogue, BuildGatesDecideAvailabilityAndTheOptimisationList) {
    for (const BuildCase& c : kBuildCases) {
        SCOPED_TRACE(c.build);
        const TweakCatalogue built = catalogue(c.build);
        // The full id list is the same for every build, even 0. Gates change availability, not
        // membership.
        EXPECT_EQ(ids_of(all_entries(built)), kAllIds);
        EXPECT_EQ(unavailable_ids(built), c.unavailable);

        // A battery changes just the closing power item. Build 22000, for example, gives six
        // tweaks followed by power_plan without a battery, and the same six followed by power_ac
        // with one.
        for (const bool battery : {false, true}) {
            SCOPED_TRACE(battery ? "with a battery" : "without a battery");
            const std::vector<TweakState> items = included_tweaks(built, battery);
            std::vector<std::string> expected = c.included;
            expected.emplace_back(battery ? "power_ac" : "power_plan");
            EXPECT_EQ(ids_of(items), expected);
            // Has to be an ASSERT: calling back() on an empty vector is undefined, so the test
            // must stop here instead of carrying on.
            ASSERT_FALSE(items.empty());
            // The power item comes last and has no catalogue entry behind it, so code that walks
            // the list must test entry before using it.
            EXPECT_FALSE(items.back().entry.has_value());
            // power_ac needs administrator rights and power_plan does not, so the expected flag is
            // equal to battery itself.
            EXPECT_EQ(items.back().needs_admin, battery);
            // Visits every item but the closing power one. Writing i + 1 < size() rather than i <
            // size() - 1 avoids unsigned wrap-around should the list ever be empty.
            for (std::size_t i = 0; i + 1 < items.size(); ++i) {
                ASSERT_TRUE(items[i].entry.has_value()) << items[i].id;
                EXPECT_EQ(items[i].entry->id, items[i].id);
                // The state repeats the needs_admin flag of its entry, and the two must agree.
                EXPECT_EQ(items[i].needs_admin, items[i].entry->needs_admin);
                // Advanced entries stay out of the optimisation list, whatever the build.
                EXPECT_NE(items[i].entry->group, "advanced");
            }
        }
    }
}

// Builds the catalogue twice from the same number and compares the parts one by one, so a failure
// names the group that differs.
TEST(TweakCatalogue, SameBuildGivesTheSameCatalogue) {
    const TweakCatalogue a = catalogue(22631);
    const TweakCatalogue b = catalogue(22631);
    EXPECT_EQ(a.tweaks, b.tweaks);
    EXPECT_EQ(a.quiet, b.quiet);
    EXPECT_EQ(a.game_mode, b.game_mode);
    EXPECT_EQ(a.gaming, b.gaming);
    EXPECT_EQ(a.advanced, b.advanced);
    // Compares function addresses and does not run the probe, so the result doesn't depend on the
    // graphics hardware of the test machine. The cast fixes the exact signature of the function
    // being compared.
    EXPECT_EQ(a.gpu_probe, static_cast<bool (*)()>(&monitor::kmt::hw_scheduling_supported));
}

// Expected properties of one entry. steps is the number of steps; their contents are checked
// against step_table further down.
struct EntryCase {
    std::string_view id;
    std::string_view group;
    bool needs_admin;
    bool broadcast;
    std::size_t steps;
};

// Rows are matched to all_entries by index, so they must stay in catalogue order. The step counts
// must also change whenever a step is added to or removed from a tweak.
const EntryCase kEntryCases[] = {
    {"visual_effects", "tweaks", false, true, 15},
    {"responsiveness", "tweaks", true, false, 4},
    {"ads", "quiet", false, false, 14},
    {"game_mode", "gaming", false, false, 1},
    {"game_recording", "gaming", false, false, 1},
    {"windowed_games", "gaming", false, false, 1},
    {"background_apps", "advanced", false, false, 1},
    {"file_extensions", "advanced", false, true, 1},
    {"mouse_acceleration", "advanced", false, false, 1},
    {"game_capture", "advanced", false, false, 2},
    {"gpu_scheduling", "advanced", true, false, 1},
    {"fast_startup", "advanced", true, false, 1},
    {"end_task", "advanced", false, true, 1},
    {"sticky_keys_shortcut", "advanced", false, false, 1},
};

TEST(TweakCatalogue, EntriesHaveTheirGroupFlagsAndSteps) {
    const TweakCatalogue built = catalogue(kEveryBuild);
    const std::vector<const TweakEntry*> entries = all_entries(built);
    // Stops the test on a length mismatch, because the loop indexes kEntryCases with positions
    // taken from entries.
    ASSERT_EQ(entries.size(), std::size(kEntryCases));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const EntryCase& c = kEntryCases[i];
        const TweakEntry& entry = *entries[i];
        SCOPED_TRACE(c.id);
        EXPECT_EQ(entry.id, c.id);
        EXPECT_EQ(entry.group, c.group);
        EXPECT_EQ(entry.needs_admin, c.needs_admin);
        EXPECT_EQ(entry.broadcast, c.broadcast);
        EXPECT_EQ(entry.steps.size(), c.steps);
        EXPECT_FALSE(entry.done_text.empty());

        // Administrator rights are needed exactly where a step writes under HKEY_LOCAL_MACHINE.
        bool writes_machine = false;
        // get_if returns null for steps of another kind, and those leave the flag as it is.
        // responsiveness has four LocalMachine values and so ends up true; visual_effects has four
        // registry values, all under CurrentUser, and so stays false.
        for (const TweakStep& step : entry.steps) {
            if (const auto* value = std::get_if<RegistryValue>(&step))
                writes_machine = writes_machine || value->hive == Hive::LocalMachine;
        }
        // Checks both directions: a tweak that writes machine values without the flag fails, and
        // so does one that asks for administrator rights without such a write.
        EXPECT_EQ(writes_machine, entry.needs_admin);
    }
    // game_mode is a single entry, not a list. With the group sizes below it makes 2 + 1 + 1 + 2 +
    // 8 = 14 entries, and other tests index into these groups by fixed position.
    EXPECT_EQ(built.game_mode.id, "game_mode");
    ASSERT_EQ(built.tweaks.size(), 2u);
    ASSERT_EQ(built.quiet.size(), 1u);
    ASSERT_EQ(built.gaming.size(), 2u);
    ASSERT_EQ(built.advanced.size(), 8u);
}

TEST(TweakCatalogue, DoneTextsWithCurlyQuotes) {
    const TweakCatalogue built = catalogue(kEveryBuild);
    const TweakEntry& mouse = built.advanced[2];
    const TweakEntry& end_task = built.advanced[6];
    // The entries were picked by position, so their ids are confirmed first. Reordering the
    // advanced group then fails here and not with a confusing text mismatch.
    ASSERT_EQ(mouse.id, "mouse_acceleration");
    ASSERT_EQ(end_task.id, "end_task");
    // The literal is split after \x9C because a hex escape takes in every hex digit that follows,
    // and the E of "Enhance" is one. Joined up, it would be read as \x9CE, which does not fit in a
    // char. The closing quote is followed by a space and needs no split.
    EXPECT_EQ(mouse.done_text, "Turned off \xE2\x80\x9C"
                               "Enhance pointer precision\xE2\x80\x9D (mouse acceleration)");
    // The size is in bytes, and each curly quote takes three in UTF-8: 11 + 3 + 25 + 3 + 21 = 63.
    EXPECT_EQ(mouse.done_text.size(), 63u);
    EXPECT_EQ(end_task.done_text, "Added \xE2\x80\x9C"
                                  "End task\xE2\x80\x9D to the taskbar right-click menu");
    EXPECT_EQ(end_task.done_text.size(), 52u);
}

// Fixes the layout of the fifteen steps: the registry value at 0, the ten named flags at 1 to 10,
// Animation at 11 and three more registry values at 12 to 14. It uses build 0, so the entry must
// be complete even on the lowest build number.
TEST(TweakCatalogue, VisualEffectsSwitchEveryNamedParameterInTableOrder) {
    const TweakCatalogue built = catalogue(0);
    const TweakEntry& visual = built.tweaks[0];
    ASSERT_EQ(visual.steps.size(), 15u);
    EXPECT_EQ(visual.steps[0],
              TweakStep(RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VisualEffects",
                                      "VisualFXSetting", std::uint32_t{3}, Hive::CurrentUser}));
    const std::string_view names[] = {
        "menu_animation", "combobox_animation",   "listbox_smooth_scroll", "menu_fade",
        "selection_fade", "tooltip_animation",    "tooltip_fade",          "cursor_shadow",
        "drop_shadow",    "client_area_animation"};
    for (std::size_t i = 0; i < std::size(names); ++i) {
        // The offset of one skips the leading registry value: names[0] is expected at steps[1] and
        // names[9] at steps[10].
        const auto* flag = std::get_if<SpiFlag>(&visual.steps[1 + i]);
        ASSERT_NE(flag, nullptr) << i;
        EXPECT_EQ(flag->name, names[i]);
        // Each name in the catalogue must also resolve to a pair of codes, so a misspelt name
        // shows up here.
        EXPECT_TRUE(spi_codes_for(flag->name).has_value()) << flag->name;
    }
    EXPECT_TRUE(std::holds_alternative<Animation>(visual.steps[11]));
    // std::get throws if the step is of another kind, which also fails the test.
    EXPECT_EQ(std::get<RegistryValue>(visual.steps[14]).name, "EnableTransparency");
}

TEST(TweakCatalogue, StepsOfEveryKind) {
    const TweakCatalogue built = catalogue(kEveryBuild);
    // Here the data is the text "1", not a number. The entry names a key, a value and an item
    // within that value, where a RegistryValue names just a key and a value.
    EXPECT_EQ(
        built.gaming[1].steps[0],
        TweakStep(ListEntry{"Software\\Microsoft\\DirectX\\UserGpuPreferences", "DirectXUserGlobalSettings",
                            "SwapEffectUpgradeEnable", "1", Hive::CurrentUser}));
    // Registry data can be a 32-bit number or text. The string_view is spelt out so that the
    // expected step plainly holds the text form.
    EXPECT_EQ(built.tweaks[1].steps[2],
              TweakStep(RegistryValue{
                  "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Multimedia\\SystemProfile\\Tasks\\Games",
                  "Scheduling Category", std::string_view("High"), Hive::LocalMachine}));
    EXPECT_EQ(built.advanced[4].steps[0],
              TweakStep(RegistryValue{"SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers", "HwSchMode",
                                      std::uint32_t{2}, Hive::LocalMachine}));
    // Comparing the whole vector also proves that this is the tweak's sole step, as it is for
    // StickyHotkey below.
    EXPECT_EQ(built.advanced[2].steps, std::vector<TweakStep>{Mouse{}});
    EXPECT_EQ(built.advanced[7].steps, std::vector<TweakStep>{StickyHotkey{}});
    const auto& ads = built.quiet[0].steps;
    EXPECT_EQ(std::get<RegistryValue>(ads[13]).name, "BingSearchEnabled");
    // Every step of the ads tweak must write the number 0 under the current user. This is why the
    // entry gets by without administrator rights.
    for (const TweakStep& step : ads) {
        const auto* value = std::get_if<RegistryValue>(&step);
        ASSERT_NE(value, nullptr);
        // Wrapping the value in RegData compares type and value together, so a text "0" would not
        // match.
        EXPECT_EQ(value->data, RegData(std::uint32_t{0})) << value->name;
        EXPECT_EQ(value->hive, Hive::CurrentUser) << value->name;
    }
}

// Every step of every tweak, in catalogue order, as the allowlist is derived from the same constants.
struct StepTable {
    // The views point at string literals, which live as long as the program, so the table may hold
    // them without copying.
    std::string_view id;
    std::string_view done_text;
    std::vector<TweakStep> steps;
};

// The table is built on the first call and shared by later ones, which is why it is returned by
// const reference. Its curly quotes are typed directly, so they match the escaped bytes in
// DoneTextsWithCurlyQuotes only if the compiler encodes narrow strings as UTF-8. Any deliberate
// change to a step, its order or a done text has to be repeated here.
const std::vector<StepTable>& step_table() {
    // clang-format off
    static const std::vector<StepTable> table = {
        {"visual_effects", "Turned off animations, fades, shadows and see-through effects", {
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\VisualEffects", "VisualFXSetting", std::uint32_t{3}, Hive::CurrentUser},
            SpiFlag{"menu_animation"},
            SpiFlag{"combobox_animation"},
            SpiFlag{"listbox_smooth_scroll"},
            SpiFlag{"menu_fade"},
            SpiFlag{"selection_fade"},
            SpiFlag{"tooltip_animation"},
            SpiFlag{"tooltip_fade"},
            SpiFlag{"cursor_shadow"},
            SpiFlag{"drop_shadow"},
            SpiFlag{"client_area_animation"},
            Animation{},
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", "TaskbarAnimations", std::uint32_t{0}, Hive::CurrentUser},
            RegistryValue{"Software\\Microsoft\\Windows\\DWM", "EnableAeroPeek", std::uint32_t{0}, Hive::CurrentUser},
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", "EnableTransparency", std::uint32_t{0}, Hive::CurrentUser},
        }},
        {"responsiveness", "Gave games and media more priority", {
            RegistryValue{"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Multimedia\\SystemProfile", "SystemResponsiveness", std::uint32_t{0}, Hive::LocalMachine},
            RegistryValue{"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Multimedia\\SystemProfile\\Tasks\\Games", "Priority", std::uint32_t{6}, Hive::LocalMachine},
            RegistryValue{"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Multimedia\\SystemProfile\\Tasks\\Games", "Scheduling Category", std::string_view("High"), Hive::LocalMachine},
            RegistryValue{"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Multimedia\\SystemProfile\\Tasks\\Games", "SFIO Priority", std::string_view("High"), Hive::LocalMachine},
        }},
        {"ads", "Turned off ads, tips and suggestions in Windows", {
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager", "SystemPaneSuggestionsEnabled", std::uint32_t{0}, Hive::CurrentUser},
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager", "SubscribedContent-338388Enabled", std::uint32_t{0}, Hive::CurrentUser},
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager", "RotatingLockScreenOverlayEnabled", std::uint32_t{0}, Hive::CurrentUser},
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager", "SubscribedContent-338387Enabled", std::uint32_t{0}, Hive::CurrentUser},
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager", "SubscribedContent-338389Enabled", std::uint32_t{0}, Hive::CurrentUser},
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager", "SubscribedContent-310093Enabled", std::uint32_t{0}, Hive::CurrentUser},
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager", "SubscribedContent-338393Enabled", std::uint32_t{0}, Hive::CurrentUser},
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager", "SubscribedContent-353694Enabled", std::uint32_t{0}, Hive::CurrentUser},
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager", "SubscribedContent-353696Enabled", std::uint32_t{0}, Hive::CurrentUser},
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\ContentDeliveryManager", "SilentInstalledAppsEnabled", std::uint32_t{0}, Hive::CurrentUser},
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", "Start_IrisRecommendations", std::uint32_t{0}, Hive::CurrentUser},
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", "ShowSyncProviderNotifications", std::uint32_t{0}, Hive::CurrentUser},
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\AdvertisingInfo", "Enabled", std::uint32_t{0}, Hive::CurrentUser},
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\Search", "BingSearchEnabled", std::uint32_t{0}, Hive::CurrentUser},
        }},
        {"game_mode", "Turned on Game Mode", {
            RegistryValue{"Software\\Microsoft\\GameBar", "AutoGameModeEnabled", std::uint32_t{1}, Hive::CurrentUser},
        }},
        {"game_recording", "Turned off background game recording, which costs frames", {
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR", "HistoricalCaptureEnabled", std::uint32_t{0}, Hive::CurrentUser},
        }},
        {"windowed_games", "Turned on Windows' speed-up for games in windowed mode", {
            ListEntry{"Software\\Microsoft\\DirectX\\UserGpuPreferences", "DirectXUserGlobalSettings", "SwapEffectUpgradeEnable", "1", Hive::CurrentUser},
        }},
        {"background_apps", "Stopped apps from running in the background", {
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\BackgroundAccessApplications", "GlobalUserDisabled", std::uint32_t{1}, Hive::CurrentUser},
        }},
        {"file_extensions", "Showed file name extensions (like .exe or .pdf)", {
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced", "HideFileExt", std::uint32_t{0}, Hive::CurrentUser},
        }},
        {"mouse_acceleration", "Turned off “Enhance pointer precision” (mouse acceleration)", {
            Mouse{},
        }},
        {"game_capture", "Turned off Game Bar recording and screenshots", {
            RegistryValue{"System\\GameConfigStore", "GameDVR_Enabled", std::uint32_t{0}, Hive::CurrentUser},
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\GameDVR", "AppCaptureEnabled", std::uint32_t{0}, Hive::CurrentUser},
        }},
        {"gpu_scheduling", "Turned on hardware-accelerated GPU scheduling", {
            RegistryValue{"SYSTEM\\CurrentControlSet\\Control\\GraphicsDrivers", "HwSchMode", std::uint32_t{2}, Hive::LocalMachine},
        }},
        {"fast_startup", "Turned off Fast Startup", {
            RegistryValue{"SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Power", "HiberbootEnabled", std::uint32_t{0}, Hive::LocalMachine},
        }},
        {"end_task", "Added “End task” to the taskbar right-click menu", {
            RegistryValue{"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced\\TaskbarDeveloperSettings", "TaskbarEndTask", std::uint32_t{1}, Hive::CurrentUser},
        }},
        {"sticky_keys_shortcut", "Turned off the Sticky Keys shortcut (Shift 5 times)", {
            StickyHotkey{},
        }},
    };
    // clang-format on
    return table;
}

// Compares every entry of the fully available catalogue with the table by position, so a changed
// path, value name, number, hive or step order fails.
TEST(TweakCatalogue, EveryStepOfEveryTweakIsTheReferenceOne) {
    const TweakCatalogue built = catalogue(kEveryBuild);
    const std::vector<const TweakEntry*> entries = all_entries(built);
    ASSERT_EQ(entries.size(), step_table().size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const StepTable& expected = step_table()[i];
        SCOPED_TRACE(expected.id);
        EXPECT_EQ(entries[i]->id, expected.id);
        EXPECT_EQ(entries[i]->done_text, expected.done_text);
        // Must stop on a mismatch, since the loop below uses the expected length to index the
        // actual steps.
        ASSERT_EQ(entries[i]->steps.size(), expected.steps.size());
        for (std::size_t step = 0; step < expected.steps.size(); ++step)
            EXPECT_EQ(entries[i]->steps[step], expected.steps[step]) << "step " << step + 1;
    }
}

// Looks up names that must match in full, then near misses that must give no codes: a different
// capital, one letter too many, one too few, an empty name, and a valid name with a null character
// added.
TEST(TweakCatalogue, SystemParameterNamesCompareExactly) {
    const struct {
        std::string_view name;
        // An empty optional means the name must be rejected.
        std::optional<SpiCodes> codes;
    } cases[] = {
        {"menu_fade", SpiCodes{0x1012, 0x1013}},
        {"menu_animation", SpiCodes{0x1002, 0x1003}},
        {"cursor_shadow", SpiCodes{0x101A, 0x101B}},
        {"client_area_animation", SpiCodes{0x1042, 0x1043}},
        {"Menu_fade", std::nullopt},
        {"menu_fades", std::nullopt},
        {"menu_fad", std::nullopt},
        {"", std::nullopt},
        {std::string_view("menu_fade\0", 10), std::nullopt},
    };
    // The last case is built with an explicit length of 10, nine letters plus the null. Built from
    // the pointer alone, the view would end before the null and equal the valid "menu_fade".
    for (const auto& c : cases)
        EXPECT_EQ(spi_codes_for(c.name), c.codes) << c.name;

    // These are the second codes of the pairs: menu_fade contributes 0x1013, while its first code
    // 0x1012 is absent. There are ten, as many as the flags named in the visual effects tweak. The
    // set has no order, so the sequence here is just for reading.
    const std::unordered_set<std::uint32_t> expected = {0x1003, 0x1005, 0x1007, 0x1013, 0x1015,
                                                        0x1017, 0x1019, 0x101B, 0x1025, 0x1043};
    EXPECT_EQ(spi_codes(), expected);
}

// A cloned state owns its copy of the entry, so a caller may edit it without altering the
// catalogue.
TEST(TweakCatalogue, CloneCopiesTheEntry) {
    const TweakCatalogue built = catalogue(kEveryBuild);
    TweakState state = clone_tweak(built.tweaks[1]);
    EXPECT_EQ(state.id, "responsiveness");
    EXPECT_TRUE(state.needs_admin);
    ASSERT_TRUE(state.entry.has_value());
    EXPECT_EQ(*state.entry, built.tweaks[1]);
    // Emptying the clone's steps would also empty the catalogue's if the two shared storage; the
    // original must still have its four.
    state.entry->steps.clear();
    EXPECT_EQ(built.tweaks[1].steps.size(), 4u);
}

TEST(TweakCatalogue, MachineCatalogueIsBuiltOnceForTheRunningBuild) {
    testing::TempFolder folder;
    // Bound by reference, because a copy would have its own address and the identity check below
    // would fail.
    const TweakCatalogue& machine = machine_catalogue();
    EXPECT_EQ(&machine, &machine_catalogue());
    // The expected ids come from the running build and are not written out, so the test holds on
    // whichever Windows build it runs. Just the gate results are compared here, not the steps.
    EXPECT_EQ(unavailable_ids(machine), unavailable_ids(catalogue(platform::windows_build())));
}

} // namespace
} // namespace kes::tweaks

/*
 * Runs the UI test suites of one executable, either one picked by name or the whole table in
 * order. A QGuiApplication is built first and outlives the suites, since they share it. The name
 * is looked up in a fixed table of run functions, and their results become the exit status: 0 for
 * success, 1 for failures, 2 for an unknown name.
 */
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

#include "support/suites.h"

namespace {

struct Suite {
    const char* name; // the test class's name; ctest runs each as kes_ui.<name>
    int (*run)(int argc, char** argv);
};

// clang-format off
constexpr Suite kSuites[] = {
    {"WindowTest", run_window_tests},
    {"UiPosterTest", run_ui_poster_tests},
    {"ProgramTest", run_program_tests},
    {"MainWindowTest", run_main_window_tests},
    {"GlobalsTest", run_globals_tests},
    {"PageGlobalsTest", run_page_globals_tests},
    {"ShellTest", run_shell_tests},
    {"HardwareDetailsTest", run_hardware_details_tests},
    {"AppsTest", run_apps_tests},
    {"LanguageTest", run_language_tests},
    {"DiagnosticsTest", run_diagnostics_tests},
    {"PrivacyNoticeTest", run_privacy_notice_tests},
    {"AutoReleaseTest", run_auto_release_tests},
    {"SidebarTest", run_sidebar_tests},
    {"AdvancedTest", run_advanced_tests},
    {"JunkOptionsTest", run_junk_options_tests},
    {"FixitTest", run_fixit_tests},
    {"HomeProgressTest", run_home_progress_tests},
    {"HomeRunTest", run_home_run_tests},
    {"HomePageTest", run_home_page_tests},
    {"HomeReadingsTest", run_home_readings_tests},
    {"StartupBridgeTest", run_startup_bridge_tests},
    {"SearchFoldTest", run_search_fold_tests},
    {"WidgetsTest", run_widgets_tests},
    {"WidgetGalleryTest", run_widget_gallery_tests},
    {"ReadingWidgetsTest", run_reading_widgets_tests},
    {"GaugePathsTest", run_gauge_paths_tests},
    {"PathDrawingTest", run_path_drawing_tests},
    {"SettingRowWidgetsTest", run_setting_row_widgets_tests},
    {"MonitorBridgeTest", run_monitor_bridge_tests},
    {"IconFontTest", run_icon_font_tests},
    {"ProgramIconTest", run_program_icon_tests},
    {"ShowChannelTest", run_show_channel_tests},
    {"TrayIconTest", run_tray_icon_tests},
    {"WindowCoverTest", run_window_cover_tests},
    {"PageScrollTest", run_page_scroll_tests},
    {"FocusKeeperTest", run_focus_keeper_tests},
    {"HomeLayoutTest", run_home_layout_tests},
    {"HomeFrameTest", run_home_frame_tests},
    {"HomeTilesTest", run_home_tiles_tests},
    {"HomeProgressCardTest", run_home_progress_card_tests},
    {"HomeScreenshotsTest", run_home_screenshots_tests},
    {"MessageDialogTest", run_message_dialog_tests},
    {"MessageDialogScreenshotsTest", run_message_dialog_screenshots_tests},
    {"PrivacyDialogTest", run_privacy_dialog_tests},
    {"DialogFenceTest", run_dialog_fence_tests},
    {"StartupPageTest", run_startup_page_tests},
    {"StartupScreenshotsTest", run_startup_screenshots_tests},
    {"AppIconBadgeTest", run_app_icon_badge_tests},
    {"AdvancedPageTest", run_advanced_page_tests},
    {"AdvancedScreenshotsTest", run_advanced_screenshots_tests},
    {"FixitPartsTest", run_fixit_parts_tests},
    {"FixitPageTest", run_fixit_page_tests},
    {"FixitScreenshotsTest", run_fixit_screenshots_tests},
    {"ResultPageTest", run_result_page_tests},
    {"ResultScreenshotsTest", run_result_screenshots_tests},
    {"AppsWidgetsTest", run_apps_widgets_tests},
    {"AppsPageTest", run_apps_page_tests},
    {"WindowConditionsTest", run_window_conditions_tests},
    {"WindowAccessibilityTest", run_window_accessibility_tests},
    {"MonitorWidgetsTest", run_monitor_widgets_tests},
    {"MonitorPageTest", run_monitor_page_tests},
};
// clang-format on

const Suite* find_suite(const char* name) {
    // Names match exactly, case included, so "shelltest" does not find ShellTest.
    for (const Suite& suite : kSuites)
        if (std::strcmp(suite.name, name) == 0) return &suite;
    return nullptr;
}

// Lists the names straight from the table, so a new entry shows up here by itself. The status 2
// tells a mistyped suite name apart from the 1 of failed tests.
int usage() {
    std::fputs("usage: kes_ui_tests [SUITE] [QTest arguments…]\nsuites:", stderr);
    for (const Suite& suite : kSuites)
        std::fprintf(stderr, " %s", suite.name);
    std::fputs("\n", stderr);
    return 2;
}

} // namespace

// With a suite's name first, that suite alone runs with the arguments after it; otherwise every suite
// runs with all the arguments.
int main(int argc, char** argv) {
    // Qt takes the arguments it knows, such as -platform, out of argc and argv here, so the suite
    // name is looked for in what is left.
    QGuiApplication app(argc, argv);
    // A first argument without a dash is taken as a suite name; a test function's name there ends
    // in the usage text.
    if (argc > 1 && argv[1][0] != '-') {
        const Suite* suite = find_suite(argv[1]);
        if (!suite) return usage();
        // The suite expects the program's name at index 0, so it is moved over the suite's name
        // and the array is passed one further on. "kes_ui_tests ShellTest -v2" reaches the suite
        // as two arguments, the program and -v2.
        argv[1] = argv[0];
        return suite->run(argc - 1, argv + 1) == 0 ? 0 : 1;
    }
    // A failing suite does not stop those after it. The sum is reduced to 0 or 1 because a
    // platform that keeps eight bits of the exit status would show 256 failures as success.
    int failed = 0;
    for (const Suite& suite : kSuites)
        failed += suite.run(argc, argv);
    return failed == 0 ? 0 : 1;
}

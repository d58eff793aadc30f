#include <QGuiApplication>

#include "support/suites.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    int failed = 0;
    for (auto suite : {run_window_tests, run_ui_poster_tests, run_program_tests, run_main_window_tests,
                        run_globals_tests, run_page_globals_tests, run_shell_tests, run_hardware_details_tests,
                        run_hardware_names_tests, run_apps_tests, run_language_tests,
                        run_diagnostics_tests, run_privacy_notice_tests, run_auto_release_tests,
                        run_sidebar_tests, run_advanced_tests, run_junk_options_tests, run_fixit_tests,
                        run_home_progress_tests, run_home_run_tests, run_home_page_tests,
                        run_home_readings_tests,
                        run_startup_bridge_tests, run_widgets_tests, run_widget_gallery_tests,
                        run_reading_widgets_tests, run_gauge_paths_tests,
                        run_setting_row_widgets_tests, run_monitor_bridge_tests,
                        run_icon_font_tests, run_program_icon_tests, run_show_channel_tests,
                        run_page_scroll_tests, run_home_layout_tests, run_home_frame_tests, run_home_tiles_tests,
                        run_home_progress_card_tests, run_home_screenshots_tests, run_message_dialog_tests,
                        run_message_dialog_screenshots_tests, run_privacy_dialog_tests, run_dialog_fence_tests,
                        run_startup_page_tests, run_startup_screenshots_tests, run_app_icon_badge_tests,
                        run_advanced_page_tests, run_advanced_screenshots_tests, run_fixit_parts_tests,
                        run_fixit_page_tests, run_fixit_screenshots_tests, run_result_page_tests,
                        run_result_screenshots_tests, run_apps_widgets_tests, run_apps_page_tests,
                        run_window_conditions_tests, run_window_accessibility_tests, run_monitor_widgets_tests,
                        run_monitor_page_tests})
        failed += suite(argc, argv);
    return failed == 0 ? 0 : 1;
}

#pragma once
// The test suites of the program, run one after the other by tests_main.cpp.

int run_window_tests(int argc, char** argv);
int run_ui_poster_tests(int argc, char** argv);
int run_program_tests(int argc, char** argv);
int run_main_window_tests(int argc, char** argv);
int run_globals_tests(int argc, char** argv);
int run_page_globals_tests(int argc, char** argv);
int run_shell_tests(int argc, char** argv);
int run_hardware_details_tests(int argc, char** argv);
int run_hardware_names_tests(int argc, char** argv);
int run_apps_tests(int argc, char** argv);
int run_language_tests(int argc, char** argv);
int run_diagnostics_tests(int argc, char** argv);
int run_privacy_notice_tests(int argc, char** argv);
int run_auto_release_tests(int argc, char** argv);
int run_sidebar_tests(int argc, char** argv);
int run_advanced_tests(int argc, char** argv);
int run_junk_options_tests(int argc, char** argv);
int run_fixit_tests(int argc, char** argv);
int run_home_progress_tests(int argc, char** argv);
int run_home_run_tests(int argc, char** argv);
int run_home_page_tests(int argc, char** argv);
int run_startup_bridge_tests(int argc, char** argv);
int run_monitor_bridge_tests(int argc, char** argv);
int run_widgets_tests(int argc, char** argv);
int run_widget_gallery_tests(int argc, char** argv);
int run_reading_widgets_tests(int argc, char** argv);
int run_gauge_paths_tests(int argc, char** argv);
int run_setting_row_widgets_tests(int argc, char** argv);
int run_icon_font_tests(int argc, char** argv);
int run_program_icon_tests(int argc, char** argv);
int run_show_channel_tests(int argc, char** argv);
int run_page_scroll_tests(int argc, char** argv);
int run_home_layout_tests(int argc, char** argv);
int run_home_frame_tests(int argc, char** argv);
int run_home_screenshots_tests(int argc, char** argv);

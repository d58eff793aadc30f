#pragma once
// The driver's subcommands. Each takes the whole command line (program, command, arguments) and
// returns the exit code: 0 success, 1 a failed operation, 2 bad arguments.

#include <string>
#include <vector>

namespace kes::driver {

using Args = std::vector<std::string>;

inline constexpr int kOk = 0;
inline constexpr int kFailed = 1;
inline constexpr int kBadArguments = 2;

// Prints the one-line usage on standard error and returns kBadArguments.
int usage();

// Opens the application log in the data folder, as the program does at start-up.
void start_log(const Args& args);
// The data folder as the program decides it.
std::string data_dir();

int log_command(const Args& args);
int crash_command(const Args& args);
int json_command(const Args& args);
int tweaks_command(const Args& args);
int allow_command(const Args& args);
int render_command(const Args& args);
int size_command(const Args& args);
int date_command(const Args& args);
int reg_command(const Args& args);
int settings_command(const Args& args);
int history_command(const Args& args);
int run_command(const Args& args);
int tweak_command(const Args& args);
int power_command(const Args& args);
int optimize_command(const Args& args);
int undo_all_command(const Args& args);
int probe_command(const Args& args);
int drives_command(const Args& args);
int monitor_command(const Args& args);
int health_command(const Args& args);
int sysinfo_command(const Args& args);
int jobs_command(const Args& args);
int instance_command(const Args& args);
int open_command(const Args& args);
int autostart_command(const Args& args);
int winget_command(const Args& args);
int junk_command(const Args& args);
int startup_command(const Args& args);
int fixit_command(const Args& args);
int icons_command(const Args& args);

} // namespace kes::driver

#pragma once
// Facts about this process and its clock, as the platform answers them.

#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace kes::platform {

std::uint32_t process_id();

// The program's arguments as UTF-8 (on Windows from the UTF-16 command line), the program first.
std::vector<std::string> command_line(int argc, char** argv);
// Standard input and output carry bytes, untranslated.
void use_binary_stdio();

// The full path of the running program (GetModuleFileNameW). On Linux the simulated PC's Windows path
// when the program lies under its root, else the host path.
Result<std::string> own_program_path();

// The memory this process holds in physical memory (its working set, the resident set on Linux), in
// bytes; 0 when it can't be read.
std::uint64_t resident_bytes();

// IsUserAnAdmin, asked once per process and remembered (on Linux: running as root).
bool is_user_an_admin_cached();

struct LocalTime {
    int year = 1970;
    unsigned month = 1; // 1-12
    unsigned day = 1;   // 1-31
    unsigned hour = 0;
    unsigned minute = 0;
    unsigned second = 0;
    std::uint32_t nanosecond = 0;
};

// "major.minor.build" of the running Windows (RtlGetVersion); the simulated PC's on Linux.
std::string windows_version();
// The build number of the running Windows (RtlGetVersion); 0 when it can't be read.
std::uint32_t windows_build();

// The local calendar date and time of day.
LocalTime local_now();

// The calling thread's stack, one frame per line.
std::string stack_trace();

// Calls handler with a description when the process meets a fatal fault (an access violation…).
void install_fault_handler(void (*handler)(const std::string& description));

} // namespace kes::platform

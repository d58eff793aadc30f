#pragma once
// The program's start-up and exit: the logs, the job object, the single instance with its hand-over
// to a running copy, then the window; the result is the process's exit code.

#include <string>
#include <vector>

#include "window_run.h"

namespace kes::ui::program {

inline constexpr std::string_view kBackgroundArg = "--background";

// The process's exit code: 0, or 1 when the window couldn't start (101 comes from the panic hook).
// install_bridges sets the pages up once the window's shell exists.
int main(int argc, char** argv, const window_run::InstallBridges& install_bridges);

// Whether an argument after the program path is exactly the flag.
bool has_flag(const std::vector<std::string>& args, std::string_view flag);
// The arguments without any "--relaunched".
std::vector<std::string> without_relaunched(std::vector<std::string> args);

} // namespace kes::ui::program

#pragma once
// The simulated PC of the Linux build: a folder that stands for the Windows drives, and the
// Windows environment values of its user.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kes::platform::sim {

// The simulated PC's root folder: $KESTRUNE_SIM_ROOT, else "kestrune/sim-pc" under the XDG data folder.
std::filesystem::path root();

// The host path of a Windows path: "C:\Users\Bob\x" gives "<root>/C/Users/Bob/x" ("\\?\C:\…" too).
// Windows ignores letter case, so each component that does not exist as written is matched against
// the existing entries without regard to case. None for a text that names no drive.
std::optional<std::filesystem::path> to_host(std::string_view windows_path);
// The same with each component as written, matching no case: what to_host answers when that path exists.
std::optional<std::filesystem::path> to_host_as_written(std::string_view windows_path);

// The Windows path of a host path under the root; none outside it.
std::optional<std::string> to_windows(const std::filesystem::path& host_path);

// A Windows environment value of the simulated PC. USERPROFILE, LOCALAPPDATA, APPDATA, PROGRAMDATA,
// TEMP, TMP, SystemRoot, windir, SystemDrive, ProgramFiles… have simulated defaults derived from the
// profile folder "C:\Users\User"; a value of the process environment that is a Windows path
// overrides them. PATH and PATHEXT are those of Windows unless the process sets a Windows PATH or
// any PATHEXT. Any other name is read from the process environment.
std::optional<std::string> env(std::string_view name);

// Puts the script of a simulated Windows tool at its place under the Windows folder (for example
// "System32\\powercfg.exe"): it starts kes-sim-tool, found beside this program or where the build
// put it, with the tool's name and the arguments. Rewritten when it starts another copy of the tool (the
// simulated PC outlives builds). The reason when it can't be done.
std::optional<std::string> install_tool(std::string_view windows_relative_path, std::string_view tool);
// The same at a full Windows path (for example an execution alias under the user's folder).
std::optional<std::string> install_tool_at(std::string_view windows_path, std::string_view tool);

// The simulated PC's physical disks, those of this machine: the block devices that have a device
// behind them (loop and RAM disks are left out), sorted by name; disk N is the N-th.
std::vector<std::string> disk_names();

// Windows exit codes have 32 bits, Linux ones 8. A simulated tool notes its whole code under the
// root, by its process id, before it exits with the low byte; the runner takes the note when it
// reaps that process. A note whose low byte differs from the exit status is stale and ignored.
void note_exit_code(std::uint32_t code);
std::optional<std::int32_t> take_exit_code(int pid, int exit_status);

} // namespace kes::platform::sim

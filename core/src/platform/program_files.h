#pragma once
// What the startup list reads of program files and of this process, as the platform answers it.
// Paths are Windows paths (simulated on Linux).

#include <optional>
#include <string>
#include <string_view>

namespace kes::platform {

// The target a shortcut file names (IShellLinkW::GetPath, or the file's own bytes on the simulated PC);
// empty when it can't be read or names no file-system path.
std::string shortcut_target(std::string_view path);
// The program's whole version resource (GetFileVersionInfoW; on the simulated PC, built from its
// table of programs); none when it has none.
std::optional<std::string> version_info(std::string_view path);
// The full path of this program's executable file, unpaired surrogates replaced; none when unknown.
std::optional<std::string> own_exe_path();
// A variable of the process environment (of the simulated PC on Linux) exactly as held, as WTF-8.
std::optional<std::string> env_var_exact(std::string_view name);

} // namespace kes::platform

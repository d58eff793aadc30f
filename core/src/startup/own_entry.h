#pragma once
// The program's own Start-with-Windows value as the startup list knows it: its name and command, which
// the automatic memory release writes, and the test that leaves it out of the list.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kes::startup::own_entry {

inline constexpr std::string_view kRunValueName = "Kestrune";
inline constexpr std::string_view kBackgroundArg = "--background";

// The path in double quotes, a space and "--background".
std::string autostart_command(std::string_view path);
// Whether a startup entry (name, scope 0 the current user, source approval name, command) is this
// program's own value, which the startup list leaves out: the per-user Run key's "Kestrune" (any
// ASCII case) holding the command that starts own_exe in the background. The same for all users, from
// the 32-bit key or a folder, or starting anything else, is another program's and is listed.
bool is_own_autostart_entry(std::string_view name, std::uint8_t scope, std::string_view approval_name,
                            std::string_view command, const std::optional<std::string>& own_exe);

} // namespace kes::startup::own_entry

#pragma once
// Where a running copy listens for the show requests of later copies: a local socket in the user's
// runtime folder, named after the window class as the Windows notification-area window is.

#include <optional>
#include <string>
#include <string_view>

namespace kes::ui::platform {

inline constexpr std::string_view kShowWord = "show\n";

// "<runtime folder>/Kestrune.Window.Tray.sock"; none without a runtime folder this user can trust.
std::optional<std::string> show_socket_path(std::string_view class_name);

} // namespace kes::ui::platform

#pragma once
// The hand-over from a second copy to the running one: find the running copy's window and ask it to
// show itself. Windows: the show request posted to its notification-area window, else its main window
// found by enumeration and brought to the front. Linux: the running copy's show socket.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kes::ui::platform {

inline constexpr std::uint32_t kShowRequest = 0x8002; // WM_APP + 2

using WindowHandle = std::uintptr_t;

// The running copy's window, none when it has none we can reach.
std::optional<WindowHandle> find_instance_window(std::string_view class_name);
// Asks the running copy to show its window; nothing with background. Whether the last call worked.
bool activate_instance_window(bool background, std::string_view class_name, WindowHandle window);

} // namespace kes::ui::platform

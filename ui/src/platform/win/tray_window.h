#pragma once
// The notification-area icon on Windows: a hidden helper window of class "{window class}.Tray" that
// receives the icon's messages and the show request of a second copy, the icon with its tooltip, and
// the three-entry menu. Commands are never run inside the window procedure: they are posted to the
// UI thread as command bytes (0 open, 1 turn automatic release off, 2 exit).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/handover.h"

namespace kes::ui::platform::tray_window {

inline constexpr std::uint32_t kCallbackMessage = 0x8001; // WM_APP + 1; the show request is WM_APP + 2
inline constexpr std::size_t kTipUnits = 128;

enum class Command : std::uint8_t { Open = 0, TurnOffAutomaticRelease = 1, Exit = 2 };

struct Labels {
    std::string open;
    std::string turn_off;
    std::string exit;
};

using CommandHandler = std::shared_ptr<std::function<void(Command)>>;
// Runs a closure on the UI thread later; an empty one drops the commands.
using Post = std::function<void(std::function<void()>)>;
// The shell's notification-icon call (message, icon data) -> success; tests put a recorder in place.
using NotifyCall = std::function<bool(std::uint32_t message, const void* data)>;

// The helper window and its icon; dropping the record removes both.
class IconRecord {
public:
    IconRecord(std::wstring class_name, std::uintptr_t window)
        : class_name_(std::move(class_name)), window_(window) {}
    IconRecord(const IconRecord&) = delete;
    IconRecord& operator=(const IconRecord&) = delete;
    ~IconRecord();

    std::uintptr_t window() const { return window_; }

private:
    std::wstring class_name_;
    std::uintptr_t window_;
};

// None when the helper window can't be made. The icon is added now, or when the taskbar announces
// itself when it is not there yet.
std::unique_ptr<IconRecord> create_icon(std::string_view window_class, const std::string& tooltip,
                                        const Labels& labels, CommandHandler handler, Post post);
// Changes the tooltip; the same text again changes nothing.
void set_tooltip(std::uintptr_t window, const std::string& text);
// The labels of the next menu.
void set_labels(const Labels& labels);
// The first 127 UTF-16 units of the text, then zeros.
void copy_tip_text(std::array<wchar_t, kTipUnits>& field, std::string_view text);
// Runs the handler of the icon still there; nothing once it was removed.
void dispatch_command(Command command);
// The menu entry's command; none for 0 (the menu was dismissed) or an unknown id.
std::optional<Command> command_of_menu_id(std::uint32_t id);

void set_notify_call(NotifyCall call);

} // namespace kes::ui::platform::tray_window

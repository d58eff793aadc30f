#pragma once
// The notification-area icon as the automatic release uses it: its texts, the commands of its menu,
// and the backend that makes it (the desktop's tray, or none where there is no tray).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/services.h"
#include "i18n/msg.h"

namespace kes::ui::tray {

enum class TrayCommand : std::uint8_t { Open = 0, TurnOffAutomaticRelease = 1, Exit = 2 };

struct TrayLabels {
    std::string open;
    std::string turn_off;
    std::string exit;
    friend bool operator==(const TrayLabels&, const TrayLabels&) = default;
};

// The tooltip: the memory load while a reading is known, else the product's name alone.
i18n::Msg tooltip_text(bool has_reading, std::uint32_t percent);
TrayLabels menu_labels(i18n::Lang lang);

// Runs a command on the UI thread; an icon posts it there, never runs it inside its own handling.
using CommandHandler = std::function<void(TrayCommand)>;

// One icon on screen; destroying it removes it.
class TrayIcon {
public:
    virtual ~TrayIcon() = default;
    // Unchanged text causes no update.
    virtual void set_tooltip(const std::string& text) = 0;
    virtual void set_labels(const TrayLabels& labels) = 0;
};

class TrayBackend {
public:
    virtual ~TrayBackend() = default;
    // None when no icon can be made here.
    virtual std::unique_ptr<TrayIcon> create(const std::string& tooltip, const TrayLabels& labels,
                                             CommandHandler handler) = 0;
};

// The desktop's notification area when it has one; its icons make nothing where there is none.
// Commands reach the handler through the poster, so none runs inside the icon's own handling.
std::shared_ptr<TrayBackend> make_platform_backend(std::shared_ptr<UiPoster> poster);

} // namespace kes::ui::tray

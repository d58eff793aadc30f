// The notification-area icon through the Win32 helper window.

#include "platform/win/tray_window.h"
#include "system/instance.h"
#include "tray/tray.h"

namespace kes::ui::tray {

namespace {

namespace tray_window = kes::ui::platform::tray_window;

tray_window::Labels labels_of(const TrayLabels& labels) {
    return {labels.open, labels.turn_off, labels.exit};
}

class WinTrayIcon final : public TrayIcon {
public:
    explicit WinTrayIcon(std::unique_ptr<tray_window::IconRecord> record) : record_(std::move(record)) {}

    void set_tooltip(const std::string& text) override { tray_window::set_tooltip(record_->window(), text); }
    // No window is passed: the labels live in the thread's tray state and are read when the next
    // menu opens.
    void set_labels(const TrayLabels& labels) override { tray_window::set_labels(labels_of(labels)); }

private:
    // Sole owner of the helper window, so destroying this object takes the icon off the taskbar.
    std::unique_ptr<tray_window::IconRecord> record_;
};

class WinTrayBackend final : public TrayBackend {
public:
    explicit WinTrayBackend(std::shared_ptr<UiPoster> poster) : poster_(std::move(poster)) {}

    std::unique_ptr<TrayIcon> create(const std::string& tooltip, const TrayLabels& labels,
                                     CommandHandler handler) override {
        // Shared, so the tray code can hold its own reference to the function while it runs, even
        // if the icon is removed meanwhile.
        auto on_command = std::make_shared<std::function<void(tray_window::Command)>>(
            [handler = std::move(handler)](tray_window::Command command) {
                // Converts by number alone, so TrayCommand has to keep the values of Command: 0
                // open, 1 turn off, 2 exit.
                handler(static_cast<TrayCommand>(command));
            });
        // The posting closure holds its own reference to the poster, so commands can still be
        // posted after this backend is gone.
        auto record = tray_window::create_icon(
            system::instance::kWindowClass, tooltip, labels_of(labels), std::move(on_command),
            [poster = poster_](std::function<void()> closure) { poster->post(std::move(closure)); });
        // No helper window means no icon; the caller gets null and has to manage without one.
        if (!record) return nullptr;
        return std::make_unique<WinTrayIcon>(std::move(record));
    }

private:
    std::shared_ptr<UiPoster> poster_;
};

} // namespace

std::shared_ptr<TrayBackend> make_platform_backend(std::shared_ptr<UiPoster> poster) {
    return std::make_shared<WinTrayBackend>(std::move(poster));
}

} // namespace kes::ui::tray

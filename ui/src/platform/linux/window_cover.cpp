#include "platform/window_cover.h"

#include <QGuiApplication>
#include <QSocketNotifier>
#include <QWindow>

#include <cstdlib>

#include <xcb/xcb.h>

#include "base/logging.h"

namespace kes::ui::platform {

namespace {

constexpr std::string_view kTarget = "Kestrune::window";

// The X server tells each client that asks about a window's visibility. The watch asks on a connection
// of its own, so the toolkit's own choice of events for the window stays as it is.
class CoverWatch final : public QObject {
public:
    CoverWatch(xcb_connection_t* connection, xcb_window_t window, std::function<void(bool)> changed)
        : connection_(connection), changed_(std::move(changed)),
          notifier_(xcb_get_file_descriptor(connection), QSocketNotifier::Read) {
        const std::uint32_t mask = XCB_EVENT_MASK_VISIBILITY_CHANGE;
        xcb_change_window_attributes(connection_, window, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { read_events(); });
    }
    ~CoverWatch() override { xcb_disconnect(connection_); }

private:
    void read_events() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_VISIBILITY_NOTIFY) {
                const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
                changed_(visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
            }
            std::free(event);
        }
        // A connection the server dropped reads as ready for ever; the window then counts as uncovered.
        if (xcb_connection_has_error(connection_)) {
            notifier_.setEnabled(false);
            changed_(false);
        }
    }

    xcb_connection_t* connection_;
    std::function<void(bool)> changed_;
    QSocketNotifier notifier_;
};

} // namespace

std::unique_ptr<QObject> watch_cover(QWindow& window, std::function<void(bool covered)> changed) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        logging::warn(kTarget, "The window is drawn even while other windows cover it: no X connection");
        return nullptr;
    }
    return std::make_unique<CoverWatch>(connection, xcb_window_t(window.winId()), std::move(changed));
}

} // namespace kes::ui::platform

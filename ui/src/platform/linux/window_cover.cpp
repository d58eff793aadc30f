#include "platform/window_cover.h"

#include <QEvent>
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
// of its own, so the toolkit's own choice of events for the window stays as it is. Any client may send
// the window an event of its own making: only the server's count, and any input or exposure the window
// gets says that it shows.
class CoverWatch final : public QObject {
public:
    CoverWatch(xcb_connection_t* connection, QWindow& window, std::function<void(bool)> changed)
        : connection_(connection), changed_(std::move(changed)),
          notifier_(xcb_get_file_descriptor(connection), QSocketNotifier::Read) {
        const std::uint32_t mask = XCB_EVENT_MASK_VISIBILITY_CHANGE;
        xcb_change_window_attributes(connection_, xcb_window_t(window.winId()), XCB_CW_EVENT_MASK, &mask);
        xcb_flush(connection_);
        connect(&notifier_, &QSocketNotifier::activated, this, [this] { read_events(); });
        window.installEventFilter(this);
    }
    ~CoverWatch() override { xcb_disconnect(connection_); }

    bool eventFilter(QObject* watched, QEvent* event) override {
        // A window hidden or minimised is sent an exposure of nothing.
        const bool exposed = event->type() != QEvent::Expose || static_cast<QWindow*>(watched)->isExposed();
        if (covered_ && shows(event->type()) && exposed) set_covered(false);
        return false;
    }

private:
    static bool shows(QEvent::Type type) {
        switch (type) {
        case QEvent::Expose:
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::TouchBegin:
            return true;
        default:
            return false;
        }
    }

    void set_covered(bool covered) {
        if (covered == covered_) return;
        covered_ = covered;
        changed_(covered);
    }

    void read_events() {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            // The high bit marks an event another client sent.
            if (event->response_type == XCB_VISIBILITY_NOTIFY) {
                const auto* visibility = reinterpret_cast<const xcb_visibility_notify_event_t*>(event);
                set_covered(visibility->state == XCB_VISIBILITY_FULLY_OBSCURED);
            }
            std::free(event);
        }
        // A connection the server dropped reads as ready for ever; the window then counts as uncovered.
        if (xcb_connection_has_error(connection_)) {
            notifier_.setEnabled(false);
            set_covered(false);
        }
    }

    xcb_connection_t* connection_;
    std::function<void(bool)> changed_;
    QSocketNotifier notifier_;
    bool covered_ = false;
};

} // namespace

std::unique_ptr<QObject> watch_cover(QWindow& window, std::function<void(bool covered)> changed) {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return nullptr;
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        base::logging::warn(kTarget,
                            "The window is drawn even while other windows cover it: no X connection");
        return nullptr;
    }
    return std::make_unique<CoverWatch>(connection, window, std::move(changed));
}

} // namespace kes::ui::platform

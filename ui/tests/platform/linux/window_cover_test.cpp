#include "platform/window_cover.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QTest>
#include <QWindow>

#include <cstdlib>
#include <cstring>
#include <vector>

#include <xcb/xcb.h>

namespace platform = kes::ui::platform;

namespace {

// Another client of the same display, as any program on the desktop can be.
class OtherClient {
public:
    OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~OtherClient() { xcb_disconnect(connection_); }
    bool connected() const { return !xcb_connection_has_error(connection_); }

    // Sends the window a visibility event of its own making, to every client that asks for them.
    void send_visibility(xcb_window_t window, std::uint8_t state) {
        xcb_visibility_notify_event_t event{};
        event.response_type = XCB_VISIBILITY_NOTIFY;
        event.window = window;
        event.state = state;
        char wire[32] = {};
        std::memcpy(wire, &event, sizeof event);
        xcb_send_event(connection_, false, window, XCB_EVENT_MASK_VISIBILITY_CHANGE, wire);
        xcb_flush(connection_);
    }

    // Changes a property of this client's on the window: the server tells the window's own client after
    // every event it made for that client before.
    xcb_atom_t mark(xcb_window_t window) {
        static constexpr char kName[] = "KES_TEST_MARK";
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, false, sizeof kName - 1, kName), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        const std::uint32_t value = ++marks_;
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom, XCB_ATOM_CARDINAL, 32, 1,
                            &value);
        xcb_flush(connection_);
        return atom;
    }

    // A window of this client's over the whole screen, mapped or taken away.
    void cover_screen(bool mapped) {
        if (cover_ == XCB_NONE) {
            const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
            cover_ = xcb_generate_id(connection_);
            const std::uint32_t override_redirect = 1;
            xcb_create_window(connection_, XCB_COPY_FROM_PARENT, cover_, screen->root, 0, 0,
                              screen->width_in_pixels, screen->height_in_pixels, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_OVERRIDE_REDIRECT,
                              &override_redirect);
        }
        if (mapped) {
            xcb_map_window(connection_, cover_);
        } else {
            xcb_unmap_window(connection_, cover_);
        }
        xcb_flush(connection_);
    }

private:
    xcb_connection_t* connection_;
    xcb_window_t cover_ = XCB_NONE;
    std::uint32_t marks_ = 0;
};

// Sees the toolkit's own connection hear of a change of one property on one window.
class PropertySeen final : public QAbstractNativeEventFilter {
public:
    PropertySeen(xcb_window_t window, xcb_atom_t atom) : window_(window), atom_(atom) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~PropertySeen() override { QCoreApplication::instance()->removeNativeEventFilter(this); }
    bool seen() const { return seen_; }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return false;
        const auto* change = static_cast<const xcb_property_notify_event_t*>(message);
        if (change->window == window_ && change->atom == atom_) seen_ = true;
        return false;
    }

private:
    xcb_window_t window_;
    xcb_atom_t atom_;
    bool seen_ = false;
};

} // namespace

class WindowCoverTest : public QObject {
    Q_OBJECT

    QWindow window_;
    std::vector<bool> said_;
    std::unique_ptr<QObject> watch_;

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X display");
    }

    void init() {
        window_.setGeometry(0, 0, 200, 100);
        window_.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window_));
        // The window is exposed at its first exposure; the rest of its showing may still be on the way,
        // and an exposure that came after the cover would rightly say that it shows. A user covers a
        // window once it has shown.
        OtherClient other;
        QVERIFY(other.connected());
        const auto window = xcb_window_t(window_.winId());
        PropertySeen marked(window, other.mark(window));
        QTRY_VERIFY(marked.seen());
        said_.clear();
        watch_ = platform::watch_cover(window_, [this](bool covered) { said_.push_back(covered); });
        QVERIFY(watch_ != nullptr);
    }

    void cleanup() {
        watch_.reset();
        window_.hide();
    }

    // Visibility sent by another client is not the server's word, whichever way it reads: only a real
    // window over it, and away again, is heard. The server's own word comes after the made-up ones, so
    // any that were heard are in the list by the time it is.
    void made_up_visibility_events_change_nothing() {
        OtherClient other;
        QVERIFY(other.connected());
        const auto window = xcb_window_t(window_.winId());
        other.send_visibility(window, XCB_VISIBILITY_FULLY_OBSCURED);
        other.cover_screen(true);
        QTRY_VERIFY(!said_.empty() && said_.back());
        other.send_visibility(window, XCB_VISIBILITY_UNOBSCURED);
        other.send_visibility(window, XCB_VISIBILITY_FULLY_OBSCURED);
        other.cover_screen(false);
        QTRY_VERIFY(!said_.back());
        QCOMPARE(said_, (std::vector<bool>{true, false}));
    }

    // A key the window gets while the server counts it covered says that it shows.
    void input_while_covered_counts_as_shown() {
        OtherClient other;
        QVERIFY(other.connected());
        other.cover_screen(true);
        QTRY_VERIFY(!said_.empty() && said_.back());
        QTest::keyClick(&window_, Qt::Key_A);
        QTRY_VERIFY(!said_.back());
        QCOMPARE(said_, (std::vector<bool>{true, false}));
        other.cover_screen(false);
    }
};

int run_window_cover_tests(int argc, char** argv) {
    WindowCoverTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "window_cover_test.moc"

// The floor the program's start is measured against: the barest Qt Quick window, one rectangle at the
// program's size, on the same platform and drawn by the same software renderer, reporting its first
// frame in the program's own words. It links no more of Qt than a Quick window needs, so the memory
// figure beside it is the program's own. With --background the window is made but not shown and an
// icon stands in the notification area, as the program starts hidden; it then reports once the icon
// is up (a notification-area icon needs Qt's widgets, which only that floor links). With --text the
// window also shows one line of text in the program's face and body size, so the floor pays the font
// set-up that any window with text pays. With --steps a small disc moves round a ring as the Home dial's
// dot does: once a second a new fraction, reached on a 50 ms timer in five eased steps and a sixth that
// lands on it, so the floor draws the frames the dial's animation asks for at rest and no more. With
// --cards as well, the window holds a page's worth of static content under the dot, 170 cards of a
// rounded box and a line of text each, so the floor also repaints what lies under each step.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "platform/process_figures.h"

#ifdef KES_BARE_TRAY
#include <QApplication>
#include <QPixmap>
#include <QSystemTrayIcon>
using Application = QApplication;
#else
using Application = QGuiApplication;
#endif

namespace {

constexpr char kWindow[] = R"(import QtQuick
Window {
    width: 1220
    height: 740
    Rectangle { anchors.fill: parent; color: "#0f1419" }
})";

constexpr char kWindowWithText[] = R"(import QtQuick
Window {
    width: 1220
    height: 740
    Rectangle { anchors.fill: parent; color: "#0f1419" }
    Text {
        x: 24
        y: 24
        text: "Kestrune"
        color: "#e6edf3"
        font.family: "Segoe UI Variable Text"
        font.pixelSize: 14
    }
})";

// The dot is placed where the program's window, laid over this one 180 px left and 160 px above it,
// leaves it in sight.
constexpr char kSteppingWindow[] = R"(import QtQuick
Window {
    width: 1220
    height: 740
    property real shown: 0
    readonly property real angle: (150 + 240 * shown) * Math.PI / 180
    Rectangle { anchors.fill: parent; color: "#0f1419" }
    Rectangle {
        x: 1090 + 112 * Math.cos(angle) - 4
        y: 620 + 112 * Math.sin(angle) - 4
        width: 8
        height: 8
        radius: 4
        color: "white"
    }
})";

// The stepping window with 170 cards in 17 columns of 10 over the whole window, the dot over them.
constexpr char kSteppingCardsWindow[] = R"(import QtQuick
Window {
    width: 1220
    height: 740
    property real shown: 0
    readonly property real angle: (150 + 240 * shown) * Math.PI / 180
    Rectangle { anchors.fill: parent; color: "#0f1419" }
    Repeater {
        model: 170
        Rectangle {
            x: 8 + (index % 17) * 71
            y: 8 + Math.floor(index / 17) * 73
            width: 65
            height: 67
            radius: 8
            color: "#1b232c"
            border.color: "#2a3542"
            border.width: 1
            Text {
                x: 8
                y: 8
                text: "Card " + (index + 1)
                color: "#e6edf3"
                font.family: "Segoe UI Variable Text"
                font.pixelSize: 12
            }
        }
    }
    Rectangle {
        x: 1090 + 112 * Math.cos(angle) - 4
        y: 620 + 112 * Math.sin(angle) - 4
        width: 8
        height: 8
        radius: 4
        color: "white"
    }
})";

// The dial's steps: a new fraction each second, a few per cent from the last, as a quiet machine's
// load moves, reached through the dial's easing table.
class Stepper : public QObject {
public:
    explicit Stepper(QObject* window) : window_(window) {
        steps_.setInterval(50);
        connect(&steps_, &QTimer::timeout, this, &Stepper::step);
        connect(&readings_, &QTimer::timeout, this, &Stepper::read);
        readings_.start(1000);
    }

private:
    void read() {
        from_ = shown_;
        target_ = target_ > 0.32 ? 0.30 : 0.34;
        done_ = 0;
        steps_.start();
    }
    void step() {
        static constexpr double kEasing[] = {0.4063, 0.7319, 0.8778, 0.9535, 0.9897};
        ++done_;
        shown_ = done_ < 6 ? from_ + (target_ - from_) * kEasing[done_ - 1] : target_;
        if (done_ >= 6) steps_.stop();
        window_->setProperty("shown", shown_);
    }

    QObject* window_;
    QTimer readings_;
    QTimer steps_;
    double shown_ = 0;
    double from_ = 0;
    double target_ = 0.30;
    int done_ = 0;
};

bool asked(int argc, char** argv, const char* option) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], option) == 0) return true;
    return false;
}

#ifndef KES_BARE_TRAY
// The moment as the program's log writes it, local time to the millisecond, so the benchmark times both
// from their launch alike.
std::string log_stamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + n, sizeof text - n, ",%03d", static_cast<int>(ms));
    return text;
}
#endif

double working_set_mb() {
    return static_cast<double>(kes::ui::platform::working_set_bytes()) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    [[maybe_unused]] const auto started = std::chrono::steady_clock::now();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    Application app(argc, argv);
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QQmlApplicationEngine engine;
    const bool steps = asked(argc, argv, "--steps");
    const bool cards = asked(argc, argv, "--cards");
    engine.loadData(steps                         ? (cards ? kSteppingCardsWindow : kSteppingWindow)
                    : asked(argc, argv, "--text") ? kWindowWithText
                                                  : kWindow);
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) return 1;
    window->create();
    std::unique_ptr<Stepper> stepper;
    if (steps) stepper = std::make_unique<Stepper>(window);
#ifdef KES_BARE_TRAY
    QPixmap pixmap(32, 32);
    pixmap.fill(QColor("#2a8cff"));
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.show();
    QTimer::singleShot(0, [] {
        std::printf("Started in the notification area (working set %.1f MB)\n", working_set_mb());
        std::fflush(stdout);
    });
#else
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [started] {
            const auto shown = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
            std::printf(
                "%s Window shown in %lld ms (%llu ms since the process started; working set %.1f MB)\n",
                log_stamp().c_str(), static_cast<long long>(shown.count()),
                static_cast<unsigned long long>(kes::ui::platform::ms_since_process_created()),
                working_set_mb());
            std::fflush(stdout);
        },
        Qt::SingleShotConnection);
    window->show();
#endif
    return app.exec();
}

// The floor the program's start is measured against: a bare Qt Quick window holding one text, drawn by
// the same renderer at the program's size, reporting its first frame in the program's own words. With
// --background the window is made but not shown and an icon stands in the notification area, as the
// program starts hidden; it then reports once the icon is up.
#include <QApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QSystemTrayIcon>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/process_figures.h"
#include "shell/program_icon.h"

namespace {

constexpr char kWindow[] = R"(import QtQuick
Window {
    width: 1220
    height: 740
    color: "#0f1419"
    Text { x: 24; y: 24; text: "Kestrune"; color: "#e6e6e6"; font.pixelSize: 20 }
})";

double working_set_mb() {
    return static_cast<double>(kes::ui::platform::working_set_bytes()) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    const bool background = argc > 1 && std::strcmp(argv[1], "--background") == 0;
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QQmlApplicationEngine engine;
    engine.loadData(kWindow);
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) return 1;
    window->create();
    QSystemTrayIcon icon;
    if (background) {
        icon.setIcon(kes::ui::program_icon::program_icon());
        icon.show();
        QTimer::singleShot(0, [] {
            std::printf("Started in the notification area (working set %.1f MB)\n", working_set_mb());
            std::fflush(stdout);
        });
        return app.exec();
    }
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [started] {
            const auto shown = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
            std::printf("Window shown in %lld ms (%llu ms since the process started; working set %.1f MB)\n",
                        static_cast<long long>(shown.count()),
                        static_cast<unsigned long long>(kes::ui::platform::ms_since_process_created()),
                        working_set_mb());
            std::fflush(stdout);
        },
        Qt::SingleShotConnection);
    window->show();
    return app.exec();
}

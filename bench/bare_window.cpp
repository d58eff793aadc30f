// The floor the program's start is measured against: a bare Qt Quick window holding one text, drawn by
// the same renderer at the program's size, reporting its first frame in the program's own words.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <chrono>
#include <cstdio>

#include "platform/process_figures.h"

namespace {

constexpr char kWindow[] = R"(import QtQuick
Window {
    width: 1220
    height: 740
    visible: true
    color: "#0f1419"
    Text { x: 24; y: 24; text: "Kestrune"; color: "#e6e6e6"; font.pixelSize: 20 }
})";

} // namespace

int main(int argc, char** argv) {
    const auto started = std::chrono::steady_clock::now();
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(kWindow);
    if (engine.rootObjects().isEmpty()) return 1;
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    if (!window) return 1;
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [started] {
            const auto shown = std::chrono::duration_cast<std::chrono::milliseconds>(
                std::chrono::steady_clock::now() - started);
            std::printf("Window shown in %lld ms (%llu ms since the process started; working set %.1f MB)\n",
                        static_cast<long long>(shown.count()),
                        static_cast<unsigned long long>(kes::ui::platform::ms_since_process_created()),
                        static_cast<double>(kes::ui::platform::working_set_bytes()) / (1024.0 * 1024.0));
            std::fflush(stdout);
        },
        Qt::SingleShotConnection);
    return app.exec();
}

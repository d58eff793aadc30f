// The program with one change: once its automatic-release controller exists and its window shows, a job of
// the kind KES_PROBE_JOB names ("check" or "change") is registered as running and the icon's "Exit" is
// chosen, on the UI thread, as the user would. A program kept open by the change then hears "Exit" again once
// the change has ended, and says so on its output first.

#include <QGuiApplication>
#include <QMetaObject>
#include <QWindow>

#include <algorithm>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "program.h"
#include "tray/auto_release.h"
#include "wiring.h"

namespace {

std::atomic<bool> g_done = false;

bool window_shown() {
    const QWindowList windows = QGuiApplication::topLevelWindows();
    return std::any_of(windows.begin(), windows.end(),
                       [](const QWindow* window) { return window->isExposed(); });
}

void exit_with_a_job_running(kes::jobs::JobKind kind) {
    const auto controller = kes::ui::tray::current();
    if (!controller || g_done || !window_shown()) return;
    g_done = true;
    const auto registry = controller->shell->tasks->registry();
    const kes::jobs::JobId job = registry->add(kind);
    kes::ui::tray::on_tray_command(kes::ui::tray::TrayCommand::Exit);
    if (kind != kes::jobs::JobKind::Change) return;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [registry, job] {
            std::puts("still running; the change ends");
            std::fflush(stdout);
            registry->remove(job);
            kes::ui::tray::on_tray_command(kes::ui::tray::TrayCommand::Exit);
        },
        Qt::QueuedConnection);
}

} // namespace

int main(int argc, char** argv) {
    const char* job = std::getenv("KES_PROBE_JOB");
    const auto kind =
        job && std::string(job) == "change" ? kes::jobs::JobKind::Change : kes::jobs::JobKind::Check;
    std::thread([kind] {
        while (!QCoreApplication::instance())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        while (!g_done) {
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [kind] { exit_with_a_job_running(kind); }, Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }).detach();
    return kes::ui::program::main(argc, argv, kes::ui::wiring::install_bridges);
}

// The program with one change: once its automatic-release controller exists, a job of the kind
// KES_PROBE_JOB names ("check" or "change") is registered as running and the icon's "Exit" is chosen,
// on the UI thread, as the user would.

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "program.h"
#include "tray/auto_release.h"
#include "wiring.h"

namespace {

std::atomic<bool> g_done = false;

void exit_with_a_job_running(kes::jobs::JobKind kind) {
    const auto controller = kes::ui::tray::current();
    if (!controller || g_done) return;
    g_done = true;
    controller->shell->tasks->registry()->add(kind);
    kes::ui::tray::on_tray_command(kes::ui::tray::TrayCommand::Exit);
}

} // namespace

int main(int argc, char** argv) {
    const char* job = std::getenv("KES_PROBE_JOB");
    const auto kind =
        job && std::string(job) == "change" ? kes::jobs::JobKind::Change : kes::jobs::JobKind::Check;
    std::thread([kind] {
        while (!QCoreApplication::instance())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        while (!g_done) {
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(
                    app, [kind] { exit_with_a_job_running(kind); }, Qt::QueuedConnection);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
    }).detach();
    return kes::ui::program::main(argc, argv, kes::ui::wiring::install_bridges);
}

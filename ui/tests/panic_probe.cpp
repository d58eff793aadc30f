// The program with one change: a moment after its window exists, a closure that throws runs on the
// UI thread, as a fault in a continuation would.

#include <QCoreApplication>
#include <QMetaObject>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "program.h"
#include "wiring.h"

int main(int argc, char** argv) {
    std::thread([] {
        while (!QCoreApplication::instance())
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::seconds(1));
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { throw std::runtime_error("probe failure on the UI thread"); },
            Qt::QueuedConnection);
    }).detach();
    return kes::ui::program::main(argc, argv, kes::ui::wiring::install_bridges);
}

#include "ui_poster.h"

#include <QCoreApplication>
#include <QMetaObject>

#include "base/logging.h"

namespace kes::ui::shell {

namespace {

constexpr std::string_view kTarget = "Kestrune::window";

void drop(std::function<void()> closure, std::string_view reason) {
    closure = nullptr; // released here, on the posting thread
    base::logging::warn(kTarget, "A background result arrived after the window closed ({})", reason);
}

} // namespace

void QtUiPoster::post(std::function<void()> closure) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !running_) {
        drop(std::move(closure),
             ended_ ? "The event loop was already terminated" : "The platform provides no event loop");
        return;
    }
    QMetaObject::invokeMethod(app, std::move(closure), Qt::QueuedConnection);
}

} // namespace kes::ui::shell

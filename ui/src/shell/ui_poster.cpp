/*
 * Passes closures to the application's event queue, or keeps them in held_ between hold and
 * release. One mutex guards holding_ and held_ together, so a closure either joins held_ before
 * release empties it or is queued behind the released ones.
 */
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
    const std::lock_guard lock(held_mutex_);
    if (holding_) {
        held_.push_back(std::move(closure));
        return;
    }
    QMetaObject::invokeMethod(app, std::move(closure), Qt::QueuedConnection);
}

void QtUiPoster::hold() {
    const std::lock_guard lock(held_mutex_);
    holding_ = true;
}

void QtUiPoster::release() {
    // Posted under the lock, so a closure posted meanwhile on another thread comes after them.
    const std::lock_guard lock(held_mutex_);
    QCoreApplication* app = QCoreApplication::instance();
    // A release before open() or after close() leaves holding_ true and the closures in held_, so
    // it has to come while the poster is open to have an effect.
    if (!holding_ || !app || !running_) return;
    holding_ = false;
    for (std::function<void()>& closure : held_)
        QMetaObject::invokeMethod(app, std::move(closure), Qt::QueuedConnection);
    held_.clear();
}

} // namespace kes::ui::shell

/*
 * One mutex guards the queue and the close reason, so a post either lands before the close, which
 * clears what still waits, or sees the reason and is dropped.
 */
#include "ui_queue.h"

#include "logging.h"

namespace kes {

void QueuedPoster::post(std::function<void()> closure) {
    std::unique_lock lock(mutex_);
    if (closed_) {
        const std::string reason = *closed_;
        lock.unlock();
        base::logging::warn("Kestrune::window", "A background result arrived after the window closed ({})",
                            reason);
        return;
    }
    queue_.push_back(std::move(closure));
}

std::size_t QueuedPoster::drain() {
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> next;
        {
            std::lock_guard lock(mutex_);
            if (queue_.empty()) return ran;
            next = std::move(queue_.front());
            queue_.pop_front();
        }
        // Runs without the lock, so a closure may itself post; this loop then picks up what it
        // added.
        next();
        ++ran;
    }
}

void QueuedPoster::close(std::string reason) {
    std::lock_guard lock(mutex_);
    closed_ = std::move(reason);
    queue_.clear();
}

} // namespace kes

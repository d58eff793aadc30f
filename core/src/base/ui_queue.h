#pragma once
// A UI poster for programs without a window: closures wait in a queue until the owning thread
// drains it.

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "services.h"

namespace kes {

class QueuedPoster : public UiPoster {
public:
    void post(std::function<void()> closure) override;
    // Runs every queued closure, in order, on the calling thread (the owner); returns how many ran.
    std::size_t drain();
    // Later closures are dropped with a warning, as after a window closed.
    void close(std::string reason);

private:
    std::mutex mutex_;
    std::deque<std::function<void()>> queue_; // guarded by mutex_
    std::optional<std::string> closed_;       // guarded by mutex_
};

} // namespace kes

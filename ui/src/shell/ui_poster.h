#pragma once
// The UI poster of the program: closures from any thread run on the UI thread through the Qt event
// loop. Closures posted while no event loop runs are dropped with a warning, never run.

#include <atomic>

#include "base/services.h"

namespace kes::ui::shell {

class QtUiPoster final : public UiPoster {
public:
    void post(std::function<void()> closure) override;
    // The window run routine opens the poster once the application (and so its event queue) exists,
    // and closes it when the event loop has returned.
    void open() { running_ = true; }
    void close() {
        running_ = false;
        ended_ = true;
    }

private:
    std::atomic<bool> running_ = false;
    std::atomic<bool> ended_ = false;
};

} // namespace kes::ui::shell

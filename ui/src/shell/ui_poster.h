#pragma once
// The UI poster of the program: closures from any thread run on the UI thread through the Qt event
// loop. Closures posted while no event loop runs are dropped with a warning, never run.

#include <atomic>
#include <mutex>
#include <vector>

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
    // From hold to release, closures are kept in the order they came and run from the loop only once
    // released, ahead of any posted later. Closures held when the poster closes never run.
    void hold();
    void release();

private:
    std::atomic<bool> running_ = false;
    std::atomic<bool> ended_ = false;
    std::mutex held_mutex_;
    bool holding_ = false;
    std::vector<std::function<void()>> held_;
};

} // namespace kes::ui::shell

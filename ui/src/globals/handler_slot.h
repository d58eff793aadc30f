#pragma once
// One callback's handler slot: empty until the shell installs a handler, answering the empty value of
// the result type while empty.

#include <QtGlobal>

#include <functional>
#include <utility>

namespace kes::ui::globals {

template <typename Signature> class HandlerSlot;

template <typename R, typename... Args> class HandlerSlot<R(Args...)> {
public:
    using Handler = std::function<R(Args...)>;

    void install(Handler handler) {
        // The running handler is out of its slot; replacing it then would lose one of the two.
        if (running_) qFatal("A callback's handler was installed while that handler ran");
        handler_ = std::move(handler);
    }

    // The handler is taken out while it runs, so a handler that invokes its own callback gets the
    // empty value instead of recursing.
    R call(Args... args) {
        if (!handler_) return R();
        Running running(*this);
        return running.held(std::forward<Args>(args)...);
    }

private:
    struct Running {
        explicit Running(HandlerSlot& slot) : slot(slot), held(std::exchange(slot.handler_, nullptr)) {
            slot.running_ = true;
        }
        ~Running() {
            slot.running_ = false;
            slot.handler_ = std::move(held);
        }
        Running(const Running&) = delete;
        Running& operator=(const Running&) = delete;
        HandlerSlot& slot;
        Handler held;
    };

    Handler handler_;
    bool running_ = false;
};

} // namespace kes::ui::globals

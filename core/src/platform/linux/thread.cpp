#include "platform/thread.h"

#include <pthread.h>

#include <cstring>
#include <memory>

namespace kes::platform {

namespace {

void* run_body(void* raw) {
    const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
    (*body)();
    return nullptr;
}

} // namespace

Result<void, std::string> start_detached_thread(std::size_t stack_bytes, std::function<void()> body) {
    pthread_attr_t attr;
    if (const int code = pthread_attr_init(&attr)) return fail(std::string(std::strerror(code)));
    int code = pthread_attr_setstacksize(&attr, stack_bytes);
    if (code == 0) code = pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    auto boxed = std::make_unique<std::function<void()>>(std::move(body));
    pthread_t thread;
    if (code == 0) code = pthread_create(&thread, &attr, run_body, boxed.get());
    pthread_attr_destroy(&attr);
    if (code != 0) return fail(std::string(std::strerror(code)));
    boxed.release(); // the thread owns it now
    return {};
}

} // namespace kes::platform

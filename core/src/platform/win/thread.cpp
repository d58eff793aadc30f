#include "platform/thread.h"

#include <windows.h>

#include <process.h>

#include <memory>

#include "platform/win/win_text.h"

namespace kes::platform {

namespace {

unsigned __stdcall run_body(void* raw) {
    const std::unique_ptr<std::function<void()>> body(static_cast<std::function<void()>*>(raw));
    (*body)();
    return 0;
}

} // namespace

Result<void, std::string> start_detached_thread(std::size_t stack_bytes, std::function<void()> body) {
    auto boxed = std::make_unique<std::function<void()>>(std::move(body));
    // _beginthreadex rather than CreateThread, so the C runtime sets itself up for the thread.
    const std::uintptr_t handle = _beginthreadex(nullptr, static_cast<unsigned>(stack_bytes), run_body,
                                                 boxed.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) return fail(win::last_error().text);
    boxed.release(); // the thread owns it now
    CloseHandle(reinterpret_cast<HANDLE>(handle));
    return {};
}

} // namespace kes::platform

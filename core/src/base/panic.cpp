/*
 * Turns escaped exceptions and fatal faults into a FailureInfo, hands it to the replaceable hook
 * and ends the process. Job boundaries can use describe and report in the same way without ending
 * it.
 */
#include "panic.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <fmt/format.h>

#include "platform/process.h"
#include "thread_name.h"

namespace kes::base::panic {

namespace {

void default_hook(const FailureInfo& info) {
    const std::string text =
        fmt::format("thread '{}' {}\n", base::thread_name::label(), information_text(info));
    std::fputs(text.c_str(), stderr);
}

std::mutex hook_mutex;
Hook installed_hook = default_hook;

[[noreturn]] void on_terminate() {
    const std::exception_ptr failure = std::current_exception();
    // terminate can also run with no exception in flight, and describe must not be given a null
    // pointer, because rethrowing one is undefined.
    FailureInfo info = failure ? describe(failure) : FailureInfo{"unknown", 0, 0, "terminate called"};
    report(info);
    // _Exit skips destructors and exit handlers, which could fail again in a broken process.
    std::_Exit(kPanicExitCode);
}

void on_fault(const std::string& description) {
    report(FailureInfo{"unknown", 0, 0, description});
    std::_Exit(kPanicExitCode);
}

} // namespace

Panic::Panic(const std::string& message, Place where) : std::runtime_error(message), where_(where) {}

void raise(const std::string& message, Place where) {
    throw Panic(message, where);
}

Hook take_hook() {
    std::lock_guard lock(hook_mutex);
    // Returns a copy, so the hook runs outside the lock and may itself call set_hook without a
    // deadlock.
    return installed_hook;
}

void set_hook(Hook hook) {
    std::lock_guard lock(hook_mutex);
    installed_hook = std::move(hook);
}

FailureInfo describe(std::exception_ptr failure) {
    try {
        // Rethrowing is how the exception's type is found. Panic derives from std::exception, so
        // its handler must come first or the place would be lost.
        std::rethrow_exception(failure);
    } catch (const Panic& p) {
        return {p.where().file_name(), p.where().line(), p.where().column(), std::string(p.what())};
    } catch (const std::exception& e) {
        return {"unknown", 0, 0, std::string(e.what())};
    } catch (...) {
        return {"unknown", 0, 0, std::nullopt};
    }
}

std::string information_text(const FailureInfo& info) {
    std::string text = fmt::format("panicked at {}:{}:{}", info.file, info.line, info.column);
    if (info.message) text += ":\n" + *info.message;
    return text;
}

void report(const FailureInfo& info) {
    // An empty hook makes this a no-op.
    if (Hook hook = take_hook()) hook(info);
}

void install_process_handlers() {
    std::set_terminate(on_terminate);
    platform::install_fault_handler(on_fault);
}

} // namespace kes::base::panic

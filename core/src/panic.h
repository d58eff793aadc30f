#pragma once
// Panics: an exception that escapes a job or the program, or a fatal fault. The panic hook sees
// each one on the failing thread, before the job boundary or the process end deals with it.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>

namespace kes::panic {

struct FailureInfo {
    std::string file;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::optional<std::string> message; // none when the failure carries no text
};

// The exception our own code raises for a failure that must not happen; it knows where it was raised.
class Panic : public std::runtime_error {
public:
    Panic(const std::string& message, std::source_location where);
    const std::source_location& where() const { return where_; }

private:
    std::source_location where_;
};

[[noreturn]] void raise(const std::string& message,
                        std::source_location where = std::source_location::current());

using Hook = std::function<void(const FailureInfo&)>;

// The installed hook (kept installed); the default one prints "thread '{label}' panicked at …" on standard
// error.
Hook take_hook();
void set_hook(Hook hook);

// What a caught exception tells: its place when it is a Panic, "unknown:0:0" otherwise, and its text.
FailureInfo describe(std::exception_ptr failure);
// "panicked at {file}:{line}:{column}", then ":\n" and the message when there is one.
std::string information_text(const FailureInfo& info);
// Runs the hook for a failure; job boundaries call this for what they catch.
void report(const FailureInfo& info);

// Makes an exception that escapes (std::terminate) or a fatal fault run the hook; the process then
// ends with exit code 101.
void install_process_handlers();

inline constexpr int kPanicExitCode = 101;

} // namespace kes::panic

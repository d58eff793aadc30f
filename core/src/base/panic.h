#pragma once
// Panics: an exception that escapes a job or the program, or a fatal fault. The panic hook sees
// each one on the failing thread, before the job boundary or the process end deals with it.

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace kes::base::panic {

struct FailureInfo {
    std::string file;
    std::uint32_t line = 0;
    std::uint32_t column = 0;
    std::optional<std::string> message; // none when the failure carries no text
};

// Where a call was written. clang 14 over libstdc++ 12 has no std::source_location; the compiler's
// own builtins stand in for it there.
#if defined(__cpp_lib_source_location)
using Place = std::source_location;
#else
class Place {
public:
    static constexpr Place current(const char* file = __builtin_FILE(),
                                   std::uint_least32_t line = __builtin_LINE(),
                                   std::uint_least32_t column = __builtin_COLUMN()) {
        return Place(file, line, column);
    }
    constexpr const char* file_name() const { return file_; }
    constexpr std::uint_least32_t line() const { return line_; }
    constexpr std::uint_least32_t column() const { return column_; }

private:
    constexpr Place(const char* file, std::uint_least32_t line, std::uint_least32_t column)
        : file_(file), line_(line), column_(column) {}
    const char* file_;
    std::uint_least32_t line_;
    std::uint_least32_t column_;
};
#endif

// The exception our own code raises for a failure that must not happen; it knows where it was raised.
class Panic : public std::runtime_error {
public:
    Panic(const std::string& message, Place where);
    const Place& where() const { return where_; }

private:
    Place where_;
};

[[noreturn]] void raise(const std::string& message, Place where = Place::current());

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

} // namespace kes::base::panic

/*
 * Answers questions about the running program and its machine. Windows version, build and admin
 * rights come from the "machine" section of the simulated state, read through one helper that
 * turns a value into text; process id, time, memory and stack come from the Linux host. Fatal
 * signals go through one stored handler, which must be installed before a fault for it to be
 * reported.
 */
#include "platform/process.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <execinfo.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include <fmt/format.h>

#include "platform/linux/sim_pc.h"
#include "platform/linux/sim_state.h"

namespace kes::platform {

namespace {

void (*fault_handler)(const std::string&) = nullptr;

// A fact of the simulated machine as JSON text ("true", a quoted string's content, …).
std::optional<std::string> sim_machine_fact(std::string_view name) {
    std::optional<std::string> answer;
    sim::read_state([&](const base::pyjson::JsonObject& state) {
        const base::pyjson::JsonObject* machine = sim::find_section(state, "machine");
        const base::pyjson::JsonValue* value = machine ? machine->find(name) : nullptr;
        if (!value) return;
        // A string is given without its quotes, so a stored true and a stored "true" both come out
        // as the same text.
        if (const base::pyjson::JsonStr* text = value->as_str()) {
            answer = text->text();
        } else {
            answer = base::pyjson::dumps(*value, base::pyjson::CANONICAL_OPTIONS);
        }
    });
    return answer;
}

void on_signal(int signal) {
    // The default action is restored first, so that the raise below ends the program with the same
    // signal instead of coming back here.
    std::signal(signal, SIG_DFL);
    if (fault_handler) fault_handler(fmt::format("fatal signal {} ({})", signal, strsignal(signal)));
    std::raise(signal);
}

} // namespace

std::uint32_t process_id() {
    return static_cast<std::uint32_t>(::getpid());
}

std::vector<std::string> command_line(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

void use_binary_stdio() {}

Result<std::string> own_program_path() {
    std::error_code ec;
    const std::filesystem::path host = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return fail(IoError::make(IoErrorKind::NotFound, ec.message()));
    // A program outside the simulated PC has no Windows path; its host path is returned instead.
    if (auto windows = sim::to_windows(host)) return *windows;
    return host.string();
}

bool is_user_an_admin_cached() {
    // Read from the state at the first call only, so a later change of the fact has no effect. A
    // missing fact counts as not an admin.
    static const bool admin = sim_machine_fact("is_admin") == "true";
    return admin;
}

std::string windows_version() {
    return sim_machine_fact("windows_version").value_or("10.0.22631");
}

std::uint32_t windows_build() {
    const auto build = sim_machine_fact("windows_build");
    // Text that doesn't start with a number gives 0, the same as a missing fact.
    return build ? static_cast<std::uint32_t>(std::strtoul(build->c_str(), nullptr, 10)) : 0;
}

LocalTime local_now() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::tm local{};
    ::localtime_r(&now.tv_sec, &local);
    // The C library counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes
    // January 2024.
    return {local.tm_year + 1900,
            static_cast<unsigned>(local.tm_mon + 1),
            static_cast<unsigned>(local.tm_mday),
            static_cast<unsigned>(local.tm_hour),
            static_cast<unsigned>(local.tm_min),
            static_cast<unsigned>(local.tm_sec),
            static_cast<std::uint32_t>(now.tv_nsec)};
}

std::string stack_trace() {
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    // The names come in one allocated block, so a single free releases them all. When that
    // allocation fails, the bare addresses are printed.
    char** symbols = ::backtrace_symbols(frames, count);
    std::string text;
    for (int i = 0; i < count; ++i) {
        if (i > 0) text += '\n';
        text += fmt::format("{:>4}: {}", i, symbols ? symbols[i] : fmt::format("{}", frames[i]));
    }
    std::free(symbols);
    return text;
}

void install_fault_handler(void (*handler)(const std::string& description)) {
    // Stored before the signals are hooked, so that a fault right after finds it. A later call
    // replaces it.
    fault_handler = handler;
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE})
        std::signal(signal, on_signal);
}

std::uint64_t resident_bytes() {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    unsigned long long size = 0, resident = 0;
    // The file counts in pages, and the second number is the resident part: 2560 pages of 4096
    // bytes make 10485760 bytes.
    const bool read = std::fscanf(statm, "%llu %llu", &size, &resident) == 2;
    std::fclose(statm);
    return read ? resident * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE)) : 0;
}

} // namespace kes::platform

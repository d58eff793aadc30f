#pragma once
// Running external programs: the command record, the runner service with its three run modes, the
// decoding of a run's bytes into text, and the system folders the command paths are built from.
// Only programs given by a full path are run, and a captured child never opens a console window.

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "base/result.h"

namespace kes::system::proc {

// A time limit as seconds and nanoseconds.
struct TimeLimit {
    std::uint64_t seconds = 0;
    std::uint32_t nanoseconds = 0;

    // The limit in whole milliseconds, saturated one below INFINITE so that a limit never means
    // "wait for ever".
    std::uint32_t wait_milliseconds() const;
    // start plus the limit; none when the sum does not fit the clock (the wait then has no deadline).
    std::optional<std::chrono::steady_clock::time_point>
    deadline_after(std::chrono::steady_clock::time_point start) const;
};

using EnvPair = std::pair<std::string, std::string>;

struct Cmd {
    std::string program; // a full path; see is_full_path
    std::vector<std::string> args;
    // Set for the child over the inherited environment; names compare without regard to case and a
    // later pair for the same name wins.
    std::vector<EnvPair> env;
    std::optional<std::string> cwd; // absent: the program's own working folder
    std::optional<TimeLimit> timeout;
    // Start the child outside the program's job object, so that it outlives the program.
    bool breakaway = false;
    // At most this many bytes of each stream are kept and returned; the rest is read and dropped, so
    // the child still runs to its end. A streaming run's sink is still handed every chunk.
    std::optional<std::size_t> output_limit;

    explicit Cmd(std::string program_path) : program(std::move(program_path)) {}

    Cmd& arg(std::string value);
    Cmd& args3(std::string a, std::string b, std::string c);
    // Adds the pair ("PSModulePath", value).
    Cmd& ps_module_path(std::string value);
};

// What the capturing run modes return.
struct CapturedOutput {
    std::string stdout_bytes;
    std::string stderr_bytes;
    std::int32_t exit_code = 0; // the 32 bits Windows reports, read as signed
    bool timed_out = false;
    bool cut = false; // the output limit dropped some of the output
};

struct NotFullPath {
    std::string path;
};

// The time limit of a capturing run passed; the bytes read until then.
struct TimedOut {
    std::string stdout_bytes;
    std::string stderr_bytes;
};

struct RunError {
    std::variant<NotFullPath, IoError, TimedOut> value;

    std::string to_text() const;
    // The error as run_simple reports it: a refused program is an InvalidInput error with the text.
    IoError to_io_error() const;
};

// A run turned into text; a failed run gives exit code -1 and the error's text.
struct RunOutput {
    std::int32_t exit_code = 0;
    std::string text;

    friend bool operator==(const RunOutput&, const RunOutput&) = default;
};

// Called with each chunk of output as it arrives, on the thread that runs the command.
using OutputSink = std::function<void(std::string_view chunk)>;
using LineCallback = std::function<void(const std::string& line)>;
using StartFn = std::function<Result<void>(const Cmd&)>;

class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;

    // stdout and stderr captured apart; the child is ended with exit code 1 at the time limit, which
    // gives TimedOut.
    virtual Result<CapturedOutput, RunError> run_capture(const Cmd& cmd) = 0;
    // Both streams through one pipe, in the order the child wrote them, each chunk handed to sink;
    // a run ended at its time limit is a success with timed_out set. Never TimedOut.
    virtual Result<CapturedOutput, RunError> run_with_timeout(const Cmd& cmd, const OutputSink& sink) = 0;
    // Starts the child with its output going nowhere and returns without waiting.
    virtual Result<void> run_simple(const Cmd& cmd) = 0;
};

// The runner of this platform: Win32 processes, or on Linux host processes of the simulated PC.
std::shared_ptr<ProcessRunner> make_platform_runner();

inline constexpr std::uint32_t kAnsiCodePage = 0;
inline constexpr std::uint32_t kOemCodePage = 1;

// A drive letter, a colon and a separator; "\\server\share"; or a device or verbatim path ("\\?\",
// "\\.\"). Either slash counts as a separator.
bool is_full_path(std::string_view program);
// A ".bat" or ".cmd" program, in any letter case, trailing dots and spaces ignored.
bool is_batch_file(std::string_view program);
// Why the command cannot be started, before anything starts: a program without a full path, a batch
// file, a NUL character in any text, or an environment name that Windows cannot hold.
std::optional<RunError> check_cmd(const Cmd& cmd);
// What a run reports when its output sink threw: the exception's text.
RunError sink_failure(std::exception_ptr thrown);
// Appends what of the chunk the limit still leaves room for; cut is set when some of it is dropped.
void keep_output(std::string& kept, std::string_view chunk, std::optional<std::size_t> limit, bool& cut);
// The program and the arguments as one command line, quoted the way the C runtime splits it again.
std::string command_line(const Cmd& cmd);
// The inherited environment with the command's pairs set over it: names without regard to case, the
// first spelling of a name kept, the last value of it used; sorted by name as Windows wants it.
std::vector<EnvPair> merge_environment(std::vector<EnvPair> inherited, const std::vector<EnvPair>& pairs);

// Text from bytes in a code page (0 ANSI, 1 OEM); bytes the code page cannot convert are read as
// UTF-8 instead, invalid sequences replaced by U+FFFD.
std::string decode_code_page(std::uint32_t code_page, std::string_view bytes);
// Text from UTF-16LE; unpaired surrogates and an odd last byte become U+FFFD.
std::string decode_utf16le(std::string_view bytes);
// UTF-16LE when more than a quarter of the bytes are zero, else the OEM code page.
std::string decode_output(std::string_view bytes);

// The output sink of run_streaming: cuts the bytes into lines at CR and at LF and hands every line
// that is not blank to the callback, decoded in the OEM code page, zero bytes dropped.
class StreamLines {
public:
    explicit StreamLines(LineCallback on_line) : on_line_(std::move(on_line)) {}

    void feed(std::string_view chunk);
    // Hands on the last line when the output did not end with a terminator.
    void finish();

private:
    void hand_on(std::string_view line) const;

    LineCallback on_line_;
    std::string buffer_;
};

struct TextResult {
    bool success = false;
    std::string text;
};

// Success is exit code 0; the text is stdout in the ANSI code page, stderr dropped.
TextResult run_capture(ProcessRunner& runner, const Cmd& cmd);
// stdout followed by stderr, decoded by the zero-byte rule.
RunOutput run_capture_mixed(ProcessRunner& runner, const Cmd& cmd);
// The merged output decoded by the zero-byte rule; every complete non-blank line goes to on_line as
// it arrives.
RunOutput run_streaming(ProcessRunner& runner, const Cmd& cmd, const LineCallback& on_line);
// Starts the command outside the program's job; when the job refuses that (access denied), inside it.
Result<void> launch_detached(const StartFn& start, const Cmd& cmd);

// The command for one PowerShell script; the caller sets the time limit.
Cmd powershell_cmd(std::string script);

// The System32 folder: the one Windows reports, unless it is only another spelling of the Windows
// folder joined with "System32", which is then used as built. Asked on each call.
std::string system32_dir();
// system32_dir from the cached Windows folder, computed once per process; text without unpaired
// surrogates.
const std::string& system32_dir_cached();
// The Windows folder, computed once per process; text without unpaired surrogates.
const std::string& windows_dir_cached();
// The choice system32_dir makes between the folder built from the Windows folder and the one the
// system reported.
std::string system32_from(std::string_view windows_dir, const std::optional<std::string>& reported);

} // namespace kes::system::proc

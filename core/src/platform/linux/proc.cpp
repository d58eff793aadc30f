#include "system/proc.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <filesystem>
#include <span>
#include <thread>
#include <utility>

#include "platform/linux/sim_pc.h"
#include "platform/linux/sim_state.h"

extern char** environ;

namespace kes::system::proc {

namespace {

using std::chrono::steady_clock;

// Once the deadline has ended the child's process group, a process that left the group may still
// hold the output open; reading stops this long afterwards.
constexpr auto kGrace = std::chrono::milliseconds(500);
constexpr auto kExitPoll = std::chrono::milliseconds(10);
constexpr std::size_t kChunk = 4096;

// Windows error codes, so that both builds report a failed start alike.
constexpr std::uint32_t kFileNotFound = 2;
constexpr std::uint32_t kPathNotFound = 3;
constexpr std::uint32_t kAccessDenied = 5;
constexpr std::uint32_t kBadExeFormat = 193;
constexpr std::uint32_t kDirectoryInvalid = 267;

IoError windows_error(std::uint32_t code) {
    static constexpr std::pair<std::uint32_t, std::string_view> kMessages[] = {
        {kFileNotFound, "The system cannot find the file specified."},
        {kPathNotFound, "The system cannot find the path specified."},
        {kAccessDenied, "Access is denied."},
        {kBadExeFormat, "%1 is not a valid Win32 application."},
        {kDirectoryInvalid, "The directory name is invalid."},
    };
    const auto* known = std::find_if(std::begin(kMessages), std::end(kMessages),
                                     [&](const auto& entry) { return entry.first == code; });
    return IoError::from_os(code, known != std::end(kMessages) ? known->second : "");
}

IoError errno_error(int error) {
    switch (error) {
    case ENOENT:
        return windows_error(kFileNotFound);
    case ENOTDIR:
        return windows_error(kPathNotFound);
    case EACCES:
    case EPERM:
        return windows_error(kAccessDenied);
    case ENOEXEC:
        return windows_error(kBadExeFormat);
    default:
        return IoError::make(IoErrorKind::Uncategorized, std::strerror(error));
    }
}

RunError run_error(IoError error) {
    return RunError{std::move(error)};
}

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
        }
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { reset(); }

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Fd read;
    Fd write;
};

// Both ends close on exec: a child started beside this run never holds them.
Result<Pipe, RunError> make_pipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return fail(run_error(errno_error(errno)));
    return Pipe{Fd(fds[0]), Fd(fds[1])};
}

Result<Fd, RunError> open_null() {
    const int fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (fd < 0) return fail(run_error(errno_error(errno)));
    return Fd(fd);
}

std::vector<EnvPair> inherited_environment() {
    std::vector<EnvPair> pairs;
    for (char** entry = environ; entry && *entry; ++entry) {
        const std::string_view text(*entry);
        const auto eq = text.find('=');
        if (eq == std::string_view::npos || eq == 0) continue;
        pairs.emplace_back(std::string(text.substr(0, eq)), std::string(text.substr(eq + 1)));
    }
    return pairs;
}

// Everything the child needs, built before the start.
struct Prepared {
    std::string program;
    std::optional<std::string> cwd;
    std::vector<std::string> args; // the program first
    std::vector<std::string> env;  // "NAME=value"
};

Result<Prepared, RunError> prepare(const Cmd& cmd) {
    Prepared p;
    auto program = platform::sim::to_host(cmd.program);
    if (!program) return fail(run_error(windows_error(kPathNotFound)));
    std::error_code missing;
    if (!std::filesystem::exists(*program, missing)) {
        // A real PC has its tools from the start; a fresh simulated PC gets them when its state is first
        // loaded. Only for a missing program: callers that run a tool under the state's lock put it in
        // place first.
        platform::sim::read_state([](const base::pyjson::JsonObject&) {});
        program = platform::sim::to_host(cmd.program);
    }
    p.program = program->string();
    if (cmd.cwd) {
        const auto folder = platform::sim::to_host(*cmd.cwd);
        std::error_code ec;
        if (!folder || !std::filesystem::is_directory(*folder, ec))
            return fail(run_error(windows_error(kDirectoryInvalid)));
        p.cwd = folder->string();
    }
    p.args.push_back(p.program);
    p.args.insert(p.args.end(), cmd.args.begin(), cmd.args.end());
    for (const auto& [name, value] : merge_environment(inherited_environment(), cmd.env))
        p.env.push_back(name + "=" + value);
    return p;
}

std::vector<char*> pointers(const std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (const std::string& text : texts)
        out.push_back(const_cast<char*>(text.c_str()));
    out.push_back(nullptr);
    return out;
}

struct Stdio {
    int in;
    int out;
    int err;
};

void reap_quietly(pid_t pid) {
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// The spawn's file actions and attributes, released on every path.
class SpawnSetup {
public:
    SpawnSetup() {
        ::posix_spawn_file_actions_init(&actions_);
        ::posix_spawnattr_init(&attr_);
    }
    ~SpawnSetup() {
        ::posix_spawnattr_destroy(&attr_);
        ::posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;

    posix_spawn_file_actions_t* actions() { return &actions_; }
    posix_spawnattr_t* attr() { return &attr_; }

private:
    posix_spawn_file_actions_t actions_;
    posix_spawnattr_t attr_;
};

// A standard handle of the child taken from a descriptor below 3 would be overwritten before it is
// copied; such a descriptor is copied above 2 first.
Result<Fd, RunError> above_standard(int fd) {
    if (fd > 2) return Fd();
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) return fail(run_error(errno_error(errno)));
    return Fd(copy);
}

// The child gets the three handles, nothing else of the program's, an empty signal mask and the
// default SIGPIPE; it leads a process group of its own (the group a time limit ends whole), or for a
// detached child a session of its own.
int set_up(SpawnSetup& setup, const Prepared& p, const int (&stdio)[3], bool detach) {
    int error = 0;
    for (int target = 0; target < 3 && error == 0; ++target)
        error = ::posix_spawn_file_actions_adddup2(setup.actions(), stdio[target], target);
    if (error == 0) error = ::posix_spawn_file_actions_addclosefrom_np(setup.actions(), 3);
    if (error == 0 && p.cwd) error = ::posix_spawn_file_actions_addchdir_np(setup.actions(), p.cwd->c_str());
    sigset_t none;
    ::sigemptyset(&none);
    sigset_t pipe_default;
    ::sigemptyset(&pipe_default);
    ::sigaddset(&pipe_default, SIGPIPE);
    if (error == 0) error = ::posix_spawnattr_setsigmask(setup.attr(), &none);
    if (error == 0) error = ::posix_spawnattr_setsigdefault(setup.attr(), &pipe_default);
    if (error == 0 && !detach) error = ::posix_spawnattr_setpgroup(setup.attr(), 0);
    const short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF |
                        (detach ? POSIX_SPAWN_SETSID : POSIX_SPAWN_SETPGROUP);
    if (error == 0) error = ::posix_spawnattr_setflags(setup.attr(), flags);
    return error;
}

// A start that failed in the working folder reports it as Windows does; the folder was checked
// before the start, so this is a folder that went in between.
RunError start_error(const Prepared& p, int error) {
    std::error_code ec;
    if (p.cwd && !std::filesystem::is_directory(*p.cwd, ec))
        return run_error(windows_error(kDirectoryInvalid));
    return run_error(errno_error(error));
}

// Starts the prepared program; the answer comes once it runs. posix_spawn starts the child without
// copying this process's page tables, as a fork would: after a fork every page the program writes
// faults once to be copied, which a window with its pages built pays for in every start of a tool.
// A detached child is reaped by a thread of its own, so that the program never waits for it.
Result<pid_t, RunError> spawn(const Prepared& p, const Stdio& io, bool detach) {
    const std::vector<char*> argv = pointers(p.args);
    const std::vector<char*> envp = pointers(p.env);
    auto in = above_standard(io.in);
    auto out = above_standard(io.out);
    auto err = above_standard(io.err);
    if (!in) return fail(in.error());
    if (!out) return fail(out.error());
    if (!err) return fail(err.error());
    const auto handle = [](const Fd& copy, int fd) { return copy.is_open() ? copy.get() : fd; };
    const int stdio[3] = {handle(*in, io.in), handle(*out, io.out), handle(*err, io.err)};
    SpawnSetup setup;
    int error = set_up(setup, p, stdio, detach);
    if (error != 0) return fail(run_error(errno_error(error)));
    pid_t pid = -1;
    error = ::posix_spawn(&pid, p.program.c_str(), setup.actions(), setup.attr(), argv.data(), envp.data());
    if (error != 0) return fail(start_error(p, error));
    if (detach) std::thread([pid] { reap_quietly(pid); }).detach();
    return pid;
}

// Ends the child's process group, and the child itself in case it left the group.
void end_tree(pid_t pid) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

// True when the child has ended by the time; it is not reaped.
bool ends_by(pid_t pid, steady_clock::time_point time) {
    for (;;) {
        siginfo_t info{};
        if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR) continue;
            return true; // nothing left to wait for
        }
        if (info.si_pid == pid) return true;
        const auto now = steady_clock::now();
        if (now >= time) return false;
        std::this_thread::sleep_for(std::min<steady_clock::duration>(kExitPoll, time - now));
    }
}

// Reaps the child. Ended by the time limit it reports 1, as a terminated Windows process does; ended
// by another signal 128 and the signal's number, as shells report it.
std::int32_t reap(pid_t pid, bool ended_by_limit) {
    int status = 0;
    pid_t got;
    while ((got = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    if (got != pid) return 1;
    if (WIFEXITED(status))
        return platform::sim::take_exit_code(pid, WEXITSTATUS(status)).value_or(WEXITSTATUS(status));
    if (WIFSIGNALED(status))
        return ended_by_limit && WTERMSIG(status) == SIGKILL ? 1 : 128 + WTERMSIG(status);
    return 1;
}

// One pipe read to its end. Bytes past the limit are read and dropped.
struct Stream {
    Fd fd;
    std::optional<std::size_t> limit;
    std::string bytes;
    bool cut = false;
    int error = 0; // the errno of a failed poll or read, which cut the output short
};

enum class Drained { Ended, TimeUp, Failed };

// The first error that cut a stream short; 0 when none did.
int read_failure(std::span<Stream* const> streams) {
    for (const Stream* s : streams) {
        if (s->error != 0) return s->error;
    }
    return 0;
}

int poll_timeout(std::optional<steady_clock::time_point> until) {
    if (!until) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - steady_clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

// Reads the streams until all have ended, one has failed or the time has come. Every chunk is also
// handed to the sink, when there is one.
Drained drain(std::span<Stream* const> streams, std::optional<steady_clock::time_point> until,
              const OutputSink* sink) {
    for (;;) {
        std::vector<pollfd> fds;
        std::vector<Stream*> open;
        for (Stream* s : streams) {
            if (!s->fd.is_open()) continue;
            fds.push_back({s->fd.get(), POLLIN, 0});
            open.push_back(s);
        }
        if (fds.empty()) return Drained::Ended;
        if (until && steady_clock::now() >= *until) return Drained::TimeUp;
        const int ready = ::poll(fds.data(), fds.size(), poll_timeout(until));
        if (ready < 0) {
            if (errno == EINTR) continue;
            open.front()->error = errno;
            return Drained::Failed;
        }
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].revents == 0) continue;
            char chunk[kChunk];
            const ssize_t n = ::read(fds[i].fd, chunk, kChunk);
            if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
            if (n < 0) {
                open[i]->error = errno;
                return Drained::Failed;
            }
            if (n == 0) {
                open[i]->fd.reset();
                continue;
            }
            keep_output(open[i]->bytes, std::string_view(chunk, static_cast<std::size_t>(n)), open[i]->limit,
                        open[i]->cut);
            if (sink) (*sink)(std::string_view(chunk, static_cast<std::size_t>(n)));
        }
    }
}

// Runs a started child to its end within the deadline; true when the deadline ended it. The run ends a
// grace after the child, so that a process it left behind holding the output cannot hold the run (nor
// make a child that ended in time count as timed out); the child is not reaped yet, so its group is
// still its own. A failed read ends the child's tree at once: nobody reads its output any more.
bool finish_within(pid_t pid, std::span<Stream* const> streams,
                   std::optional<steady_clock::time_point> deadline, const OutputSink* sink) {
    for (;;) {
        auto step = steady_clock::now() + kExitPoll;
        if (deadline) step = std::min(step, *deadline);
        const Drained drained = drain(streams, step, sink);
        if (drained == Drained::Failed) {
            end_tree(pid);
            return false;
        }
        if (drained == Drained::Ended) {
            if (!deadline || ends_by(pid, *deadline)) return false;
            break;
        }
        if (ends_by(pid, steady_clock::now())) {
            if (drain(streams, steady_clock::now() + kGrace, sink) != Drained::Ended) end_tree(pid);
            return false;
        }
        if (deadline && steady_clock::now() >= *deadline) break;
    }
    end_tree(pid);
    drain(streams, steady_clock::now() + kGrace, sink);
    return true;
}

class SimRunner final : public ProcessRunner {
public:
    Result<CapturedOutput, RunError> run_capture(const Cmd& cmd) override {
        if (auto refused = check_cmd(cmd)) return fail(std::move(*refused));
        auto prepared = prepare(cmd);
        if (!prepared) return fail(prepared.error());
        auto input = open_null();
        if (!input) return fail(input.error());
        auto out = make_pipe();
        if (!out) return fail(out.error());
        auto err = make_pipe();
        if (!err) return fail(err.error());
        const auto started_at = steady_clock::now();
        const auto pid = spawn(*prepared, {input->get(), out->write.get(), err->write.get()}, false);
        if (!pid) return fail(pid.error());
        out->write.reset();
        err->write.reset();

        Stream out_stream{std::move(out->read), cmd.output_limit, {}, false};
        Stream err_stream{std::move(err->read), cmd.output_limit, {}, false};
        Stream* const streams[] = {&out_stream, &err_stream};
        const auto deadline = cmd.timeout ? cmd.timeout->deadline_after(started_at) : std::nullopt;
        const bool timed_out = finish_within(*pid, streams, deadline, nullptr);
        const std::int32_t exit_code = reap(*pid, timed_out);
        if (const int error = read_failure(streams)) return fail(run_error(errno_error(error)));
        if (timed_out)
            return fail(RunError{TimedOut{std::move(out_stream.bytes), std::move(err_stream.bytes)}});
        return CapturedOutput{std::move(out_stream.bytes), std::move(err_stream.bytes), exit_code, false,
                              out_stream.cut || err_stream.cut};
    }

    Result<CapturedOutput, RunError> run_with_timeout(const Cmd& cmd, const OutputSink& sink) override {
        if (auto refused = check_cmd(cmd)) return fail(std::move(*refused));
        auto prepared = prepare(cmd);
        if (!prepared) return fail(prepared.error());
        auto input = open_null();
        if (!input) return fail(input.error());
        auto pipe = make_pipe();
        if (!pipe) return fail(pipe.error());
        const auto started_at = steady_clock::now();
        const auto pid = spawn(*prepared, {input->get(), pipe->write.get(), pipe->write.get()}, false);
        if (!pid) return fail(pid.error());
        pipe->write.reset();

        Stream merged{std::move(pipe->read), cmd.output_limit, {}, false};
        Stream* const streams[] = {&merged};
        const auto deadline = cmd.timeout ? cmd.timeout->deadline_after(started_at) : std::nullopt;
        bool timed_out = false;
        try {
            timed_out = finish_within(*pid, streams, deadline, &sink);
        } catch (...) {
            // The sink failed: nobody reads the output any more, so the tree must not live on.
            end_tree(*pid);
            (void)reap(*pid, true);
            return fail(sink_failure(std::current_exception()));
        }
        const std::int32_t exit_code = reap(*pid, timed_out);
        if (const int error = read_failure(streams)) return fail(run_error(errno_error(error)));
        return CapturedOutput{std::move(merged.bytes), {}, exit_code, timed_out, merged.cut};
    }

    // The simulated PC has no job object to break away from: every such child outlives the program.
    Result<void> run_simple(const Cmd& cmd) override {
        if (auto refused = check_cmd(cmd)) return fail(refused->to_io_error());
        auto prepared = prepare(cmd);
        if (!prepared) return fail(prepared.error().to_io_error());
        auto null = open_null();
        if (!null) return fail(null.error().to_io_error());
        const auto pid = spawn(*prepared, {null->get(), null->get(), null->get()}, true);
        if (!pid) return fail(pid.error().to_io_error());
        return {};
    }
};

} // namespace

std::shared_ptr<ProcessRunner> make_platform_runner() {
    return std::make_shared<SimRunner>();
}

} // namespace kes::system::proc

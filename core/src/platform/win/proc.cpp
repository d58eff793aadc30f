#include "system/proc.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "base/logging.h"
#include "base/thread_name.h"
#include "platform/win/win_text.h"

namespace kes::system::proc {

namespace {

namespace win = platform::win;
using std::chrono::steady_clock;

// Once the deadline has ended the child's tree, or the child has ended, a process it started may still
// hold the output open; reading stops this long afterwards.
constexpr auto kGrace = std::chrono::milliseconds(500);
constexpr DWORD kChunk = 4096;
constexpr std::string_view kTarget = "kes_core::system::proc";

class Handle {
public:
    Handle() = default;
    explicit Handle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    Handle(Handle&& other) noexcept : h_(std::exchange(other.h_, nullptr)) {}
    Handle& operator=(Handle&& other) noexcept {
        if (this != &other) {
            reset();
            h_ = std::exchange(other.h_, nullptr);
        }
        return *this;
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }

    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    void reset() {
        if (h_) CloseHandle(h_);
        h_ = nullptr;
    }

private:
    HANDLE h_ = nullptr;
};

RunError last_failure() {
    return RunError{win::last_error()};
}

RunError exception_failure(const std::exception& e) {
    return RunError{IoError::make(IoErrorKind::Uncategorized, e.what())};
}

Result<Handle, RunError> inheritable_copy(HANDLE h) {
    HANDLE copy = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), h, GetCurrentProcess(), &copy, 0, TRUE, DUPLICATE_SAME_ACCESS))
        return fail(last_failure());
    return Handle(copy);
}

Result<Handle, RunError> make_event() {
    Handle event(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!event) return fail(last_failure());
    return event;
}

struct Pipe {
    Handle read;  // overlapped, so that one read can be cancelled without touching the thread's other I/O
    Handle write; // inheritable, plain
};

// An anonymous pipe cannot be read overlapped, so the pipe is a named one of this process alone: the
// first instance of a fresh name, refusing remote clients, with the only client opened right away.
Result<Pipe, RunError> make_pipe() {
    static std::atomic<unsigned> serial{0};
    const std::wstring name = L"\\\\.\\pipe\\kestrune-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                              std::to_wstring(serial.fetch_add(1)) + L"-" + std::to_wstring(GetTickCount64());
    Handle read(CreateNamedPipeW(
        name.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
        PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 0, 0, nullptr));
    if (!read) return fail(last_failure());
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    Handle write(
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, &inherit, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!write) return fail(last_failure());
    return Pipe{std::move(read), std::move(write)};
}

enum class ReadResult { Data, Ended, Stopped, Failed };

struct Read {
    ReadResult result;
    DWORD error = 0; // when Failed
};

// Only the writers letting go ends the output; any other error means the output was cut short.
Read read_error(DWORD error) {
    if (error == ERROR_BROKEN_PIPE) return {ReadResult::Ended};
    return {ReadResult::Failed, error};
}

// One overlapped read of the pipe that gives up when stop is signalled, or at the time when there is
// one; giving up cancels this read alone. Bytes that arrived while giving up are still handed back.
Read read_chunk(HANDLE pipe, HANDLE event, HANDLE stop, std::optional<steady_clock::time_point> until,
                char* buffer, DWORD& n) {
    n = 0;
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    ResetEvent(event);
    if (!ReadFile(pipe, buffer, kChunk, nullptr, &overlapped)) {
        const DWORD error = GetLastError();
        if (error != ERROR_IO_PENDING) return read_error(error);
    }
    DWORD wait = INFINITE;
    if (until) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - steady_clock::now()).count();
        wait = left <= 0 ? 0 : left >= INFINITE ? INFINITE - 1 : static_cast<DWORD>(left);
    }
    const HANDLE waits[] = {event, stop};
    const DWORD woke = WaitForMultipleObjects(stop ? 2 : 1, waits, FALSE, wait);
    if (woke != WAIT_OBJECT_0) CancelIoEx(pipe, &overlapped);
    if (GetOverlappedResult(pipe, &overlapped, &n, TRUE)) return {ReadResult::Data};
    const DWORD error = GetLastError();
    if (woke != WAIT_OBJECT_0 && error == ERROR_OPERATION_ABORTED) return {ReadResult::Stopped};
    return read_error(error);
}

Result<Handle, RunError> open_null(DWORD access) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE h =
        CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    if (h == INVALID_HANDLE_VALUE) return fail(last_failure());
    return Handle(h);
}

std::vector<EnvPair> inherited_environment() {
    std::vector<EnvPair> pairs;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block) return pairs;
    for (const wchar_t* entry = block; *entry; entry += std::wstring_view(entry).size() + 1) {
        const std::wstring_view text(entry);
        const auto eq = text.find(L'=', 1);
        if (eq == std::wstring_view::npos) continue;
        pairs.emplace_back(win::narrow(text.substr(0, eq)), win::narrow(text.substr(eq + 1)));
    }
    FreeEnvironmentStringsW(block);
    return pairs;
}

std::wstring environment_block(const std::vector<EnvPair>& pairs) {
    std::wstring block;
    for (const auto& [name, value] : merge_environment(inherited_environment(), pairs)) {
        block += win::wide(name) + L'=' + win::wide(value);
        block += L'\0';
    }
    if (block.empty()) block += L'\0';
    block += L'\0';
    return block;
}

// The attribute list that limits what the child inherits to its own standard handles, so that a
// child started beside another run never holds that run's pipe ends.
class InheritList {
public:
    explicit InheritList(std::vector<HANDLE> handles) : handles_(std::move(handles)) {}
    InheritList(const InheritList&) = delete;
    InheritList& operator=(const InheritList&) = delete;
    ~InheritList() {
        if (initialized_) DeleteProcThreadAttributeList(list());
    }

    // False with the system's error set when the list cannot be built.
    bool build() {
        SIZE_T size = 0;
        InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        storage_.resize(size);
        if (!InitializeProcThreadAttributeList(list(), 1, 0, &size)) return false;
        initialized_ = true;
        return UpdateProcThreadAttribute(list(), 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, handles_.data(),
                                         handles_.size() * sizeof(HANDLE), nullptr, nullptr) != 0;
    }
    LPPROC_THREAD_ATTRIBUTE_LIST list() {
        return reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage_.data());
    }

private:
    std::vector<HANDLE> handles_;
    std::vector<std::byte> storage_;
    bool initialized_ = false;
};

// A job for one run's process tree. Breaking away stays allowed, so a tool may still start something
// meant to outlive it; whatever does so is not ended with the tree.
Result<Handle, RunError> make_tree_job() {
    Handle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) return fail(last_failure());
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    if (!SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
        return fail(last_failure());
    return job;
}

struct Child {
    Handle process;
    Handle job; // the child's tree, for the capturing runs

    // Ends the tree, and the child itself in case it could not join the job. Failures are ignored:
    // the usual one is that the process has already ended.
    void end_tree() const {
        if (job) TerminateJobObject(job.get(), 1);
        TerminateProcess(process.get(), 1);
    }

    std::int32_t wait_exit_code() const {
        DWORD code = 1;
        if (WaitForSingleObject(process.get(), INFINITE) != WAIT_OBJECT_0 ||
            !GetExitCodeProcess(process.get(), &code))
            code = 1;
        return static_cast<std::int32_t>(code);
    }
};

struct Stdio {
    HANDLE in;
    HANDLE out;
    HANDLE err;
};

// Starts the program of an already checked command with the given standard handles.
Result<Child, RunError> start(const Cmd& cmd, const Stdio& io, DWORD flags, bool track_tree) {
    const std::wstring program = win::wide(cmd.program);
    std::wstring line = win::wide(command_line(cmd));
    std::wstring env = cmd.env.empty() ? std::wstring() : environment_block(cmd.env);
    const std::wstring cwd = cmd.cwd ? win::wide(*cmd.cwd) : std::wstring();

    std::vector<HANDLE> inherited{io.in, io.out};
    if (io.err != io.out) inherited.push_back(io.err);
    InheritList inherit(std::move(inherited));
    if (!inherit.build()) return fail(last_failure());

    STARTUPINFOEXW info{};
    info.StartupInfo.cb = sizeof info;
    info.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    info.StartupInfo.hStdInput = io.in;
    info.StartupInfo.hStdOutput = io.out;
    info.StartupInfo.hStdError = io.err;
    info.lpAttributeList = inherit.list();

    Child child;
    if (track_tree) {
        auto job = make_tree_job();
        if (!job) return fail(job.error());
        child.job = std::move(*job);
    }
    flags |= EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT;
    if (cmd.breakaway) flags |= CREATE_BREAKAWAY_FROM_JOB;
    // The child joins its job before it runs, so nothing it starts is missed.
    if (child.job) flags |= CREATE_SUSPENDED;

    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                        cmd.env.empty() ? nullptr : env.data(), cmd.cwd ? cwd.c_str() : nullptr,
                        &info.StartupInfo, &started))
        return fail(last_failure());
    child.process = Handle(started.hProcess);
    const Handle thread(started.hThread);
    if (child.job) {
        // Without the job (a system without nested jobs) the deadline ends the child alone.
        if (!AssignProcessToJobObject(child.job.get(), started.hProcess)) {
            base::logging::warn(
                kTarget,
                "{} couldn't be put in a job of its own ({}); at its time limit only the program "
                "itself is ended, not what it started",
                cmd.program, win::last_error().text);
            child.job.reset();
        }
        if (ResumeThread(started.hThread) == static_cast<DWORD>(-1)) {
            const RunError error = last_failure();
            child.end_tree();
            return fail(error);
        }
    }
    return child;
}

// Reads one pipe to its end on a thread of its own.
class PipeReader {
public:
    PipeReader(Handle pipe, Handle event, Handle stop, std::optional<std::size_t> limit)
        : pipe_(std::move(pipe)), event_(std::move(event)), stop_(std::move(stop)), limit_(limit),
          thread_(base::thread_name::start([this] { run(); })) {}
    PipeReader(const PipeReader&) = delete;
    PipeReader& operator=(const PipeReader&) = delete;
    ~PipeReader() {
        if (!thread_.joinable()) return;
        stop();
        thread_.join();
    }

    // True when the pipe ended before the time.
    bool wait_until(steady_clock::time_point time) {
        std::unique_lock lock(mutex_);
        return ended_cv_.wait_until(lock, time, [&] { return ended_; });
    }

    // Stops reading: the pending read is cancelled, and the thread lets go of the pipe.
    void stop() {
        SetEvent(stop_.get());
        std::unique_lock lock(mutex_);
        ended_cv_.wait(lock, [&] { return ended_; });
    }

    std::string take() {
        thread_.join();
        return std::move(bytes_);
    }

    // The error that cut the output short, once the thread is joined; 0 when none did.
    DWORD failure() const { return failure_; }
    // Whether the limit dropped some of the output, once the thread is joined.
    bool cut() const { return cut_; }

private:
    void run() {
        try {
            char chunk[kChunk];
            DWORD n = 0;
            for (;;) {
                const Read read = read_chunk(pipe_.get(), event_.get(), stop_.get(), std::nullopt, chunk, n);
                if (read.result == ReadResult::Failed) failure_ = read.error;
                if (read.result != ReadResult::Data) break;
                keep_output(bytes_, std::string_view(chunk, n), limit_, cut_);
            }
        } catch (...) {
            // Keeping the output ran out of memory: what was kept is not all the child wrote.
            bytes_.clear();
            failure_ = ERROR_NOT_ENOUGH_MEMORY;
        }
        pipe_.reset();
        const std::lock_guard lock(mutex_);
        ended_ = true;
        ended_cv_.notify_all();
    }

    Handle pipe_;
    Handle event_;
    Handle stop_;
    std::optional<std::size_t> limit_;
    bool cut_ = false;
    std::mutex mutex_;
    std::condition_variable ended_cv_;
    bool ended_ = false;
    std::string bytes_;
    DWORD failure_ = 0;
    std::thread thread_; // last, so that it starts once everything it uses exists
};

// Ends the child's tree when the time limit passes before the run is over, even while the caller is
// busy in the sink.
class Watchdog {
public:
    Watchdog(TimeLimit limit, const Child& child)
        : child_(child), thread_(base::thread_name::start([this, limit] { watch(limit); })) {}
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog() { finish(); }

    // Tells the watchdog that the output ended and the exit code was read; true when it ended the
    // child at the deadline.
    bool finish() {
        {
            const std::lock_guard lock(mutex_);
            done_ = true;
        }
        done_cv_.notify_all();
        if (thread_.joinable()) thread_.join();
        return fired_;
    }

private:
    void watch(TimeLimit limit) {
        try {
            const auto deadline = limit.deadline_after(steady_clock::now());
            const auto is_done = [&] { return done_; };
            std::unique_lock lock(mutex_);
            if (!deadline) {
                done_cv_.wait(lock, is_done);
                return;
            }
            if (done_cv_.wait_until(lock, *deadline, is_done)) return;
            // A child that ended in time has its result; what it left holding the output is the
            // reader's to let go of.
            if (WaitForSingleObject(child_.process.get(), 0) == WAIT_OBJECT_0) return;
            child_.end_tree();
            fired_ = true;
        } catch (...) {
            // A watchdog that failed has not ended anything; the run then goes on without a limit.
        }
    }

    const Child& child_;
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    bool fired_ = false;
    std::thread thread_; // last, so that it starts once everything it uses exists
};

// A pipe's reading end with what reading it takes: the overlapped read's event and the stop signal.
struct ReadEnd {
    Handle pipe;
    Handle event;
    Handle stop;
};

Result<ReadEnd, RunError> read_end(Handle pipe) {
    auto event = make_event();
    if (!event) return fail(event.error());
    auto stop = make_event();
    if (!stop) return fail(stop.error());
    return ReadEnd{std::move(pipe), std::move(*event), std::move(*stop)};
}

class RealRunner final : public ProcessRunner {
public:
    Result<CapturedOutput, RunError> run_capture(const Cmd& cmd) override {
        if (auto refused = check_cmd(cmd)) return fail(std::move(*refused));
        auto input = open_null(GENERIC_READ);
        if (!input) return fail(input.error());
        auto out = make_pipe();
        if (!out) return fail(out.error());
        auto err = make_pipe();
        if (!err) return fail(err.error());
        auto out_end = read_end(std::move(out->read));
        if (!out_end) return fail(out_end.error());
        auto err_end = read_end(std::move(err->read));
        if (!err_end) return fail(err_end.error());
        auto child = start(cmd, {input->get(), out->write.get(), err->write.get()}, CREATE_NO_WINDOW, true);
        if (!child) return fail(child.error());
        // The pipes end when the child's tree lets go of them.
        out->write.reset();
        err->write.reset();
        try {
            return collect(cmd, *child, std::move(*out_end), std::move(*err_end));
        } catch (const std::exception& e) {
            child->end_tree();
            return fail(exception_failure(e));
        }
    }

    Result<CapturedOutput, RunError> run_with_timeout(const Cmd& cmd, const OutputSink& sink) override {
        if (auto refused = check_cmd(cmd)) return fail(std::move(*refused));
        auto input = open_null(GENERIC_READ);
        if (!input) return fail(input.error());
        auto pipe = make_pipe();
        if (!pipe) return fail(pipe.error());
        auto err_end = inheritable_copy(pipe->write.get());
        if (!err_end) return fail(err_end.error());
        auto event = make_event();
        if (!event) return fail(event.error());
        const auto started_at = steady_clock::now();
        auto child = start(cmd, {input->get(), pipe->write.get(), err_end->get()}, CREATE_NO_WINDOW, true);
        if (!child) return fail(child.error());
        pipe->write.reset();
        err_end->reset();

        std::optional<Watchdog> watchdog;
        CapturedOutput output;
        try {
            if (cmd.timeout) watchdog.emplace(*cmd.timeout, *child);
            const auto deadline = cmd.timeout ? cmd.timeout->deadline_after(started_at) : std::nullopt;
            // Reading goes on until a grace after the child ended, so that a process it left behind
            // holding the output cannot hold the run, and with a limit at most until the deadline's grace.
            std::optional<steady_clock::time_point> until;
            if (deadline) until = *deadline + kGrace;
            bool child_ended = false;
            char chunk[kChunk];
            DWORD n = 0;
            for (;;) {
                const HANDLE wake = child_ended ? nullptr : child->process.get();
                const Read read = read_chunk(pipe->read.get(), event->get(), wake, until, chunk, n);
                if (read.result == ReadResult::Ended) break;
                if (read.result == ReadResult::Failed) {
                    child->end_tree();
                    return fail(RunError{win::os_error(read.error)});
                }
                if (read.result == ReadResult::Stopped) {
                    if (child_ended || WaitForSingleObject(child->process.get(), 0) != WAIT_OBJECT_0) break;
                    child_ended = true;
                    const auto grace = steady_clock::now() + kGrace;
                    if (!until || grace < *until) until = grace;
                    continue;
                }
                if (n == 0) continue;
                keep_output(output.stdout_bytes, std::string_view(chunk, n), cmd.output_limit, output.cut);
                sink(std::string_view(chunk, n));
            }
        } catch (...) {
            // Nobody reads the output any more, so the child's tree must not live on.
            child->end_tree();
            return fail(sink_failure(std::current_exception()));
        }
        output.exit_code = child->wait_exit_code();
        output.timed_out = watchdog && watchdog->finish();
        return output;
    }

    Result<void> run_simple(const Cmd& cmd) override {
        if (auto refused = check_cmd(cmd)) return fail(refused->to_io_error());
        auto input = open_null(GENERIC_READ);
        if (!input) return fail(input.error().to_io_error());
        auto output = open_null(GENERIC_WRITE);
        if (!output) return fail(output.error().to_io_error());
        auto child = start(cmd, {input->get(), output->get(), output->get()}, 0, false);
        if (!child) return fail(child.error().to_io_error());
        return {};
    }

private:
    static Result<CapturedOutput, RunError> collect(const Cmd& cmd, const Child& child, ReadEnd out,
                                                    ReadEnd err) {
        PipeReader out_reader(std::move(out.pipe), std::move(out.event), std::move(out.stop),
                              cmd.output_limit);
        PipeReader err_reader(std::move(err.pipe), std::move(err.event), std::move(err.stop),
                              cmd.output_limit);
        const DWORD wait = cmd.timeout ? cmd.timeout->wait_milliseconds() : INFINITE;
        const bool timed_out = WaitForSingleObject(child.process.get(), wait) != WAIT_OBJECT_0;
        if (timed_out) child.end_tree();
        const std::int32_t exit_code = child.wait_exit_code();
        // Once the tree is ended, or the child has ended in time, whatever still holds the output open
        // has a grace to let go of it; the time limit is the child's, not theirs.
        const auto give_up = steady_clock::now() + kGrace;
        for (PipeReader* reader : {&out_reader, &err_reader}) {
            if (!reader->wait_until(give_up)) reader->stop();
        }
        CapturedOutput output{out_reader.take(), err_reader.take(), exit_code, false,
                              out_reader.cut() || err_reader.cut()};
        for (const PipeReader* reader : {&out_reader, &err_reader}) {
            if (reader->failure() != 0) return fail(RunError{win::os_error(reader->failure())});
        }
        if (timed_out)
            return fail(RunError{TimedOut{std::move(output.stdout_bytes), std::move(output.stderr_bytes)}});
        return output;
    }
};

} // namespace

std::shared_ptr<ProcessRunner> make_platform_runner() {
    return std::make_shared<RealRunner>();
}

} // namespace kes::system::proc

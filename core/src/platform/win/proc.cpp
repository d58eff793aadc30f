#include "system/proc.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

#include "platform/win/win_text.h"
#include "thread_name.h"

namespace kes::platform {

std::optional<std::string> system_directory() {
    constexpr UINT kUnits = 32768;
    std::wstring buffer(kUnits, L'\0');
    const UINT count = GetSystemDirectoryW(buffer.data(), kUnits);
    if (count == 0 || count >= kUnits || buffer[0] == L'\0') return std::nullopt;
    buffer.resize(count);
    return win::narrow(buffer);
}

} // namespace kes::platform

namespace kes::system::proc {

namespace {

namespace win = platform::win;
using std::chrono::steady_clock;

// Once the deadline has ended the child's tree, a process that left the tree may still hold the
// output open; reading stops this long afterwards.
constexpr auto kGrace = std::chrono::milliseconds(500);
// A cancelled read may be followed by a new one; cancelling repeats at this pace until reading ends.
constexpr auto kCancelRetry = std::chrono::milliseconds(20);
constexpr DWORD kChunk = 4096;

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

Handle current_thread() {
    HANDLE self = nullptr;
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &self, 0, FALSE,
                    DUPLICATE_SAME_ACCESS);
    return Handle(self);
}

struct Pipe {
    Handle read;
    Handle write; // inheritable
};

Result<Pipe, RunError> make_pipe() {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
    if (!CreatePipe(&read, &write, nullptr, 0)) return fail(last_failure());
    Pipe pipe{Handle(read), Handle(write)};
    if (!SetHandleInformation(write, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) return fail(last_failure());
    return pipe;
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
// meant to outlive it; whatever does so is not ended at the deadline.
Handle make_tree_job() {
    Handle job(CreateJobObjectW(nullptr, nullptr));
    if (!job) return job;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_BREAKAWAY_OK;
    SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);
    return job;
}

struct Child {
    Handle process;
    Handle job; // the child's tree, for runs with a time limit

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
    if (track_tree) child.job = make_tree_job();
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
        if (!AssignProcessToJobObject(child.job.get(), started.hProcess)) child.job.reset();
        ResumeThread(started.hThread);
    }
    return child;
}

// Reads one pipe to its end on a thread of its own.
class PipeReader {
public:
    explicit PipeReader(Handle pipe)
        : pipe_(std::move(pipe)), thread_(thread_name::start([this] { run(); })) {}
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

    // Stops reading, cancelling a blocked read until the thread has let go of the pipe.
    void stop() {
        stop_ = true;
        std::unique_lock lock(mutex_);
        while (!ended_) {
            if (thread_handle_) CancelSynchronousIo(thread_handle_.get());
            ended_cv_.wait_for(lock, kCancelRetry);
        }
    }

    std::string take() {
        thread_.join();
        return std::move(bytes_);
    }

private:
    void run() {
        try {
            {
                const std::lock_guard lock(mutex_);
                thread_handle_ = current_thread();
            }
            char chunk[kChunk];
            DWORD n = 0;
            while (!stop_ && ReadFile(pipe_.get(), chunk, kChunk, &n, nullptr))
                bytes_.append(chunk, n);
        } catch (...) {
            bytes_.clear();
        }
        pipe_.reset();
        const std::lock_guard lock(mutex_);
        ended_ = true;
        ended_cv_.notify_all();
    }

    Handle pipe_;
    std::mutex mutex_;
    std::condition_variable ended_cv_;
    bool ended_ = false;
    Handle thread_handle_;
    std::atomic<bool> stop_{false};
    std::string bytes_;
    std::thread thread_; // last, so that it starts once everything it uses exists
};

// Ends the child's tree when the time limit passes before the run is over; when output is still
// held open a grace later, it makes the caller's reading stop.
class Watchdog {
public:
    Watchdog(TimeLimit limit, const Child& child)
        : child_(child), caller_(current_thread()),
          thread_(thread_name::start([this, limit] { watch(limit); })) {}
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    ~Watchdog() { finish(); }

    bool reading_stopped() const { return stop_reading_; }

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
            child_.end_tree();
            fired_ = true;
            if (done_cv_.wait_for(lock, kGrace, is_done)) return;
            stop_reading_ = true;
            while (!done_cv_.wait_for(lock, kCancelRetry, is_done))
                CancelSynchronousIo(caller_.get());
        } catch (...) {
            // A watchdog that failed has not ended anything; the run then goes on without a limit.
        }
    }

    const Child& child_;
    Handle caller_;
    std::mutex mutex_;
    std::condition_variable done_cv_;
    bool done_ = false;
    bool fired_ = false;
    std::atomic<bool> stop_reading_{false};
    std::thread thread_; // last, so that it starts once everything it uses exists
};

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
        const auto started_at = steady_clock::now();
        auto child = start(cmd, {input->get(), out->write.get(), err->write.get()}, CREATE_NO_WINDOW,
                           cmd.timeout.has_value());
        if (!child) return fail(child.error());
        // The pipes end when the child's tree lets go of them.
        out->write.reset();
        err->write.reset();
        const auto deadline = cmd.timeout ? cmd.timeout->deadline_after(started_at) : std::nullopt;
        try {
            return collect(cmd, *child, std::move(out->read), std::move(err->read), deadline);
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
        auto child = start(cmd, {input->get(), pipe->write.get(), err_end->get()}, CREATE_NO_WINDOW,
                           cmd.timeout.has_value());
        if (!child) return fail(child.error());
        pipe->write.reset();
        err_end->reset();

        std::optional<Watchdog> watchdog;
        try {
            if (cmd.timeout) watchdog.emplace(*cmd.timeout, *child);
        } catch (const std::exception& e) {
            child->end_tree();
            return fail(exception_failure(e));
        }
        CapturedOutput output;
        char chunk[kChunk];
        DWORD n = 0;
        while (!(watchdog && watchdog->reading_stopped()) &&
               ReadFile(pipe->read.get(), chunk, kChunk, &n, nullptr)) {
            if (n == 0) continue;
            output.stdout_bytes.append(chunk, n);
            sink(std::string_view(chunk, n));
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
    static Result<CapturedOutput, RunError> collect(const Cmd& cmd, const Child& child, Handle out,
                                                    Handle err,
                                                    std::optional<steady_clock::time_point> deadline) {
        PipeReader out_reader(std::move(out));
        PipeReader err_reader(std::move(err));
        const DWORD wait = cmd.timeout ? cmd.timeout->wait_milliseconds() : INFINITE;
        bool timed_out = WaitForSingleObject(child.process.get(), wait) != WAIT_OBJECT_0;
        if (timed_out) child.end_tree();
        const std::int32_t exit_code = child.wait_exit_code();
        if (!timed_out && deadline &&
            !(out_reader.wait_until(*deadline) && err_reader.wait_until(*deadline))) {
            // The child ended in time, but something it started holds its output open past the limit.
            child.end_tree();
            timed_out = true;
        }
        if (timed_out) {
            const auto give_up = steady_clock::now() + kGrace;
            for (PipeReader* reader : {&out_reader, &err_reader}) {
                if (!reader->wait_until(give_up)) reader->stop();
            }
        }
        CapturedOutput output{out_reader.take(), err_reader.take(), exit_code, false};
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

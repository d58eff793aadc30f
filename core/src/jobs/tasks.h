#pragma once
// Background jobs: every slow operation of a page runs as a named job on a thread of its own. The
// task registry records the running jobs (and apart from them the changes and the read-only checks)
// for the busy rules; a job's outcome returns to the UI thread through the poster, and the job leaves
// the registry only after its continuation has run there.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <variant>

#include "base/io_error.h"
#include "base/panic.h"
#include "base/result.h"
#include "base/services.h"
#include "i18n/msg.h"

namespace kes::jobs {

using JobId = std::uint64_t;

enum class JobKind {
    Change, // changes the machine; further changes must wait for it
    Check,  // a read-only check
    Plain,  // only reads, but is not a read-only check for the busy rules
};

class TaskRegistry {
public:
    // Takes the next id (the first is 1) and records it under the kind.
    JobId add(JobKind kind);
    void remove(JobId id);

    bool jobs_running() const;
    std::size_t changes_running() const;
    // Whether a change is being made besides the asker's own: own is how many of the running changes
    // are the asker's. What every busy rule asks before it starts a change.
    bool another_change_running(std::size_t own = 0) const;
    // True when a running job is not a read-only check.
    bool non_check_running() const;

private:
    mutable std::mutex mutex_;
    JobId last_id_ = 0;                 // guarded by mutex_
    std::unordered_set<JobId> all_;     // guarded by mutex_
    std::unordered_set<JobId> changes_; // guarded by mutex_
    std::unordered_set<JobId> checks_;  // guarded by mutex_
};

// The page's progress receiver; only ever called on the UI thread.
using ProgressSink = std::function<void(std::int32_t step, const std::string& text)>;

class JobContext {
public:
    JobContext(std::shared_ptr<UiPoster> poster, std::optional<ProgressSink> progress)
        : poster_(std::move(poster)), progress_(std::move(progress)) {}

    // Hands one step to the page on the UI thread; without a sink the text is dropped.
    void report(std::int32_t step, std::string text) const;
    UiPoster& poster() const { return *poster_; }

private:
    std::shared_ptr<UiPoster> poster_;
    std::optional<ProgressSink> progress_;
};

// Renders the message in the UI language and reports the step's low 32 bits unchanged.
void report_step_optimize(const JobContext& context, std::uint64_t step, const i18n::Msg& msg);

// The text of a caught failure: the exception's own text, a thrown text, else "Unexpected error".
std::string panic_text(const std::exception_ptr& payload);

template <class T> class JobOutcome {
public:
    enum class Kind { Ok, Err, Panic };
    struct Err {
        std::string text;
    };
    struct Panic {
        std::string text;
    };

    static JobOutcome ok(T value) { return JobOutcome(std::in_place_index<0>, std::move(value)); }
    static JobOutcome err(std::string text) {
        return JobOutcome(std::in_place_index<1>, Err{std::move(text)});
    }
    static JobOutcome panic(std::string text) {
        return JobOutcome(std::in_place_index<2>, Panic{std::move(text)});
    }

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool is_ok() const { return kind() == Kind::Ok; }
    T& value() { return std::get<0>(v_); }
    const T& value() const { return std::get<0>(v_); }
    // The error or panic text.
    const std::string& text() const {
        return kind() == Kind::Err ? std::get<1>(v_).text : std::get<2>(v_).text;
    }

private:
    template <std::size_t I, class V>
    JobOutcome(std::in_place_index_t<I> i, V&& v) : v_(i, std::forward<V>(v)) {}
    std::variant<T, Err, Panic> v_;
};

namespace detail {

template <class R> struct ResultTraits {
    static constexpr bool is_result = false;
    using Value = R;
};
template <class T, class E> struct ResultTraits<Result<T, E>> {
    static constexpr bool is_result = true;
    using Value = T;
};

inline std::string error_text(const std::string& text) {
    return text;
}
inline std::string error_text(const IoError& error) {
    return error.text;
}
std::string error_text(const i18n::Msg& msg);

void log_failure(const std::string& name, const std::string& text);
void log_panic(const std::string& name, const std::string& text);
void log_start_failure(const std::string& name, const std::string& text);

inline constexpr std::size_t kJobStackBytes = 2 * 1024 * 1024;

// The work's value, error or panic, with the failure logged under the job's name.
template <class T, class Work>
JobOutcome<T> run_guarded(const std::string& name, Work& work, JobContext& context) {
    using R = std::invoke_result_t<Work&, JobContext&>;
    try {
        if constexpr (ResultTraits<R>::is_result) {
            R result = work(context);
            if (result.ok()) return JobOutcome<T>::ok(std::move(result).value());
            std::string text = error_text(result.error());
            log_failure(name, text);
            return JobOutcome<T>::err(std::move(text));
        } else {
            return JobOutcome<T>::ok(work(context));
        }
    } catch (...) {
        const std::exception_ptr payload = std::current_exception();
        base::panic::report(base::panic::describe(payload));
        std::string text = panic_text(payload);
        log_panic(name, text);
        return JobOutcome<T>::panic(std::move(text));
    }
}

} // namespace detail

// Starts a detached thread; the error is the system's reason. Tests put a refusing one in place.
using ThreadStarter =
    std::function<Result<void, std::string>(std::size_t stack_bytes, std::function<void()> body)>;

ThreadStarter platform_thread_starter();

// The jobs handle of one main window: its poster and its task registry.
class Tasks {
public:
    explicit Tasks(std::shared_ptr<UiPoster> poster, ThreadStarter starter = platform_thread_starter());

    const std::shared_ptr<UiPoster>& poster() const { return poster_; }
    const std::shared_ptr<TaskRegistry>& registry() const { return registry_; }

    // Called on the UI thread. Runs work (JobContext&) -> value or Result<value, error> on a thread
    // named "job {name}", then continuation (JobOutcome<value>) on the UI thread. When the thread
    // cannot start, the continuation receives an Err with the system's reason.
    template <class Work, class Continuation>
    void spawn(std::string name, JobKind kind, std::optional<ProgressSink> progress, Work work,
               Continuation continuation) const;

    // Starts body on a detached thread named "job {name}" with the jobs' 2 MiB stack.
    Result<void, std::string> start_thread(const std::string& name, std::function<void()> body) const;

    // Runs the continuation under a guard, then takes the job out of the registry.
    static void finish_job(const std::function<void()>& continuation, TaskRegistry& registry, JobId id);

private:
    // Registers the job, then starts body(id) on a thread named after it; when the thread is
    // refused, logs it and calls on_refused(id, reason).
    void start(const std::string& name, JobKind kind, std::function<void(JobId)> body,
               std::function<void(JobId, std::string)> on_refused) const;

    std::shared_ptr<UiPoster> poster_;
    std::shared_ptr<TaskRegistry> registry_;
    ThreadStarter starter_;
};

template <class Work, class Continuation>
void Tasks::spawn(std::string name, JobKind kind, std::optional<ProgressSink> progress, Work work,
                  Continuation continuation) const {
    using R = std::invoke_result_t<Work&, JobContext&>;
    using T = typename detail::ResultTraits<R>::Value;
    // The continuation is shared between the thread's body and the refusal path; whichever runs
    // moves it into the delivery, so it lives and dies on the UI thread.
    auto next = std::make_shared<Continuation>(std::move(continuation));
    auto deliver = [poster = poster_, registry = registry_](JobId id, std::shared_ptr<Continuation> next,
                                                            JobOutcome<T> outcome) {
        poster->post([registry, id, next = std::move(next), outcome = std::move(outcome)]() mutable {
            finish_job([&] { (*next)(std::move(outcome)); }, *registry, id);
        });
    };
    auto body = [poster = poster_, name, progress = std::move(progress), work = std::move(work), next,
                 deliver](JobId id) mutable {
        JobContext context(poster, std::move(progress));
        JobOutcome<T> outcome = detail::run_guarded<T>(name, work, context);
        deliver(id, std::move(next), std::move(outcome));
    };
    start(name, kind, std::move(body), [deliver, next](JobId id, std::string reason) mutable {
        deliver(id, std::move(next), JobOutcome<T>::err(std::move(reason)));
    });
}

} // namespace kes::jobs

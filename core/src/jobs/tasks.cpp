/*
 * Runs each job on a thread of its own and keeps the sets of running jobs that the busy rules
 * consult. Tasks::start registers a job before asking for its thread, the thread's body carries
 * the id, and finish_job takes that id out once the continuation has returned or thrown. One mutex
 * guards the registry's sets, so they can be asked from one thread while another adds or removes a
 * job.
 */
#include "jobs/tasks.h"

#include "base/logging.h"
#include "base/thread_name.h"
#include "platform/thread.h"

namespace kes::jobs {

namespace {

constexpr std::string_view kTarget = "kes_core::tasks";

std::string render_current(const i18n::Msg& msg) {
    return i18n::render(msg, i18n::current_lang());
}

} // namespace

JobId TaskRegistry::add(JobKind kind) {
    std::lock_guard lock(mutex_);
    const JobId id = ++last_id_;
    all_.insert(id);
    // A Plain job is recorded in all_ alone, so non_check_running reports it although
    // changes_running does not count it.
    if (kind == JobKind::Change) changes_.insert(id);
    if (kind == JobKind::Check) checks_.insert(id);
    return id;
}

void TaskRegistry::remove(JobId id) {
    std::lock_guard lock(mutex_);
    // The kind is not needed here, because erasing an id that a set does not hold does nothing.
    all_.erase(id);
    changes_.erase(id);
    checks_.erase(id);
}

bool TaskRegistry::jobs_running() const {
    std::lock_guard lock(mutex_);
    return !all_.empty();
}

std::size_t TaskRegistry::changes_running() const {
    std::lock_guard lock(mutex_);
    return changes_.size();
}

bool TaskRegistry::another_change_running(std::size_t own) const {
    // With own = 1, one running change gives false and two give true.
    return changes_running() > own;
}

bool TaskRegistry::non_check_running() const {
    std::lock_guard lock(mutex_);
    if (all_.empty()) return false;
    if (checks_.empty()) return true;
    for (const JobId id : all_) {
        if (!checks_.contains(id)) return true;
    }
    return false;
}

void JobContext::report(std::int32_t step, std::string text) const {
    if (!progress_) return;
    // The posted call holds its own copy of the sink, because the JobContext lives on the job's
    // thread and may be gone by the time the UI thread runs it.
    poster_->post([sink = *progress_, step, text = std::move(text)] { sink(step, text); });
}

void report_step_optimize(const JobContext& context, std::uint64_t step, const i18n::Msg& msg) {
    // Step 4294967295 arrives as -1, and step 4294967296 as 0.
    context.report(static_cast<std::int32_t>(static_cast<std::uint32_t>(step)), render_current(msg));
}

std::string panic_text(const std::exception_ptr& payload) {
    try {
        // Rethrowing is how the type of the stored exception is found; the last handler takes
        // whatever is neither an exception nor text.
        std::rethrow_exception(payload);
    } catch (const std::exception& e) {
        return e.what();
    } catch (const char* text) {
        return text;
    } catch (const std::string& text) {
        return text;
    } catch (...) {
        return "Unexpected error";
    }
}

namespace detail {

std::string error_text(const i18n::Msg& msg) {
    return i18n::render(msg, i18n::Lang::En);
}

void log_failure(const std::string& name, const std::string& text) {
    base::logging::error(kTarget, "Background job failed: {}\n{}", name, text);
}

void log_panic(const std::string& name, const std::string& text) {
    base::logging::error(kTarget, "Background job failed: {}\npanic: {}", name, text);
}

void log_start_failure(const std::string& name, const std::string& text) {
    base::logging::error(kTarget, "Background job couldn't start: {}: {}", name, text);
}

} // namespace detail

ThreadStarter platform_thread_starter() {
    return platform::start_detached_thread;
}

Tasks::Tasks(std::shared_ptr<UiPoster> poster, ThreadStarter starter)
    : poster_(std::move(poster)), registry_(std::make_shared<TaskRegistry>()), starter_(std::move(starter)) {}

void Tasks::finish_job(const std::function<void()>& continuation, TaskRegistry& registry, JobId id) {
    try {
        continuation();
    } catch (...) {
        // A failing continuation must not keep the job registered for ever.
    }
    registry.remove(id);
}

Result<void, std::string> Tasks::start_thread(const std::string& name, std::function<void()> body) const {
    return starter_(detail::kJobStackBytes, [thread = "job " + name, body = std::move(body)]() mutable {
        base::thread_name::set(std::move(thread));
        body();
    });
}

void Tasks::start(const std::string& name, JobKind kind, std::function<void(JobId)> body,
                  std::function<void(JobId, std::string)> on_refused) const {
    // Registering first means that a job which ends quickly cannot be removed before it was added.
    const JobId id = registry_->add(kind);
    const auto started = start_thread(name, [id, body = std::move(body)]() mutable { body(id); });
    if (started.ok()) return;
    detail::log_start_failure(name, started.error());
    // The id is still registered at this point; the handler from spawn posts an Err outcome whose
    // finish_job removes it.
    on_refused(id, started.error());
}

} // namespace kes::jobs

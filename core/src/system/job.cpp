#include "system/job.h"

#include "base/logging.h"

namespace kes::system::job {

namespace {

constexpr std::string_view kTarget = "kes_core::system::job";

// Creates the job, limits it and joins it; the job only when all three worked.
Result<JobHandle> make_own_job(JobObjects& jobs) {
    auto job = jobs.create();
    if (!job) return job;
    auto limited = jobs.set_limit_flags(*job, kKillOnJobClose | kBreakawayOk);
    if (limited) limited = jobs.assign_current_process(*job);
    if (!limited) {
        jobs.close(*job);
        return fail(limited.error());
    }
    return job;
}

} // namespace

void JobSlot::setup() {
    std::lock_guard lock(mutex_);
    if (job_) return;
    if (!jobs_) {
        base::logging::info(
            kTarget, "No job object on this platform; a program started without waiting outlives the app");
        return;
    }
    auto job = make_own_job(*jobs_);
    if (!job) {
        base::logging::warn(kTarget, "Child processes won't end with the app: job setup failed ({})",
                            job.error().text);
        return;
    }
    job_ = *job;
}

void JobSlot::set_kill_on_close(bool on) {
    std::lock_guard lock(mutex_);
    if (!job_) return;
    const auto changed = jobs_->set_limit_flags(*job_, kBreakawayOk | (on ? kKillOnJobClose : 0));
    if (!changed)
        base::logging::warn(kTarget, "Couldn't change the job's kill-on-close flag ({})",
                            changed.error().text);
}

JobState JobSlot::state() {
    std::lock_guard lock(mutex_);
    if (!jobs_) return JobState::NotOnThisPlatform;
    return job_ ? JobState::Active : JobState::Missing;
}

JobSlot& process_slot() {
    static JobSlot slot(make_platform_job_objects());
    return slot;
}

void setup() {
    process_slot().setup();
}

void set_kill_on_close(bool on) {
    process_slot().set_kill_on_close(on);
}

} // namespace kes::system::job

#pragma once
// The job object the process puts itself into at start, so that the programs it runs end with it;
// kill-on-close is switched off around an elevated relaunch.
//
//   system::job::setup();                   // once at start-up, after the log is open
//   system::job::set_kill_on_close(false);  // before starting the copy that must outlive this one

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "base/result.h"

namespace kes::system::job {

inline constexpr std::uint32_t kBreakawayOk = 0x800;
inline constexpr std::uint32_t kKillOnJobClose = 0x2000;

using JobHandle = std::uintptr_t;

// The job objects of the platform.
class JobObjects {
public:
    virtual ~JobObjects() = default;
    virtual Result<JobHandle> create() = 0;
    // Writes the extended limits: all zero except the limit flags.
    virtual Result<void> set_limit_flags(JobHandle job, std::uint32_t flags) = 0;
    virtual Result<void> assign_current_process(JobHandle job) = 0;
    virtual void close(JobHandle job) = 0;
};

// CreateJobObjectW and friends; none on Linux, where no job object is used (a child started without
// waiting is detached and outlives the program).
std::shared_ptr<JobObjects> make_platform_job_objects();

enum class JobState { Active, Missing, NotOnThisPlatform };

// A slot that holds the process's job once set-up succeeded. The process has one (below); tests make
// their own over a fake.
class JobSlot {
public:
    explicit JobSlot(std::shared_ptr<JobObjects> jobs) : jobs_(std::move(jobs)) {}

    // Creates the job with kill-on-close and breakaway allowed and puts this process into it; a failure
    // is logged and leaves the slot empty. Does nothing when the slot holds a job.
    void setup();
    // Kill-on-close on or off, breakaway always allowed. Nothing without a job.
    void set_kill_on_close(bool on);
    JobState state();

private:
    std::shared_ptr<JobObjects> jobs_;
    std::mutex mutex_;
    std::optional<JobHandle> job_; // guarded by mutex_
};

// The process's own slot.
JobSlot& process_slot();
void setup();
void set_kill_on_close(bool on);

} // namespace kes::system::job

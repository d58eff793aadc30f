#include "system/job.h"

#include <windows.h>

#include "platform/win/win_text.h"

namespace kes::system::job {

namespace {

namespace win = platform::win;

HANDLE as_handle(JobHandle job) {
    return reinterpret_cast<HANDLE>(job);
}

class RealJobObjects final : public JobObjects {
public:
    Result<JobHandle> create() override {
        const HANDLE job = CreateJobObjectW(nullptr, nullptr);
        if (!job) return fail(win::last_error());
        return reinterpret_cast<JobHandle>(job);
    }

    Result<void> set_limit_flags(JobHandle job, std::uint32_t flags) override {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = flags;
        if (!SetInformationJobObject(as_handle(job), JobObjectExtendedLimitInformation, &limits,
                                     sizeof limits))
            return fail(win::last_error());
        return {};
    }

    Result<void> assign_current_process(JobHandle job) override {
        if (!AssignProcessToJobObject(as_handle(job), GetCurrentProcess())) return fail(win::last_error());
        return {};
    }

    void close(JobHandle job) override { CloseHandle(as_handle(job)); }
};

} // namespace

std::shared_ptr<JobObjects> make_platform_job_objects() {
    return std::make_shared<RealJobObjects>();
}

} // namespace kes::system::job

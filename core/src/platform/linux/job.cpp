#include "system/job.h"

namespace kes::system::job {

// Linux has no job objects; the runner's children are not tied to the program's life.
std::shared_ptr<JobObjects> make_platform_job_objects() {
    return nullptr;
}

} // namespace kes::system::job

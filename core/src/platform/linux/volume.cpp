#include "platform/volume.h"

#include <sys/statvfs.h>

#include <cerrno>

#include "platform/linux/errno_error.h"
#include "platform/linux/sim_pc.h"

namespace kes::platform {

Result<VolumeSpace> volume_space(std::string_view root) {
    const auto host = sim::to_host(root);
    if (!host) return fail(errno_error(ENOENT));
    struct statvfs figures {};
    if (statvfs(host->c_str(), &figures) != 0) return fail(errno_error(errno));
    const auto space = space_from_blocks(figures.f_blocks, figures.f_bfree, figures.f_frsize);
    if (!space) return fail(errno_error(EOVERFLOW));
    return *space;
}

} // namespace kes::platform

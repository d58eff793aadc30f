#include "platform/volume.h"

#include "platform/win/win_text.h"

namespace kes::platform {

Result<VolumeSpace> volume_space(std::string_view root) {
    ULARGE_INTEGER caller_free{};
    ULARGE_INTEGER total{};
    ULARGE_INTEGER total_free{};
    if (!GetDiskFreeSpaceExW(win::wide(root).c_str(), &caller_free, &total, &total_free))
        return fail(win::last_error());
    return VolumeSpace{total.QuadPart, total_free.QuadPart};
}

} // namespace kes::platform

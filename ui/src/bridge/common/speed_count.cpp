/*
 * Packs and unpacks the count by a 32-bit shift: 5 on of 12 is (12 << 32) | 5.
 */
#include "bridge/common/speed_count.h"

namespace kes::ui::bridge::common {

SpeedCount speed_count(std::uint64_t summary) {
    return {static_cast<std::uint32_t>(summary), static_cast<std::uint32_t>(summary >> 32U)};
}

std::uint64_t speed_summary(SpeedCount count) {
    return (static_cast<std::uint64_t>(count.total) << 32U) | count.on;
}

} // namespace kes::ui::bridge::common

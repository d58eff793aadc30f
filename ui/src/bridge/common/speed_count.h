#pragma once
// The speed-settings count a speed reading of the Home data carries, as Home and the results view read it.

#include <cstdint>

namespace kes::ui::bridge::common {

// On in the low 32 bits of the summary, total in the high ones.
struct SpeedCount {
    std::uint32_t on = 0;
    std::uint32_t total = 0;
};
SpeedCount speed_count(std::uint64_t summary);
std::uint64_t speed_summary(SpeedCount count);

} // namespace kes::ui::bridge::common

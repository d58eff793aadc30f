#pragma once
// Figures of this process for the first-shown record.

#include <cstdint>

namespace kes::ui::platform {

// Whole milliseconds since the process was created; 0 when that can't be read or lies ahead.
std::uint64_t ms_since_process_created();
// The working set (resident memory) in bytes; 0 when it can't be read.
std::uint64_t working_set_bytes();

} // namespace kes::ui::platform

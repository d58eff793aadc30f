#pragma once
// Repairs of the Fix-it tools: the percent progress of the long streamed commands.

#include <cstdint>
#include <functional>

#include "i18n/msg.h"

namespace kes::repair {

// The state a percent_progress callback reads for one command; the caller sets last to -1 before it.
struct PercentProgress {
    std::int64_t& last; // the whole percent reported last for this command
    std::function<void(std::uint32_t value, i18n::Msg message)> progress;
    std::uint32_t base = 0; // 0 for the first command, 50 for the second
    i18n::Msg step;         // "Step 1 of 2: …"
};

// The line callback of run_streaming: the first percentage of the line ("20.0%", "12,5 %"), when it
// lies in 0-100 and its whole percent differs from last, is reported as base + percent / 2 with the
// text "{step} {pct}%".
void percent_progress(PercentProgress& state, const std::string& line);

} // namespace kes::repair

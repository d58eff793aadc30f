#pragma once
// The Fix-it tools: one repair run by its tool id, and the percent progress of the long streamed
// commands.

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "i18n/msg.h"
#include "repair_actions.h"
#include "repair_outcome.h"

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

// The eight tool ids, compared byte for byte.
inline constexpr std::array<std::string_view, 8> kToolIds = {"gpu",      "memory",  "bin", "icons",
                                                             "explorer", "memtest", "sfc", "internet"};

// The Windows+Ctrl+Shift+B chord that makes Windows restart the graphics driver.
inline constexpr std::array<KeyEvent, 8> kGpuResetKeys = {{
    {0x5B, 1},
    {0x11, 0},
    {0x10, 0},
    {0x42, 0},
    {0x42, 2},
    {0x10, 2},
    {0x11, 2},
    {0x5B, 3},
}};

// Runs one tool on the calling (job) thread, reporting its steps through progress. The error is
// "unknown tool" for an id not in kToolIds, or the icon cache listing's error (after File Explorer
// is back); every other problem is an outcome.
Result<RepairOutcome, std::string> run_tool(std::string_view id, RepairActions& actions,
                                            const Progress& progress);

// After File Explorer was ended: waits up to 4 s for it to come back, then starts it and waits up to
// 5 s more; true when it was seen running.
bool wait_until(RepairActions& actions);

} // namespace kes::repair

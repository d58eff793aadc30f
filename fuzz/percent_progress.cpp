// The percent reader of the repair's streamed commands on any line.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "repair/repair.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kes;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // Starts below any percentage; the check at the end still accepts -1, so a line that leaves it
    // untouched passes.
    std::int64_t last = -1;
    repair::PercentProgress state{last,
                                  [](std::uint32_t value, const i18n::Msg&) {
                                      if (value > 100) std::abort(); // 50 plus at most 100 / 2
                                  },
                                  50, i18n::Msg::text("Step 2 of 2: Checking system files…")};
    repair::percent_progress(state, text);
    // This is the command's own 0 to 100, not the overall figure given to the callback, which
    // starts at 50.
    if (last < -1 || last > 100) std::abort();
    return 0;
}

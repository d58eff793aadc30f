// The event XML reader on any output of the event-log tool, and the event id and time readers on any
// text.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "health/memhealth.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kes::health::memhealth;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto events = parse_events(text)) {
        for (const LoggedEvent& event : *events) {
            if (!std::isfinite(event.time)) std::abort();
            (void)classify(event);
        }
        (void)last_test(*events);
    }
    if (const auto id = parse_event_id(text);
        id && text.find_first_not_of("0123456789") == std::string_view::npos) {
        // Plain digits read back as themselves.
        i128 value = 0;
        for (char c : text)
            value = value * 10 + (c - '0');
        if (value != *id) std::abort();
    }
    if (const auto time = parse_event_time(text); time && (*time != std::floor(*time) || size < 19))
        std::abort();
    return 0;
}

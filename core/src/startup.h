#pragma once
// Startup programs: what the StartupApproved value of an entry says about it.

#include <optional>

#include "pyjson.h"

namespace kes::startup {

// The entry is switched on unless its decoded StartupApproved value is raw bytes ({"hex": …}) whose
// first byte is odd (03 off, 02 on). No value, another type, no bytes or bad hex all count as on.
bool approved_enabled(const std::optional<pyjson::JsonValue>& value);

} // namespace kes::startup

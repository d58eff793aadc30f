#pragma once
// Detached threads with a chosen stack size, started through the platform's own call so that a
// refusal comes back as an error instead of an exception.

#include <cstddef>
#include <functional>
#include <string>

#include "base/result.h"

namespace kes::platform {

// Starts body on a new thread that nobody joins; the error is the system's reason for a refusal.
Result<void, std::string> start_detached_thread(std::size_t stack_bytes, std::function<void()> body);

} // namespace kes::platform

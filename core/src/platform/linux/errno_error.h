#pragma once
// The error of a failed Linux call under the simulated PC, with the Windows code and message the
// same failure has on Windows, so both builds report alike.

#include "base/io_error.h"

namespace kes::platform {

IoError errno_error(int error);

} // namespace kes::platform

// The shortcut reader on any bytes: it must never read past them, and a target it gives is text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/utf.h"
#include "startup/shell_link.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string target =
        kes::startup::shell_link::target_path(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!kes::base::utf::is_valid_utf8(target)) std::abort();
    return 0;
}

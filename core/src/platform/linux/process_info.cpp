// Linux program files carry no version information, so every description is empty and rows are
// named by the process name.

#include "monitor/process_info.h"

namespace kes::monitor::process_info {

std::string read_file_description(const std::string&) {
    return {};
}

} // namespace kes::monitor::process_info

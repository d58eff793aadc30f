#include "system/process_memory.h"

namespace kes::system::process_memory {

std::vector<ProcessEntry> list_processes(ProcessMemory& processes) {
    return processes.snapshot();
}

std::vector<std::uint32_t> process_ids(ProcessMemory& processes) {
    std::vector<std::uint32_t> ids;
    for (const ProcessEntry& entry : processes.snapshot())
        ids.push_back(entry.pid);
    return ids;
}

} // namespace kes::system::process_memory

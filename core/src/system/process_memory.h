#pragma once
// The process list and working sets of the running programs.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kes::system::process_memory {

struct ProcessEntry {
    std::string name; // the executable's file name
    std::uint32_t pid = 0;
    friend bool operator==(const ProcessEntry&, const ProcessEntry&) = default;
};

// The running processes and their working sets, as the platform lets us reach them.
class ProcessMemory {
public:
    virtual ~ProcessMemory() = default;
    // All processes in the system's snapshot order; empty when no snapshot can be taken.
    virtual std::vector<ProcessEntry> snapshot() = 0;
    // Available physical memory in bytes; none when it can't be read.
    virtual std::optional<std::uint64_t> available_physical() = 0;
    // Empties the process's working set: the bytes it held just before (0 when that can't be read),
    // or none when the process can't be opened or emptied.
    virtual std::optional<std::uint64_t> empty_working_set(std::uint32_t pid) = 0;
    // False where other programs' working sets can't be emptied at all (the Linux stand-in).
    virtual bool can_trim() = 0;
};

std::shared_ptr<ProcessMemory> make_platform_process_memory();

std::vector<ProcessEntry> list_processes(ProcessMemory& processes);
std::vector<std::uint32_t> process_ids(ProcessMemory& processes);

} // namespace kes::system::process_memory

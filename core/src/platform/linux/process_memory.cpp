/*
 * Lists the host's processes and its available memory by reading /proc afresh at each call,
 * keeping nothing between calls. Trimming is answered with a fixed refusal.
 */
#include "system/process_memory.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace kes::system::process_memory {

namespace {

// The host's processes and memory. Linux offers no way to empty another program's working set, so
// nothing is trimmed and every process is counted as refused.
class ProcProcessMemory : public ProcessMemory {
public:
    std::vector<ProcessEntry> snapshot() override {
        std::vector<ProcessEntry> list;
        std::error_code ec;
        // An error while walking ends the loop, and the entries gathered so far are still
        // returned.
        for (std::filesystem::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
            const std::string pid = it->path().filename().string();
            // Only folders named wholly in digits are processes; others, such as "self", are
            // passed over.
            if (pid.empty() ||
                !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; })) {
                continue;
            }
            std::string name;
            // A process that ends before this read stays in the list with an empty name.
            std::getline(std::ifstream(it->path() / "comm"), name);
            list.push_back({name, static_cast<std::uint32_t>(std::stoul(pid))});
        }
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
        return list;
    }

    std::optional<std::uint64_t> available_physical() override {
        std::ifstream meminfo("/proc/meminfo");
        std::string name, unit;
        std::uint64_t kb = 0;
        // Takes three words at a time, name, number and unit: "MemAvailable: 2048 kB" gives
        // 2097152 bytes.
        while (meminfo >> name >> kb >> unit) {
            if (name == "MemAvailable:") return kb * 1024;
        }
        return std::nullopt;
    }

    std::optional<std::uint64_t> empty_working_set(std::uint32_t) override { return std::nullopt; }
    bool can_trim() override { return false; }
};

} // namespace

std::shared_ptr<ProcessMemory> make_platform_process_memory() {
    return std::make_shared<ProcProcessMemory>();
}

} // namespace kes::system::process_memory

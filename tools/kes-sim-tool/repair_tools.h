#pragma once
// The repair programs of the simulated PC: Dism.exe, sfc.exe, netsh.exe, ipconfig.exe, taskkill.exe
// and mdsched.exe, answered in the real tools' words (English or Brazilian Portuguese), progress
// bars redrawn with CR, sfc's output in UTF-16LE as the real checker writes it to a pipe.
//
// The state section "repair_tools": "fail" {name: code} makes a program end with that exit code
// ("dism", "sfc", "ipconfig", "taskkill", "mdsched", "netsh", or "netsh winsock" / "netsh int" for
// one of the two resets); "sfc_verdict" is what the checker finds: "clean" (the default), "repaired",
// "partly", "pending", "could_not_run" or "unclear".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/pyjson.h"

namespace kes::sim_tool {

struct RepairAnswer {
    std::uint32_t exit_code = 0;
    std::vector<std::string> chunks; // written one after the other, as the tool redraws its output
};

// Whether the name is one of these tools.
bool is_repair_tool(std::string_view tool);
// One run of the tool with these arguments; explorer_pid is the simulated File Explorer's process
// id (0 when none runs), which taskkill ends.
RepairAnswer repair_tool(const base::pyjson::JsonObject& section, bool portuguese, std::string_view tool,
                         const std::vector<std::string>& args, int explorer_pid);

} // namespace kes::sim_tool

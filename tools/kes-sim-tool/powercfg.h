#pragma once
// powercfg.exe as the simulated PC has it: the commands the program sends, answered in the real
// tool's words and layout, over the "power" section of a simulated state.
//
// The section: "active" (a plan's GUID text), "ac_power_mode" (present only where the system has a
// plugged-in power mode), and "plans", each {"guid", "name", "hidden" (optional: a plan the system
// keeps only as a source to copy), "settings": {subgroup: {setting: {"ac": N, "dc": N}}}}.

#include <string>
#include <vector>

#include "base/pyjson.h"

namespace kes::sim_tool {

struct ToolAnswer {
    int exit_code = 0;
    std::string out;      // CR LF line ends, as the real tool writes them
    bool changed = false; // the section was changed and must be saved
};

// Answers one run of powercfg.exe with these arguments, changing the section as the tool would.
ToolAnswer powercfg(base::pyjson::JsonObject& power, const std::vector<std::string>& args);

} // namespace kes::sim_tool

#pragma once
// winget.exe as the simulated PC has it: "--version", "list", "upgrade" and the install and update
// of one package, answered in the real tool's words and table layout, in English or Brazilian
// Portuguese, over the "apps" section of a simulated state.
//
// The section: "version" (of winget itself; before 1.4 it rejects "--disable-interactivity"),
// "installed" [{"name", "id", "version", "source", "pinned" (optional)}], "catalog" [{"name", "id",
// "version"}] (the newest versions the "winget" source offers), and "fail" {id: code}: an install or
// update of that package ends with that exit code and changes nothing; "hang_on" ["list", …]: a run
// of those commands answers nothing until it is stopped, as a winget stuck on its sources does.

#include <cstdint>
#include <string>
#include <vector>

#include "base/pyjson.h"

namespace kes::sim_tool {

struct WingetAnswer {
    std::uint32_t exit_code = 0;
    std::string out;      // UTF-8 with CR LF line ends, spinner and progress drawn as winget draws them
    bool changed = false; // the section was changed and must be saved
};

// Whether the run installs or updates a package, which takes a while.
bool winget_changes(const std::vector<std::string>& args);
// Whether the section makes this run hang.
bool winget_hangs(const base::pyjson::JsonObject& apps, const std::vector<std::string>& args);
// Answers one run of winget.exe with these arguments, changing the section as the tool would.
WingetAnswer winget(base::pyjson::JsonObject& apps, bool portuguese, const std::vector<std::string>& args);

} // namespace kes::sim_tool

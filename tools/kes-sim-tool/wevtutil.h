#pragma once
// wevtutil.exe as the simulated PC has it: "qe" (query events) of one log as XML, newest first with
// "/rd:true", over the "event_log" section of a simulated state.
//
// The section: one list per log name ("System": […]), each entry the XML of one event as Windows
// writes it, oldest first. A query picks events by their provider's name
// ("*[System[Provider[@Name='…']]]") and, when it asks for one, by their age
// ("TimeCreated[timediff(@SystemTime) <= MILLISECONDS]").

#include <string>
#include <vector>

#include "base/pyjson.h"
#include "powercfg.h"

namespace kes::sim_tool {

// Answers one run of wevtutil.exe with these arguments; now is the current time in Unix seconds.
ToolAnswer wevtutil(const base::pyjson::JsonObject& event_log, const std::vector<std::string>& args,
                    double now);

} // namespace kes::sim_tool

#pragma once
// Opening web, Settings, Store and mail links and existing local folders through File Explorer;
// every other target is refused. Refusals and failures are only logged.
//
//   system::open::open_target([&](const proc::Cmd& c) { return runner.run_simple(c); }, url);

#include <cstddef>
#include <string>
#include <string_view>

#include "system/proc.h"

namespace kes::system::open {

// Starts "explorer.exe" of the Windows folder with the trimmed target, outside the program's job,
// when the target is an allowed link or a drive path of an existing folder. Explorer reads commas and
// "/" switches in its argument itself, so a target holding a double quote or a control character is
// refused as well.
void open_target(const proc::StartFn& start, std::string_view target);

// The first characters (code points) of the text, at most limit.
std::string log_excerpt(std::string_view text, std::size_t limit);

} // namespace kes::system::open

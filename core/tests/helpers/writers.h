#pragma once
// Two copies of the writer program (helpers/writer.cpp) at once, for the tests of the locks that keep
// processes from losing each other's changes to a shared file.

#include <array>
#include <set>
#include <string>
#include <vector>

namespace kes::testing {

struct WriterRun {
    int exit_code = -1;
    std::string errors; // standard error, or why the copy could not be run
};

// Starts both copies, one with each argument list, before waiting for either, and waits for both. On
// Linux the program is first put on the simulated PC of the current root, where the runner starts it.
std::array<WriterRun, 2> run_writers_at_once(const std::array<std::vector<std::string>, 2>& args);

// The keys the copies given these prefixes set when each sets COUNT: the prefix and 0 to COUNT - 1.
std::set<std::string> keys_written(const std::array<std::string, 2>& prefixes, int count);

} // namespace kes::testing

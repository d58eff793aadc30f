#pragma once
// What the test child program needs of its platform.

#include <cstdint>
#include <string>
#include <vector>

namespace kes::test_child {

// The program's arguments after its own name, as UTF-8.
std::vector<std::string> arguments(int argc, char** argv);
// Standard output and error carry bytes, untranslated.
void use_binary_output();
// Starts this program again with the arguments, sharing standard output and error, without waiting.
// With escape the copy leaves the group of processes its runner tracks (job object, process group).
bool start_copy(const std::vector<std::string>& args, bool escape);
// True when the handle (a file descriptor on Linux) is open in this process.
bool is_open_handle(std::uint64_t value);

} // namespace kes::test_child

#pragma once
// Real faults under a run's reading of a child's output, made by the system rather than a stand-in.

#include <cstdint>
#include <functional>

namespace kes::testing {

#ifdef _WIN32
// Disconnects this process's server ends of pipes, which here only the runner makes, as a fault under
// it might: every read of them then fails. True when there was one.
bool disconnect_pipes();

// The error a read of a disconnected pipe fails with.
std::uint32_t disconnected_pipe_error();
#else
// Runs work on a thread of its own on which the system call fails with the error whenever its third
// argument (a read's byte count) is at least min_count. The filter stays with the thread and goes to
// the children it starts: the test child's loader reads 832 bytes at a time, less than a run's read.
// False when the filter could not be set.
bool with_failing_call(long call, std::uint32_t min_count, int error, const std::function<void()>& work);
#endif

} // namespace kes::testing

#pragma once
// Thread labels for the log: a per-thread name and a process-unique thread number.

#include <cstdint>
#include <optional>
#include <string>

namespace kes::thread_name {

// Names the calling thread (for example "job apps_scan").
void set(std::string name);
// The calling thread's name, when it was given one.
const std::optional<std::string>& get();
// True on the thread that started the process.
bool is_main_thread();
// The calling thread's number, counted from 1 (the main thread) in the order threads first ask.
std::uint64_t number();
// "MainThread" for the main thread (or a thread named "main"), the name when there is one,
// otherwise "ThreadId(N)".
std::string label();

} // namespace kes::thread_name

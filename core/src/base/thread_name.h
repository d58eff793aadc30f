#pragma once
// Thread labels for the log: a per-thread name and a process-unique thread number.

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace kes::base::thread_name {

// Names the calling thread (for example "job apps_scan").
void set(std::string name);
// The calling thread's name, when it was given one.
const std::optional<std::string>& get();
// True on the thread that started the process.
bool is_main_thread();
// The calling thread's number, counted from 1 (the main thread) in the order threads are created by
// start; a thread made some other way takes the next number when it first asks.
std::uint64_t number();
// "MainThread" for the main thread (or a thread named "main"), the name when there is one,
// otherwise "ThreadId(N)".
std::string label();

// Takes the next thread number; adopt gives it to the thread that runs.
std::uint64_t reserve_number();
void adopt_number(std::uint64_t number);

// A new thread running body, numbered now, when it is created.
template <class F> std::thread start(F&& body) {
    return std::thread([number = reserve_number(), body = std::forward<F>(body)]() mutable {
        adopt_number(number);
        body();
    });
}

} // namespace kes::base::thread_name

/*
 * A thread's name and number live in thread-local storage, while one atomic counter hands out the
 * numbers. A thread takes its number on first asking, unless it adopted a reserved one. The label
 * prefers the name, then the main thread's, then the number.
 */
#include "thread_name.h"

#include <atomic>
#include <thread>

#include <fmt/format.h>

namespace kes::base::thread_name {

namespace {

// Constant-initialised, so it already holds 1 when the initialiser of main_thread_id asks for a
// number.
std::atomic<std::uint64_t> next_number{1};

struct ThreadInfo {
    std::optional<std::string> name;
    std::uint64_t number = 0; // 0 until the thread has one
};

ThreadInfo& info() {
    thread_local ThreadInfo current;
    return current;
}

// Static initialisation runs on the main thread, so it takes number 1.
const std::thread::id main_thread_id = [] {
    number();
    return std::this_thread::get_id();
}();

} // namespace

void set(std::string name) {
    info().name = std::move(name);
}

const std::optional<std::string>& get() {
    return info().name;
}

bool is_main_thread() {
    return std::this_thread::get_id() == main_thread_id;
}

std::uint64_t number() {
    ThreadInfo& current = info();
    if (current.number == 0) current.number = reserve_number();
    return current.number;
}

std::uint64_t reserve_number() {
    return next_number.fetch_add(1);
}

// Overwrites a number the thread already has, so it belongs before the first number() call there.
void adopt_number(std::uint64_t number) {
    info().number = number;
}

std::string label() {
    const auto& name = get();
    if (name) return *name == "main" ? "MainThread" : *name;
    if (is_main_thread()) return "MainThread";
    return fmt::format("ThreadId({})", number());
}

} // namespace kes::base::thread_name

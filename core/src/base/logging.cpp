/*
 * Passes log records to one process-wide sink without locking on the logging path. The level limit
 * is tested first and the sink's own filter second, so a record needs the consent of both.
 */
#include "logging.h"

#include <atomic>
#include <mutex>

namespace kes::base::logging {

namespace {

std::mutex install_mutex;
std::shared_ptr<Sink> installed;     // written once, under install_mutex
std::atomic<Sink*> current{nullptr}; // read without a lock afterwards
// 0 lies below Error (1), so every level is held back until a limit is set.
std::atomic<int> max_level{0};

} // namespace

bool install(std::shared_ptr<Sink> sink) {
    std::lock_guard lock(install_mutex);
    // The first sink stays for good, because other threads may be using the raw pointer in
    // current.
    if (installed) return false;
    installed = std::move(sink);
    // The release store pairs with the acquire loads, so a thread that sees the pointer also sees
    // the finished sink.
    current.store(installed.get(), std::memory_order_release);
    return true;
}

void set_max_level(Level level) {
    max_level.store(static_cast<int>(level), std::memory_order_relaxed);
}

void log(Level level, std::string_view target, std::string_view message) {
    if (static_cast<int>(level) > max_level.load(std::memory_order_relaxed)) return;
    Sink* sink = current.load(std::memory_order_acquire);
    if (sink && sink->enabled(level)) sink->log(level, target, message);
}

bool enabled(Level level) {
    if (static_cast<int>(level) > max_level.load(std::memory_order_relaxed)) return false;
    const Sink* sink = current.load(std::memory_order_acquire);
    return sink && sink->enabled(level);
}

} // namespace kes::base::logging

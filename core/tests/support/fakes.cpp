/*
 * Implements the id counter and the file system with injected failures. A FaultyFs call asks its
 * hook first, if one is set; an error from the hook is returned with the real file system
 * untouched, and nullopt lets the call through.
 */
#include "support/fakes.h"

#include <fmt/format.h>

namespace kes::testing {

Result<std::string> CountingIds::new_id() {
    std::lock_guard lock(mutex_);
    // The lock keeps ids distinct across threads. The digits are hexadecimal, so the sixteenth id
    // ends in "10".
    return fmt::format("{:032x}", next_++);
}

Result<std::string> FaultyFs::read(std::string_view path, std::size_t max_bytes) {
    if (fail_read) {
        if (auto error = fail_read(path)) return fail(*error);
    }
    return RealFs::read(path, max_bytes);
}

Result<std::string> FaultyFs::create_temp(std::string_view folder, std::string_view prefix,
                                          std::string_view suffix, std::string_view bytes) {
    if (fail_create_temp) {
        if (auto error = fail_create_temp(folder)) return fail(*error);
    }
    return RealFs::create_temp(folder, prefix, suffix, bytes);
}

Result<void> FaultyFs::replace(std::string_view from, std::string_view to) {
    if (fail_replace) {
        if (auto error = fail_replace(from, to)) return fail(*error);
    }
    return RealFs::replace(from, to);
}

Result<platform::FileLock> FaultyFs::lock(std::string_view path) {
    if (fail_lock) {
        if (auto error = fail_lock(path)) return fail(*error);
    }
    return RealFs::lock(path);
}

IoError sharing_violation() {
    return IoError::from_os(
        32, "The process cannot access the file because it is being used by another process.");
}

} // namespace kes::testing

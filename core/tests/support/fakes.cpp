#include "support/fakes.h"

#include <fmt/format.h>

namespace kes::testing {

Result<std::string> CountingIds::new_id() {
    std::lock_guard lock(mutex_);
    return fmt::format("{:032x}", next_++);
}

Result<std::string> FaultyFs::read(std::string_view path) {
    if (fail_read) {
        if (auto error = fail_read(path)) return fail(*error);
    }
    return inner_->read(path);
}

Result<std::string> FaultyFs::create_temp(std::string_view folder, std::string_view prefix,
                                          std::string_view suffix, std::string_view bytes) {
    return inner_->create_temp(folder, prefix, suffix, bytes);
}

Result<void> FaultyFs::write(std::string_view path, std::string_view bytes) {
    return inner_->write(path, bytes);
}

Result<void> FaultyFs::replace(std::string_view from, std::string_view to) {
    if (fail_replace) {
        if (auto error = fail_replace(from, to)) return fail(*error);
    }
    return inner_->replace(from, to);
}

Result<void> FaultyFs::remove(std::string_view path) {
    return inner_->remove(path);
}

bool FaultyFs::exists(std::string_view path) {
    return inner_->exists(path);
}

Result<void> FaultyFs::create_dir_all(std::string_view path) {
    return inner_->create_dir_all(path);
}

Result<platform::FileLock> FaultyFs::lock(std::string_view path) {
    if (fail_lock) {
        if (auto error = fail_lock(path)) return fail(*error);
    }
    return inner_->lock(path);
}

IoError sharing_violation() {
    return IoError::from_os(
        32, "The process cannot access the file because it is being used by another process.");
}

} // namespace kes::testing

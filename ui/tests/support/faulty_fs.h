#pragma once
// The program's file system with the failures a test injects: a hook, when set, is asked before the call
// and an error it gives fails the call. The hooks run on the thread of the call, so what they use is
// their own to guard.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "base/file_system.h"
#include "base/services.h"

class FaultyFs final : public kes::FileSystem {
public:
    using Hook = std::function<std::optional<kes::IoError>(std::string_view path)>;

    explicit FaultyFs(std::shared_ptr<kes::FileSystem> inner =
                          std::make_shared<kes::RealFs>(std::make_shared<kes::RealIds>()))
        : inner_(std::move(inner)) {}

    Hook fail_read;
    Hook fail_write; // write and create_temp, by the path written
    Hook fail_lock;
    std::atomic<int> locks = 0; // lock calls, failed or not

    kes::Result<std::string> read(std::string_view path, std::size_t max_bytes) override {
        if (auto error = asked(fail_read, path)) return kes::fail(*error);
        return inner_->read(path, max_bytes);
    }
    kes::Result<std::string> create_temp(std::string_view folder, std::string_view prefix,
                                         std::string_view suffix, std::string_view bytes) override {
        if (auto error = asked(fail_write, folder)) return kes::fail(*error);
        return inner_->create_temp(folder, prefix, suffix, bytes);
    }
    kes::Result<void> write(std::string_view path, std::string_view bytes) override {
        if (auto error = asked(fail_write, path)) return kes::fail(*error);
        return inner_->write(path, bytes);
    }
    kes::Result<void> replace(std::string_view from, std::string_view to) override {
        return inner_->replace(from, to);
    }
    kes::Result<void> remove(std::string_view path) override { return inner_->remove(path); }
    bool exists(std::string_view path) override { return inner_->exists(path); }
    kes::Result<void> create_dir_all(std::string_view path) override { return inner_->create_dir_all(path); }
    kes::Result<kes::platform::FileLock> lock(std::string_view path) override {
        ++locks;
        if (auto error = asked(fail_lock, path)) return kes::fail(*error);
        return inner_->lock(path);
    }

private:
    static std::optional<kes::IoError> asked(const Hook& hook, std::string_view path) {
        return hook ? hook(path) : std::nullopt;
    }

    std::shared_ptr<kes::FileSystem> inner_;
};

// The error Windows gives for a write to a full disk.
inline kes::IoError disk_full() {
    return kes::IoError::from_os(112, "There is not enough space on the disk.");
}

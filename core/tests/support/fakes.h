#pragma once
// Small fakes of the services for tests.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/file_system.h"
#include "base/services.h"

namespace kes::testing {

// A clock at a fixed local time that records every sleep instead of waiting.
class FakeClock : public Clock {
public:
    LocalDateTime now{2025, 1, 5, 14, 3, 9, 0};
    std::vector<std::chrono::nanoseconds> sleeps;

    LocalDateTime local_now() override { return now; }
    double wall_now() override { return 1736085789.0; }
    std::chrono::nanoseconds monotonic_now() override { return {}; }
    void sleep(std::chrono::nanoseconds duration) override { sleeps.push_back(duration); }
};

// Ids counted up from 1, as 32 hex digits.
class CountingIds : public Ids {
public:
    Result<std::string> new_id() override;

private:
    std::mutex mutex_;
    unsigned next_ = 1;
};

// The real file system, but for the failures a test injects.
class FaultyFs : public RealFs {
public:
    using RealFs::RealFs;

    std::function<std::optional<IoError>(std::string_view path)> fail_read;
    std::function<std::optional<IoError>(std::string_view from, std::string_view to)> fail_replace;
    std::function<std::optional<IoError>(std::string_view path)> fail_lock;
    std::function<std::optional<IoError>(std::string_view folder)> fail_create_temp;

    Result<std::string> read(std::string_view path, std::size_t max_bytes) override;
    Result<std::string> create_temp(std::string_view folder, std::string_view prefix, std::string_view suffix,
                                    std::string_view bytes) override;
    Result<void> replace(std::string_view from, std::string_view to) override;
    Result<platform::FileLock> lock(std::string_view path) override;
};

// The error Windows gives for a file another program holds open.
IoError sharing_violation();

} // namespace kes::testing

#pragma once
// The real file system service: plain file operations that never write through a link.

#include <memory>

#include "services.h"

namespace kes {

class RealFs : public FileSystem {
public:
    // ids names the temporary files.
    explicit RealFs(std::shared_ptr<Ids> ids);

    Result<std::string> read(std::string_view path, std::size_t max_bytes) override;
    Result<std::string> create_temp(std::string_view folder, std::string_view prefix, std::string_view suffix,
                                    std::string_view bytes) override;
    Result<void> write(std::string_view path, std::string_view bytes) override;
    Result<void> replace(std::string_view from, std::string_view to) override;
    Result<void> remove(std::string_view path) override;
    bool exists(std::string_view path) override;
    Result<void> create_dir_all(std::string_view path) override;
    Result<platform::FileLock> lock(std::string_view path) override;

private:
    std::shared_ptr<Ids> ids_;
};

// Ids from the system's random generator, or from the given source of random bytes.
class RealIds : public Ids {
public:
    using RandomSource = bool (*)(unsigned char* buffer, std::size_t size);

    explicit RealIds(RandomSource source = nullptr);

    Result<std::string> new_id() override;

private:
    RandomSource source_;
};

// The system clock, local time from the platform's time-zone rules.
class RealClock : public Clock {
public:
    LocalDateTime local_now() override;
    double wall_now() override;
    std::chrono::nanoseconds monotonic_now() override;
    void sleep(std::chrono::nanoseconds duration) override;
};

} // namespace kes

#pragma once
// The service interfaces through which the core reaches the machine. Each has one real
// implementation per platform; any fake may stand in for it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/files.h"
#include "platform/process.h"

namespace kes {

namespace reg {
class Registry;
}
namespace system::proc {
class ProcessRunner;
}
namespace system::power {
class PowerControl;
}

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // The file's bytes, but never more than max_bytes + 1 of them: a file longer than max_bytes gives
    // that many, so that the caller knows it is over its bound without the whole file in memory.
    virtual Result<std::string> read(std::string_view path, std::size_t max_bytes) = 0;
    // Writes bytes to a new file "{prefix}{8 hex digits}{suffix}" in folder; returns its path.
    virtual Result<std::string> create_temp(std::string_view folder, std::string_view prefix,
                                            std::string_view suffix, std::string_view bytes) = 0;
    virtual Result<void> write(std::string_view path, std::string_view bytes) = 0;
    virtual Result<void> replace(std::string_view from, std::string_view to) = 0;
    virtual Result<void> remove(std::string_view path) = 0;
    virtual bool exists(std::string_view path) = 0;
    virtual Result<void> create_dir_all(std::string_view path) = 0;
    // Holds the lock file at path against other processes until the lock goes away, waiting a while for
    // another holder: around a read, change and write-back of a file that other processes change too.
    virtual Result<platform::FileLock> lock(std::string_view path) = 0;
};

using LocalDateTime = platform::LocalTime;

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDateTime local_now() = 0;
    // Seconds since 1970-01-01 00:00:00 UTC; 0.0 for an earlier clock.
    virtual double wall_now() = 0;
    // Time since the first reading of the process.
    virtual std::chrono::nanoseconds monotonic_now() = 0;
    virtual void sleep(std::chrono::nanoseconds duration) = 0;
};

struct MouseParams {
    std::int32_t threshold1 = 0;
    std::int32_t threshold2 = 0;
    std::int32_t acceleration = 0;
    friend bool operator==(const MouseParams&, const MouseParams&) = default;
};

// System parameters.
class Spi {
public:
    virtual ~Spi() = default;
    virtual Result<bool> get_flag(std::uint32_t action) = 0;
    virtual Result<void> set_flag(std::uint32_t action, bool value) = 0;
    virtual Result<bool> get_animation() = 0;
    virtual Result<void> set_animation(bool on) = 0;
    virtual Result<MouseParams> get_mouse() = 0;
    virtual Result<void> set_mouse(const MouseParams& params) = 0;
    virtual Result<std::uint32_t> get_sticky_keys() = 0;
    virtual Result<void> set_sticky_keys(bool shortcut_on) = 0;
    virtual void broadcast_change() = 0;
};

class Machine {
public:
    virtual ~Machine() = default;
    virtual bool is_admin() = 0;
    // Whether the computer has a system battery (not whether it runs on it).
    virtual bool has_battery() = 0;
};

class Ids {
public:
    virtual ~Ids() = default;
    // A new version-4 UUID as 32 lowercase hexadecimal digits; an error when no random bytes could be
    // had, since every id would then be the same.
    virtual Result<std::string> new_id() = 0;
};

struct MemoryReading {
    std::uint64_t total_physical = 0;
    std::uint32_t load_percent = 0;
    std::uint64_t available_physical = 0;
};

class MemoryStatus {
public:
    virtual ~MemoryStatus() = default;
    virtual std::optional<MemoryReading> status() = 0;
};

// Runs closures on the thread that owns the user interface, in the order posted.
class UiPoster {
public:
    virtual ~UiPoster() = default;
    virtual void post(std::function<void()> closure) = 0;
};

// The services a context reaches the machine through; the platform's bundle holds them too.
struct MachineServices {
    std::shared_ptr<reg::Registry> registry;
    std::shared_ptr<Spi> spi;
    std::shared_ptr<system::power::PowerControl> power;
    std::shared_ptr<Machine> machine;
    std::shared_ptr<system::proc::ProcessRunner> runner;
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Ids> ids;
    std::shared_ptr<FileSystem> fs;
};

} // namespace kes

#include "file_system.h"

#include <limits>
#include <mutex>
#include <set>
#include <thread>

#include "applog.h"
#include "base/logging.h"
#include "base/paths.h"
#include "platform/files.h"

namespace kes {

namespace {

constexpr int kTempAttempts = 101;
// Other processes hold a lock for one read, change and write-back of a small file. The wait is the
// same as a busy file's retries (50 + 100 + 200 + 400 + 800 ms): a holder that keeps it longer is
// told to the user as a file that can't be opened right now, not waited on.
constexpr std::chrono::milliseconds kLockPatience{1'550};

constexpr std::string_view kTarget = "kes_core::file_system";
constexpr std::uint32_t kLockViolation = 33;

// Something at a lock file's place that can't serve as one (a folder, a pipe, a link, another user's
// file) keeps every change of its file out until it is removed: told once per path, not at every try.
void report_unusable_lock(std::string_view path, const IoError& error) {
    if (error.kind == IoErrorKind::NotFound || error.code == kLockViolation) return;
    static std::mutex mutex;
    static std::set<std::string, std::less<>> told;
    const std::lock_guard lock(mutex);
    if (!told.emplace(path).second) return;
    base::logging::warn(kTarget, "The lock file {} can't be used: {}", path, error.text);
}

Result<void> write_flushed(platform::File& file, std::string_view bytes) {
    if (auto written = file.write_all(bytes); !written) return written;
    // Flushed before the caller moves the file into place, so a crash can't leave an empty file there.
    return file.flush();
}

} // namespace

RealFs::RealFs(std::shared_ptr<Ids> ids) : ids_(std::move(ids)) {}

Result<std::string> RealFs::read(std::string_view path, std::size_t max_bytes) {
    // One byte past the bound tells a longer file from one of exactly that size.
    return platform::read_file(path, max_bytes == std::numeric_limits<std::size_t>::max() ? max_bytes
                                                                                          : max_bytes + 1);
}

Result<std::string> RealFs::create_temp(std::string_view folder, std::string_view prefix,
                                        std::string_view suffix, std::string_view bytes) {
    auto pin = base::applog::hold_folder_not_link(folder);
    if (!pin) return fail(pin.error());
    IoError last;
    for (int attempt = 0; attempt < kTempAttempts; ++attempt) {
        const auto id = ids_->new_id();
        if (!id) return fail(id.error());
        const std::string name = std::string(prefix) + id->substr(0, 8) + std::string(suffix);
        const std::string path = base::paths::join(folder, name);
        auto file = platform::open_link_itself(path, platform::OpenFor::CreateNew);
        if (!file) {
            last = file.error();
            if (last.kind == IoErrorKind::AlreadyExists) continue;
            return fail(last);
        }
        auto written = write_flushed(*file, bytes);
        file->close();
        if (!written) {
            (void)platform::remove_file(path);
            return fail(written.error());
        }
        return path;
    }
    return fail(last);
}

Result<void> RealFs::write(std::string_view path, std::string_view bytes) {
    auto file = base::applog::open_no_link(path, platform::OpenFor::Write);
    if (!file) return fail(file.error());
    if (auto truncated = file->truncate(); !truncated) return truncated;
    return write_flushed(*file, bytes);
}

Result<void> RealFs::replace(std::string_view from, std::string_view to) {
    auto from_pin = base::applog::hold_parent_not_link(from);
    if (!from_pin) return fail(from_pin.error());
    auto to_pin = base::applog::hold_parent_not_link(to);
    if (!to_pin) return fail(to_pin.error());
    return platform::rename_file(from, to);
}

Result<void> RealFs::remove(std::string_view path) {
    auto pin = base::applog::hold_parent_not_link(path);
    if (!pin) return fail(pin.error());
    return platform::remove_file(path);
}

bool RealFs::exists(std::string_view path) {
    return platform::exists(path);
}

Result<void> RealFs::create_dir_all(std::string_view path) {
    return platform::create_dir_all(path);
}

Result<platform::FileLock> RealFs::lock(std::string_view path) {
    auto pin = base::applog::hold_parent_not_link(path);
    if (!pin) return fail(pin.error());
    auto held = platform::lock_file(path, kLockPatience);
    if (!held) report_unusable_lock(path, held.error());
    return held;
}

RealIds::RealIds(RandomSource source) : source_(source ? source : platform::random_bytes) {}

Result<std::string> RealIds::new_id() {
    unsigned char bytes[16] = {};
    if (!source_(bytes, sizeof bytes))
        return fail(IoError::make(IoErrorKind::Uncategorized, "the system's random generator failed"));
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id;
    id.reserve(32);
    for (unsigned char b : bytes) {
        id += kHex[b >> 4];
        id += kHex[b & 0x0F];
    }
    return id;
}

LocalDateTime RealClock::local_now() {
    return platform::local_now();
}

double RealClock::wall_now() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    if (since_epoch.count() < 0) return 0.0;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    return static_cast<double>(ns / 1'000'000'000) + static_cast<double>(ns % 1'000'000'000) / 1e9;
}

std::chrono::nanoseconds RealClock::monotonic_now() {
    static const auto base = std::chrono::steady_clock::now();
    const auto elapsed = std::chrono::steady_clock::now() - base;
    return elapsed.count() < 0 ? std::chrono::nanoseconds(0)
                               : std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed);
}

void RealClock::sleep(std::chrono::nanoseconds duration) {
    std::this_thread::sleep_for(duration);
}

} // namespace kes

/*
 * Gives the program its named mutexes on Linux, built on flock, and a window probe that finds
 * nothing. create_owned turns a name into a lock file, opens it and tries the lock once; a copy
 * that did not get it can call wait on the same handle. The handle is the file descriptor itself,
 * so it is valid until close, which also gives up the lock.
 */
#include "system/instance.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <thread>

#include "platform/linux/runtime_dir.h"

namespace kes::system::instance {

namespace {

constexpr std::uint32_t kAccessDenied = 5;
constexpr auto kPoll = std::chrono::milliseconds(20);

// "Local\Kestrune.SingleInstance" gives "<runtime folder>/Local-Kestrune.SingleInstance.lock".
Result<std::string> lock_path(std::string_view name) {
    const auto runtime = platform::runtime_dir();
    if (!runtime) return fail(runtime.error());
    std::string file(name);
    for (char& c : file) {
        if (c == '\\' || c == '/') c = '-';
    }
    return *runtime + "/" + file + ".lock";
}

bool try_lock(int fd) {
    return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// A lock file stands for the mutex: a copy owns it while it holds the file's lock, and the lock goes
// with the process, as an abandoned mutex does.
class LockFiles final : public NamedMutexes {
public:
    Result<Created> create_owned(std::string_view name) override {
        const auto path = lock_path(name);
        if (!path) return fail(path.error());
        // flock belongs to the open file, which a child would inherit; O_CLOEXEC stops a started
        // program from keeping the lock alive. O_NOFOLLOW makes a symbolic link at this path an
        // error.
        const int fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EACCES || errno == EPERM)
                return fail(IoError::from_os(kAccessDenied, "Access is denied."));
            return fail(IoError::make(IoErrorKind::Uncategorized, std::strerror(errno)));
        }
        // The second value is true when the lock was not obtained; the handle is still open and
        // must be closed.
        return Created{static_cast<MutexHandle>(fd), !try_lock(fd)};
    }

    bool wait(MutexHandle handle, std::uint32_t milliseconds) override {
        const int fd = static_cast<int>(handle);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        // The lock is tried before the clock is read, so a wait of 0 still tries once. With 50 ms
        // the tries fall at about 0, 20, 40 and 60 ms.
        while (!try_lock(fd)) {
            if (std::chrono::steady_clock::now() >= deadline) return false;
            std::this_thread::sleep_for(kPoll);
        }
        return true;
    }

    void close(MutexHandle handle) override { ::close(static_cast<int>(handle)); }
};

// The simulated PC shows no windows of other programs.
class NoWindows final : public WindowProbe {
public:
    std::string title(WindowHandle) override { return {}; }
    std::string class_name(WindowHandle) override { return {}; }
    std::uint32_t owner_pid(WindowHandle) override { return 0; }
    std::optional<std::string> image_path(std::uint32_t) override { return std::nullopt; }
    bool visible(WindowHandle) override { return false; }
};

} // namespace

std::shared_ptr<NamedMutexes> make_platform_mutexes() {
    return std::make_shared<LockFiles>();
}

std::shared_ptr<WindowProbe> make_platform_window_probe() {
    return std::make_shared<NoWindows>();
}

void search_windows(WindowSearch&) {}

} // namespace kes::system::instance

#include "platform/linux/host_files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <utility>

#include "platform/linux/errno_error.h"

namespace kes::platform {

namespace {

// An open descriptor that is closed when it goes out of scope, unless handed on.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

Result<void> check_plain(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(errno_error(errno));
    if (!S_ISREG(st.st_mode)) return fail(errno_error(EACCES));
    return {};
}

// Opens the lock file, created private when missing (a lock others can read, others can hold). A file
// of ours that can't be written to (an older run's, made read-only) is opened for reading, all that a
// lock needs. O_NONBLOCK: a pipe in the lock file's place must not hold the opener.
Result<int> open_lock(const std::filesystem::path& file, std::string_view shown) {
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::open(file.c_str(), O_RDWR | O_CREAT | kFlags, 0600);
    if (fd < 0 && (errno == EACCES || errno == EPERM)) fd = ::open(file.c_str(), O_RDONLY | kFlags);
    if (fd >= 0) return fd;
    if (errno == ELOOP) return fail(link_refusal(shown));
    if (errno == EISDIR) return fail(lock_refusal(shown, "a folder"));
    if (errno == ENXIO) return fail(lock_refusal(shown, "a socket"));
    return fail(errno_error(errno));
}

} // namespace

Result<FileLock> lock_host_file(const std::filesystem::path& file, std::string_view shown,
                                std::chrono::milliseconds patience) {
    const auto opened = open_lock(file, shown);
    if (!opened) return fail(opened.error());
    Fd fd(*opened);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return fail(errno_error(errno));
    if (S_ISFIFO(st.st_mode)) return fail(lock_refusal(shown, "a pipe"));
    if (!S_ISREG(st.st_mode)) return fail(lock_refusal(shown, "not a plain file"));
    if (st.st_uid != ::geteuid()) return fail(lock_refusal(shown, "another user's file"));
    // A second name makes it some other file too, whose mode the fchmod below would change.
    if (st.st_nlink > 1) return fail(lock_refusal(shown, "a file with other names (a hard link)"));
    // Ours, left readable by others by an older run: made private like a new one. An immutable file
    // stays as it is and still serves.
    if ((st.st_mode & 077) != 0) (void)::fchmod(fd.get(), 0600);
    const auto deadline = std::chrono::steady_clock::now() + patience;
    // Polled rather than waited for, so that a holder that never lets go costs a failure, not a hang.
    for (auto pause = std::chrono::milliseconds(1);;
         pause = std::min(pause * 2, std::chrono::milliseconds(16))) {
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) break;
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return fail(errno_error(errno));
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return fail(errno_error(EWOULDBLOCK));
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
    }
    return FileLock(fd.release());
}

Result<std::string> read_host_file(const std::filesystem::path& file, std::size_t max_bytes) {
    const Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return fail(errno_error(errno));
    if (auto plain = check_plain(fd.get()); !plain) return fail(plain.error());
    std::string bytes;
    char buffer[65536];
    while (bytes.size() < max_bytes) {
        const ssize_t n = ::read(fd.get(), buffer, std::min(sizeof buffer, max_bytes - bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno_error(errno));
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

} // namespace kes::platform

/*
 * Reads small files whole and parses numbers out of their text. Both readers return a view into
 * their own buffer, so a second read on the same object overwrites or moves the text of the first.
 * KeptFiles looks up a descriptor by key, rereads it from offset 0, and opens the path only when
 * there is none or the reread fails. The count of kept descriptors is shared by the whole program,
 * while the map and buffer belong to one object and have no lock.
 */
#include "platform/linux/proc_read.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>

namespace kes::platform::sim {

namespace {

constexpr std::size_t kFirstSize = 4096;

// Half the files this program may have open, so that kept files never starve the rest of it.
std::size_t kept_budget() {
    // Worked out once, at the first call; a limit changed later is not noticed. A soft limit of
    // 1024 gives 512 kept files.
    static const std::size_t budget = [] {
        rlimit limit{};
        if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return std::size_t{512};
        return static_cast<std::size_t>(limit.rlim_cur / 2);
    }();
    return budget;
}

std::atomic<std::size_t>& kept_count() {
    static std::atomic<std::size_t> count{0};
    return count;
}

bool take_from_budget() {
    // Counts first and checks the old value, so two threads can't both take the last place. With a
    // budget of 512, an old count of 511 passes, while 512 is refused and given back.
    if (kept_count().fetch_add(1) < kept_budget()) return true;
    kept_count().fetch_sub(1);
    return false;
}

} // namespace

KeptFiles::~KeptFiles() {
    for (const auto& [key, kept] : files_)
        forget(kept.fd);
}

void KeptFiles::forget(int fd) {
    ::close(fd);
    kept_count().fetch_sub(1);
}

// One read while the text leaves room in the buffer: /proc writes such a file whole at a read from its
// start. A text that fills the buffer is read again into a larger one.
std::optional<std::string_view> KeptFiles::read_from_start(int fd) {
    // The buffer must not be empty here, since doubling a size of 0 would never make room.
    if (buffer_.size() < kFirstSize) buffer_.resize(kFirstSize);
    for (;;) {
        const ssize_t got = ::pread(fd, buffer_.data(), buffer_.size(), 0);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        const auto used = static_cast<std::size_t>(got);
        // A read that exactly fills the buffer may have been cut off: 4096 bytes in a buffer of
        // 4096 lead to another read from offset 0 with 8192.
        if (used < buffer_.size()) return std::string_view(buffer_.data(), used);
        buffer_.resize(buffer_.size() * 2);
    }
}

std::optional<std::string_view> KeptFiles::read(std::uint64_t key, const char* path) {
    if (const auto held = files_.find(key); held != files_.end()) {
        held->second.read = true;
        if (const auto text = read_from_start(held->second.fd)) return text;
        forget(held->second.fd);
        files_.erase(held);
    }
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    const auto text = read_from_start(fd);
    // Past the budget the text is still returned: it lies in the buffer, so closing the descriptor
    // doesn't touch it.
    if (!text || !take_from_budget()) {
        ::close(fd);
        return text;
    }
    // The key is free at this point, either never held or erased above, so no open descriptor is
    // lost to a refused insert.
    files_.emplace(key, Kept{fd, true});
    return text;
}

void KeptFiles::sweep() {
    for (auto at = files_.begin(); at != files_.end();) {
        // Clearing the mark gives the file until the next sweep: read once and then left alone, it
        // survives the first sweep and is closed by the second.
        if (at->second.read) {
            at->second.read = false;
            ++at;
            continue;
        }
        forget(at->second.fd);
        at = files_.erase(at);
    }
}

std::optional<std::string_view> FileReader::read(const char* path) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    if (buffer_.size() < kFirstSize) buffer_.resize(kFirstSize);
    std::size_t used = 0;
    for (;;) {
        // There must be room before each read, because a read of zero bytes returns 0 and would
        // pass for the end of the file.
        if (used == buffer_.size()) buffer_.resize(buffer_.size() * 2);
        const ssize_t got = ::read(fd, buffer_.data() + used, buffer_.size() - used);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        used += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return std::string_view(buffer_.data(), used);
}

std::optional<std::uint64_t> take_number(std::string_view& text) {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) return std::nullopt;
    std::uint64_t value = 0;
    const char* first = text.data() + start;
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), value);
    // A number too large for 64 bits also gives none, and on failure text stays where it was. From
    // "  12 34" the result is 12 and text becomes " 34".
    if (error != std::errc{}) return std::nullopt;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return value;
}

} // namespace kes::platform::sim

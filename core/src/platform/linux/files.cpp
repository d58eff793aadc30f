#include "platform/files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/linux/errno_error.h"
#include "platform/linux/host_files.h"
#include "platform/linux/sim_pc.h"

namespace kes::platform {

namespace {

namespace fs = std::filesystem;

Result<std::string> host(std::string_view path) {
    const auto mapped = sim::to_host(path);
    if (!mapped) return fail(IoError::from_os(3, system_message(3)));
    return mapped->string();
}

// What stands at the place, links followed, when it is no plain file and reading can never get past it.
std::optional<std::string_view> not_a_file_at(const std::string& place) {
    struct stat st {};
    if (::stat(place.c_str(), &st) != 0)
        return errno == ELOOP ? std::optional("a loop of links") : std::nullopt;
    if (S_ISREG(st.st_mode)) return std::nullopt;
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISFIFO(st.st_mode)) return "a pipe";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    return "a device";
}

int fd_of(std::intptr_t handle) {
    return static_cast<int>(handle);
}

} // namespace

Result<void> File::write_all(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_of(handle_), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(errno_error(errno));
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Result<void> File::flush() {
    if (::fsync(fd_of(handle_)) != 0) return fail(errno_error(errno));
    return {};
}

Result<void> File::truncate() {
    if (::ftruncate(fd_of(handle_), 0) != 0) return fail(errno_error(errno));
    return {};
}

std::optional<std::uint64_t> File::size() const {
    struct stat st {};
    if (::fstat(fd_of(handle_), &st) != 0) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

Result<std::uint32_t> File::attributes() const {
    struct stat st {};
    if (::fstat(fd_of(handle_), &st) != 0) return fail(errno_error(errno));
    return S_ISDIR(st.st_mode) ? 0x10u : 0x80u;
}

Result<std::uint32_t> File::link_count() const {
    struct stat st {};
    if (::fstat(fd_of(handle_), &st) != 0) return fail(errno_error(errno));
    return static_cast<std::uint32_t>(st.st_nlink);
}

void File::close() {
    if (is_open()) ::close(fd_of(release()));
}

Result<File> open_link_itself(std::string_view path, OpenFor mode) {
    auto mapped = host(path);
    if (!mapped) return fail(mapped.error());
    // O_NONBLOCK: a pipe in the file's place fails or opens at once instead of waiting for a reader.
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK |
                      (mode == OpenFor::Append ? O_APPEND : 0) | (mode == OpenFor::CreateNew ? O_EXCL : 0);
    const int fd = ::open(mapped->c_str(), flags, 0644);
    if (fd < 0) {
        // O_NOFOLLOW refuses a link at the path, the way a reparse point is refused once opened.
        if (errno == ELOOP) return fail(link_refusal(path));
        return fail(errno_error(errno == ENXIO ? EACCES : errno));
    }
    File file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(errno_error(errno));
    if (!S_ISREG(st.st_mode)) return fail(errno_error(EACCES));
    auto links = file.link_count();
    if (!links) return fail(links.error());
    if (*links > 1) return fail(link_refusal(path));
    return file;
}

void FileLock::release() {
    if (holds())
        ::close(static_cast<int>(std::exchange(handle_, kNone))); // the lock goes with the descriptor
}

Result<FileLock> lock_file(std::string_view path, std::chrono::milliseconds patience) {
    auto mapped = host(path);
    if (!mapped) return fail(mapped.error());
    return lock_host_file(*mapped, path, patience);
}

void FolderPin::release() {
    if (holds()) ::close(static_cast<int>(std::exchange(handle_, kNone)));
}

Result<FolderPin> pin_folder_not_link(std::string_view folder) {
    const auto mapped = sim::to_host(folder);
    if (!mapped) return FolderPin();
    // O_PATH with O_NOFOLLOW opens a link itself, which is then seen through the handle.
    const int fd = ::open(mapped->c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return FolderPin();
    FolderPin pin(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(errno_error(errno));
    if (S_ISLNK(st.st_mode)) return fail(link_refusal(folder));
    return pin;
}

std::optional<std::uint32_t> attributes_no_follow(std::string_view path) {
    const auto mapped = sim::to_host(path);
    struct stat st {};
    if (!mapped || ::lstat(mapped->c_str(), &st) != 0) return std::nullopt;
    if (S_ISLNK(st.st_mode)) return kAttributeReparsePoint;
    return S_ISDIR(st.st_mode) ? 0x10u : 0x80u;
}

Result<void> create_dir_all(std::string_view path) {
    const auto mapped = sim::to_host(path);
    if (!mapped) return fail(IoError::from_os(3, system_message(3)));
    std::error_code ec;
    // A file in the way is reported as such, as Windows does, not as a missing path.
    if (fs::exists(fs::symlink_status(*mapped, ec)) && !fs::is_directory(*mapped, ec))
        return fail(errno_error(EEXIST));
    fs::create_directories(*mapped, ec);
    if (ec) return fail(errno_error(ec.value()));
    if (!fs::is_directory(*mapped, ec)) return fail(errno_error(ENOTDIR));
    return {};
}

bool exists(std::string_view path) {
    struct stat st {};
    // Most paths are there as written, and mapping one to its host path would query it once more.
    if (const auto written = sim::to_host_as_written(path); written && ::stat(written->c_str(), &st) == 0)
        return true;
    const auto mapped = sim::to_host(path);
    return mapped && ::stat(mapped->c_str(), &st) == 0;
}

bool random_bytes(unsigned char* buffer, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::getrandom(buffer, size, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        buffer += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::uint64_t> file_size(std::string_view path) {
    const auto mapped = sim::to_host(path);
    struct stat st {};
    if (!mapped || ::stat(mapped->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

Result<void> remove_file(std::string_view path) {
    auto mapped = host(path);
    if (!mapped) return fail(mapped.error());
    if (::unlink(mapped->c_str()) != 0) return fail(errno_error(errno));
    return {};
}

Result<void> rename_file(std::string_view from, std::string_view to) {
    auto a = host(from);
    if (!a) return fail(a.error());
    auto b = host(to);
    if (!b) return fail(b.error());
    if (::rename(a->c_str(), b->c_str()) != 0) return fail(errno_error(errno));
    return {};
}

Result<std::string> read_file(std::string_view path, std::size_t max_bytes) {
    auto mapped = host(path);
    if (!mapped) return fail(mapped.error());
    auto bytes = read_host_file(*mapped, max_bytes);
    if (bytes) return bytes;
    if (const auto what = not_a_file_at(*mapped)) return fail(file_refusal(path, *what));
    return bytes;
}

Result<PlainFile> read_plain_file(std::string_view path, std::size_t max_bytes) {
    auto mapped = host(path);
    if (!mapped) return fail(mapped.error());
    // O_NONBLOCK: a pipe put in the file's place must not hold the reader.
    const int fd = ::open(mapped->c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return fail(errno == ELOOP ? link_refusal(path) : errno_error(errno));
    const File file(fd);
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(errno_error(errno));
    if (!S_ISREG(st.st_mode)) return fail(errno_error(EACCES));
    PlainFile plain;
    plain.size = static_cast<std::uint64_t>(st.st_size);
    plain.last_write = static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) / 1e9;
    char buffer[65536];
    while (plain.bytes.size() < max_bytes) {
        const ssize_t n = ::read(fd, buffer, std::min(sizeof buffer, max_bytes - plain.bytes.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(errno_error(errno));
        if (n == 0) break;
        plain.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return plain;
}

std::optional<std::string> short_path(std::string_view) {
    return std::nullopt; // the simulated drives have no 8.3 names
}

std::string system_message(std::uint32_t code) {
    switch (code) {
    case 2:
        return "The system cannot find the file specified.";
    case 3:
        return "The system cannot find the path specified.";
    case 5:
        return "Access is denied.";
    case 32:
        return "The process cannot access the file because it is being used by another process.";
    case 33:
        return "The process cannot access the file because another process has locked a portion of the file.";
    case 80:
        return "The file exists.";
    case 112:
        return "There is not enough space on the disk.";
    case 161:
        return "The specified path is invalid.";
    case 183:
        return "Cannot create a file when that file already exists.";
    case 1009:
        return "The configuration registry database is corrupt.";
    case 1016:
        return "An I/O operation initiated by the registry failed unrecoverably. The registry could not read "
               "in, or write out, or flush, one of the files that contain the system's image of the "
               "registry.";
    case 1920:
        return "The file cannot be accessed by the system.";
    case 31:
        return "A device attached to the system is not functioning.";
    default:
        return "Unknown error"; // never another code's sentence
    }
}

bool is_same_place_dir(std::string_view path) {
    const auto mapped = sim::to_host(path);
    struct stat st {};
    if (!mapped || ::lstat(mapped->c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    // A link on the way makes the real place differ from the one the path names under the root.
    std::error_code ec;
    const fs::path real = fs::canonical(*mapped, ec);
    if (ec) return false;
    const fs::path root = fs::canonical(sim::root(), ec);
    if (ec) return false;
    return real == (root / mapped->lexically_normal().lexically_relative(sim::root().lexically_normal()))
                       .lexically_normal();
}

Result<void> delete_no_follow(std::string_view path) {
    auto mapped = host(path);
    if (!mapped) return fail(mapped.error());
    // unlink removes a link itself, never its target; a link is refused all the same, as on Windows.
    struct stat st {};
    if (::lstat(mapped->c_str(), &st) != 0) return fail(errno_error(errno));
    if (S_ISLNK(st.st_mode)) return fail(link_refusal(path));
    if (S_ISDIR(st.st_mode)) return fail(errno_error(EISDIR));
    if (::unlink(mapped->c_str()) != 0) return fail(errno_error(errno));
    return {};
}

} // namespace kes::platform

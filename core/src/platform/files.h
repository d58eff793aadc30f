#pragma once
// File operations that never write through a link. Paths are Windows paths (WTF-8); on Linux they
// name files of the simulated PC.

#include <chrono>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace kes::platform {

inline constexpr std::uint32_t kAttributeReparsePoint = 0x400;

// An open file; closed when destroyed.
class File {
public:
    File() = default;
    explicit File(std::intptr_t handle) : handle_(handle) {}
    File(File&& other) noexcept : handle_(other.release()) {}
    File& operator=(File&& other) noexcept {
        if (this != &other) {
            close();
            handle_ = other.release();
        }
        return *this;
    }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    ~File() { close(); }

    bool is_open() const { return handle_ != kClosed; }
    Result<void> write_all(std::string_view bytes);
    // Forces the written bytes to the disk.
    Result<void> flush();
    // Sets the end of the file to 0.
    Result<void> truncate();
    std::optional<std::uint64_t> size() const;
    // The file's own attributes, read through the handle.
    Result<std::uint32_t> attributes() const;
    // How many names the file has, read through the handle; above 1 means a hard link.
    Result<std::uint32_t> link_count() const;
    void close();

private:
    static constexpr std::intptr_t kClosed = -1;
    std::intptr_t release() { return std::exchange(handle_, kClosed); }
    std::intptr_t handle_ = kClosed;
};

// An exclusive lock that processes share through a lock file, held while one of them reads, changes and
// writes back a file the others change too; released when destroyed. An empty lock holds nothing.
class FileLock {
public:
    FileLock() = default;
    explicit FileLock(std::intptr_t handle) : handle_(handle) {}
    FileLock(FileLock&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}
    FileLock& operator=(FileLock&& other) noexcept {
        if (this != &other) {
            release();
            handle_ = std::exchange(other.handle_, kNone);
        }
        return *this;
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { release(); }

    bool holds() const { return handle_ != kNone; }
    void release();

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;
};

// Takes the lock of the lock file at path, created when missing. Another holder is waited for up to
// patience; a lock still held after that fails as a lock violation. A link at the path is refused, not
// followed, and so is anything but a plain file.
Result<FileLock> lock_file(std::string_view path, std::chrono::milliseconds patience);

enum class OpenFor { Append, Write, CreateNew };

// A handle held on a folder while files in it are changed by path. It never shares deletion, so
// that the folder cannot be renamed away or swapped for a link while it is held (on Windows, nor can
// a folder above it, which holds an open file). An empty pin holds nothing.
class FolderPin {
public:
    FolderPin() = default;
    explicit FolderPin(std::intptr_t handle) : handle_(handle) {}
    FolderPin(FolderPin&& other) noexcept : handle_(std::exchange(other.handle_, kNone)) {}
    FolderPin& operator=(FolderPin&& other) noexcept {
        if (this != &other) {
            release();
            handle_ = std::exchange(other.handle_, kNone);
        }
        return *this;
    }
    FolderPin(const FolderPin&) = delete;
    FolderPin& operator=(const FolderPin&) = delete;
    ~FolderPin() { release(); }

    bool holds() const { return handle_ != kNone; }

private:
    void release();
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t handle_ = kNone;
};

// Pins the folder, opened without following a link at the folder itself; the folder is then checked
// through that handle and refused when it is a link. A folder that cannot be opened gives an empty
// pin: the change that follows meets the same error by itself.
Result<FolderPin> pin_folder_not_link(std::string_view folder);

// Opens a file for appending or writing, creating it when missing (CreateNew: failing with
// AlreadyExists when it exists), shared for reading, writing and deleting. A link at the path is
// opened as the link itself, never followed, and refused; so is a file with more than one name,
// whose other name may be anywhere, and anything but a plain file (a pipe, a device).
Result<File> open_link_itself(std::string_view path, OpenFor mode);
// The path's own attributes without following a link; none when they can't be read.
std::optional<std::uint32_t> attributes_no_follow(std::string_view path);

// Creates the folder and every missing ancestor; the error says why the folder is not there (a denied
// access is not a missing path).
Result<void> create_dir_all(std::string_view path);
// True when the path's metadata, links followed, can be read.
bool exists(std::string_view path);
// Fills the buffer from the system's random generator.
bool random_bytes(unsigned char* buffer, std::size_t size);
std::optional<std::uint64_t> file_size(std::string_view path);
Result<void> remove_file(std::string_view path);
Result<void> rename_file(std::string_view from, std::string_view to);
// The file's bytes, at most max_bytes of them. Anything but a plain file (a pipe, a device, a folder) is
// refused at once.
Result<std::string> read_file(std::string_view path,
                              std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

struct PlainFile {
    std::string bytes;      // at most the bytes asked for
    std::uint64_t size = 0; // the whole file's
    double last_write = 0;  // seconds since 1970
};
// A plain file's first max_bytes bytes, its size and last-write time, all through one handle opened on
// the path itself: a link is refused, not followed, and so is anything but a file.
Result<PlainFile> read_plain_file(std::string_view path, std::size_t max_bytes);
// True when the path opens, without following a link, as a folder that is no reparse point and whose
// final path is the path's own long form: a junction, a link or a redirected drive on the way fails.
bool is_same_place_dir(std::string_view path);
// Deletes a file through a handle opened on the path itself (a link is opened, not followed, and
// refused, as is a folder), marked for deletion on close.
Result<void> delete_no_follow(std::string_view path);
// The 8.3 short form of a path (GetShortPathNameW, 520 units); none where there is none.
std::optional<std::string> short_path(std::string_view path);

// The system's message for a Windows error code, trailing white space removed.
std::string system_message(std::uint32_t code);

} // namespace kes::platform

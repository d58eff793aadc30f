#pragma once
// Small /proc and /sys files read whole with plain system calls into one buffer kept from read to
// read, so that a reader used every second allocates nothing per file once the buffer has grown;
// files read at every reading may also stay open between readings.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace kes::platform::sim {

class FileReader {
public:
    // The whole text of the file, valid until the next read; none when it can't be opened or read.
    std::optional<std::string_view> read(const char* path);

private:
    std::string buffer_;
};

// Files of /proc kept open from one reading to the next and read again from their start, where /proc
// writes them anew: a process's stat read every second then costs one read instead of an open, a read
// and a close. The descriptors come from a budget that every holder in the program shares, half the
// files the program may have open; past it a file is opened for one read.
class KeptFiles {
public:
    KeptFiles() = default;
    ~KeptFiles();
    KeptFiles(const KeptFiles&) = delete;
    KeptFiles& operator=(const KeptFiles&) = delete;

    // The whole text of the file at path, kept under key, which names that file at every reading;
    // valid until the next read. A kept file that can't be read any more is closed and path opened
    // again, since the key may now name another file (a process id used again).
    std::optional<std::string_view> read(std::uint64_t key, const char* path);
    // Closes the files not read since the previous sweep.
    void sweep();
    std::size_t size() const { return files_.size(); }

private:
    struct Kept {
        int fd = -1;
        bool read = false;
    };

    std::optional<std::string_view> read_from_start(int fd);
    void forget(int fd);

    std::unordered_map<std::uint64_t, Kept> files_;
    std::string buffer_;
};

// The unsigned decimal number at the start of text after any spaces; text is moved past it. None
// when no digit stands there.
std::optional<std::uint64_t> take_number(std::string_view& text);

} // namespace kes::platform::sim

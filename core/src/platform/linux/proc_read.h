#pragma once
// Small /proc and /sys files read whole with plain system calls into one buffer kept from read to
// read, so that a reader used every second allocates nothing per file once the buffer has grown.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kes::platform::linux_proc {

class FileReader {
public:
    // The whole text of the file, valid until the next read; none when it can't be opened or read.
    std::optional<std::string_view> read(const char* path);

private:
    std::string buffer_;
};

// The unsigned decimal number at the start of text after any spaces; text is moved past it. None
// when no digit stands there.
std::optional<std::uint64_t> take_number(std::string_view& text);

} // namespace kes::platform::linux_proc

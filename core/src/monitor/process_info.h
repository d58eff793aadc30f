#pragma once
// What the process table asks about running programs to name them: the program file of a process and
// the description in that file's version information. Descriptions are read once per path for the
// life of the process.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kes::monitor {

class ProcessInfo {
public:
    virtual ~ProcessInfo() = default;
    // The full path of the process's program file; none when it can't be found.
    virtual std::optional<std::string> image_path(std::uint64_t pid) = 0;
    // The program file's description, or the empty text.
    virtual std::string file_description(const std::string& path) = 0;
};

// This platform's answers: the program path the junk clean-up also asks for, and the descriptions
// through the process-wide cache.
ProcessInfo& platform_process_info();

namespace process_info {

// Through the process-wide cache; read reads a file that is not in it yet (outside the lock).
std::string file_description(const std::string& path);
std::string cached_description(const std::string& path,
                               const std::function<std::string(const std::string&)>& read);

// A native image name (\Device\HarddiskVolume3\Windows\x.exe) as a drive-letter path. dos_device
// answers QueryDosDevice for "A:" to "Z:" (the first string of its answer), none when it fails.
std::optional<std::string>
dos_path_from_native(std::string_view native,
                     const std::function<std::optional<std::string>(char letter)>& dos_device);

// The version-information language codes to try, in order: the file's own translations (at most
// four) as "llllcccc" in lower-case hex, then "040904b0" and "040904e4".
std::vector<std::string>
description_codes(const std::vector<std::pair<std::uint16_t, std::uint16_t>>& translations);
// A FileDescription value as read: trailing NULs dropped and white space trimmed; may be empty.
std::string clean_description(std::u16string_view value);

// The platform's reading of a program file's description, without the cache.
std::string read_file_description(const std::string& path);

} // namespace process_info

} // namespace kes::monitor

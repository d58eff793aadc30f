#pragma once
// What locating a program behind an app execution alias reads of the file system: the alias's own
// reparse data, and whether a path leads to a file. Paths are Windows paths (simulated on Linux).

#include <optional>
#include <string>
#include <string_view>

namespace kes::platform {

// The reparse data of the entry itself, never of what it points to (FSCTL_GET_REPARSE_POINT into
// 0x4000 bytes): the bytes returned; none when the entry can't be opened or holds no reparse data.
std::optional<std::string> read_reparse_data(std::string_view path);
// True when the path, links followed, is an existing file that is not a folder.
bool is_regular_file(std::string_view path);

} // namespace kes::platform

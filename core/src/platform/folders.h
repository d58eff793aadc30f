#pragma once
// The system's folders, environment and folder listings, as the platform answers them. Paths are
// Windows paths in UTF-8 (WTF-8 where Windows gave unpaired surrogates); on Linux the simulated PC
// answers with its own Windows paths.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kes::platform {

struct Guid {
    std::uint32_t data1 = 0;
    std::uint16_t data2 = 0;
    std::uint16_t data3 = 0;
    std::uint8_t data4[8] = {};

    friend bool operator==(const Guid&, const Guid&) = default;
};

// A variable of the process environment (of the simulated PC on Linux), as UTF-8 with unpaired
// surrogates replaced by U+FFFD.
std::optional<std::string> env_var(std::string_view name);
// SHGetKnownFolderPath; none when the call fails or gives an empty path.
std::optional<std::string> known_folder(const Guid& id);
// GetSystemWindowsDirectoryW, else GetWindowsDirectoryW; none when both fail.
std::optional<std::string> windows_dir();
// GetSystemDirectoryW into 32,768 units, as WTF-8; none when it answers 0, more than 32,767 units or
// an empty text.
std::optional<std::string> system_directory();
// GetTempPath2W where the system has it, else GetTempPathW, as the system answers it.
std::optional<std::string> temp_path();
// A relative path made absolute against the current folder, as GetFullPathNameW does it.
std::optional<std::string> full_path(std::string_view path);
// True when the path, with links followed, is an existing folder.
bool is_dir(std::string_view path);
// The names of a folder's entries in the system's order, without "." and "..".
Result<std::vector<std::string>> list_dir(std::string_view path);

} // namespace kes::platform

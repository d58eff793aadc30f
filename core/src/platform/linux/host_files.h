#pragma once
// Plain files named by host paths: the shared ground of the simulated PC's Windows paths and of the
// stand-in's own files outside the simulated drives (its state file).

#include <chrono>
#include <filesystem>
#include <limits>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace kes::platform {

// lock_file for a host path; shown names the file in a refusal.
Result<FileLock> lock_host_file(const std::filesystem::path& file, std::string_view shown,
                                std::chrono::milliseconds patience);
// The file's bytes, at most max_bytes of them, links followed. Anything but a plain file is refused at
// once: a pipe in the file's place must not hold the reader.
Result<std::string> read_host_file(const std::filesystem::path& file,
                                   std::size_t max_bytes = std::numeric_limits<std::size_t>::max());

} // namespace kes::platform

#pragma once
// The target path of a shortcut file (.lnk), read from the file's own bytes: the network path or the
// local base path of its link information, else the file-system path its item list spells. Any
// offset or size that leaves the file makes the reader give up, never read past the bytes.

#include <string>
#include <string_view>

namespace kes::startup::shell_link {

// The target as text; empty for a damaged file or a shortcut without a file-system target (a web
// address, a Control Panel item). ANSI strings are read in the ANSI code page.
std::string target_path(std::string_view bytes);

} // namespace kes::startup::shell_link

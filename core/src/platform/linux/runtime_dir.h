#pragma once
// The user's runtime folder, where the single-instance lock and the show socket live. Another user who
// could write there could hold the lock or answer in this copy's place, so only a folder of the user's
// own, no link, with mode 0700 is taken: $XDG_RUNTIME_DIR when it is one, else a folder made so under
// the temporary folder ($TMPDIR, else /tmp).

#include <string>

#include "base/result.h"

namespace kes::platform {

inline constexpr std::string_view kRuntimeFolderPrefix = "kestrune-runtime-";

// The folder's path; the error says why neither folder can be trusted.
Result<std::string> runtime_dir();
// Whether the path is a folder (not a link to one) owned by this user with mode 0700.
Result<void> check_private_dir(const std::string& path);

} // namespace kes::platform

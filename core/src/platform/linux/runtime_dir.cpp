/*
 * Finds the per-user runtime folder and refuses one that someone else could control. runtime_dir
 * tries the session's folder first and makes its own only when that is unset or refused; both go
 * through check_private_dir.
 */
#include "platform/linux/runtime_dir.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/linux/errno_error.h"

namespace kes::platform {

namespace {

std::optional<std::string> env_text(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    return std::string(value);
}

IoError refusal(const std::string& path, std::string_view why) {
    return IoError::make(IoErrorKind::PermissionDenied,
                         fmt::format("{} {}; not used as the runtime folder", path, why));
}

} // namespace

Result<void> check_private_dir(const std::string& path) {
    struct stat st {};
    // lstat does not follow a final link, so the link test below sees the link itself and not its
    // target.
    if (::lstat(path.c_str(), &st) != 0) return fail(errno_error(errno));
    if (S_ISLNK(st.st_mode)) return fail(refusal(path, "is a link"));
    if (!S_ISDIR(st.st_mode)) return fail(refusal(path, "is no folder"));
    if (st.st_uid != ::geteuid()) return fail(refusal(path, "belongs to another user"));
    // Only the nine permission bits are compared: 0755 is refused and named in the error as 755.
    if ((st.st_mode & 0777) != 0700)
        return fail(refusal(path, fmt::format("has mode {:o}, not 700", st.st_mode & 0777)));
    return {};
}

Result<std::string> runtime_dir() {
    if (const auto runtime = env_text("XDG_RUNTIME_DIR"); runtime && check_private_dir(*runtime))
        return *runtime;
    // With TMPDIR unset or empty, user id 1000 gets /tmp/kestrune-runtime-1000.
    const std::string own =
        fmt::format("{}/{}{}", env_text("TMPDIR").value_or("/tmp"), kRuntimeFolderPrefix, ::geteuid());
    // An existing folder is taken only when the check below finds it this user's own.
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return fail(errno_error(errno));
    if (auto checked = check_private_dir(own); !checked) return fail(checked.error());
    return own;
}

} // namespace kes::platform

#include "platform/linux/errno_error.h"

#include <cerrno>
#include <cstdint>

#include "platform/files.h"

namespace kes::platform {

namespace {

std::uint32_t windows_code(int error) {
    switch (error) {
    case ENOENT:
        return 2; // ERROR_FILE_NOT_FOUND
    case ENOTDIR:
        return 3; // ERROR_PATH_NOT_FOUND
    case EACCES:
    case EPERM:
    case EISDIR: // a folder opened or deleted as a file is refused
        return 5;
    case EBUSY:
        return 32; // ERROR_SHARING_VIOLATION
    case EWOULDBLOCK:
        return 33; // ERROR_LOCK_VIOLATION: a lock another process holds
    case EEXIST:
        return 80; // ERROR_FILE_EXISTS
    case ENOSPC:
        return 112; // ERROR_DISK_FULL
    // Links that can't be resolved, as a reparse point the system can't follow: ERROR_CANT_ACCESS_FILE.
    case ELOOP:
        return 1920;
    default:
        return 31; // ERROR_GEN_FAILURE
    }
}

} // namespace

IoError errno_error(int error) {
    const std::uint32_t code = windows_code(error);
    return IoError::from_os(code, system_message(code));
}

} // namespace kes::platform

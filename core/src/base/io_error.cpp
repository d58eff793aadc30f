/*
 * Builds the IoError values that report failed file operations, either from a Windows error code
 * or from a refusal the program makes itself. from_os keeps the numeric code and repeats it in the
 * text, while make leaves the code empty. The refusal builders start from make and then set
 * not_ours, which tells a caller that trying again later will not help.
 */
#include "io_error.h"

#include <fmt/format.h>

namespace kes {

std::string_view io_error_kind_name(IoErrorKind kind) {
    switch (kind) {
    case IoErrorKind::NotFound:
        return "NotFound";
    case IoErrorKind::PermissionDenied:
        return "PermissionDenied";
    case IoErrorKind::AlreadyExists:
        return "AlreadyExists";
    case IoErrorKind::InvalidInput:
        return "InvalidInput";
    case IoErrorKind::Uncategorized:
        break;
    }
    // Stands after the switch so that a value cast from outside the enumeration still gets a name.
    return "Uncategorized";
}

// Codes are grouped by what they mean to a caller: a missing drive or share is NotFound just like
// a missing file. A sharing violation (32) has no case, so it must be recognised by IoError::code.
IoErrorKind io_error_kind_of(std::uint32_t windows_code) {
    switch (windows_code) {
    case 2:  // ERROR_FILE_NOT_FOUND
    case 3:  // ERROR_PATH_NOT_FOUND
    case 15: // ERROR_INVALID_DRIVE
    case 53: // ERROR_BAD_NETPATH
    case 67: // ERROR_BAD_NET_NAME
        return IoErrorKind::NotFound;
    case 5:
        return IoErrorKind::PermissionDenied;
    case 80:  // ERROR_FILE_EXISTS
    case 183: // ERROR_ALREADY_EXISTS
        return IoErrorKind::AlreadyExists;
    default:
        return IoErrorKind::Uncategorized;
    }
}

IoError IoError::make(IoErrorKind kind, std::string text) {
    return IoError{kind, std::nullopt, std::move(text), false};
}

// Code 2 with the message "No file" gives kind NotFound and the text "No file (os error 2)".
IoError IoError::from_os(std::uint32_t code, std::string_view system_message) {
    return IoError{io_error_kind_of(code), code, fmt::format("{} (os error {})", system_message, code),
                   false};
}

IoError link_refusal(std::string_view path) {
    IoError error = IoError::make(IoErrorKind::PermissionDenied,
                                  std::string(path) + " is a link; not written through it");
    error.not_ours = true;
    return error;
}

IoError file_refusal(std::string_view path, std::string_view what) {
    IoError error = IoError::make(IoErrorKind::PermissionDenied,
                                  fmt::format("{} is {}, not a file of this program", path, what));
    error.not_ours = true;
    return error;
}

IoError lock_refusal(std::string_view path, std::string_view what) {
    IoError error = IoError::make(
        IoErrorKind::PermissionDenied,
        fmt::format("{} is {}, not a lock file of this program; changes wait until it is removed", path,
                    what));
    error.not_ours = true;
    return error;
}

} // namespace kes

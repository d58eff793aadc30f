#pragma once
// The error value of every service operation.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kes {

enum class IoErrorKind {
    NotFound,
    PermissionDenied,
    AlreadyExists,
    InvalidInput,
    Uncategorized,
};

std::string_view io_error_kind_name(IoErrorKind kind);

// The kind of a Windows error code; a code without a kind of its own is Uncategorized.
IoErrorKind io_error_kind_of(std::uint32_t windows_code);

struct IoError {
    IoErrorKind kind = IoErrorKind::Uncategorized;
    std::optional<std::uint32_t> code; // the Windows error code, when a Windows call failed
    std::string text;
    // Something stands at the path that is no file of this program (a link, a folder, a pipe, another
    // user's file): waiting never clears it, only removing it does.
    bool not_ours = false;

    // An error made by the program itself.
    static IoError make(IoErrorKind kind, std::string text);
    // An error from a Windows call: "{system message} (os error {code})".
    static IoError from_os(std::uint32_t code, std::string_view system_message);
};

// The refusal of a write through a link: PermissionDenied, "{path} is a link; not written through it",
// not ours.
IoError link_refusal(std::string_view path);
// The refusal of something at a file's place that is no file (what: "a folder", "a pipe", …):
// PermissionDenied, not ours, named with its path.
IoError file_refusal(std::string_view path, std::string_view what);
// The refusal of something at a lock file's place that is no lock file (what: "a folder", "a pipe", …):
// PermissionDenied, not ours, named with its path, so that whoever reads it knows what to remove.
IoError lock_refusal(std::string_view path, std::string_view what);

} // namespace kes

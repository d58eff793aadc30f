/*
 * Wraps registry operations so that a missing key or value counts as success, which lets a cleanup
 * be repeated without failing, and refuses key paths with an embedded NUL.
 */
#include "reg/registry.h"

namespace kes::reg {

namespace {

bool is_not_found(const IoError& error) {
    return error.kind == IoErrorKind::NotFound;
}

} // namespace

Result<void> check_no_nul(std::string_view path) {
    if (path.find('\0') == std::string_view::npos) return {};
    return fail(IoError::make(IoErrorKind::InvalidInput, "a registry key path holds a NUL character"));
}

Result<void> call_ignoring_not_found(Registry& registry, NameOperation operation, Hive hive,
                                     std::string_view path, std::string_view name) {
    auto result = (registry.*operation)(hive, path, name);
    if (!result && !is_not_found(result.error())) return result;
    return {};
}

Result<void> delete_key_if_empty(Registry& registry, Hive hive, std::string_view path) {
    const auto info = registry.query_info(hive, path);
    if (!info) {
        if (is_not_found(info.error())) return {};
        return fail(info.error());
    }
    if (info->subkeys != 0 || info->values != 0) return {};
    // Query and delete are separate calls, so the key may vanish in between; that NotFound is
    // success, while other errors go back to the caller.
    auto deleted = registry.delete_key(hive, path);
    if (!deleted && !is_not_found(deleted.error())) return deleted;
    return {};
}

} // namespace kes::reg

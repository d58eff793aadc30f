#pragma once
// The registry service: the core's only road to the Windows registry. Key paths are relative to the
// hive, with backslashes; key paths and value names are WTF-8. Listings keep each name's exact units
// (WTF-8), so a listed value name reads and writes that value and a listed subkey name opens that key.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kes::reg {

enum class Hive : std::uint8_t {
    CurrentUser = 0,
    LocalMachine = 1,
};

enum class RegView : std::uint8_t {
    Bits64 = 0,
    Bits32 = 1,
};

// Registry type numbers the core gives a meaning to; any other number passes through unchanged.
inline constexpr std::uint32_t kRegNone = 0;
inline constexpr std::uint32_t kRegSz = 1;
inline constexpr std::uint32_t kRegExpandSz = 2;
inline constexpr std::uint32_t kRegBinary = 3;
inline constexpr std::uint32_t kRegDword = 4;
inline constexpr std::uint32_t kRegMultiSz = 7;
inline constexpr std::uint32_t kRegQword = 11;

using Bytes = std::vector<std::uint8_t>;

// A value as the registry stores it: raw data and type number.
struct RegValue {
    Bytes data;
    std::uint32_t type = kRegNone;
    friend bool operator==(const RegValue&, const RegValue&) = default;
};

struct NamedValue {
    std::string name;
    RegValue value;
    friend bool operator==(const NamedValue&, const NamedValue&) = default;
};

struct KeyInfo {
    std::uint32_t subkeys = 0;
    std::uint32_t values = 0;
    friend bool operator==(const KeyInfo&, const KeyInfo&) = default;
};

// Errors carry the Windows error code: NotFound for a missing key or value (2, 3), PermissionDenied
// for a refusal (5). Writes, deletes and query_info always work in the 64-bit view.
class Registry {
public:
    virtual ~Registry() = default;

    // False when the key is missing; any other failure to open it for reading is an error.
    virtual Result<bool> key_exists(Hive hive, std::string_view path, RegView view) = 0;
    // None when the key or the value is missing. The empty name is the key's default value.
    virtual Result<std::optional<RegValue>> read_value(Hive hive, std::string_view path,
                                                       std::string_view name, RegView view) = 0;
    // Creates every missing key on the path.
    virtual Result<void> set_value(Hive hive, std::string_view path, std::string_view name,
                                   const RegValue& value) = 0;
    virtual Result<void> delete_value(Hive hive, std::string_view path, std::string_view name) = 0;
    virtual Result<KeyInfo> query_info(Hive hive, std::string_view path) = 0;
    // The key must have no subkeys; its values go with it.
    virtual Result<void> delete_key(Hive hive, std::string_view path) = 0;
    // In enumeration order.
    virtual Result<std::vector<NamedValue>> list_values(Hive hive, std::string_view path, RegView view) = 0;
    virtual Result<std::vector<std::string>> list_subkeys(Hive hive, std::string_view path, RegView view) = 0;
};

// An operation of the registry taking (hive, key path, value name), such as delete_value.
using NameOperation = Result<void> (Registry::*)(Hive, std::string_view, std::string_view);

// Calls the operation and takes NotFound as success; any other error is returned.
Result<void> call_ignoring_not_found(Registry& registry, NameOperation operation, Hive hive,
                                     std::string_view path, std::string_view name);

// Deletes the key when it has neither subkeys nor values. A key that is gone already, or that still
// holds something, is success.
Result<void> delete_key_if_empty(Registry& registry, Hive hive, std::string_view path);

// The registry of this platform: the Windows registry, or the simulated PC's on Linux.
// Refuses, as InvalidInput, a key path holding a NUL: Windows would read the path only up to it, and
// write into another key than the one named. A value name may hold one; it reaches that value alone.
Result<void> check_no_nul(std::string_view path);

std::shared_ptr<Registry> make_platform_registry();

} // namespace kes::reg

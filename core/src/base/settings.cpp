#include "settings.h"

#include <cmath>
#include <functional>

#include <fmt/format.h>

#include "base/json_file.h"
#include "base/logging.h"
#include "base/paths.h"
#include "platform/process.h"
#include "utf.h"

namespace kes::base::settings {

namespace {

using base::pyjson::JsonObject;
using base::pyjson::JsonValue;

constexpr std::string_view kTarget = "kes_core::settings";
constexpr std::string_view kFile = "ui.json";
constexpr std::string_view kTempPrefix = "ui-";

std::string file_path(std::string_view data_dir) {
    return base::paths::join(data_dir, kFile);
}

// Held by one process at a time while it reads, changes and writes the file back. The error names the
// lock file.
Result<platform::FileLock> lock_file(FileSystem& fs, std::string_view data_dir) {
    const std::string path = base::json_file::lock_path(file_path(data_dir));
    auto held = fs.lock(path);
    if (held || held.error().text.starts_with(path)) return held;
    IoError error = held.error();
    error.text = fmt::format("{} can't be used, so nothing was changed: {}", path, error.text);
    return fail(std::move(error));
}

// Writes the file through a temporary file of its own; the caller holds the lock. The error names the
// file.
Result<void> save_locked(const JsonObject& entries, FileSystem& fs, std::string_view data_dir) {
    const std::string path = file_path(data_dir);
    base::json_file::remove_stale_temps(fs, data_dir, kTempPrefix);
    auto written = base::json_file::write_atomically(
        fs, path, kTempPrefix,
        base::json_file::crlf(base::pyjson::dumps(JsonValue(entries), base::pyjson::SETTINGS_OPTIONS)));
    if (written) return {};
    IoError error = written.error();
    error.text = fmt::format("{} can't be written: {}", path, error.text);
    return fail(std::move(error));
}

// The entries of the file's bytes; none when they are not one JSON object in UTF-8, or more bytes than
// any real settings file holds.
std::optional<JsonObject> parse(std::string_view bytes) {
    if (!base::json_file::within_bound(bytes)) return std::nullopt;
    const std::string_view text = base::json_file::without_byte_order_mark(bytes);
    if (!base::utf::is_valid_utf8(text)) return std::nullopt;
    auto value = base::pyjson::loads(text);
    if (!value || !value->as_object()) return std::nullopt;
    return std::move(*value->as_object());
}

// The file's bytes; none when there is no file. The error names the file, and what it meant (outcome).
Result<std::optional<std::string>> read_bytes(FileSystem& fs, std::string_view data_dir,
                                              std::string_view outcome) {
    const std::string path = file_path(data_dir);
    auto bytes = fs.read(path, base::json_file::kReadBound);
    if (bytes) return std::optional<std::string>(std::move(*bytes));
    if (bytes.error().kind == IoErrorKind::NotFound) return std::optional<std::string>();
    IoError error = bytes.error();
    error.text = fmt::format("{} can't be read{}: {}", path, outcome, error.text);
    return fail(std::move(error));
}

// Moves a damaged file out of the way under a name of its own, as the undo log's is; the caller holds
// the lock.
Result<void> set_aside(FileSystem& fs, std::string_view data_dir) {
    const std::string name =
        base::json_file::set_aside_name(kFile, platform::local_now(), [&](const std::string& candidate) {
            return fs.exists(base::paths::join(data_dir, candidate));
        });
    if (auto moved = fs.replace(file_path(data_dir), base::paths::join(data_dir, name)); !moved) {
        IoError error = moved.error();
        error.text = fmt::format("{} is damaged and can't be set aside: {}", file_path(data_dir), error.text);
        return fail(std::move(error));
    }
    base::logging::warn(kTarget, "The damaged settings file was set aside as {}", name);
    return {};
}

} // namespace

Result<JsonObject> read(FileSystem& fs, std::string_view data_dir) {
    auto bytes = read_bytes(fs, data_dir, "");
    if (!bytes) return fail(bytes.error());
    if (!*bytes) return JsonObject{};
    return parse(**bytes).value_or(JsonObject{});
}

JsonObject load(FileSystem& fs, std::string_view data_dir) {
    return read(fs, data_dir).value_or(JsonObject{});
}

Result<void> update(FileSystem& fs, std::string_view data_dir,
                    const std::function<void(JsonObject&)>& change) {
    const auto held = lock_file(fs, data_dir);
    if (!held) return fail(held.error());
    auto bytes = read_bytes(fs, data_dir, ", so nothing was changed");
    if (!bytes) return fail(bytes.error());
    JsonObject entries;
    // A file of zero bytes holds nothing to keep.
    if (*bytes && !(*bytes)->empty()) {
        auto parsed = parse(**bytes);
        if (parsed) {
            entries = std::move(*parsed);
        } else if (auto aside = set_aside(fs, data_dir); !aside) {
            return aside;
        }
    }
    change(entries);
    return save_locked(entries, fs, data_dir);
}

Language language(const JsonObject& entries) {
    const std::string* value = base::json_file::plain_str(entries, "language");
    if (value && *value == "en") return Language::English;
    if (value && *value == "pt-BR") return Language::Portuguese;
    return Language::Unset;
}

bool sidebar_expanded(const JsonObject& entries) {
    const std::string* value = base::json_file::plain_str(entries, "sidebar");
    return !(value && *value == "compact");
}

bool auto_free_memory(const JsonObject& entries) {
    return flag(entries, "auto_free_memory");
}

bool flag(const JsonObject& entries, std::string_view key) {
    const JsonValue* value = entries.find(key);
    const bool* b = value ? value->as_bool() : nullptr;
    return b && *b;
}

bool truthy(const JsonObject& entries, std::string_view key) {
    const JsonValue* value = entries.find(key);
    return value && base::pyjson::truthy(*value);
}

std::optional<double> last_optimized(const JsonObject& entries) {
    const JsonValue* value = entries.find("last_optimized");
    if (!value) return std::nullopt;
    if (const double* f = value->as_float())
        return std::isfinite(*f) ? std::optional<double>(*f) : std::nullopt;
    const auto seconds = base::pyjson::int_as<std::int64_t>(*value);
    if (!seconds) return std::nullopt;
    return static_cast<double>(*seconds);
}

} // namespace kes::base::settings

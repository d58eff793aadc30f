/*
 * Supplies the steps for reading, saving and cleaning up a JSON file that several processes share.
 * A save writes a complete temporary file in the target's folder and only then moves it over the
 * target, so the old content stays in place until the new is written. The same prefix and suffix
 * that name a temporary file later identify leftovers for removal.
 */
#include "base/json_file.h"

#include <fmt/format.h>

#include "base/paths.h"

namespace kes::base::json_file {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kTempSuffix = ".tmp";

// Cuts at backslashes only; a bare file name gives an empty folder.
std::string_view folder_of(std::string_view path) {
    const std::size_t cut = path.find_last_of('\\');
    return cut == std::string_view::npos ? std::string_view() : path.substr(0, cut);
}

} // namespace

bool within_bound(std::string_view bytes) {
    return bytes.size() <= kReadBound;
}

std::string lock_path(std::string_view file) {
    return std::string(file) + ".lock";
}

std::string_view without_byte_order_mark(std::string_view bytes) {
    if (bytes.starts_with(kByteOrderMark)) bytes.remove_prefix(kByteOrderMark.size());
    return bytes;
}

std::string crlf(std::string_view text) {
    std::string out;
    // Leaves room for one line end in eight bytes; a text with more only costs a reallocation.
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        // A carriage return already there is kept, so "\r\n" would become "\r\r\n": the text must
        // come with bare line feeds.
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

const std::string* plain_str(const base::pyjson::JsonObject& object, std::string_view key) {
    const base::pyjson::JsonValue* value = object.find(key);
    const base::pyjson::JsonStr* str = value ? value->as_str() : nullptr;
    // The result is borrowed, not copied, so it must not be used after the entry in object changes
    // or goes.
    return str && !str->units() ? &str->text() : nullptr;
}

bool is_temp_name(std::string_view name, std::string_view prefix, std::size_t length,
                  std::string_view alphabet, std::string_view suffix) {
    // The exact size is tested first: it keeps prefix and suffix from overlapping in a short name
    // and keeps the substr below in range.
    if (name.size() != prefix.size() + length + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
        return false;
    return name.substr(prefix.size(), length).find_first_not_of(alphabet) == std::string_view::npos;
}

Result<void> write_atomically(FileSystem& fs, std::string_view path, std::string_view temp_prefix,
                              std::string_view bytes) {
    auto temp = fs.create_temp(folder_of(path), temp_prefix, kTempSuffix, bytes);
    if (!temp) return fail(temp.error());
    // The outcome of the clean-up is dropped so that the caller gets the error of the move.
    if (auto moved = fs.replace(*temp, path); !moved) {
        (void)fs.remove(*temp);
        return moved;
    }
    return {};
}

bool is_save_temp(std::string_view name, std::string_view temp_prefix) {
    return is_temp_name(name, temp_prefix, 8, "0123456789abcdef", kTempSuffix);
}

void remove_stale_temps(FileSystem& fs, std::string_view folder, std::string_view temp_prefix) {
    const auto names = base::paths::list_dir(folder);
    // A folder that cannot be listed is left as it is, since clean-up is not worth failing for.
    if (!names) return;
    for (const std::string& name : *names) {
        if (is_save_temp(name, temp_prefix)) (void)fs.remove(base::paths::join(folder, name));
    }
}

std::string set_aside_name(std::string_view file, const platform::LocalTime& t,
                           const std::function<bool(const std::string&)>& taken) {
    const std::string stamp =
        fmt::format("{:04}{:02}{:02}-{:02}{:02}{:02}", t.year, t.month, t.day, t.hour, t.minute, t.second);
    std::string name = fmt::format("{}.bad-{}", file, stamp);
    // If "a.json.bad-20240305-070809" is taken, "a.json.bad-20240305-070809-2" is tried next. The
    // loop ends only when taken answers false.
    for (int n = 2; taken(name); ++n)
        name = fmt::format("{}.bad-{}-{}", file, stamp, n);
    return name;
}

} // namespace kes::base::json_file

#pragma once
// The settings file "ui.json" in the data folder: the user's choices in the window, kept as the
// file's entries in order, unknown keys included.

#include <functional>
#include <optional>
#include <string_view>

#include "pyjson.h"
#include "result.h"
#include "services.h"

namespace kes::base::settings {

// The file's entries; none for a missing file or a damaged one (not UTF-8, not one JSON object, longer
// than any real one). A file that is there but can't be read is an error: "{path} can't be read: {why}".
Result<base::pyjson::JsonObject> read(FileSystem& fs, std::string_view data_dir);
// The entries as read, or none on any failure: for a reader that takes every key's default then.
base::pyjson::JsonObject load(FileSystem& fs, std::string_view data_dir);
// Reads the file, changes its entries and writes them back through a temporary file, all under the file's
// lock, so that another process's change made meanwhile is not lost. A file that can't be read fails the
// update, so that no key it holds is lost; a damaged one is set aside as "ui.json.bad-…" first. The
// error is the failed lock, read, move or write.
Result<void> update(FileSystem& fs, std::string_view data_dir,
                    const std::function<void(base::pyjson::JsonObject& entries)>& change);

// The settings as a window holds them: what the user set there is what its jobs obey, whether or not the
// file has caught up.
class Source {
public:
    virtual ~Source() = default;
    // Called from any thread.
    virtual base::pyjson::JsonObject entries() = 0;
};

enum class Language { English = 0, Portuguese = 1, Unset = 2 };
Language language(const base::pyjson::JsonObject& entries);
bool sidebar_expanded(const base::pyjson::JsonObject& entries);
bool auto_free_memory(const base::pyjson::JsonObject& entries);
// A key that counts only as a Bool ("clean_dev_caches", "tray_notice_shown"); false otherwise.
bool flag(const base::pyjson::JsonObject& entries, std::string_view key);
// The truthiness of a key ("admin_offer_answered"); a missing key is false.
bool truthy(const base::pyjson::JsonObject& entries, std::string_view key);
// "last_optimized": a finite Float, or an Int that fits a signed 64-bit number.
std::optional<double> last_optimized(const base::pyjson::JsonObject& entries);

} // namespace kes::base::settings

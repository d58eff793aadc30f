#pragma once
// The settings file "ui.json" in the data folder: the user's choices in the window, kept as the
// file's entries in order, unknown keys included.

#include <functional>
#include <optional>
#include <string_view>

#include "pyjson.h"
#include "result.h"
#include "services.h"

namespace kes::settings {

// The file's entries; empty on any failure (missing, unreadable, not UTF-8, damaged, not an object).
pyjson::JsonObject load(FileSystem& fs, std::string_view data_dir);
// Loads the file, changes its entries and writes them back through "ui.json.tmp", all under the file's
// lock, so that another process's change made meanwhile is not lost; the error is the failed lock,
// write or move.
Result<void> update(FileSystem& fs, std::string_view data_dir,
                    const std::function<void(pyjson::JsonObject& entries)>& change);

enum class Language { English = 0, Portuguese = 1, Unset = 2 };
Language language(const pyjson::JsonObject& entries);
bool sidebar_expanded(const pyjson::JsonObject& entries);
bool auto_free_memory(const pyjson::JsonObject& entries);
// A key that counts only as a Bool ("clean_dev_caches", "tray_notice_shown"); false otherwise.
bool flag(const pyjson::JsonObject& entries, std::string_view key);
// The truthiness of a key ("admin_offer_answered"); a missing key is false.
bool truthy(const pyjson::JsonObject& entries, std::string_view key);
// "last_optimized": a finite Float, or an Int that fits a signed 64-bit number.
std::optional<double> last_optimized(const pyjson::JsonObject& entries);

} // namespace kes::settings

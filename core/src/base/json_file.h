#pragma once
// The pieces of a JSON file the program keeps whole, read and written back by several processes: the
// lock file beside it that one process holds at a time around a read, change and write-back; the byte
// order mark a reader drops; the CRLF line ends a Windows file is written with; the bound of a read; the
// save through a temporary file and the temporary files a killed save leaves; and the name a damaged file
// is set aside under.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/pyjson.h"
#include "base/result.h"
#include "platform/process.h"
#include "services.h"

namespace kes::base::json_file {

// The most of such a file that is read. No real one comes near it; a longer one is treated as damaged,
// never read whole.
constexpr std::size_t kReadBound = std::size_t{64} << 20;

// Whether bytes read with kReadBound are the whole file.
bool within_bound(std::string_view bytes);

// "<file>.lock", beside the file.
std::string lock_path(std::string_view file);

// The file's bytes without a leading UTF-8 byte order mark.
std::string_view without_byte_order_mark(std::string_view bytes);

// The text with every line feed written as CR LF.
std::string crlf(std::string_view text);

// The text of a string entry; none for another value, a missing key or a text with unpaired surrogates.
const std::string* plain_str(const base::pyjson::JsonObject& object, std::string_view key);

// Whether name is prefix, then exactly length characters of alphabet, then suffix: a save's temporary
// file.
bool is_temp_name(std::string_view name, std::string_view prefix, std::size_t length,
                  std::string_view alphabet, std::string_view suffix);

// Writes bytes to a new temporary file beside path, "<temp_prefix>", 8 lowercase hexadecimal digits,
// ".tmp", then moves it over path; a failed move removes it. Every save takes a name no file has, so
// nothing left or put at one name stands in the way of the next. The error is the failed write or move.
Result<void> write_atomically(FileSystem& fs, std::string_view path, std::string_view temp_prefix,
                              std::string_view bytes);
// Whether name is one of write_atomically's temporary files for temp_prefix.
bool is_save_temp(std::string_view name, std::string_view temp_prefix);
// Removes every temporary file a killed save left in folder; the caller holds the file's lock, so no
// save of another process is under way.
void remove_stale_temps(FileSystem& fs, std::string_view folder, std::string_view temp_prefix);

// "<file>.bad-YYYYMMDD-hhmmss" of the local time, or with "-2", "-3", … added while taken answers true.
std::string set_aside_name(std::string_view file, const platform::LocalTime& t,
                           const std::function<bool(const std::string& name)>& taken);

} // namespace kes::base::json_file

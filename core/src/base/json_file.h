#pragma once
// The pieces of a JSON file the program keeps whole, read and written back by several processes: the
// lock file beside it that one process holds at a time around a read, change and write-back; the byte
// order mark a reader drops; the CRLF line ends a Windows file is written with; the temporary files a
// killed save leaves; and the name a damaged file is set aside under.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "base/pyjson.h"
#include "platform/process.h"

namespace kes::base::json_file {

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

// "<file>.bad-YYYYMMDD-hhmmss" of the local time, or with "-2", "-3", … added while taken answers true.
std::string set_aside_name(std::string_view file, const platform::LocalTime& t,
                           const std::function<bool(const std::string& name)>& taken);

} // namespace kes::base::json_file

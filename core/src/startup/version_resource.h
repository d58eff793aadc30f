#pragma once
// A program's version resource (the block tree GetFileVersionInfoW gives): each block is its length,
// value length, type, UTF-16 key, value and child blocks, each part aligned to four bytes from the
// start. The reader never reads past the block that holds what it reads; a damaged tree answers
// nothing.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kes::startup::version_resource {

struct Value {
    std::string_view data;    // the value's bytes, up to the end of its own block
    std::uint32_t length = 0; // as stored: UTF-16 units for text, bytes for binary data
    bool text = false;
};

// The value of the block reached by a path of keys such as "\StringFileInfo\040904b0\CompanyName"
// (letter case of the keys ignored, as VerQueryValueW does); "\" is the root block.
std::optional<Value> query(std::string_view resource, std::string_view sub_block);

// The text of a string value: length units, unpaired surrogates replaced, cut at the block's end.
std::string value_text(const Value& value);

// One language's strings of a resource to build.
struct StringTable {
    std::string code; // eight hex digits, language then code page
    std::vector<std::pair<std::string, std::string>> strings;
};

// A resource holding the string tables and a translation list (language and code page in each
// number's low and high 16 bits), as a resource compiler lays it out.
std::string build(const std::vector<StringTable>& tables, const std::vector<std::uint32_t>& translations);

} // namespace kes::startup::version_resource

#pragma once
// Registry values for tests, written and read back in the codec's JSON form.

#include <cstdint>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "reg/codec.h"
#include "reg/registry.h"
#include "support/json.h"

namespace kes::testing {

// Writes the value the JSON text names, of the given type; a write that fails fails the test.
inline void put(reg::Registry& registry, reg::Hive hive, std::string_view path, std::string_view name,
                std::string_view json, std::uint32_t type) {
    ASSERT_TRUE(reg::codec::encode(registry, hive, path, name, parse(json), type).ok()) << name;
}

// The value in the codec's JSON form with its type, "missing", or the read's error.
inline std::string value_of(reg::Registry& registry, reg::Hive hive, std::string_view path,
                            std::string_view name) {
    const auto value = registry.read_value(hive, path, name, reg::RegView::Bits64);
    if (!value.ok()) return "error: " + value.error().text;
    if (!*value) return "missing";
    return canonical(reg::codec::decode(**value)) + " type " + std::to_string((*value)->type);
}

// A text value as the registry stores it.
inline reg::RegValue text_value(const std::string& text, std::uint32_t type = reg::kRegSz) {
    return {*reg::codec::encode_data(base::pyjson::JsonValue(base::pyjson::JsonStr(text)), type), type};
}

} // namespace kes::testing

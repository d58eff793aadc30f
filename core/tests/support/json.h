#pragma once
// JSON helpers for tests: values from literal texts, and the one-line canonical text to compare.

#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "base/pyjson.h"
#include "base/services.h"

namespace kes::testing {

// The value of a JSON text the test writes; a text that doesn't read fails the test.
inline base::pyjson::JsonValue parse(std::string_view text) {
    auto value = base::pyjson::loads(text);
    EXPECT_TRUE(value.ok()) << text;
    return value.ok() ? std::move(*value) : base::pyjson::JsonValue();
}

inline std::string canonical(const base::pyjson::JsonValue& value) {
    return base::pyjson::dumps(value, base::pyjson::CANONICAL_OPTIONS);
}

inline IoError denied() {
    return IoError::from_os(5, "Access is denied.");
}

} // namespace kes::testing

/*
 * Finds a picture by exact name in a table compiled in from the .inc file.
 */
#include "support/image_fixtures.h"

#include <utility>

#include <gtest/gtest.h>

namespace kes::testing {

namespace {

constexpr std::pair<std::string_view, std::string_view> kFixtures[] = {
#include "image_fixtures.inc"
};

} // namespace

std::string image_fixture(std::string_view name) {
    for (const auto& [fixture, bytes] : kFixtures) {
        if (fixture == name) return std::string(bytes);
    }
    // Not a fatal failure: the caller goes on with empty bytes.
    ADD_FAILURE() << "no image fixture " << name;
    return {};
}

} // namespace kes::testing

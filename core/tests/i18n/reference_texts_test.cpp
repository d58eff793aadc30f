#include "i18n/catalogue.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace kes::i18n {
namespace {

struct ReferenceText {
    std::string_view en;
    std::optional<std::string_view> pt; // empty where the reference texts give no Portuguese
};

// kFirst and kSecond, built from reference_texts.tsv.
// clang-format off
#include "reference_texts.inc"
// clang-format on

void expect_table(std::span<const TextPair> table, std::span<const ReferenceText> reference) {
    ASSERT_EQ(table.size(), reference.size());
    for (std::size_t i = 0; i < reference.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(table[i].en, reference[i].en);
        if (reference[i].pt) {
            EXPECT_EQ(table[i].pt, *reference[i].pt) << table[i].en;
        }
    }
}

TEST(ReferenceTexts, FirstTableHoldsTheReferenceKeysAndTexts) {
    expect_table(first_table(), kFirst);
}

TEST(ReferenceTexts, SecondTableHoldsTheReferenceKeysAndTexts) {
    expect_table(second_table(), kSecond);
}

} // namespace
} // namespace kes::i18n

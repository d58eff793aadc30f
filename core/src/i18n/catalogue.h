#pragma once
// The catalogue of English and Brazilian Portuguese text pairs. The English text is the key.

#include <span>
#include <string_view>

namespace kes::i18n {

struct TextPair {
    std::string_view en;
    std::string_view pt;
};

// The two tables, in their fixed order; the lookup map is built from the first, then the second.
std::span<const TextPair> first_table();
std::span<const TextPair> second_table();

} // namespace kes::i18n

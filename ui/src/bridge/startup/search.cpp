/*
 * Folds an entry's texts once and then filters by plain substring search, so the needle must be
 * folded the same way before it comes in.
 */
#include "bridge/startup/search.h"

#include "bridge/common/search_fold.h"

namespace kes::ui::bridge::startup {

SearchTexts search_texts(const kes::startup::StartupEntry& entry) {
    return {common::fold_text(entry.display_name), common::fold_text(entry.publisher),
            common::fold_text(entry.name)};
}

bool matches(const SearchTexts& texts, std::string_view needle) {
    if (needle.empty()) return true;
    // The list holds pointers, so the strings are not copied for each test.
    for (const std::string* text : {&texts.display_name, &texts.publisher, &texts.name}) {
        if (text->find(needle) != std::string::npos) return true;
    }
    return false;
}

} // namespace kes::ui::bridge::startup

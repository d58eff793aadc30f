#include "bridge/startup/search.h"

#include <string>

#include "bridge/common/search_fold.h"

namespace kes::ui::bridge::startup {

bool matches(const kes::startup::StartupEntry& entry, std::string_view needle) {
    for (const std::string* text : {&entry.display_name, &entry.publisher, &entry.name}) {
        if (common::holds(*text, needle)) return true;
    }
    return false;
}

} // namespace kes::ui::bridge::startup

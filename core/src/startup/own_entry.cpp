/*
 * Builds the program's autostart command and recognises the entry holding it, using the same
 * builder for both so they cannot drift apart.
 */
#include "startup/own_entry.h"

#include "base/unicode.h"
#include "startup/startup.h"

namespace kes::startup::own_entry {

std::string autostart_command(std::string_view path) {
    return "\"" + std::string(path) + "\" " + std::string(kBackgroundArg);
}

bool is_own_autostart_entry(std::string_view name, std::uint8_t scope, std::string_view approval_name,
                            std::string_view command, const std::optional<std::string>& own_exe) {
    // Without a known own path there is no command to compare, so the entry stays listed.
    if (!own_exe || own_exe->empty()) return false;
    return base::unicode::ascii_lower(name) == base::unicode::ascii_lower(kRunValueName) && scope == 0 &&
           approval_name == "Run" &&
           normalize_for_match(command) == normalize_for_match(autostart_command(*own_exe));
}

} // namespace kes::startup::own_entry

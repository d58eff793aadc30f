/*
 * Reads one JSON document from stdin and writes it back in the chosen style, followed by a
 * newline. Options are parsed before any input is read, so a bad flag fails without waiting on
 * stdin.
 */
#include <cstdio>
#include <iostream>
#include <iterator>
#include <optional>

#include <fmt/format.h>

#include "base/pyjson.h"
#include "commands.h"
#include "platform/process.h"

namespace kes::driver {

namespace {

// Flags apply from left to right, and a preset replaces the whole option set. `--settings --indent
// 2` keeps the indent of 2, but `--indent 2 --settings` loses it.
std::optional<base::pyjson::DumpOptions> dump_options(const Args& args) {
    base::pyjson::DumpOptions options = base::pyjson::CANONICAL_OPTIONS;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& flag = args[i];
        const bool has_value = i + 1 < args.size();
        if (flag == "--settings") {
            options = base::pyjson::SETTINGS_OPTIONS;
        } else if (flag == "--undo-log") {
            options = base::pyjson::UNDO_LOG_OPTIONS;
        } else if (flag == "--canonical") {
            options = base::pyjson::CANONICAL_OPTIONS;
        } else if (flag == "--ensure-ascii") {
            options.ensure_ascii = true;
        } else if (flag == "--sort-keys") {
            options.sort_keys = true;
        } else if (flag == "--indent" && has_value) {
            // One to four digits only, so the largest is 9999 and stoul can neither throw nor
            // overflow. A value flag given as the last word falls through to the rejection below.
            const std::string& n = args[++i];
            if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos)
                return std::nullopt;
            options.indent = static_cast<unsigned>(std::stoul(n));
        } else if (flag == "--item-separator" && has_value) {
            options.item_separator = args[++i];
        } else if (flag == "--key-separator" && has_value) {
            options.key_separator = args[++i];
        } else {
            return std::nullopt;
        }
    }
    return options;
}

} // namespace

int json_command(const Args& args) {
    const auto options = dump_options(args);
    if (!options) return usage();
    // Must run before the first read, since the input and the reported error position are handled
    // as bytes.
    platform::use_binary_stdio();
    const std::string input(std::istreambuf_iterator<char>(std::cin), {});
    const auto value = base::pyjson::loads(input);
    if (!value) {
        fmt::print(stderr, "{} at byte {}\n", value.error().message, value.error().position);
        return kBadArguments;
    }
    std::string out;
    base::pyjson::write_value(out, *value, *options);
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stdout);
    return kOk;
}

} // namespace kes::driver

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "base/pyjson.h"
#include "commands.h"
#include "platform/process.h"
#include "tweaks/allowlist.h"
#include "tweaks/catalogue.h"

namespace kes::driver {

namespace {

std::optional<std::uint32_t> parse_build(std::string_view text) {
    std::uint32_t build = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), build);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return build;
}

std::string flags_text(const tweaks::TweakEntry& entry) {
    std::string flags;
    if (entry.needs_admin) flags = "admin";
    if (entry.broadcast) flags += flags.empty() ? "broadcast" : ",broadcast";
    return flags.empty() ? "-" : flags;
}

std::string ids_text(const std::vector<tweaks::TweakState>& items) {
    std::string ids;
    for (const tweaks::TweakState& item : items) {
        if (!ids.empty()) ids += ' ';
        ids += item.id;
    }
    return ids;
}

void print_catalogue(std::uint32_t build, const tweaks::TweakCatalogue& catalogue) {
    fmt::print("build {}\n", build);
    for (const tweaks::TweakEntry* entry : tweaks::all_entries(catalogue)) {
        fmt::print("{}\t{}\t{}\t{}\t{}\n", entry->id, entry->group,
                   entry->available ? "available" : "unavailable", flags_text(*entry), entry->done_text);
    }
    fmt::print("included without a battery: {}\n", ids_text(tweaks::included_tweaks(catalogue, false)));
    fmt::print("included with a battery: {}\n", ids_text(tweaks::included_tweaks(catalogue, true)));
}

} // namespace

// kes-driver tweaks [--build N]: the catalogue of a build, this Windows' by default.
int tweaks_command(const Args& args) {
    if (args.size() == 2) {
        print_catalogue(platform::windows_build(), tweaks::machine_catalogue());
        return kOk;
    }
    const auto build = args.size() == 4 && args[2] == "--build" ? parse_build(args[3]) : std::nullopt;
    if (!build) return usage();
    print_catalogue(*build, tweaks::catalogue(*build));
    return kOk;
}

// kes-driver allow JSON-OP [--source S]: whether the allowlist lets a stored operation be replayed.
int allow_command(const Args& args) {
    const bool with_source = args.size() == 5 && args[3] == "--source";
    if (args.size() != 3 && !with_source) return usage();
    const auto op = base::pyjson::loads(args[2]);
    if (!op) {
        fmt::print(stderr, "{} at byte {}\n", op.error().message, op.error().position);
        return kBadArguments;
    }
    const auto verdict = tweaks::allowlist::verdict(
        *op, with_source ? std::optional<std::string_view>(args[4]) : std::nullopt);
    if (!verdict) {
        fmt::print("refused: {}\n", verdict.error());
        return kFailed;
    }
    fmt::print("accepted\n");
    return kOk;
}

} // namespace kes::driver

// Listing a Run value of n words that each hold a backslash ("C:\d0\x d1\x …"), as a planted value
// would have them, on a simulated PC of its own, beside its peer, the same listing of a value of fewer
// words: the time grows with the words, not with their square, so the ratio reads near the words' own.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fmt/format.h>
#include <unistd.h>

#include "paired.h"
#include "reg/codec.h"
#include "reg/memory_registry.h"
#include "startup/startup.h"

namespace {

using namespace kes;

constexpr std::string_view kRunKey = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

void use_own_simulated_pc() {
    static const bool made = [] {
        const auto root =
            std::filesystem::temp_directory_path() / ("kes-startup-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root / "C");
        ::setenv("KESTRUNE_SIM_ROOT", root.c_str(), 1);
        return true;
    }();
    (void)made;
}

// A registry holding one Run value of the given count of words, and the listing of it.
struct Planted {
    reg::MemoryRegistry registry;
    bool listed = true;

    explicit Planted(int words) {
        std::string command = "C:\\d0\\x";
        for (int i = 1; i < words; ++i)
            command += " d" + std::to_string(i) + "\\x";
        const auto data =
            reg::codec::encode_data(base::pyjson::JsonValue(base::pyjson::JsonStr(command)), reg::kRegSz);
        listed = data && registry.set_value(reg::Hive::CurrentUser, kRunKey, "Planted", {*data, reg::kRegSz});
    }

    void list() {
        const std::vector<startup::StartupSource> sources = {{std::string(kRunKey), "Run", 0}};
        const startup::EnvLookup no_env = [](std::string_view) { return std::optional<std::string>(); };
        const auto entries = startup::list_entries(registry, sources, no_env, std::nullopt);
        listed = listed && entries.size() == 1;
    }
};

} // namespace

int main() {
    use_own_simulated_pc();
    Planted few(200);
    bool listed = true;
    for (const int words : {400, 2000}) {
        Planted many(words);
        bench::paired(
            fmt::format("a Run value of {} words beside one of 200 (linear reads {})", words, words / 200),
            {fmt::format("{} words", words), [&] { many.list(); }}, {"200 words", [&] { few.list(); }});
        listed = listed && many.listed;
    }
    if (!listed || !few.listed) std::printf("a value was not listed\n");
    return listed && few.listed ? 0 : 1;
}

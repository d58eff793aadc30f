// The settings file on any bytes: it loads, its values read, and what it saves loads back the same.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/settings.h"
#include "memory_fs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kes;
    fuzz::MemoryFs fs;
    const std::string folder = "C:\\Users\\Fuzz\\AppData\\Local\\Kestrune";
    fs.files[folder + "\\ui.json"] = std::string(reinterpret_cast<const char*>(data), size);
    const base::pyjson::JsonObject entries = base::settings::load(fs, folder);
    (void)base::settings::language(entries);
    (void)base::settings::sidebar_expanded(entries);
    (void)base::settings::auto_free_memory(entries);
    (void)base::settings::last_optimized(entries);
    // The file is written without ensure_ascii, so an unpaired surrogate becomes U+FFFD on the first
    // save; from the second save on, what is saved loads back the same.
    const auto text = [](const base::pyjson::JsonObject& o) {
        return base::pyjson::dumps(base::pyjson::JsonValue(o), base::pyjson::CANONICAL_OPTIONS);
    };
    const auto rewrite = [&] {
        if (!base::settings::update(fs, folder, [](base::pyjson::JsonObject&) {})) std::abort();
    };
    rewrite();
    const base::pyjson::JsonObject saved = base::settings::load(fs, folder);
    rewrite();
    if (text(base::settings::load(fs, folder)) != text(saved)) std::abort();
    return 0;
}

/*
 * Fills the simulated PC's disk from the "programs" and "files" sections of its state. place_files
 * turns each entry into bytes, and place writes them at the host path that to_host finds for the
 * entry's Windows path. A bad entry is logged and skipped, so it does not stop the ones after it.
 */
#include <fstream>
#include <system_error>

#include "base/logging.h"
#include "platform/linux/sim_pc.h"
#include "platform/linux/sim_state.h"
#include "reg/codec.h"

namespace kes::platform::sim {

namespace {

constexpr std::string_view kLog = "kes_core::platform::sim";

// Returns a copy, so a missing section can simply be an empty one. The loops below bind to the
// entries of that temporary, which keeps it alive until they end.
base::pyjson::JsonObject section_of(const base::pyjson::JsonObject& state, std::string_view key) {
    const base::pyjson::JsonObject* found = find_section(state, key);
    return found ? *found : base::pyjson::JsonObject{};
}

// Writes the bytes at the Windows path unless something is there already.
void place(std::string_view windows_path, std::string_view bytes) {
    const auto host = to_host(windows_path);
    if (!host) {
        base::logging::warn(kLog, "Simulated file not placed, not a Windows path: {}", windows_path);
        return;
    }
    std::error_code ec;
    // A file already there keeps its content, so changes made on the simulated disk survive
    // another call with the same state.
    if (std::filesystem::exists(*host, ec)) return;
    std::filesystem::create_directories(host->parent_path(), ec);
    std::ofstream out(*host, std::ios::binary | std::ios::trunc);
    out << bytes;
    // A failed open leaves the stream in a failed state too, so this one test covers the folder
    // creation, the open and the write.
    if (!out.flush()) base::logging::warn(kLog, "Simulated file not placed: {}", host->string());
}

} // namespace

void place_files(const base::pyjson::JsonObject& state) {
    // A program is a file of its own; what it says about itself comes from its table entry.
    for (const base::pyjson::JsonEntry& program : section_of(state, "programs").entries)
        place(program.key.text(), "simulated program\n");
    // Programs were placed first, so a path listed in both sections keeps the program's text. A
    // string is the content itself; binary content is an object with a "hex" string.
    for (const base::pyjson::JsonEntry& file : section_of(state, "files").entries) {
        if (const base::pyjson::JsonStr* text = file.value.as_str()) {
            place(file.key.text(), text->text());
            continue;
        }
        const base::pyjson::JsonObject* object = file.value.as_object();
        const base::pyjson::JsonValue* hex = object ? object->find("hex") : nullptr;
        const auto bytes = hex && hex->as_str()
                               ? reg::codec::bytes_fromhex(hex->as_str()->text())
                               : Result<reg::Bytes, std::string>(fail(std::string("no hex")));
        if (!bytes) {
            base::logging::warn(kLog, "Simulated file {} has no usable content", file.key.text());
            continue;
        }
        place(file.key.text(), std::string(bytes->begin(), bytes->end()));
    }
}

} // namespace kes::platform::sim

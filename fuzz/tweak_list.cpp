// The "name=value;" list reader of tweaks and undo on any text, and the quoting of what it reads.
#include <cstdint>
#include <string>

#include "base/pyjson.h"
#include "undo/list_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kes;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& [name, value] :
         undo::list_entry::parse_list_entries(base::pyjson::JsonValue(base::pyjson::JsonStr(text)))) {
        (void)undo::list_entry::quoted_text(name);
        (void)undo::list_entry::quoted_text(value);
    }
    return 0;
}

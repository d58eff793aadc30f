// The "name=value;" list reader of the tweaks on any text, and the quoting of what it reads.
#include <cstdint>
#include <string>

#include "base/pyjson.h"
#include "tweaks/apply.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kes;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const auto& [name, value] :
         tweaks::apply::parse_list_entries(base::pyjson::JsonValue(base::pyjson::JsonStr(text)))) {
        (void)tweaks::apply::quoted_text(name);
        (void)tweaks::apply::quoted_text(value);
    }
    return 0;
}

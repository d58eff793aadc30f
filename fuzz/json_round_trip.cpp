// The JSON reader on any bytes, then the writer: what it writes reads back to the same text. Without
// ensure_ascii an unpaired surrogate is written as U+FFFD, so that first write may lose it (and merge
// keys that differed only there); from then on the text is stable.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/pyjson.h"

namespace {

using namespace kes::base::pyjson;

std::string rewritten(std::string_view text, const DumpOptions& options) {
    const auto value = loads(text);
    if (!value) std::abort(); // the writer wrote something the reader refuses
    return dumps(*value, options);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto value = loads(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!value) return 0;
    for (const DumpOptions& options : {SETTINGS_OPTIONS, UNDO_LOG_OPTIONS, CANONICAL_OPTIONS}) {
        std::string written = dumps(*value, options);
        if (!options.ensure_ascii) written = rewritten(written, options);
        if (rewritten(written, options) != written) std::abort();
    }
    return 0;
}

/*
 * Reads the on/off flag by stepping from value to object to hex text to bytes, where a step that
 * yields nothing means switched on.
 */
#include "startup.h"

#include "reg/codec.h"

namespace kes::startup {

bool approved_enabled(const std::optional<pyjson::JsonValue>& value) {
    const pyjson::JsonObject* object = value ? value->as_object() : nullptr;
    const pyjson::JsonValue* hex = object ? object->find("hex") : nullptr;
    const pyjson::JsonStr* text = hex ? hex->as_str() : nullptr;
    if (!text || text->units()) return true;
    const auto bytes = reg::codec::bytes_fromhex(text->text());
    return !bytes || bytes->empty() || ((*bytes)[0] & 1) == 0;
}

} // namespace kes::startup

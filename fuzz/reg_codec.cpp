// The registry value codec on any data of any type: a value's JSON form encodes to data that decodes
// to the same JSON form again.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/pyjson.h"
#include "reg/codec.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kes;
    if (size < 4) return 0;
    std::uint32_t type = 0;
    std::memcpy(&type, data, 4);
    const reg::RegValue value{reg::Bytes(data + 4, data + size), type};
    const base::pyjson::JsonValue decoded = reg::codec::decode(value);
    const auto encoded = reg::codec::encode_data(decoded, type);
    if (!encoded) return 0;
    const base::pyjson::JsonValue again = reg::codec::decode(reg::RegValue{*encoded, type});
    if (base::pyjson::dumps(again, base::pyjson::CANONICAL_OPTIONS) !=
        base::pyjson::dumps(decoded, base::pyjson::CANONICAL_OPTIONS))
        std::abort();
    return 0;
}

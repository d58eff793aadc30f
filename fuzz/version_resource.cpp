// The version-resource reader on any bytes: every lookup stays inside them and gives valid text.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/utf.h"
#include "startup/startup_files.h"
#include "startup/version_resource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kes;
    const std::string_view resource(reinterpret_cast<const char*>(data), size);
    // The codes come from the same input, so the lookups below run with whatever the bytes claim
    // as a translation.
    const std::vector<std::string> codes = startup::translation_codes(resource);
    for (std::string_view name : {"FileDescription", "CompanyName"}) {
        if (!base::utf::is_valid_utf8(startup::query_version_string(resource, codes, name))) std::abort();
    }
    if (const auto root = startup::version_resource::query(resource, "\\")) {
        // The result must be a view into the input, not a copy: in a 100-byte resource, data
        // starting at offset 60 may hold at most 40 bytes.
        if (root->data.data() < resource.data() ||
            root->data.data() + root->data.size() > resource.data() + size)
            std::abort();
    }
    return 0;
}

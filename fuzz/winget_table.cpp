// winget's console output on any bytes: the table reader, the line and escape rules, folding and
// column widths, and the phrase search of the outcomes.
#include <cstdint>
#include <string>

#include "base/utf.h"
#include "winget/commands.h"
#include "winget/table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kes;
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const winget::UpdateRow& row : winget::parse_upgrade_table(text)) {
        (void)winget::is_safe_argument(row.id);
        (void)winget::is_safe_argument(row.source);
    }
    (void)winget::strip_escapes(text);
    (void)winget::fold_text(text);
    for (std::size_t pos = 0; pos < text.size();)
        (void)winget::char_width(base::utf::decode_utf8(text, pos, true));
    // winget's own codes lie at 0x8A150000 and above; small ones stand for the rest.
    const std::int64_t code = size < 2 ? 0 : (data[1] & 1 ? 0x8A150000 + data[0] : data[0]);
    (void)winget::install_outcome({code, text}, size % 2 == 0);
    (void)winget::reports_no_packages(text);
    return 0;
}

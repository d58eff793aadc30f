// The message formatter on any template, with arguments, counts and lists, in both languages.
#include <cstdint>
#include <string>

#include "i18n/msg.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace kes::i18n;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::uint64_t n = size > 0 ? data[0] : 0;
    const Msg counted = Msg::counted(text, text + "s", n).set_u64("n", n).set_str("name", text);
    const Msg list = Msg::list({Msg::text(text).set_str("first", text), Msg::raw(text), counted});
    for (const Lang lang : {Lang::En, Lang::PtBr}) {
        (void)render(counted, lang);
        (void)render(list, lang);
    }
    return 0;
}

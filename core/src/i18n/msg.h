#pragma once
// Translatable messages: kept in English with their arguments as values until shown, then rendered in the
// UI language through the English-to-Portuguese catalogue.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace kes::i18n {

// The UI language byte: 0 English ("en"), 1 Brazilian Portuguese ("pt-BR"). Renderers treat every value
// other than En as Portuguese.
enum class Lang : std::uint8_t { En = 0, PtBr = 1 };

constexpr bool is_portuguese(Lang lang) {
    return lang != Lang::En;
}

// The process-wide language. Only the window sets it; any thread may read it while it changes and then
// gets one of the two languages.
Lang current_lang();
void set_current_lang(Lang lang);

class Msg;

// The value of one named argument. The alternatives are the kinds in their fixed order: Int, Float, Text,
// Bool, Msg.
using MsgArg = std::variant<std::int64_t, double, std::string, bool, Msg>;

// A message is a value: copying it copies its arguments and nested messages.
class Msg {
public:
    struct Arg; // a name and a MsgArg; defined below, once MsgArg is complete

    struct Template {
        std::vector<Arg> args; // names are unique: the setters replace an existing name
        std::string key;       // the English singular text, the catalogue key
        std::uint64_t count = 0;
        std::optional<std::string> plural; // the English plural, chosen when count is not 1
    };
    struct List {
        std::vector<Msg> items;
    };
    // Shown as it is in every language: names and texts from Windows or other programs.
    struct Raw {
        std::string text;
    };

    // An empty Template: renders as the empty text.
    Msg();

    static Msg text(std::string key);
    // The argument "n" is set to n.
    static Msg counted(std::string singular, std::string plural, std::uint64_t n);
    static Msg list(std::vector<Msg> items);
    static Msg raw(std::string text);

    // Each sets one argument and returns the message, so calls chain; an existing argument of that name is
    // replaced where it stands, else the argument is appended. A List or Raw message comes back unchanged.
    Msg set_arg(std::string_view name, MsgArg value) &&;
    Msg set_msg(std::string_view name, Msg value) &&;
    Msg set_str(std::string_view name, std::string_view value) &&;
    Msg set_string(std::string_view name, std::string value) &&;
    // Int holds signed 64 bits; larger counts saturate at its maximum.
    Msg set_u64(std::string_view name, std::uint64_t value) &&;
    Msg set_u32(std::string_view name, std::uint32_t value) &&;

    const std::variant<Template, List, Raw>& parts() const { return parts_; }

private:
    explicit Msg(std::variant<Template, List, Raw> parts);

    std::variant<Template, List, Raw> parts_;
};

struct Msg::Arg {
    std::string name;
    MsgArg value;
};

// A result line: a message and, optionally, a byte count written as its "size" argument when rendered.
struct SizedMsg {
    Msg msg;
    std::optional<std::uint64_t> bytes;
};

// The message's text in the language. Never fails: a missing translation leaves the English text, a
// missing argument leaves its placeholder, an unclosed "{" is copied with the rest of the text.
std::string render(const Msg& msg, Lang lang);

using TranslationMap = std::unordered_map<std::string_view, std::string_view>;

// Builds the English-to-Portuguese map from the catalogue's first table, then its second. render builds it
// once per process, on the first Portuguese render.
TranslationMap translation_map_init();

} // namespace kes::i18n

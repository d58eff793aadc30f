#include "i18n/msg.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>
#include <limits>

#include "base/pyjson.h"
#include "base/unicode.h"
#include "i18n/catalogue.h"
#include "i18n/numbers.h"

namespace kes::i18n {

namespace {

std::atomic<Lang> g_lang{Lang::En};

// Built on the first Portuguese render; the magic static lets one thread build it while others wait.
const TranslationMap& translation_map() {
    static const TranslationMap map = translation_map_init();
    return map;
}

std::string_view translate(std::string_view english) {
    const TranslationMap& map = translation_map();
    const auto found = map.find(english);
    return found == map.end() ? english : found->second;
}

const Msg::Arg* find_arg(const std::vector<Msg::Arg>& args, std::string_view name) {
    const auto found =
        std::find_if(args.begin(), args.end(), [&](const Msg::Arg& arg) { return arg.name == name; });
    return found == args.end() ? nullptr : &*found;
}

struct ArgText {
    Lang lang;
    std::string operator()(std::int64_t value) const { return format_int(value, lang); }
    std::string operator()(double value) const { return base::pyjson::float_repr(value); }
    // Text arguments and raw messages carry names from outside, as they came: shown here, once, as what
    // their characters are.
    std::string operator()(const std::string& value) const { return base::unicode::isolate_bidi(value); }
    std::string operator()(bool value) const { return value ? "True" : "False"; }
    std::string operator()(const Msg& value) const { return render(value, lang); }
};

// "{{" and "}}" are escapes, a lone "}" is literal, "{name}" is the text arg_text gives for exactly that
// name (the name is not parsed further), an unknown name stays as written and an unclosed "{" ends the
// pass.
template <class ArgTextOf> std::string fill_placeholders(std::string_view text, const ArgTextOf& arg_text) {
    std::string out;
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t brace = text.find_first_of("{}", pos);
        if (brace == std::string_view::npos) break;
        out.append(text.substr(pos, brace - pos));
        const char c = text[brace];
        if (brace + 1 < text.size() && text[brace + 1] == c) {
            out += c;
            pos = brace + 2;
            continue;
        }
        if (c == '}') {
            out += c;
            pos = brace + 1;
            continue;
        }
        const std::size_t close = text.find('}', brace + 1);
        if (close == std::string_view::npos) {
            pos = brace;
            break;
        }
        if (const std::optional<std::string> arg = arg_text(text.substr(brace + 1, close - brace - 1))) {
            out += *arg;
        } else {
            out.append(text.substr(brace, close + 1 - brace));
        }
        pos = close + 1;
    }
    if (pos < text.size()) out.append(text.substr(pos));
    return out;
}

std::string render_template(const Msg::Template& message, Lang lang) {
    std::string_view text = message.plural && message.count != 1 ? *message.plural : message.key;
    if (is_portuguese(lang)) text = translate(text);
    if (message.args.empty()) return std::string(text);
    return fill_placeholders(text, [&](std::string_view name) -> std::optional<std::string> {
        const Msg::Arg* arg = find_arg(message.args, name);
        if (!arg) return std::nullopt;
        return std::visit(ArgText{lang}, arg->value);
    });
}

// The joining word comes from the catalogue, so "a, b and c" reads "a, b e c" in Portuguese. The items
// come rendered, their names marked already, and go in as they are.
std::string render_list(const Msg::List& list, Lang lang) {
    if (list.items.empty()) return {};
    if (list.items.size() == 1) return render(list.items.front(), lang);
    std::string first;
    for (std::size_t i = 0; i + 1 < list.items.size(); ++i) {
        if (i > 0) first += ", ";
        first += render(list.items[i], lang);
    }
    const std::string last = render(list.items.back(), lang);
    std::string_view joined = "{first} and {last}";
    if (is_portuguese(lang)) joined = translate(joined);
    return fill_placeholders(joined, [&](std::string_view name) -> std::optional<std::string> {
        if (name == "first") return first;
        if (name == "last") return last;
        return std::nullopt;
    });
}

struct RenderParts {
    Lang lang;
    std::string operator()(const Msg::Template& message) const { return render_template(message, lang); }
    std::string operator()(const Msg::List& list) const { return render_list(list, lang); }
    std::string operator()(const Msg::Raw& raw) const { return base::unicode::isolate_bidi(raw.text); }
};

} // namespace

Lang current_lang() {
    return g_lang.load(std::memory_order_relaxed);
}

void set_current_lang(Lang lang) {
    g_lang.store(lang, std::memory_order_relaxed);
}

Msg::Msg() : parts_(Template{}) {}

Msg::Msg(std::variant<Template, List, Raw> parts) : parts_(std::move(parts)) {}

Msg Msg::text(std::string key) {
    return Msg(Template{{}, std::move(key), 0, std::nullopt});
}

Msg Msg::counted(std::string singular, std::string plural, std::uint64_t n) {
    return Msg(Template{{}, std::move(singular), n, std::move(plural)}).set_u64("n", n);
}

Msg Msg::list(std::vector<Msg> items) {
    return Msg(List{std::move(items)});
}

Msg Msg::raw(std::string text) {
    return Msg(Raw{std::move(text)});
}

Msg Msg::set_arg(std::string_view name, MsgArg value) && {
    auto* message = std::get_if<Template>(&parts_);
    if (!message) return std::move(*this);
    auto& args = message->args;
    const auto found =
        std::find_if(args.begin(), args.end(), [&](const Arg& arg) { return arg.name == name; });
    if (found != args.end()) {
        found->value = std::move(value);
    } else {
        args.push_back(Arg{std::string(name), std::move(value)});
    }
    return std::move(*this);
}

Msg Msg::set_msg(std::string_view name, Msg value) && {
    return std::move(*this).set_arg(name, MsgArg(std::in_place_type<Msg>, std::move(value)));
}

Msg Msg::set_str(std::string_view name, std::string_view value) && {
    return std::move(*this).set_arg(name, MsgArg(std::in_place_type<std::string>, value));
}

Msg Msg::set_string(std::string_view name, std::string value) && {
    return std::move(*this).set_arg(name, MsgArg(std::in_place_type<std::string>, std::move(value)));
}

Msg Msg::set_u64(std::string_view name, std::uint64_t value) && {
    constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return std::move(*this).set_arg(name, MsgArg(static_cast<std::int64_t>(std::min(value, max))));
}

Msg Msg::set_u32(std::string_view name, std::uint32_t value) && {
    return std::move(*this).set_arg(name, MsgArg(static_cast<std::int64_t>(value)));
}

std::string render(const Msg& msg, Lang lang) {
    return std::visit(RenderParts{lang}, msg.parts());
}

TranslationMap translation_map_init() {
    const auto first = first_table();
    const auto second = second_table();
    TranslationMap map;
    map.reserve(first.size() + second.size());
    for (const auto table : {first, second}) {
        for (const TextPair& pair : table)
            map.insert_or_assign(pair.en, pair.pt);
    }
    return map;
}

} // namespace kes::i18n

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "commands.h"
#include "i18n/msg.h"
#include "i18n/numbers.h"
#include "platform/process.h"

namespace kes::driver {

namespace {

std::optional<i18n::Lang> lang_named(std::string_view code) {
    if (code == "en") return i18n::Lang::En;
    if (code == "pt-BR") return i18n::Lang::PtBr;
    return std::nullopt;
}

template <class T> std::optional<T> parse_whole(std::string_view text) {
    T value{};
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (result.ec != std::errc() || result.ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

// A number of the command line, fraction and exponent allowed.
std::optional<double> parse_number(std::string_view text) {
    return text.empty() ? std::nullopt : parse_whole<double>(text);
}

int print_line(std::string text) {
    platform::use_binary_stdio();
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stdout);
    return kOk;
}

struct RenderRequest {
    i18n::Lang lang = i18n::Lang::En;
    std::optional<std::string> text;
    std::optional<std::string> plural;
    std::vector<std::pair<std::string, std::string>> args;
};

std::optional<RenderRequest> render_request(const Args& args) {
    RenderRequest request;
    for (std::size_t i = 2; i < args.size(); ++i) {
        const std::string& word = args[i];
        const bool has_value = i + 1 < args.size();
        if (word == "--lang" && has_value) {
            const auto lang = lang_named(args[++i]);
            if (!lang) return std::nullopt;
            request.lang = *lang;
        } else if (word == "--plural" && has_value && !request.plural) {
            request.plural = args[++i];
        } else if (!request.text) {
            request.text = word;
        } else {
            const std::size_t equals = word.find('=');
            if (equals == std::string::npos || equals == 0) return std::nullopt;
            request.args.emplace_back(word.substr(0, equals), word.substr(equals + 1));
        }
    }
    if (!request.text) return std::nullopt;
    return request;
}

// Values that are decimal integers become Int arguments, any other value Text.
i18n::MsgArg arg_value(const std::string& value) {
    if (const auto number = parse_whole<std::int64_t>(value)) return *number;
    return value;
}

std::optional<i18n::Msg> message_of(const RenderRequest& request) {
    i18n::Msg msg = i18n::Msg::text(*request.text);
    if (request.plural) {
        std::optional<std::uint64_t> count;
        for (const auto& [name, value] : request.args) {
            if (name == "n") count = parse_whole<std::uint64_t>(value);
        }
        if (!count) return std::nullopt;
        msg = i18n::Msg::counted(*request.text, *request.plural, *count);
    }
    for (const auto& [name, value] : request.args)
        msg = std::move(msg).set_arg(name, arg_value(value));
    return msg;
}

// A trailing "--lang CODE" after the one operand of size and date.
std::optional<i18n::Lang> trailing_lang(const Args& args) {
    if (args.size() == 3) return i18n::Lang::En;
    if (args.size() == 5 && args[3] == "--lang") return lang_named(args[4]);
    return std::nullopt;
}

} // namespace

int render_command(const Args& args) {
    const auto request = render_request(args);
    if (!request) return usage();
    const auto msg = message_of(*request);
    if (!msg) return usage();
    return print_line(i18n::render(*msg, request->lang));
}

int size_command(const Args& args) {
    const auto lang = trailing_lang(args);
    const auto bytes = args.size() >= 3 ? parse_number(args[2]) : std::nullopt;
    if (!lang || !bytes) return usage();
    return print_line(i18n::format_size(*bytes, *lang));
}

int date_command(const Args& args) {
    const auto lang = trailing_lang(args);
    const auto seconds = args.size() >= 3 ? parse_number(args[2]) : std::nullopt;
    if (!lang || !seconds) return usage();
    return print_line(i18n::format_date(*seconds, *lang));
}

} // namespace kes::driver

#include "platform/desktop.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "base/paths.h"
#include "base/pyjson.h"
#include "platform/files.h"
#include "platform/linux/sim_pc.h"
#include "reg/codec.h"

namespace kes::ui::platform {

namespace {

constexpr std::uint16_t kEnglishUs = 0x0409;
constexpr std::uint16_t kPortugueseBrazil = 0x0416;
constexpr std::uint16_t kPortuguesePortugal = 0x0816;

// The simulated PC's first preferred display language (HKCU\Control Panel\Desktop).
std::string first_display_language(reg::Registry& registry) {
    const auto value = registry.read_value(reg::Hive::CurrentUser, "Control Panel\\Desktop",
                                           "PreferredUILanguages", reg::RegView::Bits64);
    if (!value || !*value) return {};
    const base::pyjson::JsonValue languages = reg::codec::decode(**value);
    const base::pyjson::JsonArray* list = languages.as_array();
    const base::pyjson::JsonStr* first = list && !list->empty() ? (*list)[0].as_str() : nullptr;
    return first ? first->text() : std::string();
}

} // namespace

// Linux loads libraries from fixed system folders; there is no search path to narrow.
bool restrict_dll_search() {
    return true;
}

// Linux desktops group windows by their program; there is no identity to set.
void set_app_identity(std::string_view) {}

// Only the primary language counts to the program, so any other language answers as US English.
std::uint16_t user_ui_language(reg::Registry& registry) {
    const std::string language = first_display_language(registry);
    if (language == "pt-BR") return kPortugueseBrazil;
    if (language.starts_with("pt")) return kPortuguesePortugal;
    return kEnglishUs;
}

// The window manager draws the title bar of a Linux window.
void use_dark_caption(std::uintptr_t) {}

// A program inside the simulated PC has a Windows folder; one started from a build folder has a host
// folder.
std::optional<std::string> read_program_file(std::string_view folder, std::string_view name) {
    const std::string windows_path = base::paths::join(folder, name);
    if (kes::platform::sim::to_host(windows_path)) {
        auto bytes = kes::platform::read_file(windows_path);
        if (!bytes) return std::nullopt;
        return std::move(*bytes);
    }
    const std::filesystem::path host = std::filesystem::path(std::string(folder)) / std::string(name);
    std::error_code error;
    if (!std::filesystem::is_regular_file(host, error)) return std::nullopt;
    std::ifstream in(host, std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad()) return std::nullopt;
    return bytes;
}

// The Segoe icon fonts come with Windows only; a Linux desktop has them only if someone installed them.
bool icon_fonts_missing(const std::function<bool(std::string_view family)>& installed) {
    return std::none_of(std::begin(kSegoeIconFamilies), std::end(kSegoeIconFamilies), installed);
}

std::optional<std::string> stand_in_icon_font_file() {
    static constexpr std::string_view kTrueType =
        "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";
    std::error_code error;
    if (!std::filesystem::is_regular_file(kTrueType, error)) return std::nullopt;
    return std::string(kTrueType);
}

void keep_clipboard() {}

} // namespace kes::ui::platform

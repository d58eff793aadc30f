#include "platform/desktop.h"

#include "pyjson.h"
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
    const pyjson::JsonValue languages = reg::codec::decode(**value);
    const pyjson::JsonArray* list = languages.as_array();
    const pyjson::JsonStr* first = list && !list->empty() ? (*list)[0].as_str() : nullptr;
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

} // namespace kes::ui::platform

#include "tray.h"

namespace kes::ui::tray {

namespace {

constexpr const char* kAppName = "Kestrune";

} // namespace

i18n::Msg tooltip_text(bool has_reading, std::uint32_t percent) {
    if (!has_reading) return i18n::Msg::raw(kAppName);
    return i18n::Msg::text("{app} · memory in use: {pct}%").set_str("app", kAppName).set_u32("pct", percent);
}

TrayLabels menu_labels(i18n::Lang lang) {
    return {i18n::render(i18n::Msg::text("Open {app}").set_str("app", kAppName), lang),
            i18n::render(i18n::Msg::text("Turn off automatic release"), lang),
            i18n::render(i18n::Msg::text("Exit"), lang)};
}

} // namespace kes::ui::tray

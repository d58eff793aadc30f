#include "bridge/advanced/junk_options.h"

#include "base/logging.h"
#include "base/settings.h"
#include "globals/shared_globals.h"
#include "junk_options_bridge_global.h"

namespace kes::ui::bridge::advanced::junk_options {

void on_set_clean_dev_caches(shell::Shell& shell, std::shared_ptr<jobs::HomeTasks> home, bool on) {
    shell::guard(shell).globals->junkOptionsBridge.writeCleanDevCaches(on);
    base::logging::info(kTarget, "Cleaning programming caches turned {}", on ? "on" : "off");
    // The clean-up obeys the window's copy, whether or not the file has caught up.
    shell::save_setting(shell, kKey, base::pyjson::JsonValue(on));
    if (home) home->request({jobs::HomeKind::Junk}, false);
}

void install(const std::shared_ptr<shell::Shell>& shell, std::shared_ptr<jobs::HomeTasks> home) {
    auto& bridge = shell::guard(*shell).globals->junkOptionsBridge;
    bridge.writeCleanDevCaches(base::settings::flag(shell->settings, kKey));
    bridge.installSetCleanDevCaches([weak = std::weak_ptr<shell::Shell>(shell), home](bool on) {
        if (const auto held = weak.lock()) on_set_clean_dev_caches(*held, home, on);
    });
}

} // namespace kes::ui::bridge::advanced::junk_options

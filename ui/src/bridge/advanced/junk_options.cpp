#include "bridge/advanced/junk_options.h"

#include "base/logging.h"
#include "base/settings.h"
#include "globals/shared_globals.h"
#include "junk_options_bridge_global.h"

namespace kes::ui::bridge::junk_options {

void on_set_clean_dev_caches(shell::Shell& shell, tasks::HomeTasks* home, bool on) {
    const pyjson::JsonObject before = shell.settings;
    shell.settings.set_bool(kKey, on);
    const auto saved = settings::try_save(shell.settings, *shell.ctx.fs, shell.ctx.data_dir);
    auto& bridge = shell::guard(shell).globals->junkOptionsBridge;
    if (!saved) {
        shell.settings = before;
        bridge.writeCleanDevCaches(settings::flag(before, kKey));
        logging::warn(kTarget, "The programming-caches option couldn't be saved, so it stays {}: {}",
                      settings::flag(before, kKey) ? "on" : "off", saved.error().text);
        return;
    }
    bridge.writeCleanDevCaches(on);
    logging::info(kTarget, "Cleaning programming caches turned {}", on ? "on" : "off");
    if (home) home->request({tasks::HomeKind::Junk}, false);
}

void install(const std::shared_ptr<shell::Shell>& shell, std::shared_ptr<tasks::HomeTasks> home) {
    auto& bridge = shell::guard(*shell).globals->junkOptionsBridge;
    bridge.writeCleanDevCaches(settings::flag(shell->settings, kKey));
    bridge.installSetCleanDevCaches([weak = std::weak_ptr<shell::Shell>(shell), home](bool on) {
        if (const auto held = weak.lock()) on_set_clean_dev_caches(*held, home.get(), on);
    });
}

} // namespace kes::ui::bridge::junk_options

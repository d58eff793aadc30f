#include <fmt/format.h>

#include "base/file_system.h"
#include "base/pyjson.h"
#include "base/settings.h"
#include "commands.h"

namespace kes::driver {

// settings get KEY | settings set KEY JSON-VALUE
int settings_command(const Args& args) {
    const bool get = args.size() == 4 && args[2] == "get";
    const bool set = args.size() == 5 && args[2] == "set";
    if (!get && !set) return usage();
    RealFs fs(std::make_shared<RealIds>());
    const std::string folder = data_dir();
    if (get) {
        const auto entries = base::settings::read(fs, folder);
        if (!entries) {
            fmt::print(stderr, "{}\n", entries.error().text);
            return kFailed;
        }
        const base::pyjson::JsonValue* value = entries->find(args[3]);
        if (!value) {
            fmt::print(stderr, "{} is not set\n", args[3]);
            return kFailed;
        }
        fmt::print("{}\n", base::pyjson::dumps(*value, base::pyjson::SETTINGS_OPTIONS));
        return kOk;
    }
    auto value = base::pyjson::loads(args[4]);
    if (!value) {
        fmt::print(stderr, "{} at byte {}\n", value.error().message, value.error().position);
        return kBadArguments;
    }
    if (auto created = fs.create_dir_all(folder); !created) {
        fmt::print(stderr, "{}\n", created.error().text);
        return kFailed;
    }
    const auto saved = base::settings::update(
        fs, folder, [&](base::pyjson::JsonObject& entries) { entries.set(args[3], *value); });
    if (!saved) {
        fmt::print(stderr, "{}\n", saved.error().text);
        return kFailed;
    }
    return kOk;
}

} // namespace kes::driver

// kes-driver icons: the installed programs' icons as the Apps page finds them, and one downloaded
// icon of the popular-apps list through the icon cache in the data folder.

#include <fmt/format.h>

#include "appicons/download.h"
#include "appicons/extract.h"
#include "appicons/http_fetch.h"
#include "appicons/installed.h"
#include "commands.h"
#include "platform/services.h"

namespace kes::driver {

namespace {

constexpr std::uint32_t kListIconSize = 32;

// One line per Uninstall entry, fields separated by tabs: key name, display name, DisplayIcon value,
// the icon location ("path,index" or "-") and the extracted size ("WxH") or "none".
int installed_command(const Args& args) {
    if (args.size() != 3) return usage();
    const platform::Services services = platform::make_services();
    for (const appicons::InstalledApp& app : appicons::read_uninstall(*services.registry)) {
        const auto location = appicons::parse_display_icon(app.display_icon);
        std::string where = "-";
        std::string extracted = "none";
        if (location) {
            where = fmt::format("{},{}", location->path, location->index);
            if (const auto icon = appicons::extract_icon_rgba(location->path, location->index, kListIconSize))
                extracted = fmt::format("{}x{}", icon->width, icon->height);
        }
        fmt::print("{}\t{}\t{}\t{}\t{}\n", app.key_name, app.display_name, app.display_icon, where,
                   extracted);
    }
    return kOk;
}

// icons fetch KEY [--url URL]: the key's icon through the cache; its size, or why there is none.
int fetch_command(const Args& args) {
    if (args.size() != 4 && !(args.size() == 6 && args[4] == "--url")) return usage();
    const std::string& key = args[3];
    const std::optional<std::string> url =
        args.size() == 6 ? std::optional(args[5]) : appicons::icon_url_for(key);
    const platform::Services services = platform::make_services();
    const appicons::IconFetchContext context{data_dir() + "\\icons", services.clock,
                                             appicons::make_http_fetch()};
    const auto icon = appicons::fetch_icon_from(context, key, url);
    if (!icon) {
        fmt::print(stderr, "no icon for {}: {}\n", key, icon.error());
        return kFailed;
    }
    fmt::print("{}\t{}x{}\t{}\\{}\n", key, icon->width, icon->height, context.folder,
               appicons::cache_file_name(key));
    return kOk;
}

} // namespace

int icons_command(const Args& args) {
    if (args.size() >= 3 && args[2] == "installed") return installed_command(args);
    if (args.size() >= 4 && args[2] == "fetch") return fetch_command(args);
    return usage();
}

} // namespace kes::driver

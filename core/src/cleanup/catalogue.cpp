/*
 * Builds the ordered list of clean-up locations from the folders the run resolved, a few registry
 * reads and built-in relative paths. The function catalogue pushes the general Windows rows itself
 * and lets the add_* helpers append the rows of programs, whose shape comes from plain, location
 * or browser. The local, roaming and profile folders count only when usable accepts them;
 * otherwise their rows drop out. Nothing is deleted here, and the roots aren't checked for
 * existence, apart from Steam's folder, which comes from a registry value and has to pass
 * steam_folder_refusal first.
 */
#include "cleanup/catalogue.h"

#include <initializer_list>

#include "base/logging.h"
#include "base/paths.h"
#include "base/unicode.h"
#include "cleanup/patterns.h"
#include "reg/codec.h"

namespace kes::cleanup {

namespace paths = base::paths;
using i18n::Msg;

namespace {

constexpr std::string_view kTarget = "kes_core::cleanup";
constexpr std::string_view kRebootRequired =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired";
constexpr std::string_view kRebootPending =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending";
// These two lists are built when the program starts, before main, so catalogue mustn't be called
// from another file's static initialiser.
const std::vector<std::string> kC3 = {"Cache", "Code Cache", "GPUCache"};
const std::vector<std::string> kC5 = {"Cache", "Code Cache", "GPUCache", "DawnWebGPUCache",
                                      "DawnGraphiteCache"};

// A part may hold several components or a "*", as in "Mozilla\\Firefox\\Profiles\\*\\cache2";
// wildcards are expanded later by the walk, not here.
std::string joined(std::string_view base, std::initializer_list<std::string_view> parts) {
    std::string path(base);
    for (std::string_view part : parts)
        path = paths::join(path, part);
    return path;
}

// Gives one root per part, all below the same base and in the given order: kC3 below Slack's
// folder gives three roots.
std::vector<std::string> each(std::string_view base, const std::vector<std::string>& parts) {
    std::vector<std::string> roots;
    for (const std::string& part : parts)
        roots.push_back(paths::join(base, part));
    return roots;
}

void append(std::vector<std::string>& to, const std::vector<std::string>& more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Callers dereference the folder right after this test. A relative folder is refused like a
// missing one, because roots built from it would depend on the current directory.
bool usable(const std::optional<std::string>& folder) {
    return folder && paths::is_absolute(*folder);
}

// Leaves owners empty, so a running program never holds such a row back; rows that must wait for a
// program to close are built with location.
CleanupLocation plain(Msg label, std::vector<std::string> roots, bool admin_only) {
    CleanupLocation loc;
    loc.label = std::move(label);
    loc.roots = std::move(roots);
    loc.admin_only = admin_only;
    return loc;
}

// One existing key is enough. The 64-bit view is asked for because a 32-bit process would
// otherwise be redirected to another part of SOFTWARE.
bool restart_pending(reg::Registry& registry) {
    for (std::string_view key : {kRebootRequired, kRebootPending}) {
        const auto exists = registry.key_exists(reg::Hive::LocalMachine, key, reg::RegView::Bits64);
        if (!exists) {
            base::logging::warn(
                kTarget,
                "Couldn't check whether Windows waits for a restart ({}); leaving update files alone",
                exists.error().text);
            // A failed check counts as a pending restart: the cost is one row left out of this
            // run, while the other answer could remove update files Windows still needs.
            return true;
        }
        if (*exists) return true;
    }
    return false;
}

// The "*" stands for the browser's profile folders, so "User Data\\Default\\GPUCache" and "User
// Data\\Profile 1\\GPUCache" both match the third pattern without the profiles being listed here.
CleanupLocation browser(std::string_view name, std::string_view local, std::string_view vendor,
                        std::string_view owner) {
    const std::string user_data = joined(local, {vendor, "User Data"});
    CleanupLocation loc = location(Msg::raw(std::string(name)),
                                   each(user_data, {"*\\Cache\\Cache_Data", "*\\Code Cache", "*\\GPUCache"}),
                                   {std::string(owner)});
    // Decides which list of the totals gets the label when the owner is running: open browsers or
    // open apps.
    loc.is_browser = true;
    return loc;
}

// The caller has already checked local with usable.
void add_local_rows(std::vector<CleanupLocation>& rows, const std::string& local) {
    rows.push_back(plain(Msg::text("Error reports"),
                         each(local, {"Microsoft\\Windows\\WER\\ReportArchive",
                                      "Microsoft\\Windows\\WER\\ReportQueue", "CrashDumps"}),
                         false));
    rows.push_back(browser("Chrome", local, "Google\\Chrome", "chrome.exe"));
    rows.push_back(browser("Edge", local, "Microsoft\\Edge", "msedge.exe"));
    rows.push_back(browser("Brave", local, "BraveSoftware\\Brave-Browser", "brave.exe"));
    // Built by hand because Firefox has no "User Data" level: its cache2 folder lies directly in
    // each profile folder.
    CleanupLocation firefox = location(
        Msg::raw("Firefox"), {joined(local, {"Mozilla\\Firefox\\Profiles\\*\\cache2"})}, {"firefox.exe"});
    firefox.is_browser = true;
    rows.push_back(std::move(firefox));
    rows.push_back(plain(Msg::text("Windows internet cache"),
                         each(joined(local, {"Microsoft\\Windows\\INetCache"}), {"IE", "Content.IE5", "Low"}),
                         false));
    const std::string packages = joined(local, {"Packages"});
    CleanupLocation store = plain(Msg::text("Temporary files of Store apps"),
                                  each(packages, {"*\\AC\\INetCache", "*\\AC\\Temp", "*\\TempState"}), false);
    // These patterns name whole package folders, so a root such as "Packages\\<a Teams
    // package>\\TempState" is dropped because it lies inside an excluded folder, although the
    // row's own patterns match it.
    store.excluded = each(packages, {"*Teams*", "*WhatsApp*", "*Telegram*", "*Spotify*",
                                     "Microsoft.GamingApp_*", "Microsoft.Xbox*", "Microsoft.Gaming*"});
    rows.push_back(std::move(store));
}

// The caller guarantees a usable roaming folder. The local one may be missing; then the Discord
// rows only lose their second owner.
void add_roaming_rows(std::vector<CleanupLocation>& rows, const std::string& roaming,
                      const std::optional<std::string>& local) {
    struct Discord {
        std::string_view label, folder, owner, updater;
    };
    for (const Discord& d :
         {Discord{"Discord", "discord", "Discord.exe", "Discord"},
          Discord{"Discord PTB", "discordptb", "DiscordPTB.exe", "DiscordPTB"},
          Discord{"Discord Canary", "discordcanary", "DiscordCanary.exe", "DiscordCanary"}}) {
        CleanupLocation loc = location(Msg::raw(std::string(d.label)), each(joined(roaming, {d.folder}), kC5),
                                       {std::string(d.owner)});
        // Update.exe is too common a file name to identify Discord's updater, so this owner is the
        // key of its full path. It is pushed directly, since location would treat it as a plain
        // file name.
        if (usable(local)) loc.owners.push_back(program_path_key(joined(*local, {d.updater, "Update.exe"})));
        rows.push_back(std::move(loc));
    }
    // A copy, so the two extra names stay out of the shared kC5 list.
    std::vector<std::string> code = kC5;
    code.push_back("CachedData");
    code.push_back("CachedExtensionVSIXs");
    rows.push_back(location(Msg::raw("VS Code"), each(joined(roaming, {"Code"}), code), {"Code.exe"}));
    rows.push_back(location(Msg::raw("Slack"), each(joined(roaming, {"Slack"}), kC3), {"slack.exe"}));
    rows.push_back(location(Msg::raw("Zoom"), each(joined(roaming, {"Zoom\\data"}), {"Cache", "GPUCache"}),
                            {"Zoom.exe"}));
    rows.push_back(
        location(Msg::raw("Obsidian"), each(joined(roaming, {"obsidian"}), kC3), {"Obsidian.exe"}));
}

// Steam's roots come from two independent sources, the local folder and the registry, so its row
// exists when either gives something. That is why the test of local that guards the other
// launchers comes only after it.
void add_launcher_rows(std::vector<CleanupLocation>& rows, reg::Registry& registry,
                       const CleanupFolders& folders) {
    const auto& local = folders.local_app_data;
    std::vector<std::string> steam_roots;
    if (usable(local)) {
        const std::string html = joined(*local, {"Steam\\htmlcache"});
        steam_roots = each(html, {"GrShaderCache", "ShaderCache", "GraphiteDawnCache"});
        // Covers the same caches one level further down, in whatever folders htmlcache holds.
        append(steam_roots, each(joined(html, {"*"}), kC5));
    }
    if (const auto steam = steam_folder(registry, folders)) {
        steam_roots.push_back(paths::join(*steam, "dumps"));
        steam_roots.push_back(paths::join(*steam, "logs"));
    }
    if (!steam_roots.empty()) {
        rows.push_back(
            location(Msg::raw("Steam"), std::move(steam_roots), {"steam.exe", "steamwebhelper.exe"}));
    }
    if (!usable(local)) return;
    const std::string saved = joined(*local, {"EpicGamesLauncher\\Saved"});
    // The caches are looked for at two depths, directly in a webcache folder and one folder below
    // it, so both "webcache_1\\Cache" and "webcache_1\\Default\\Cache" are found.
    std::vector<std::string> epic = each(joined(saved, {"webcache*"}), kC5);
    append(epic, each(joined(saved, {"webcache*\\*"}), kC5));
    rows.push_back(location(Msg::raw("Epic Games Launcher"), std::move(epic),
                            {"EpicGamesLauncher.exe", "EpicWebHelper.exe"}));
    rows.push_back(location(Msg::raw("Ubisoft Connect"),
                            {joined(*local, {"Ubisoft Game Launcher\\cache\\http2"})},
                            {"UbisoftConnect.exe", "UplayWebCore.exe", "upc.exe"}));
    rows.push_back(location(Msg::raw("EA app"), {joined(*local, {"Electronic Arts\\EA Desktop\\Logs"})},
                            {"EADesktop.exe", "EABackgroundService.exe"}));
    rows.push_back(location(Msg::raw("Riot Client"), {joined(*local, {"Riot Games\\Riot Client\\Logs"})},
                            {"RiotClientServices.exe", "RiotClientUx.exe"}));
}

// Compares places by their resolved path, not by the spelling they arrived in.
std::string key_of(std::string_view path) {
    return paths::compare_key(paths::resolve_for_check(path));
}

// Compares whole components, so "a..b" doesn't count as "..". In "C:\\a\\.." the components start
// at 0, 3 and 5; the last one ends at the text's size, 7, which moves start to 8 and ends the
// loop.
bool has_component(const std::string& text, std::string_view wanted) {
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\\', start), text.size());
        if (std::string_view(text).substr(start, end - start) == wanted) return true;
        start = end + 1;
    }
    return false;
}

// Written out instead of isalpha, which depends on the locale and is undefined for negative char
// values.
bool is_ascii_letter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

} // namespace

// Owners are lower-cased because they are looked up in a set of running programs by lower-cased
// text.
CleanupLocation location(Msg label, std::vector<std::string> roots, const std::vector<std::string>& owners) {
    CleanupLocation loc;
    loc.label = std::move(label);
    loc.roots = std::move(roots);
    for (const std::string& owner : owners)
        loc.owners.push_back(base::unicode::to_lower(owner));
    return loc;
}

// The checks go from the bare text to the normalised path, then to resolved paths and at last to
// the disk, and the first refusal wins. The folder output is already written halfway through, so
// callers may use it only when the result is none.
std::optional<std::string> steam_folder_refusal(const std::string& text, const CleanupFolders& folders,
                                                std::string& folder) {
    if (text.rfind("\\\\", 0) == 0) return "a network or device path";
    if (text.find_first_of("?\"*<>|") != std::string::npos) return "a name Windows doesn't allow";
    // The size test comes first because the others index the text. "C:" is too short, and
    // "C:games" fails at text[2] because it is relative to the drive's current folder.
    if (text.size() < 3 || !is_ascii_letter(text[0]) || text[1] != ':' || text[2] != '\\')
        return "not an absolute local path";
    // Tested on the raw text, before the normalising step below can fold such components away.
    if (has_component(text, ".") || has_component(text, "..")) return "a path with . or ..";
    folder = paths::normalize_lexically(text);
    // A drive root is its own parent.
    if (paths::split_parent_name(folder).parent == folder) return "a drive root";
    if (paths::is_inside(folder, folders.windows)) return "the Windows folder";
    if (paths::is_inside(folder, folders.program_data)) return "inside ProgramData";
    // Without the profile, neither another user's folder nor the profile itself could be told
    // apart below, so the answer is a refusal.
    if (!usable(folders.profile)) return "the profile folder is unknown";
    const std::string profile = paths::normalize_lexically(*folders.profile);
    const std::string users = paths::split_parent_name(profile).parent;
    // With the profile "C:\\Users\\me", "C:\\Users\\other\\Steam" is refused. With the profile
    // "D:\\me", users would be the drive root and the test would refuse the rest of the drive, so
    // it is skipped.
    if (paths::split_parent_name(users).parent != users && paths::is_inside(folder, users) &&
        !paths::is_inside(folder, profile)) {
        return "inside another user's folder";
    }
    // Only Program Files itself is refused; a folder below it is a normal place for Steam.
    const std::string key = key_of(folder);
    for (const std::string& program_files : folders.program_files) {
        if (key_of(program_files) == key) return "Program Files itself";
    }
    if (key_of(profile) == key) return "the profile folder";
    // The opposite direction of the tests above: the folder mustn't contain any of these.
    // "C:\\Users\\me\\AppData" passes the earlier tests but is refused here because the local
    // folder lies inside it.
    std::vector<std::string> held{folders.windows, folders.program_data};
    append(held, folders.program_files);
    for (const auto* optional : {&folders.profile, &folders.local_app_data, &folders.roaming_app_data}) {
        if (usable(*optional)) held.push_back(**optional);
    }
    for (const std::string& inner : held) {
        if (paths::is_inside(inner, folder)) return "a folder that holds system or personal folders";
    }
    // Opened without following links. Comparing the handle's final path with the text also catches
    // a link higher up in the path, which the folder's own attributes don't show.
    auto item = open_no_follow(extended_path(folder), false);
    if (!item) return "missing or unreadable";
    const std::uint32_t attributes = item->facts.attributes;
    if ((attributes & platform::kAttributeDirectory) == 0 ||
        (attributes & platform::kAttributeReparsePoint) != 0 ||
        !same_path_text(item->facts.final_path, long_path(folder))) {
        return "not a real folder at that place (link, junction, or network drive)";
    }
    item->close();
    // A plain steam.exe file has to be there, so a stale or mistaken value that names some other
    // real folder isn't accepted.
    auto exe = open_no_follow(extended_path(paths::join(folder, "steam.exe")), false);
    if (!exe ||
        (exe->facts.attributes & (platform::kAttributeDirectory | platform::kAttributeReparsePoint)) != 0)
        return "no steam.exe in it";
    return std::nullopt;
}

// Whatever goes wrong gives none, which costs only the dumps and logs roots; the web cache roots
// of the Steam row don't depend on it.
std::optional<std::string> steam_folder(reg::Registry& registry, const CleanupFolders& folders) {
    // The value lies in the current user's hive, which ordinary programs of that user can write,
    // so an elevated run doesn't act on it.
    if (folders.is_admin) {
        base::logging::info(kTarget, "Running as administrator: Steam's dumps and logs are left alone");
        return std::nullopt;
    }
    const auto value = registry.read_value(reg::Hive::CurrentUser, "Software\\Valve\\Steam", "SteamPath",
                                           reg::RegView::Bits64);
    if (!value) {
        base::logging::warn(
            kTarget,
            "Couldn't read Steam's folder from the registry ({}); Steam's dumps and logs are left alone",
            value.error().text);
        return std::nullopt;
    }
    // The read worked but there is no such value, the normal case without Steam, so nothing is
    // logged.
    if (!*value) return std::nullopt;
    const base::pyjson::JsonValue decoded = reg::codec::decode(**value);
    const base::pyjson::JsonStr* str = decoded.as_str();
    if (!str || str->units()) {
        base::logging::warn(
            kTarget, "Steam's folder in the registry isn't text; Steam's dumps and logs are left alone");
        return std::nullopt;
    }
    // Steam writes this path with forward slashes. "c:/games/steam" becomes "c:\\games\\steam";
    // unchanged, it would be refused because text[2] isn't a backslash.
    std::string text(base::unicode::trim(str->text()));
    for (char& c : text) {
        if (c == '/') c = '\\';
    }
    std::string folder;
    if (const auto reason = steam_folder_refusal(text, folders, folder)) {
        base::logging::warn(
            kTarget,
            "Steam's folder from the registry was not used (\"{}\"); Steam's dumps and logs are left alone",
            *reason);
        return std::nullopt;
    }
    return folder;
}

// The order matters beyond display: when two rows lead to the same root with the same name
// pattern, the walk cleans it for the first and skips it for the second.
std::vector<CleanupLocation> catalogue(reg::Registry& registry, const CleanupFolders& folders) {
    std::vector<CleanupLocation> rows;
    if (folders.temp) rows.push_back(plain(Msg::text("Temporary files"), {*folders.temp}, false));
    rows.push_back(plain(Msg::text("Windows temporary files"), {paths::join(folders.windows, "Temp")}, true));
    if (!restart_pending(registry)) {
        CleanupLocation update = plain(Msg::text("Windows Update downloads"),
                                       {joined(folders.windows, {"SoftwareDistribution\\Download"})}, true);
        // Unlike owners, a running busy process makes the walk skip the row without reporting an
        // open app.
        update.busy_processes = {"trustedinstaller.exe", "tiworker.exe", "mousocoreworker.exe",
                                 "setuphost.exe",        "wuauclt.exe",  "usoclient.exe"};
        rows.push_back(std::move(update));
    }
    rows.push_back(plain(
        Msg::text("System error reports"),
        each(folders.program_data, {"Microsoft\\Windows\\WER\\ReportArchive",
                                    "Microsoft\\Windows\\WER\\ReportQueue", "Microsoft\\Windows\\WER\\Temp"}),
        true));
    CleanupLocation minidump =
        plain(Msg::text("Memory dump files"), {paths::join(folders.windows, "Minidump")}, true);
    minidump.name_pattern = "*.dmp";
    rows.push_back(std::move(minidump));
    // The root is the Windows folder itself, and the name pattern alone limits this row to one
    // file. With a pattern set the walk also doesn't enter sub-folders; without it, the whole
    // folder would be up for cleaning.
    CleanupLocation memory = plain(Msg::text("Memory dump files"), {folders.windows}, true);
    memory.name_pattern = "MEMORY.DMP";
    rows.push_back(std::move(memory));
    if (usable(folders.local_app_data)) add_local_rows(rows, *folders.local_app_data);
    if (usable(folders.roaming_app_data))
        add_roaming_rows(rows, *folders.roaming_app_data, folders.local_app_data);
    // Called without a test of the local folder, because Steam's folder can still come from the
    // registry.
    add_launcher_rows(rows, registry, folders);
    if (folders.clean_dev_caches) {
        std::vector<std::string> dev;
        // This assignment replaces the list, so it has to come before the push_back of the
        // profile's cache.
        if (usable(folders.local_app_data)) dev = each(*folders.local_app_data, {"npm-cache", "pip\\Cache"});
        if (usable(folders.profile)) dev.push_back(joined(*folders.profile, {".cargo\\registry\\cache"}));
        if (!dev.empty()) rows.push_back(plain(Msg::text("Programming caches"), std::move(dev), false));
    }
    return rows;
}

} // namespace kes::cleanup

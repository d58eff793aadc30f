#pragma once
// The popular free applications the Apps and updates page offers to install, fixed in the program,
// and their rows as the page shows them before it knows which are installed.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "apps_bridge_global.h"
#include "i18n/msg.h"

namespace kes::ui::window {

struct PopularApp {
    std::string_view name;        // a proper name, the same in every language
    std::string_view package_id;  // what the package manager installs
    std::string_view description; // a catalogue key
};

inline constexpr std::array<PopularApp, 16> kPopularApps = {{
    {"Mozilla Firefox", "Mozilla.Firefox", "A fast web browser that puts privacy first."},
    {"Google Chrome", "Google.Chrome", "Google's web browser, signs in with your Google account."},
    {"Brave", "Brave.Brave", "A web browser that blocks ads and trackers by default."},
    {"Discord", "Discord.Discord", "Voice, video and text chat with friends and gaming groups."},
    {"Telegram", "Telegram.TelegramDesktop", "Messages and group chats that sync with your phone."},
    {"Zoom", "Zoom.Zoom", "Video calls and online meetings."},
    {"Steam", "Valve.Steam", "Buy, download and play PC games."},
    {"Epic Games Launcher", "EpicGames.EpicGamesLauncher", "Epic's game store, with free games every week."},
    {"GOG GALAXY", "GOG.Galaxy", "Game library for GOG games, and your other stores in one place."},
    {"VLC media player", "VideoLAN.VLC", "Plays almost any video or music file."},
    {"Spotify", "Spotify.Spotify", "Music and podcasts streaming."},
    {"OBS Studio", "OBSProject.OBSStudio", "Record your screen or stream your games live."},
    {"7-Zip", "7zip.7zip", "Opens and makes zip and other compressed files."},
    {"LibreOffice", "TheDocumentFoundation.LibreOffice", "Documents, spreadsheets and slides, free."},
    {"SumatraPDF", "SumatraPDF.SumatraPDF", "A small, quick reader for PDFs and e-books."},
    {"Microsoft PowerToys", "Microsoft.PowerToys", "Handy extra tools for Windows from Microsoft."},
}};

// One application row, its messages rendered only when shown.
struct PopularAppRow {
    std::string name;
    std::string package_id;
    std::string detail;
    i18n::Msg status;
    i18n::Msg button;
    std::optional<i18n::Msg> label;
};

// One row per entry, in the list's order, each still "Checking…" whether it is installed.
std::vector<PopularAppRow> popular_app_rows();

// The row as the page shows it: the status under the name, the button's text and the label as its note.
globals::AppRowData popular_row_data(const PopularAppRow& row, int index, i18n::Lang lang);

// Brings the page's popular-apps model in line with the rows; rows are known by their place in the list.
void write_popular_apps(globals::AppsBridge& bridge, const std::vector<PopularAppRow>& rows, i18n::Lang lang);

} // namespace kes::ui::window

#pragma once
// The popular free applications the Apps and updates page offers to install, fixed in the program,
// in the page's order.

#include <array>
#include <string_view>

namespace kes::ui::bridge::apps {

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

} // namespace kes::ui::bridge::apps

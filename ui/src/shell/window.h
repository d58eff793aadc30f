#pragma once
// The main window's pieces the shell and the bridges share: its identity and size, its fonts, the
// privacy notice's folder, the start language, the first-shown record and the immediate exit.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QFont>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include "base/result.h"
#include "base/services.h"
#include "base/settings.h"
#include "i18n/msg.h"
#include "motion_global.h"
#include "platform/services.h"
#include "typography_global.h"
#include "window_bridge_global.h"

class QQuickWindow;
class QWindow;

namespace kes::ui::shell {
struct Shell;
} // namespace kes::ui::shell

namespace kes::ui::shell::window {

inline constexpr std::string_view kAppUserModelId = "Marrowick.Kestrune";
inline constexpr std::string_view kPrivacyNotice = "AVISO-DE-PRIVACIDADE.md";
inline constexpr std::string_view kProductName = "Kestrune";
inline constexpr std::string_view kProductVersion = "2.0.0";
inline constexpr int kStartWidth = 1220;
inline constexpr int kStartHeight = 740;

using Instant = std::chrono::steady_clock::time_point;

// Ends the process with code at once, without waiting for the job threads or tearing anything down:
// the log and the standard streams are flushed and what the program put on the clipboard stays.
[[noreturn]] void exit_now(int code);

// What the start allocated and freed again goes back to the system instead of staying with the
// allocator.
void return_freed_memory();

// Motion's switch from the Windows client-area animation setting: on unless Windows reports it off.
void refresh_animation_setting(Spi& spi, globals::Motion& motion);

// Registers the Barlow Semi Condensed SemiBold face embedded in the program; false, with a log record,
// when it couldn't be (the window then opens with a fallback face).
bool register_numeric_font();

// The program's numeric face registered, then the toolkit's font database filled, which lists every
// installed font, and each of the text families looked up: one not installed is matched through a
// list of fallbacks that the toolkit sorts from every installed font and keeps for all threads. A
// hidden start does the rest later, when it first needs it. Needs the application object. Thread-safe:
// the font thread does it while the main thread starts the window.
void set_up_font_database(bool hidden, const QStringList& text_families);

// Text that names no font of its own uses Typography's text family at the body size.
void use_default_font(const globals::Typography& typography);

// Whether a font family is installed, where known without the toolkit's font database.
using FamilyInstalled = std::function<std::optional<bool>(std::string_view family)>;

// Writes Typography's icon family: the chosen Segoe family, or the stand-in icon font where neither
// Segoe icon font is installed. What installed leaves unknown, the toolkit's font database answers.
// The stand-in is registered from its file unless stand_in_listed says the font configuration already
// lists it in that form alone.
void use_icon_family_on_screen(globals::Typography& typography, const std::string& chosen,
                               const FamilyInstalled& installed = {}, bool stand_in_listed = false);

// A face a text draws in: one of Typography's families, a weight and a size in pixels; the icon family's
// faces draw symbols, the others letters.
struct Face {
    QString family;
    int weight = 0;
    int pixel_size = 0;
    bool letters = true;
};

// The faces the window's first frame draws in at the start size, the sidebar's and the Home page's.
std::vector<Face> first_frame_faces(const globals::Typography& typography);

// Looks the faces up in the font database ahead of the texts that draw in them; while the fonts
// returned live, each text in one of the faces finds its font made, and a face of letters its hinting
// and shaping set up for Latin text.
QList<QFont> look_up_faces(const std::vector<Face>& faces);

// Whether a path names an existing plain file (not a folder, not a link).
using IsPlainFile = std::function<bool(std::string_view path)>;

// The folder of the privacy notice: the program's folder, or, for a program two levels inside a
// "target" folder without a notice of its own, the folder above that "target" folder's parent when it
// holds one.
std::string privacy_folder(const std::optional<std::string>& program_path, const IsPlainFile& is_plain_file);

// "Segoe Fluent Icons" when the Windows fonts folder holds "SegoeIcons.ttf", else "Segoe MDL2 Assets".
std::string icon_font_family(std::string_view windows_dir,
                             const std::function<bool(std::string_view)>& exists);

// The icon family for the fonts folder of the SystemRoot folder, "C:\Windows" when that is unset.
std::string icon_font_family_for(const std::optional<std::string>& system_root,
                                 const std::function<bool(std::string_view)>& exists);

// The saved language, else the interface language's primary language: Portuguese (any region) gives
// Brazilian Portuguese, anything else English.
i18n::Lang start_language(base::settings::Language saved, std::uint16_t ui_language);

// "Window shown in {ms} ms ({ms} ms since the process started; working set {MB} MB)".
std::string first_shown_text(std::uint64_t shown_ms, std::uint64_t since_created_ms,
                             std::uint64_t working_set);

// Whether the window counts as hidden for the live readings: not shown or minimised, else whether it is
// hidden to the notification area.
bool window_counts_hidden(const QWindow& window, bool hidden_to_tray);

// Watches every event of the main window: WindowBridge's window-hidden follows window_counts_hidden,
// and the first exposure writes the first-shown record once, after that paint.
class WindowEventHook final : public QObject {
public:
    WindowEventHook(QQuickWindow* window, globals::WindowBridge& bridge, Instant started,
                    std::function<bool()> hidden_to_tray);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QQuickWindow* window_;
    globals::WindowBridge& bridge_;
    Instant started_;
    std::function<bool()> hidden_to_tray_;
    bool shown_ = false;
};

} // namespace kes::ui::shell::window

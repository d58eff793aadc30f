/*
 * Gives the main window its fonts, its first-shown record, its hidden state and a quick way out of
 * the process. The font work has an order: the embedded numeric face is registered before the font
 * database is filled, and Typography's icon family is written before first_frame_faces reads it
 * and look_up_faces makes the fonts. WindowEventHook sees the window's events, keeps the bridge's
 * hidden flag current and, at the first exposure, queues on_first_shown for a later turn of the
 * event loop.
 */
#include "window.h"

#include <QClipboard>
#include <QEvent>
#include <QFont>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QResource>
#include <QSGRendererInterface>

#include <cstdio>
#include <cstdlib>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <fmt/format.h>

#include "base/applog.h"
#include "base/logging.h"
#include "base/paths.h"
#include "globals/icon_font.h"
#include "globals/shared_globals.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/process_figures.h"
#include "platform/services.h"
#include "program_icon.h"
#include "reg/registry.h"
#include "shell.h"

namespace kes::ui::shell::window {

namespace {

constexpr std::string_view kTarget = "Kestrune::window";
constexpr std::uint32_t kSpiGetClientAreaAnimation = 0x1042;
constexpr std::uint16_t kPrimaryPortuguese = 0x16;
constexpr double kBytesPerMb = 1'048'576.0;
const char* const kNumericFont = ":/fonts/BarlowSemiCondensed-SemiBold.ttf";
constexpr int kBodyPixelSize = 14;

// Folds only A to Z, so the result doesn't depend on the locale; bytes of non-ASCII letters must
// match exactly.
bool ascii_iequal(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The folder that holds path; none for a root or a bare name.
std::optional<std::string> parent_of(std::string_view path) {
    std::string parent = base::paths::split_parent_name(path).parent;
    if (parent.empty() || parent == path) return std::nullopt;
    return parent;
}

// The time is taken before the record, the icon and the memory trim, so their cost isn't counted
// in it. The trim comes last, to include what decoding the icon freed.
void on_first_shown(QQuickWindow* window, Instant started) {
    kes::ui::platform::use_dark_caption(static_cast<std::uintptr_t>(window->winId()));
    const auto elapsed = std::chrono::steady_clock::now() - started;
    const auto shown_ms =
        std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    base::logging::info(kTarget, "{}",
                        first_shown_text(static_cast<std::uint64_t>(shown_ms),
                                         kes::ui::platform::ms_since_process_created(),
                                         kes::ui::platform::working_set_bytes()));
    // Decoding the icon's sizes is no part of the first frame; the desktop takes the icon a moment later.
    QGuiApplication::setWindowIcon(shell::program_icon::program_icon());
    return_freed_memory();
}

} // namespace

void return_freed_memory() {
#ifdef __GLIBC__
    // The argument 0 keeps no spare space at the top of the heap. With other C libraries the
    // function does nothing.
    malloc_trim(0);
#endif
}

bool register_numeric_font() {
    // Stored uncompressed, the face is read where it lies in the program's file, not copied to the heap.
    const QByteArray data = QResource(QString::fromLatin1(kNumericFont)).uncompressedData();
    // Empty data means the resource wasn't found or holds nothing; Qt reports a face it can't load
    // with -1. Both end in the same log record, and the start goes on.
    if (data.isEmpty() || QFontDatabase::addApplicationFontFromData(data) < 0) {
        base::logging::error(
            kTarget, "The Barlow Semi Condensed font couldn't be registered; numbers use a fallback face");
        return false;
    }
    return true;
}

void set_up_font_database(bool hidden, const QStringList& text_families) {
    // Registering a face empties a filled database again, so the face comes first.
    register_numeric_font();
    // A hidden start still has the numeric face registered; only the costly filling and matching
    // are put off.
    if (hidden) return;
    (void)QFontDatabase::families();
    for (const QString& family : text_families) {
        QFont font;
        font.setFamily(family);
        (void)QFontMetricsF(font).height();
    }
}

void use_default_font(const globals::Typography& typography) {
    // Starts from the current application font, so what isn't set here stays as it was. The pixel
    // size replaces any point size.
    QFont font = QGuiApplication::font();
    font.setFamilies({typography.textFamily()});
    font.setPixelSize(kBodyPixelSize);
    QGuiApplication::setFont(font);
}

void use_icon_family_on_screen(globals::Typography& typography, const std::string& chosen,
                               const FamilyInstalled& installed, bool stand_in_listed) {
    // The installed callback may be empty or may return nullopt for a family it can't tell about;
    // only then is Qt's database asked. A known false counts as an answer and doesn't lead to that
    // second look.
    const bool missing = kes::ui::platform::icon_fonts_missing([&installed](std::string_view family) {
        if (const auto known = installed ? installed(family) : std::nullopt) return *known;
        return QFontDatabase::hasFamily(QString::fromUtf8(family.data(), qsizetype(family.size())));
    });
    const std::string_view stand_in = globals::kFallbackIconFamily;
    const auto file =
        missing && !stand_in_listed ? kes::ui::platform::stand_in_icon_font_file() : std::nullopt;
    // Registered by the program into a filled font database, this form is the one the family's glyphs
    // come from; registered before the database is filled, the system's compressed form would be.
    if (file) QFontDatabase::families();
    if (file && QFontDatabase::addApplicationFont(QString::fromStdString(*file)) < 0)
        base::logging::warn(kTarget, "The icon font {} couldn't be registered", *file);
    // The family is written whether or not the registration went through, since a failure there
    // only logs a warning.
    typography.writeIconFamily(missing ? QString::fromUtf8(stand_in.data(), qsizetype(stand_in.size()))
                                       : QString::fromStdString(chosen));
}

std::vector<Face> first_frame_faces(const globals::Typography& typography) {
    const QString text = typography.textFamily();
    const QString display = typography.displayFamily();
    const QString icons = typography.iconFamily();
    const QString numbers = typography.numericFamily();
    const int strong = typography.strongWeight();
    const int regular = typography.regularWeight();
    return {{text, strong, 12},          {text, strong, 13},           {text, strong, 14},
            {text, strong, 15},          {text, regular, 12},          {text, regular, 14},
            {display, strong, 16},       {display, strong, 17},        {display, strong, 28},
            {display, strong, 34},       {icons, regular, 12, false},  {icons, regular, 14, false},
            {icons, regular, 16, false}, {icons, regular, 112, false}, {numbers, strong, 28},
            {numbers, strong, 38},       {numbers, strong, 76}};
}

QList<QFont> look_up_faces(const std::vector<Face>& faces) {
    QList<QFont> fonts;
    for (const Face& face : faces) {
        // Built from the application font, so use_default_font must have run first if the faces
        // are to share its other properties with the texts.
        QFont font = QGuiApplication::font();
        font.setFamily(face.family);
        font.setWeight(static_cast<QFont::Weight>(face.weight));
        font.setPixelSize(face.pixel_size);
        // Measuring makes the font's engine, which the font cache keeps for every later use of the face.
        const QFontMetricsF metrics(font);
        (void)metrics.height();
        // A face's first letter sets up its hinting, and its first text the shaping of Latin text.
        if (face.letters) (void)metrics.horizontalAdvance(QStringLiteral("H"));
        fonts << font;
    }
    return fonts;
}

std::string privacy_folder(const std::optional<std::string>& program_path, const IsPlainFile& is_plain_file) {
    if (!program_path) return {};
    const std::string exe_folder = parent_of(*program_path).value_or(std::string());
    if (is_plain_file(base::paths::join(exe_folder, kPrivacyNotice))) return exe_folder;
    const auto target = parent_of(exe_folder);
    if (!target || !ascii_iequal(base::paths::split_parent_name(*target).name, "target")) return exe_folder;
    const auto above = parent_of(*target);
    const auto root = above ? parent_of(*above) : std::nullopt;
    if (!root || !is_plain_file(base::paths::join(*root, kPrivacyNotice))) return exe_folder;
    return *root;
}

void refresh_animation_setting(Spi& spi, globals::Motion& motion) {
    const auto value = spi.get_flag(kSpiGetClientAreaAnimation);
    // An unreadable setting counts as on; only a value read as false turns the animations off.
    motion.writeAnimationsEnabled(!value || *value);
}

std::string icon_font_family_for(const std::optional<std::string>& system_root,
                                 const std::function<bool(std::string_view)>& exists) {
    return icon_font_family(system_root ? *system_root : std::string("C:\\Windows"), exists);
}

std::string icon_font_family(std::string_view windows_dir,
                             const std::function<bool(std::string_view)>& exists) {
    const std::string fonts = base::paths::join(windows_dir, "Fonts");
    return exists(base::paths::join(fonts, "SegoeIcons.ttf")) ? "Segoe Fluent Icons" : "Segoe MDL2 Assets";
}

i18n::Lang start_language(base::settings::Language saved, std::uint16_t ui_language) {
    switch (saved) {
    case base::settings::Language::English:
        return i18n::Lang::En;
    case base::settings::Language::Portuguese:
        return i18n::Lang::PtBr;
    case base::settings::Language::Unset:
        break;
    }
    // The low ten bits of a Windows language identifier are its primary language and the bits
    // above them the region. So 0x0416 (Brazil) and 0x0816 (Portugal) both give 0x16 and Brazilian
    // Portuguese, while 0x0409 gives 0x09 and English.
    return (ui_language & 0x3FF) == kPrimaryPortuguese ? i18n::Lang::PtBr : i18n::Lang::En;
}

bool window_counts_hidden(const QWindow& window, bool hidden_to_tray) {
    // The window's own state comes first, so a minimised or invisible window counts as hidden even
    // when hidden_to_tray is false.
    if (!window.isVisible() || window.visibility() == QWindow::Minimized) return true;
    return hidden_to_tray;
}

WindowEventHook::WindowEventHook(QQuickWindow* window, globals::WindowBridge& bridge, Instant started,
                                 std::function<bool()> hidden_to_tray)
    : window_(window), bridge_(bridge), started_(started), hidden_to_tray_(std::move(hidden_to_tray)) {
    window_->installEventFilter(this);
}

bool WindowEventHook::eventFilter(QObject* watched, QEvent* event) {
    if (watched != window_) return false;
    // An expose event also arrives when a window stops being exposed, hence the isExposed check.
    // shown_ is set before the timer is started, so a second expose can't queue a second record.
    if (event->type() == QEvent::Expose && !shown_ && window_->isExposed()) {
        shown_ = true;
        // The QPointer turns null if the window is destroyed before the timer fires, and the timer
        // is dropped if this hook goes first.
        QPointer<QQuickWindow> window = window_;
        const Instant started = started_;
        QTimer::singleShot(0, this, [window, started] {
            if (window) on_first_shown(window, started);
        });
    }
    // Worked out again at each event of the window; returning false afterwards lets the event go
    // on to the window.
    bridge_.writeWindowHidden(window_counts_hidden(*window_, hidden_to_tray_()));
    return false;
}

void exit_now(int code) {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    // Clipboard data this process still owns could vanish with it, so it is handed over first.
    // Another program's data is left alone.
    if (clipboard && clipboard->ownsClipboard()) kes::ui::platform::keep_clipboard();
    base::applog::flush();
    // _Exit runs no exit handlers or static destructors and need not flush the C streams, so the
    // log and the streams have to be flushed before it.
    std::fflush(nullptr);
    std::_Exit(code);
}

std::string first_shown_text(std::uint64_t shown_ms, std::uint64_t since_created_ms,
                             std::uint64_t working_set) {
    // Megabytes here are 1,048,576 bytes: a working set of 157,286,400 bytes is written as 150.0
    // MB.
    return fmt::format("Window shown in {} ms ({} ms since the process started; working set {:.1f} MB)",
                       shown_ms, since_created_ms, static_cast<double>(working_set) / kBytesPerMb);
}

} // namespace kes::ui::shell::window

#include "window_run.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTimer>

#include <fmt/format.h>

#include "base/logging.h"
#include "ctx.h"
#include "optimize/automem.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/font_config.h"
#include "platform/process.h"
#include "platform/show_channel.h"
#include "platform/window_cover.h"
#include "shell/diagnostics.h"
#include "shell/frame_gate.h"
#include "shell/language.h"
#include "shell/privacy_notice.h"
#include "shell/start_flow.h"
#include "shell/text_split.h"
#include "shell/ui_poster.h"
#include "shell/window.h"
#include "system/admin.h"
#include "system/instance.h"
#include "system/process_memory.h"
#include "tray/auto_release.h"
#include "tray/tray.h"

namespace kes::ui::window_run {

namespace {

using shell::window::exit_now;
using shell::window::first_frame_faces;
using shell::window::icon_font_family_for;
using shell::window::Instant;
using shell::window::kAppUserModelId;
using shell::window::look_up_faces;
using shell::window::privacy_folder;
using shell::window::refresh_animation_setting;
using shell::window::return_freed_memory;
using shell::window::set_up_font_database;
using shell::window::start_language;
using shell::window::use_default_font;
using shell::window::use_icon_family_on_screen;
using shell::window::WindowEventHook;

constexpr std::string_view kTarget = "Kestrune::window";
constexpr std::string_view kAutomemTarget = "Kestrune::automem";
constexpr std::uint32_t kAttributeDirectory = 0x10;
constexpr std::uint32_t kAttributeReparsePoint = 0x400;
const char* const kMainWindowUrl = "qrc:/Kestrune/window/MainWindow.qml";
const char* const kFirstPageUrl = "qrc:/Kestrune/pages/home/HomePage.qml";
constexpr int kLongestHoldMs = 1000;

bool is_plain_file(std::string_view path) {
    const auto attributes = kes::platform::attributes_no_follow(path);
    return attributes && (*attributes & (kAttributeDirectory | kAttributeReparsePoint)) == 0;
}

// The main window: its globals, the QML engine and the window it made. The globals exist before the
// engine and end after it, the window ends before it (members end in reverse order).
struct MainWindow {
    std::unique_ptr<globals::SharedGlobals> globals;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> root;
    QQuickWindow* window = nullptr;
    std::unique_ptr<QQmlComponent> first_page;
    QList<QFont> first_faces;
};

// The types of the markup at url, read on the engine's loader thread from now on.
std::unique_ptr<QQmlComponent> start_reading(QQmlEngine& engine, const char* url) {
    return std::make_unique<QQmlComponent>(&engine, QUrl(QString::fromLatin1(url)),
                                           QQmlComponent::Asynchronous);
}

// The toolkit lists the values of its Qt namespace's enums at the first binding that names one
// (Qt.PointingHandCursor), a few milliseconds of work on the way to the first frame. A binding of this
// markup, read on the loader thread ahead of the window's types, does it on the main thread while it
// would otherwise wait for those types. A hidden start makes no part that names one.
constexpr char kToolkitEnumsUser[] = "import QtQml\nQtObject { property bool on; property int shape: on ? "
                                     "Qt.PointingHandCursor : Qt.ArrowCursor }\n";

std::unique_ptr<QQmlComponent> start_reading_enums_user(QQmlEngine& engine) {
    auto component = std::make_unique<QQmlComponent>(&engine);
    component->setData(kToolkitEnumsUser, QUrl(QStringLiteral("qrc:/Kestrune/window/toolkit_enums.qml")));
    return component;
}

void fill_toolkit_enums(QQmlComponent& user) {
    const std::unique_ptr<QObject> made(user.create());
}

// while_reading is start-up work that needs neither the window nor its types: it is done while the loader
// thread reads them, which the main thread would otherwise wait for.
Result<MainWindow, std::string> make_main_window(kes::ui::platform::FontConfigReader& font_config,
                                                 bool background,
                                                 const std::function<void()>& while_reading) {
    MainWindow main;
    main.globals = std::make_unique<globals::SharedGlobals>();
    main.globals->init();
    const globals::Typography& typography = main.globals->typography;
    font_config.then(
        [background, families = QStringList{typography.textFamily(), typography.displayFamily()}] {
            set_up_font_database(background, families);
        });
    // A start to the notification area loads the window hidden, so it makes no part that shows text.
    if (background) main.globals->windowBridge.writeWindowHidden(true);
    // Made before the first font is used, while the font configuration is still being read.
    // A plain engine: the application engine's file selector would look up a variant of every file the
    // loader thread reads, and its load would look for translations of the toolkit's own texts.
    main.engine = std::make_unique<QQmlEngine>();
    main.globals->attach(*main.engine);
    const std::unique_ptr<QQmlComponent> enums_user =
        background ? nullptr : start_reading_enums_user(*main.engine);
    // The window's types are read on the loader thread while the faces are set up here.
    const std::unique_ptr<QQmlComponent> window_types = start_reading(*main.engine, kMainWindowUrl);
    // Work that needs no font first, while the font thread fills the toolkit's font database.
    while_reading();
    // The faces before the load: a family switched after it would lay every icon and number out again.
    font_config.finish();
    use_default_font(main.globals->typography);
    use_icon_family_on_screen(
        main.globals->typography,
        icon_font_family_for(
            kes::platform::env_var("SystemRoot"),
            [](std::string_view p) { return kes::platform::attributes_no_follow(p).has_value(); }),
        [&font_config](std::string_view family) { return font_config.installed(family); },
        font_config.stand_in_listed());
    // While the loader thread reads, the first frame's faces are looked up here, where the frame's texts
    // will look for them. A hidden start draws no frame yet.
    if (!background) main.first_faces = look_up_faces(first_frame_faces(main.globals->typography));
    // Last: made while the loader thread registers the toolkit's types, it would wait for them.
    if (enums_user) fill_toolkit_enums(*enums_user);
    // Waits for the window's types; then the first page's are read while the window is made, so that
    // making the page at the first show finds them read. A hidden start makes no page.
    QQmlComponent window_read(main.engine.get(), QUrl(QString::fromLatin1(kMainWindowUrl)));
    if (!background) main.first_page = start_reading(*main.engine, kFirstPageUrl);
    QStringList problems;
    // Only the making's own warnings: the list goes when this function returns, the engine lives on.
    const QMetaObject::Connection collecting =
        QObject::connect(main.engine.get(), &QQmlEngine::warnings, [&problems](const QList<QQmlError>& list) {
            for (const QQmlError& problem : list)
                problems << problem.toString();
        });
    main.root.reset(window_read.create());
    QObject::disconnect(collecting);
    for (const QQmlError& problem : window_read.errors())
        problems << problem.toString();
    main.window = qobject_cast<QQuickWindow*>(main.root.get());
    if (!main.window)
        return fail(
            fmt::format("the main window couldn't be created: {}", problems.join("; ").toStdString()));
    main.window->create();
    if (!main.window->handle()) return fail(std::string("the native window couldn't be created"));
    return main;
}

// Background results that come before the window's first frame wait for it: the loop would serve them
// first and draw the frame only after them. They run once the loop is back from the frame and has done
// what the frame itself set off; where no frame comes (a window that starts minimised), a second after
// the start at most.
void release_at_the_first_frame(QQuickWindow& window, const std::shared_ptr<shell::QtUiPoster>& poster) {
    const auto release = [poster] { poster->release(); };
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [&window, release] { QTimer::singleShot(0, &window, release); }, Qt::SingleShotConnection);
    QTimer::singleShot(kLongestHoldMs, &window, release);
}

void show_at_request(QPointer<QQuickWindow> window) {
    if (!window) return;
    base::logging::info(kTarget, "Another copy asked for the window; showing it");
    // Also brings back a window hidden to the notification area.
    if (tray::current()) {
        tray::show_window();
        return;
    }
    window->show();
    window->raise();
    window->requestActivate();
}

// Frees the memory of every program but this one, on the release job's thread.
tray::FreeMemoryOp free_memory_op(std::shared_ptr<Clock> clock) {
    return [clock] {
        const auto processes = kes::system::process_memory::make_platform_process_memory();
        return kes::optimize::automem::free_memory_now(*processes, kes::platform::process_id(), *clock);
    };
}

// The controller of automatic memory release, made and started as the setting says.
void set_up_automatic_release(const std::shared_ptr<shell::Shell>& shell,
                              const kes::platform::Services& services) {
    const auto own = kes::platform::own_program_path();
    tray::ControllerServices parts{own ? *own : std::string(), services.memory,
                                   free_memory_op(shell->ctx.clock),
                                   std::make_shared<kes::optimize::automem::RunValue>(shell->ctx.registry),
                                   tray::make_platform_backend(shell->ctx.ui_poster)};
    const bool auto_on = base::settings::auto_free_memory(shell->settings);
    tray::install(std::make_shared<tray::AutomemController>(shell, std::move(parts), auto_on,
                                                            shell->elevated_as_other_user));
    tray::install_section_handlers(*shell->window.globals);
    shell->released_by_hand = tray::note_manual_release;
    shell::add_language_hook(*shell, [](i18n::Lang) { tray::on_language_changed(); });
    if (auto_on && !shell->elevated_as_other_user) {
        base::logging::info(kAutomemTarget, "Automatic memory release is on");
        tray::start();
    }
    tray::refresh_section();
}

// Read-only checks may still be running on their own threads, holding the shell, the services and the
// log, and the exit rules let them run out: the process ends here, so nothing they use is torn down
// under them (a result one of them posts now is dropped).
[[noreturn]] void end_process(shell::QtUiPoster& poster, int code) {
    tray::shutdown();
    poster.close();
    exit_now(code);
}

// The page callbacks the shell itself answers.
void install_shell_callbacks(const std::shared_ptr<shell::Shell>& shell) {
    globals::SharedGlobals& shared = *shell->window.globals;
    shared.homeBridge.installOpenStartupPage([shell] { shell::start_flow::on_open_startup_page(*shell); });
    const auto reopen = [shell] { shell::reopen_as_admin(*shell); };
    shared.homeBridge.installReopenAsAdmin(reopen);
    shared.resultBridge.installReopenAsAdmin(reopen);
    shared.startupBridge.installReopenAsAdmin(reopen);
    shared.fixitBridge.installReopenAsAdmin(reopen);
    shared.advancedBridge.installReopenAsAdmin(reopen);
}

// The handlers of the window's requests the shell answers.
void install_shell_handlers(const std::shared_ptr<shell::Shell>& shell) {
    shell::install_window_handlers(shell);
    shell::language::install_language_handler(shell);
    shell::privacy_notice::install_privacy_handler(shell);
    shell::install_dialog_handlers(shell);
    shell::diagnostics::install_dialog_callbacks(shell);
    tray::install_close_handler(shell);
    shell->relaunch_action = [] { return system::admin::relaunch_elevated(); };
    install_shell_callbacks(shell);
}

// Shows the window, or with --background keeps it hidden in the notification area, or ends the
// program where automatic memory release cannot run.
void start_shown_or_hidden(bool background, globals::SharedGlobals& shared, QQuickWindow& window,
                           const std::shared_ptr<shell::QtUiPoster>& poster) {
    const auto controller = tray::current();
    const bool usable = controller->enabled && !controller->locked;
    if (background && !usable) {
        base::logging::info(kAutomemTarget,
                            "Started with --background but automatic memory release is off; exiting");
        // Once the Run value is removed: left there, it would start the program again at every sign-in.
        tray::check_autostart([poster] { end_process(*poster, 0); });
        return;
    }
    if (background && controller->icon) {
        controller->hidden = true;
        shared.windowBridge.writeWindowHidden(true);
        base::logging::info(kAutomemTarget, "Started in the notification area (--background)");
        QTimer::singleShot(0, [] { return_freed_memory(); });
    } else {
        if (background)
            base::logging::warn(kAutomemTarget,
                                "No notification-area icon; showing the window instead of starting hidden");
        window.show();
    }
    tray::check_autostart({});
}

} // namespace

std::string run(const LaunchOptions& options, const kes::platform::Services& services,
                const std::string& data_dir, Instant started, const InstallBridges& install_bridges) {
    const auto& icon_families = kes::ui::platform::kSegoeIconFamilies;
    kes::ui::platform::FontConfigReader font_config(
        std::vector<std::string>(std::begin(icon_families), std::end(icon_families)));
    kes::ui::platform::set_app_identity(kAppUserModelId);

    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    static int argc = 1;
    static char program_name[] = "kestrune";
    static char* argv[] = {program_name, nullptr};
    QGuiApplication app(argc, argv);
    // Hidden to the notification area, the program runs on without a window shown.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    auto poster = std::make_shared<shell::QtUiPoster>();
    poster->open();
    if (!options.background) poster->hold();

    // A later copy's request is served from the event loop, once the window exists. Setting the channel
    // up touches the disk, so it is done while the window's types are read.
    const auto asked_window = std::make_shared<QPointer<QQuickWindow>>();
    std::unique_ptr<QObject> show_channel;
    auto main = make_main_window(font_config, options.background, [&show_channel, asked_window] {
        show_channel = kes::ui::platform::listen_for_show_requests(
            system::instance::kWindowClass, [asked_window] { show_at_request(*asked_window); });
    });
    if (!main) return main.error();
    QQuickWindow* window = main->window;
    *asked_window = window;
    if (!options.background) release_at_the_first_frame(*window, poster);
    globals::SharedGlobals& shared = *main->globals;

    Ctx ctx = kes::Ctx::make(data_dir, services, poster);

    const shell::StartSettings start_settings = shell::read_start_settings(*ctx.fs, data_dir);
    const base::pyjson::JsonObject& entries = start_settings.entries;
    const bool elevated = ctx.machine->is_admin();
    const std::string notice_folder = privacy_folder(
        [] {
            auto own = kes::platform::own_program_path();
            return own ? std::optional<std::string>(*own) : std::nullopt;
        }(),
        is_plain_file);
    const bool elevated_as_other_user = system::admin::is_elevated_as_other_user();
    const auto shell_record = std::make_shared<shell::Shell>(
        ctx, notice_folder, shell::WindowRef{window, main->globals.get()},
        std::make_shared<kes::jobs::Tasks>(poster), entries, elevated, elevated_as_other_user);

    shared.windowBridge.writeElevated(elevated);
    refresh_animation_setting(*ctx.spi, shared.motion);
    shared.textTools.installSplitChars(shell::split_code_points);

    shell::language::apply_language(*shell_record,
                                    start_language(base::settings::language(entries),
                                                   kes::ui::platform::user_ui_language(*ctx.registry)));
    install_shell_handlers(shell_record);
    if (start_settings.unread) shell::show_message(*shell_record, *start_settings.unread);

    WindowEventHook window_events(window, shared.windowBridge, started, [] {
        const auto controller = tray::current();
        return controller && controller->hidden;
    });
    shell::FrameGate frames(window, shared.windowBridge);
    std::unique_ptr<QObject> cover_watch;
    // The watch needs the native window, which is made when the window is first shown.
    const auto watch_cover = [&] {
        if (!window->isVisible() || cover_watch) return;
        cover_watch =
            kes::ui::platform::watch_cover(*window, [&frames](bool covered) { frames.set_covered(covered); });
    };
    QObject::connect(window, &QWindow::visibleChanged, &frames, watch_cover);
    watch_cover();

    install_bridges(shell_record, services);

    set_up_automatic_release(shell_record, services);
    start_shown_or_hidden(options.background, shared, *window, poster);

    const int code = QGuiApplication::exec();
    window->hide();
    // A loop ended by no exit of the window's own still has the settings written, within the wait.
    if (shell_record->exit_note != shell::Shell::ExitNote::Answered &&
        !shell_record->settings_writer->flush())
        base::logging::warn(kTarget, "The settings couldn't be saved before the program ended");
    if (code != 0) base::logging::error(kTarget, "The event loop ended with code {}", code);
    end_process(*poster, code == 0 ? 0 : 1);
}

} // namespace kes::ui::window_run

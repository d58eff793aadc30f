#pragma once
// A main window with its shell over a fresh simulated PC, with the window-level handlers the program
// installs. The world records what it is asked to start detached instead of starting it, and how the
// program would have ended instead of ending the test program.

#include <QDir>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/pyjson.h"
#include "base/settings.h"
#include "ctx.h"
#include "globals/shared_globals.h"
#include "jobs/tasks.h"
#include "platform/services.h"
#include "shell/diagnostics.h"
#include "shell/language.h"
#include "shell/privacy_notice.h"
#include "shell/shell.h"
#include "shell/ui_poster.h"
#include "support/loaded_window.h"
#include "system/proc.h"

// Keeps the command lines of detached starts; runs that wait for their output go to the simulated PC.
class StartRecorder final : public kes::system::proc::ProcessRunner {
public:
    using RunResult = kes::Result<kes::system::proc::CapturedOutput, kes::system::proc::RunError>;

    explicit StartRecorder(std::shared_ptr<kes::system::proc::ProcessRunner> inner)
        : inner_(std::move(inner)) {}

    RunResult run_capture(const kes::system::proc::Cmd& cmd) override { return inner_->run_capture(cmd); }
    RunResult run_with_timeout(const kes::system::proc::Cmd& cmd,
                               const kes::system::proc::OutputSink& sink) override {
        return inner_->run_with_timeout(cmd, sink);
    }
    // Jobs start programs from their own threads.
    kes::Result<void> run_simple(const kes::system::proc::Cmd& cmd) override {
        const std::lock_guard lock(mutex_);
        started_.push_back(kes::system::proc::command_line(cmd));
        return {};
    }

    std::vector<std::string> started() const {
        const std::lock_guard lock(mutex_);
        return started_;
    }

private:
    std::shared_ptr<kes::system::proc::ProcessRunner> inner_;
    mutable std::mutex mutex_;
    std::vector<std::string> started_;
};

// What a test sets before the shell is made; a service left unset is the simulated PC's.
struct WorldOptions {
    const char* settings = "{}";
    bool elevated = false;
    bool elevated_as_other_user = false;
    std::shared_ptr<kes::Spi> spi = nullptr;
    std::shared_ptr<kes::Clock> clock = nullptr;
    std::shared_ptr<kes::FileSystem> fs = nullptr;
    kes::jobs::ThreadStarter starter = kes::jobs::platform_thread_starter();
    // All seven pages made at once; else none, as in a window never shown.
    bool every_page = true;
};

struct ShellWorld {
    static constexpr const char* kDataDir = "C:\\Users\\Bob\\AppData\\Local\\Kestrune";
    static constexpr const char* kProgramDir = "C:\\Program Files\\Kestrune";

    QTemporaryDir root;
    kes::ui::globals::SharedGlobals globals;
    QQmlApplicationEngine engine;
    std::shared_ptr<StartRecorder> starts;
    std::shared_ptr<kes::ui::shell::Shell> shell;
    std::shared_ptr<kes::ui::shell::QtUiPoster> poster = std::make_shared<kes::ui::shell::QtUiPoster>();
    QString end = "-"; // "quit" once the event loop was told to end, "ended" once the process was

    explicit ShellWorld(const WorldOptions& options = {}) {
        poster->open();
        qputenv("KESTRUNE_SIM_ROOT", root.path().toUtf8());
        globals.init();
        globals.attach(engine);
        engine.load(QUrl("qrc:/Kestrune/window/MainWindow.qml"));
        if (options.every_page) make_every_page(window());
        const auto services = kes::platform::make_services();
        kes::Ctx ctx = kes::Ctx::make(kDataDir, services, poster);
        starts = std::make_shared<StartRecorder>(ctx.runner);
        ctx.runner = starts;
        if (options.spi) ctx.spi = options.spi;
        if (options.clock) ctx.clock = options.clock;
        if (options.fs) ctx.fs = options.fs;
        (void)ctx.fs->create_dir_all(kDataDir);
        (void)ctx.fs->create_dir_all(kProgramDir);
        const kes::base::pyjson::JsonObject settings =
            *(*kes::base::pyjson::loads(options.settings)).as_object();
        // The window starts from what it read in its settings file.
        if (!settings.entries.empty())
            (void)kes::base::settings::update(*ctx.fs, kDataDir, [&](kes::base::pyjson::JsonObject& entries) {
                for (const kes::base::pyjson::JsonEntry& entry : settings.entries)
                    entries.set(entry.key.text(), entry.value);
            });
        shell = std::make_shared<kes::ui::shell::Shell>(
            ctx, kProgramDir, kes::ui::shell::WindowRef{window(), &globals},
            std::make_shared<kes::jobs::Tasks>(poster, options.starter), settings, options.elevated,
            options.elevated_as_other_user);
        shell->quit_loop = [this] { end = "quit"; };
        shell->end_process = [this] { end = "ended"; };
        kes::ui::shell::language::apply_language(*shell, kes::i18n::Lang::En);
        kes::ui::shell::install_window_handlers(shell);
        kes::ui::shell::language::install_language_handler(shell);
        kes::ui::shell::privacy_notice::install_privacy_handler(shell);
        kes::ui::shell::install_dialog_handlers(shell);
        kes::ui::shell::diagnostics::install_dialog_callbacks(shell);
    }
    // The language is the whole program's: the next world starts in English. A test may have taken the
    // window away for good.
    ~ShellWorld() {
        if (shell->window.window) kes::ui::shell::language::apply_language(*shell, kes::i18n::Lang::En);
        qunsetenv("KESTRUNE_SIM_ROOT");
    }

    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(engine.rootObjects().value(0)); }
    // The window shown and active; none when it never became active.
    QQuickWindow* active_window() const {
        QQuickWindow* shown = window();
        shown->show();
        shown->requestActivate();
        return QTest::qWaitForWindowActive(shown) ? shown : nullptr;
    }

    // The host path of a Windows path under the simulated PC.
    QString host(const QString& windows_path) const {
        QString rest = windows_path;
        rest.replace('\\', '/');
        return root.path() + "/" + rest.left(1) + rest.mid(2);
    }
    // Writes a file of the program's folder or of the data folder.
    void write(const QString& folder, const QString& name, const QByteArray& bytes) const {
        QDir().mkpath(host(folder));
        QFile file(host(folder) + "/" + name);
        if (file.open(QIODevice::WriteOnly)) file.write(bytes);
    }
    // What the opener started, as command lines.
    QStringList started() const {
        QStringList lines;
        for (const std::string& line : starts->started())
            lines << QString::fromStdString(line);
        return lines;
    }
    // The settings file of the data folder, read as the program reads it.
    kes::base::pyjson::JsonObject saved_settings() const {
        return kes::base::settings::load(*shell->ctx.fs, kDataDir);
    }
    // A text entry of the settings file, or "-" without one.
    QString saved_text(const char* key) const {
        const auto saved = saved_settings();
        const auto* value = saved.find(key);
        return value && value->as_str() ? QString::fromStdString(value->as_str()->text()) : QString("-");
    }
};

// The dialogs of the kind named shown over the main window.
inline QList<QQuickItem*> shown_dialogs(QQuickWindow* main, const QString& kind = "messageDialog") {
    QList<QQuickItem*> found;
    for (QQuickItem* layer : main->contentItem()->childItems())
        if (layer->objectName() == kind && layer->isVisible()) found << layer;
    return found;
}

// The texts of the visible text items under the item, in tree order.
inline QStringList visible_texts(QQuickItem* item) {
    QStringList texts;
    if (!item || !item->isVisible()) return texts;
    if (item->inherits("QQuickText")) texts << item->property("text").toString();
    for (QQuickItem* child : item->childItems())
        texts << visible_texts(child);
    return texts;
}

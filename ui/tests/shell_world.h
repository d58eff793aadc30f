/*
 * Builds a working window and shell in the constructor and takes them down in the destructor, with
 * a temporary folder as the disk of the simulated PC. A test acts on the window or shell, then
 * reads the outcome back through the world's helpers and the two free functions after it.
 * KESTRUNE_SIM_ROOT belongs to the whole process, so worlds must live one at a time: a second
 * would redirect it, and the first to end would unset it.
 */
#pragma once
// A main window with its shell and every window-level handler over a fresh simulated PC, with a
// process runner that records what it is asked to start instead of starting it.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "globals/shared_globals.h"
#include "language.h"
#include "platform/services.h"
#include "privacy_notice.h"
#include "pyjson.h"
#include "settings.h"
#include "shell.h"
#include "system/proc.h"
#include "ui_poster.h"

// Only run_simple counts as a start: it notes the command line and reports success. The two calls
// that would hand back output fail instead, so a caller waiting for a program's output takes its
// error path.
class StartRecorder final : public kes::system::proc::ProcessRunner {
public:
    using RunResult = kes::Result<kes::system::proc::CapturedOutput, kes::system::proc::RunError>;

    RunResult run_capture(const kes::system::proc::Cmd&) override { return unused(); }
    RunResult run_with_timeout(const kes::system::proc::Cmd&, const kes::system::proc::OutputSink&) override {
        return unused();
    }
    kes::Result<void> run_simple(const kes::system::proc::Cmd& cmd) override {
        started.push_back(kes::system::proc::command_line(cmd));
        return {};
    }

    std::vector<std::string> started;

private:
    static RunResult unused() {
        return kes::fail(
            kes::system::proc::RunError{kes::IoError::make(kes::IoErrorKind::Uncategorized, "not used")});
    }
};

struct ShellWorld {
    static constexpr const char* kDataDir = "C:\\Users\\Bob\\AppData\\Local\\Kestrune";
    static constexpr const char* kProgramDir = "C:\\Program Files\\Kestrune";

    // Members are destroyed in reverse order, so the order here matters: the engine goes before
    // the globals attached to it, and the folder is deleted last.
    QTemporaryDir root;
    kes::ui::globals::SharedGlobals globals;
    QQmlApplicationEngine engine;
    std::shared_ptr<StartRecorder> starts = std::make_shared<StartRecorder>();
    std::shared_ptr<kes::ui::shell::Shell> shell;
    std::shared_ptr<kes::ui::QtUiPoster> poster = std::make_shared<kes::ui::QtUiPoster>();

    // The settings must be the text of a JSON object, since the parsed value is dereferenced as
    // one without a check.
    explicit ShellWorld(const char* settings = "{}") {
        poster->open();
        qputenv("KESTRUNE_SIM_ROOT", root.path().toUtf8());
        globals.init();
        globals.attach(engine);
        engine.load(QUrl("qrc:/Kestrune/window/MainWindow.qml"));
        const auto services = kes::platform::make_services();
        kes::Ctx ctx = kes::platform::make_ctx(services, kDataDir, poster);
        // Must come before the shell is made from ctx, or what the shell starts would not reach
        // the recorder.
        ctx.runner = starts;
        (void)ctx.fs->create_dir_all(kDataDir);
        (void)ctx.fs->create_dir_all(kProgramDir);
        shell = std::make_shared<kes::ui::shell::Shell>(
            ctx, kProgramDir, kes::ui::shell::WindowRef{window(), &globals},
            std::make_shared<kes::tasks::Tasks>(poster), *(*kes::pyjson::loads(settings)).as_object(), false,
            false);
        kes::ui::language::apply_language(*shell, kes::i18n::Lang::En);
        kes::ui::shell::install_window_handlers(shell);
        kes::ui::language::install_language_handler(shell);
        kes::ui::privacy_notice::install_privacy_handler(shell);
        kes::ui::shell::install_dialog_handlers(shell);
        kes::ui::diagnostics::install_dialog_callbacks(shell);
    }
    ~ShellWorld() {
        // The body runs before the members are destroyed, so the shell is still there to be put
        // back to English.
        kes::ui::language::apply_language(*shell, kes::i18n::Lang::En);
        qunsetenv("KESTRUNE_SIM_ROOT");
    }

    // Null when the QML failed to load, as the engine then has no root object.
    QQuickWindow* window() const { return qobject_cast<QQuickWindow*>(engine.rootObjects().value(0)); }

    // The host path of a Windows path under the simulated PC.
    QString host(const QString& windows_path) const {
        // Needs a path that opens with a drive letter and colon; only the colon is dropped.
        // "C:\Users\Bob" becomes "C:/Users/Bob", then root + "/" + "C" + "/Users/Bob".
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
        for (const std::string& line : starts->started)
            lines << QString::fromStdString(line);
        return lines;
    }
    QString saved_language() const {
        // Loads the settings afresh through the shell's file system, so this shows what was saved,
        // not what the shell holds in memory. "-" means no language entry, or one that is not a
        // string.
        const auto saved = kes::settings::load(*shell->ctx.fs, kDataDir);
        const auto* value = saved.find("language");
        return value && value->as_str() ? QString::fromStdString(value->as_str()->text()) : QString("-");
    }
};

// The visible windows of the application whose object name is the one given.
inline QList<QQuickWindow*> shown_windows(const QString& object_name) {
    QList<QQuickWindow*> found;
    for (QWindow* window : QGuiApplication::topLevelWindows())
        if (window->objectName() == object_name && window->isVisible())
            found << qobject_cast<QQuickWindow*>(window);
    return found;
}

// The texts of the visible text items under the item, in tree order.
inline QStringList visible_texts(QQuickItem* item) {
    QStringList texts;
    // A hidden item ends the walk for its whole subtree.
    if (!item || !item->isVisible()) return texts;
    if (item->inherits("QQuickText")) texts << item->property("text").toString();
    for (QQuickItem* child : item->childItems())
        texts << visible_texts(child);
    return texts;
}

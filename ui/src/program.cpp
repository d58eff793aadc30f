/*
 * Takes the process from its first step to its exit code. Failure handlers go in before most of
 * the work, then the log is opened, and only then can start-up problems be reported. The
 * single-instance check comes before the window is built, so a second copy hands over and leaves
 * early. Failures of the main thread, of Qt and of the window each flush the log before the
 * process ends.
 */
#include "program.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include <QString>
#include <QtGlobal>

#include "base/applog.h"
#include "base/logging.h"
#include "base/panic.h"
#include "base/paths.h"
#include "base/thread_name.h"
#include "health/sysinfo.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/handover.h"
#include "platform/process.h"
#include "platform/services.h"
#include "system/instance.h"
#include "system/job.h"
#include "window_run.h"

namespace kes::ui::program {

namespace {

constexpr std::string_view kTarget = "Kestrune";

// Elevated, from the known folder as the driver does: the environment stays the unelevated user's.
std::string find_data_dir() {
    const std::string folder = base::paths::process_data_dir(kes::platform::is_user_an_admin_cached());
    (void)kes::platform::create_dir_all(folder); // a failure leaves the same path in use
    return folder;
}

// The crash hook first, then a panic of the main thread ends the process.
void chain_panic_hook() {
    // The earlier hook is captured and still runs for a failure on any thread; only one on the
    // main thread goes on to end the process.
    base::panic::Hook previous = base::panic::take_hook();
    base::panic::set_hook([previous](const base::panic::FailureInfo& info) {
        if (previous) previous(info);
        if (!base::thread_name::is_main_thread()) return;
        base::applog::flush();
        // _Exit runs no destructors or atexit handlers, hence the explicit flush just before it.
        std::_Exit(base::panic::kPanicExitCode);
    });
}

// The start-up's view of the running copy's window.
class Handover final : public system::instance::StartupHost {
public:
    explicit Handover(bool background) : background_(background) {}

    std::optional<system::instance::WindowHandle> find_window() override {
        return kes::ui::platform::find_instance_window(system::instance::kWindowClass);
    }

    bool activate(system::instance::WindowHandle window) override {
        return kes::ui::platform::activate_instance_window(background_, system::instance::kWindowClass,
                                                           window);
    }

private:
    // When set, activate_instance_window returns false at once, so a copy started in the
    // background never pulls the running window forward.
    bool background_;
};

int window_failed(std::string_view error) {
    base::logging::error(kTarget, "The window couldn't start: {}", error);
    base::applog::flush();
    return 1;
}

QtMessageHandler g_previous_message_handler = nullptr;

// Qt ends a start it cannot make (no display, no platform plugin) with a fatal message and then aborts;
// the message takes the window's failure path instead.
void on_toolkit_message(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (g_previous_message_handler) g_previous_message_handler(type, context, text);
    if (type != QtFatalMsg) return;
    // simplified() folds line breaks and runs of spaces into single spaces, so the text fits one
    // log line. Exiting here with code 1 keeps control from returning to Qt, which would abort.
    std::_Exit(window_failed(text.simplified().toStdString()));
}

} // namespace

bool has_flag(const std::vector<std::string>& args, std::string_view flag) {
    // The size test keeps begin() + 1 valid for an empty list, and the program path in args[0] is
    // never compared. The match is exact: "--background" counts, "--background=1" does not.
    return args.size() > 1 && std::find(args.begin() + 1, args.end(), flag) != args.end();
}

std::vector<std::string> without_relaunched(std::vector<std::string> args) {
    // begin() + 1 below needs at least one element.
    if (args.empty()) return args;
    args.erase(std::remove(args.begin() + 1, args.end(), system::instance::kRelaunchedArg), args.end());
    return args;
}

int main(int argc, char** argv, const window_run::InstallBridges& install_bridges) {
    // Runs first so that the restriction covers libraries loaded later. The result is kept until
    // the log is open and can take the warning.
    const bool dll_search_restricted = kes::ui::platform::restrict_dll_search();
    const auto started = std::chrono::steady_clock::now();
    base::panic::install_process_handlers();
    const std::vector<std::string> args = kes::platform::command_line(argc, argv);
    const std::string data_dir = find_data_dir();
    const kes::platform::Services services = kes::platform::make_services();
    const std::string version = health::sysinfo::windows_version(*services.registry);
    base::applog::init(data_dir, version, kes::platform::is_user_an_admin_cached(), args);
    // Comes after the handlers and the log are set up, so that the hook in place by then is the
    // one run first.
    chain_panic_hook();
    if (!dll_search_restricted)
        base::logging::warn(kTarget, "SetDefaultDllDirectories failed; DLL search not restricted");
    system::job::setup();

    Handover handover(has_flag(args, kBackgroundArg));
    if (system::instance::claim_or_activate(args, handover) == system::instance::Start::AnotherCopy) return 0;

    const window_run::LaunchOptions options{has_flag(without_relaunched(args), kBackgroundArg)};
    // Installed before run, so that a fatal Qt message during the window's start is caught.
    g_previous_message_handler = qInstallMessageHandler(on_toolkit_message);
    const std::string failure = window_run::run(options, services, data_dir, started, install_bridges);
    qInstallMessageHandler(g_previous_message_handler);
    // Any return from run is treated as a failed start, with its text logged and exit code 1.
    return window_failed(failure);
}

} // namespace kes::ui::program

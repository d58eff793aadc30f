#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QDir>
#include <QFile>
#include <QTest>

#include <string>

#include <atomic>
#include <memory>

#include "base/settings.h"
#include "bridge/advanced/junk_options.h"
#include "jobs/home_tasks.h"
#include "junk_options_bridge_global.h"
#include "support/loaded_window.h"
#include "support/log_capture.h"
#include "support/shell_world.h"
#include "support/suites.h"

namespace junk_options = kes::ui::bridge::advanced::junk_options;
using kes::base::pyjson::JsonObject;

namespace {

// Counts the junk measurements; every other reading fails.
class JunkCounter final : public kes::bridge::home::HomeDataProvider {
public:
    kes::Result<std::uint64_t, std::string> speed_settings() override { return fail<std::uint64_t>(); }
    std::pair<bool, double> last_run_data(bool found, double time) override { return {found, time}; }
    kes::Result<std::vector<kes::startup::StartupEntry>, std::string> startup_programs() override {
        return fail<std::vector<kes::startup::StartupEntry>>();
    }
    kes::Result<std::optional<std::uint64_t>, std::string> junk_probe(const std::atomic<bool>&) override {
        ++measured;
        return std::optional<std::uint64_t>(4096);
    }
    kes::Result<std::vector<kes::health::diskhealth::DriveEntry>, std::string> drive_health() override {
        return fail<std::vector<kes::health::diskhealth::DriveEntry>>();
    }
    kes::Result<kes::health::memhealth::MemoryHealth, std::string> memory_health() override {
        return fail<kes::health::memhealth::MemoryHealth>();
    }
    std::atomic<int> measured = 0;

private:
    template <class T> static kes::Result<T, std::string> fail() {
        return kes::fail(std::string("not here"));
    }
};

// A shell world with the option installed over a Home data coordinator that counts measurements.
struct Options : ShellWorld {
    explicit Options(const char* settings) : ShellWorld(WorldOptions{.settings = settings}) {
        home = kes::jobs::HomeTasks::make(junk, shell->ctx.clock, *shell->tasks);
        junk_options::install(shell, home);
        LogCapture::instance().take();
    }
    kes::ui::globals::JunkOptionsBridge& bridge() { return globals.junkOptionsBridge; }
    // The keys of the settings file in order, each with its value's JSON text.
    QStringList saved_entries() const {
        QStringList entries;
        for (const auto& entry : saved_settings().entries)
            entries << QString::fromStdString(
                entry.key.text() + "=" +
                kes::base::pyjson::dumps(entry.value, kes::base::pyjson::CANONICAL_OPTIONS));
        return entries;
    }
    // The Info and Warning lines of the option's target.
    QStringList lines() const {
        QStringList found;
        for (const auto& record : LogCapture::instance().take())
            if (record.target == junk_options::kTarget)
                found << QString(record.level == kes::base::logging::Level::Warn ? "WARN " : "INFO ") +
                             QString::fromStdString(record.message);
        return found;
    }

    std::shared_ptr<JunkCounter> junk = std::make_shared<JunkCounter>();
    std::shared_ptr<kes::jobs::HomeTasks> home;
};

} // namespace

class JunkOptionsTest final : public QObject {
    Q_OBJECT

private slots:
    void the_switch_starts_from_a_boolean_entry_only() {
        const std::pair<const char*, bool> cases[] = {
            {"{}", false},
            {R"({"clean_dev_caches": true})", true},
            {R"({"clean_dev_caches": false})", false},
            {R"({"clean_dev_caches": "true"})", false},
            {R"({"clean_dev_caches": 1})", false},
        };
        for (const auto& [settings, on] : cases) {
            Options options(settings);
            QVERIFY2(options.bridge().cleanDevCaches() == on, settings);
        }
    }

    void turning_it_on_appends_the_key_logs_and_measures_the_junk_again() {
        Options options(R"({"language": "en"})");
        options.bridge().setCleanDevCaches(true);
        QVERIFY(options.bridge().cleanDevCaches());
        QTRY_COMPARE(options.saved_entries(), QStringList({"language=\"en\"", "clean_dev_caches=true"}));
        QCOMPARE(options.lines(), QStringList({"INFO Cleaning programming caches turned on"}));
        QTRY_COMPARE(options.junk->measured.load(), 1);
        QTRY_VERIFY(options.home->snapshot().running.empty());

        options.bridge().setCleanDevCaches(false);
        QTRY_COMPARE(options.saved_entries(), QStringList({"language=\"en\"", "clean_dev_caches=false"}));
        QCOMPARE(options.lines(), QStringList({"INFO Cleaning programming caches turned off"}));
        QTRY_COMPARE(options.junk->measured.load(), 2);
    }

    // The Advanced page's switch, used as a screen reader does, reaches the settings file.
    void the_page_switch_saves_the_option() {
        Options options(R"({"language": "en"})");
        // A page the window does not show takes no input.
        options.globals.windowBridge.writeCurrentPage(5);
        auto* pill = LoadedWindow::find_item(options.window()->contentItem(), "devCachesSwitch");
        QVERIFY(pill);
        QAccessibleInterface* a =
            QAccessible::queryAccessibleInterface(LoadedWindow::find_item(pill, "switchToggle"));
        QVERIFY(a && a->actionInterface());
        a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(options.bridge().cleanDevCaches());
        QTRY_COMPARE(options.saved_entries(), QStringList({"language=\"en\"", "clean_dev_caches=true"}));
    }

    void an_entry_that_is_not_a_boolean_is_replaced_in_place() {
        Options options(R"({"a": 1, "clean_dev_caches": "yes", "b": 2})");
        QVERIFY(!options.bridge().cleanDevCaches());
        options.bridge().setCleanDevCaches(true);
        QTRY_COMPARE(options.saved_entries(), QStringList({"a=1", "clean_dev_caches=true", "b=2"}));
    }

    // A save that fails keeps the change, says so once in the log, and writes it once it can; the junk
    // is measured again at once, as the clean-up obeys the window's copy.
    void a_failed_save_is_kept_and_written_once_it_can_be() {
        Options options(R"({"clean_dev_caches": false})");
        // A folder with a file in it at the lock file's place: no write goes through until it goes.
        const QString blocker = options.host(QString(ShellWorld::kDataDir)) + "/ui.json.lock";
        QFile::remove(blocker);
        options.write(QString(ShellWorld::kDataDir) + "\\ui.json.lock", "keep", "x");
        options.bridge().writeCleanDevCaches(true);
        options.bridge().setCleanDevCaches(true);
        QVERIFY(options.bridge().cleanDevCaches());
        QVERIFY(kes::base::settings::flag(options.shell->settings, junk_options::kKey));
        QStringList lines; // every Info and Warning line, of any target
        const auto warned = [&] {
            for (const auto& record : LogCapture::instance().take())
                lines << QString(record.level == kes::base::logging::Level::Warn ? "WARN " : "INFO ") +
                             QString::fromStdString(record.message);
            return lines.filter("WARN ").size() > 0;
        };
        QTRY_VERIFY(warned());
        QVERIFY(lines.contains("INFO Cleaning programming caches turned on"));
        // The lock file's own warning names what is in its place; the writer says once that it retries.
        const QStringList warnings = lines.filter("WARN The settings couldn't be saved");
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings[0].startsWith("WARN The settings couldn't be saved; trying again: "),
                 qPrintable(warnings[0]));
        QTRY_COMPARE(options.junk->measured.load(), 1);
        QCOMPARE(options.saved_entries(), QStringList({"clean_dev_caches=false"}));

        QVERIFY(QDir(blocker).removeRecursively());
        QTRY_COMPARE_WITH_TIMEOUT(options.saved_entries(), QStringList({"clean_dev_caches=true"}), 20000);
        QTRY_COMPARE(options.junk->measured.load(), 1);
        QVERIFY(options.bridge().cleanDevCaches());
    }
};

int run_junk_options_tests(int argc, char** argv) {
    JunkOptionsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "junk_options_test.moc"

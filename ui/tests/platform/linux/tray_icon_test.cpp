// The notification-area icon on a private session bus: a watcher of our own stands in for the
// desktop's, and GLib's bus tool reads the item and its menu and clicks them as a panel does.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusServiceWatcher>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "shell/ui_poster.h"
#include "support/suites.h"
#include "tray/tray.h"

namespace tray = kes::ui::tray;

namespace {

// Runs the tray backend against a dbus-daemon started for this suite, with the session bus
// variable pointed at it until cleanup. The item sits on the process's shared session connection
// and the fake watcher on a second one, while each read or click is a separate gdbus process that
// finds the bus through the same variable. The tests depend on their order: the first needs the
// watcher's name to be free, the second claims it, and the third starts with it still claimed.
// Answers arrive through the event loop, so the waits must keep it running.
constexpr int kWait = 60000;
const QString kWatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

} // namespace

// The desktop's watcher of notification items, as far as an item uses it.
class FakeWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ host_registered)

public:
    // Exported as a bus property, so an item that asks is told that a host is there to show it.
    bool host_registered() const { return true; }
    // Grows by one for each registration, repeats included, which is how a second registration of
    // the same item can be counted.
    QStringList items;

public slots:
    void RegisterStatusNotifierItem(const QString& service) { items.append(service); }
};

class TrayIconTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        gdbus_ = QStandardPaths::findExecutable(QStringLiteral("gdbus"));
        if (daemon.isEmpty() || gdbus_.isEmpty()) QSKIP("dbus-daemon or gdbus is missing");
        // The daemon is told to stay in the foreground, so that it remains the child process that
        // cleanup kills, and to print its address on standard output, where it is read below.
        QVERIFY(bus_folder_.isValid());
        // The bus's socket goes in a folder of the suite's own, removed with it.
        bus_.start(daemon,
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                    QStringLiteral("--address=unix:dir=") + bus_folder_.path(),
                    QStringLiteral("--print-address=1")});
        QVERIFY(bus_.waitForStarted(kWait));
        // Output may arrive in pieces, so the loop waits for a whole line before the address is
        // read.
        while (!bus_.canReadLine())
            QVERIFY(bus_.waitForReadyRead(kWait));
        const QString address = QString::fromUtf8(bus_.readLine()).trimmed();
        // qgetenv gives an empty value both for an unset variable and for an empty one; this flag
        // lets cleanup tell them apart.
        had_address_ = qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS");
        old_address_ = qgetenv("DBUS_SESSION_BUS_ADDRESS");
        // Must come before sessionBus() below, which opens its connection on first use and then
        // keeps it. The gdbus processes inherit the variable too, so their --session option leads
        // to the same bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
        QVERIFY(QDBusConnection::sessionBus().isConnected());
        watcher_bus_ = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("fake watcher")));
        QVERIFY(watcher_bus_->isConnected());
        // Only the object is put on the bus here, not the service name, so the first test still
        // finds no watcher.
        QVERIFY(watcher_bus_->registerObject(QStringLiteral("/StatusNotifierWatcher"), &watcher_,
                                             QDBusConnection::ExportAllSlots |
                                                 QDBusConnection::ExportAllProperties));
        poster_->open();
    }

    void cleanupTestCase() {
        // The connection object goes before its name is disconnected, since a live copy would keep
        // the connection open. The pointer is null when setup stopped early.
        if (watcher_bus_) {
            watcher_bus_.reset();
            QDBusConnection::disconnectFromBus(QStringLiteral("fake watcher"));
        }
        // When setup skipped for a missing tool, the daemon was never started and the variable
        // never changed, so there is nothing to undo.
        if (bus_.state() == QProcess::NotRunning) return;
        // The suites after this one in the same process find the session bus they had.
        if (!had_address_)
            qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            qputenv("DBUS_SESSION_BUS_ADDRESS", old_address_);
        bus_.kill();
        bus_.waitForFinished(kWait);
    }

    // Holds only while it runs ahead of the next test, which registers the watcher's name and
    // leaves it registered.
    void without_a_watcher_on_the_bus_no_icon_is_made() {
        const auto icon =
            backend_->create("Kestrune", tray::menu_labels(kes::i18n::Lang::En), [](tray::TrayCommand) {});
        QVERIFY(icon == nullptr);
    }

    void the_item_shows_its_texts_and_posts_the_commands_of_its_menu() {
        QVERIFY(watcher_bus_->registerService(kWatcherService));
        // Declared before the icon, whose callback keeps a reference to it, so it outlives the
        // icon.
        std::vector<tray::TrayCommand> commands;
        const auto english = tray::menu_labels(kes::i18n::Lang::En);
        const auto portuguese = tray::menu_labels(kes::i18n::Lang::PtBr);
        // If both languages had the same label, the check after set_labels could pass without any
        // change.
        QVERIFY(english.open != portuguese.open);
        auto icon = backend_->create("Kestrune · memory in use: 40%", english,
                                     [&commands](tray::TrayCommand command) { commands.push_back(command); });
        QVERIFY(icon != nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(watcher_.items.size(), 1, kWait);
        const QString item = watcher_.items.front();
        // The item's name must belong to this process's own session connection, not to the
        // watcher's.
        QCOMPARE(watcher_bus_->interface()->serviceOwner(item).value(),
                 QDBusConnection::sessionBus().baseService());

        // GLib prints strings in single quotes; with the quotes in the search, the tooltip has to
        // match as a whole and not as part of a longer text.
        QVERIFY2(property(item, "ToolTip").contains(QStringLiteral("'Kestrune · memory in use: 40%'")),
                 qPrintable(last_));
        QVERIFY2(property(item, "Menu").contains(QStringLiteral("objectpath '/MenuBar'")), qPrintable(last_));
        // Looks for the width and height that open each image, for 16 and 64 pixels. The failure
        // message is cut to 200 characters because the pixel data follows.
        const QString pixmaps = property(item, "IconPixmap");
        QVERIFY2(pixmaps.contains(QStringLiteral("(16, 16, ")) &&
                     pixmaps.contains(QStringLiteral("(64, 64, ")),
                 qPrintable(last_.left(200)));

        QVERIFY2(QRegularExpression(menu_pattern(english)).match(layout(item)).hasMatch(), qPrintable(last_));
        icon->set_labels(portuguese);
        QVERIFY2(QRegularExpression(menu_pattern(portuguese)).match(layout(item)).hasMatch(),
                 qPrintable(last_));
        icon->set_tooltip("Kestrune · memory in use: 55%");
        QVERIFY2(property(item, "ToolTip").contains(QStringLiteral("'Kestrune · memory in use: 55%'")),
                 qPrintable(last_));

        // The menu's entries in the layout's order (the separator is 3), then a click on the icon.
        for (const char* id : {"1", "2", "4"})
            QVERIFY(call(item, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu.Event"),
                         {QString::fromLatin1(id), QStringLiteral("clicked"), QStringLiteral("<0>"),
                          QStringLiteral("0")}));
        QVERIFY(call(item, QStringLiteral("/StatusNotifierItem"),
                     QStringLiteral("org.kde.StatusNotifierItem.Activate"),
                     {QStringLiteral("0"), QStringLiteral("0")}));
        // Entries 1, 2 and 4 give the first three commands in that order; activating the icon
        // gives the second Open.
        const std::vector<tray::TrayCommand> expected{tray::TrayCommand::Open,
                                                      tray::TrayCommand::TurnOffAutomaticRelease,
                                                      tray::TrayCommand::Exit, tray::TrayCommand::Open};
        QTRY_VERIFY_WITH_TIMEOUT(commands == expected, kWait);
    }

    void a_restarted_watcher_gets_the_item_again_and_a_removed_icon_leaves_the_bus() {
        // The watcher is shared by the whole suite and still lists the previous test's item, which
        // would upset the counts below.
        watcher_.items.clear();
        auto icon =
            backend_->create("Kestrune", tray::menu_labels(kes::i18n::Lang::En), [](tray::TrayCommand) {});
        QVERIFY(icon != nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(watcher_.items.size(), 1, kWait);

        // Giving up the name and taking it again looks to the item like a watcher that went away
        // and came back. It must register once more, under the same name as before.
        QVERIFY(watcher_bus_->unregisterService(kWatcherService));
        QVERIFY(watcher_bus_->registerService(kWatcherService));
        QTRY_COMPARE_WITH_TIMEOUT(watcher_.items.size(), 2, kWait);
        QCOMPARE(watcher_.items.back(), watcher_.items.front());

        // The watch and its spy are set up before the icon is destroyed, so the name's
        // disappearance cannot be missed.
        QDBusServiceWatcher gone(watcher_.items.front(), *watcher_bus_,
                                 QDBusServiceWatcher::WatchForUnregistration);
        QSignalSpy unregistered(&gone, &QDBusServiceWatcher::serviceUnregistered);
        icon.reset();
        QVERIFY(unregistered.wait(kWait));
    }

private:
    // Calls METHOD with the bus tool; its answer (GLib's text form) is kept in last_.
    bool call(const QString& service, const QString& path, const QString& method, const QStringList& args) {
        QProcess tool;
        QSignalSpy finished(&tool, &QProcess::finished);
        // The "--" ends the tool's options; without it the "-1" that layout() passes could be read
        // as an option.
        tool.start(gdbus_, QStringList{QStringLiteral("call"), QStringLiteral("--session"),
                                       QStringLiteral("--dest"), service, QStringLiteral("--object-path"),
                                       path, QStringLiteral("--method"), method, QStringLiteral("--")}
                               << args);
        // The item answers on this thread: its events must run while the tool waits.
        if (finished.isEmpty() && !finished.wait(kWait)) return false;
        // Error output is kept as well, so a failed call leaves its reason in last_ for the test's
        // message.
        last_ = QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
        return tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    // Gives an empty string when the call fails, so the caller's contains() check fails too.
    QString property(const QString& service, const char* name) {
        if (!call(service, QStringLiteral("/StatusNotifierItem"),
                  QStringLiteral("org.freedesktop.DBus.Properties.Get"),
                  {QStringLiteral("org.kde.StatusNotifierItem"), QString::fromLatin1(name)}))
            return {};
        return last_;
    }

    // Asks for the tree from the root (0), at full depth (-1), with every property (an empty list
    // of names).
    QString layout(const QString& service) {
        if (!call(service, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu.GetLayout"),
                  {QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("[]")}))
            return {};
        return last_;
    }

    // The three labels in order, the separator between the second and the last.
    static QString menu_pattern(const tray::TrayLabels& labels) {
        // For id 1 and the text Open, the pattern matches (1, {'label': <'Open'>}, @av []). The
        // text is escaped, so punctuation in a label is matched literally.
        const auto label = [](int id, const std::string& text) {
            return QStringLiteral("\\(%1, \\{'label': <'%2'>\\}, @av \\[\\]\\)")
                .arg(id)
                .arg(QRegularExpression::escape(QString::fromStdString(text)));
        };
        return label(1, labels.open) + QStringLiteral(".*") + label(2, labels.turn_off) +
               QStringLiteral(".*\\(3, \\{'type': <'separator'>\\}, @av \\[\\]\\).*") + label(4, labels.exit);
    }

    QString gdbus_;
    bool had_address_ = false;
    QByteArray old_address_;
    QString last_;
    QTemporaryDir bus_folder_;
    // Declared after the folder and so destroyed before it: the daemon is gone before the
    // directory holding its socket is removed.
    QProcess bus_;
    std::unique_ptr<QDBusConnection> watcher_bus_;
    FakeWatcher watcher_;
    // Must stay above backend_, whose initializer takes it; members are initialized in the order
    // they are declared.
    std::shared_ptr<kes::ui::shell::QtUiPoster> poster_ = std::make_shared<kes::ui::shell::QtUiPoster>();
    std::shared_ptr<tray::TrayBackend> backend_ = tray::make_platform_backend(poster_);
};

int run_tray_icon_tests(int argc, char** argv) {
    TrayIconTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "tray_icon_test.moc"

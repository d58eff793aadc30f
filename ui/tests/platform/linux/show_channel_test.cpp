#include "platform/show_channel.h"

#include <QLocalSocket>
#include <QTest>

#include "platform/handover.h"
#include "platform/linux/show_socket.h"
#include "support/suites.h"

namespace platform = kes::ui::platform;

namespace {

// A class name of its own, so a running copy's socket is never touched.
constexpr std::string_view kClass = "Kestrune.Test.ShowChannel";

} // namespace

class ShowChannelTest : public QObject {
    Q_OBJECT

private slots:
    void a_silent_connection_is_closed_and_a_later_request_still_shows() {
        int shows = 0;
        const auto channel = platform::listen_for_show_requests(kClass, [&shows] { ++shows; });
        QVERIFY(channel != nullptr);
        const auto path = platform::show_socket_path(kClass);
        QVERIFY(path.has_value());

        QLocalSocket silent;
        silent.connectToServer(QString::fromStdString(*path));
        QVERIFY(silent.waitForConnected(60000));

        // Sent while the silent one is still held: it must not keep the next copy out.
        const auto window = platform::find_instance_window(kClass);
        QVERIFY(window.has_value());
        QVERIFY(platform::activate_instance_window(false, kClass, *window));
        QTRY_COMPARE_WITH_TIMEOUT(shows, 1, 60000);

        QTRY_COMPARE_WITH_TIMEOUT(silent.state(), QLocalSocket::UnconnectedState, 60000);
        QCOMPARE(shows, 1);
    }
};

int run_show_channel_tests(int argc, char** argv) {
    ShowChannelTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "show_channel_test.moc"

/*
 * Checks how closures given to a poster, from the UI thread or a worker, are run by the event
 * loop, held back, or dropped with a warning. The test thread plays the UI thread, so a posted
 * closure runs only when a test processes events. Each case builds its own poster, but the log
 * capture is shared, so it is emptied before each case and read back where warnings matter.
 */
#include "shell/ui_poster.h"

#include <QCoreApplication>
#include <QTest>

#include <thread>
#include <vector>

#include "support/log_capture.h"
#include "support/suites.h"

namespace {

// Notes the thread that released the closure that held it.
struct ReleaseWitness {
    std::thread::id* released_on;
    // Runs when the last owner lets go, so the id names the thread that dropped the closure. The
    // pointed-to id must outlive that moment.
    ~ReleaseWitness() { *released_on = std::this_thread::get_id(); }
};

// The witness sits behind a shared pointer because std::function copies its target; copies share
// one witness. The temporary given to make_shared also writes the id as it dies, so the last write
// is the one that counts.
std::function<void()> witnessed_closure(bool* ran, std::thread::id* released_on) {
    auto witness = std::make_shared<ReleaseWitness>(ReleaseWitness{released_on});
    return [ran, witness] { *ran = true; };
}

} // namespace

// QtTest runs the private slots as cases; a slot ending in _data fills the rows for the slot of
// the same name.
class UiPosterTest : public QObject {
    Q_OBJECT

private slots:
    void init() { LogCapture::instance().take(); }

    void runs_posts_of_other_threads_on_the_ui_thread() {
        kes::ui::shell::QtUiPoster poster;
        poster.open();
        std::thread::id ran_on;
        std::thread worker([&] { poster.post([&] { ran_on = std::this_thread::get_id(); }); });
        worker.join();
        // A default thread id matches no running thread, so this passes only after the closure has
        // run here.
        QTRY_COMPARE(ran_on, std::this_thread::get_id());
        QVERIFY(LogCapture::instance().take().empty());
    }

    void a_post_from_the_ui_thread_runs_later_from_the_loop() {
        kes::ui::shell::QtUiPoster poster;
        poster.open();
        bool ran = false;
        poster.post([&] { ran = true; });
        // Still false before events are processed: a post from the UI thread must not run inline.
        QVERIFY(!ran);
        QCoreApplication::processEvents();
        QVERIFY(ran);
    }

    // Held closures wait out the loop, then run in the order they came, ahead of one posted after the
    // release; from the UI thread and from another thread alike.
    void held_posts_run_in_order_once_released_data() {
        QTest::addColumn<bool>("from_worker");
        QTest::newRow("from the UI thread") << false;
        QTest::newRow("from another thread") << true;
    }

    void held_posts_run_in_order_once_released() {
        QFETCH(bool, from_worker);
        kes::ui::shell::QtUiPoster poster;
        poster.open();
        poster.hold();
        std::vector<int> ran;
        const auto post_three = [&] {
            for (int n : {1, 2, 3})
                poster.post([&ran, n] { ran.push_back(n); });
        };
        if (from_worker) {
            std::thread worker(post_three);
            worker.join();
        } else {
            post_three();
        }
        QCoreApplication::processEvents();
        QVERIFY(ran.empty());
        poster.release();
        // Posted before the loop turns again, so 4 would come first if the release queued the held
        // closures any later.
        poster.post([&ran] { ran.push_back(4); });
        QCoreApplication::processEvents();
        QCOMPARE(ran, (std::vector<int>{1, 2, 3, 4}));
        QVERIFY(LogCapture::instance().take().empty());
    }

    // A poster that closes while it holds runs none of what it held, even when released after.
    void a_poster_closed_while_holding_runs_nothing_held() {
        kes::ui::shell::QtUiPoster poster;
        poster.open();
        poster.hold();
        bool ran = false;
        poster.post([&] { ran = true; });
        poster.close();
        poster.release();
        QCoreApplication::processEvents();
        QVERIFY(!ran);
    }

    void drops_posts_with_a_warning_when_no_loop_runs_data() {
        QTest::addColumn<bool>("after_loop");
        QTest::addColumn<QString>("reason");
        QTest::newRow("before the loop") << false << "The platform provides no event loop";
        QTest::newRow("after the loop") << true << "The event loop was already terminated";
    }

    void drops_posts_with_a_warning_when_no_loop_runs() {
        QFETCH(bool, after_loop);
        QFETCH(QString, reason);
        kes::ui::shell::QtUiPoster poster;
        if (after_loop) {
            poster.open();
            poster.close();
        }
        bool ran = false;
        std::thread::id released_on;
        std::thread worker([&] { poster.post(witnessed_closure(&ran, &released_on)); });
        // Read before the join, since a joined thread reports the empty id.
        const std::thread::id worker_id = worker.get_id();
        worker.join();
        QCoreApplication::processEvents();
        QVERIFY(!ran);
        // The dropped closure is destroyed on the posting thread, not carried over to the UI
        // thread.
        QCOMPARE(released_on, worker_id);
        const auto records = LogCapture::instance().take();
        QCOMPARE(records.size(), std::size_t(1));
        QCOMPARE(records[0].level, kes::base::logging::Level::Warn);
        QCOMPARE(records[0].target, std::string("Kestrune::window"));
        QCOMPARE(QString::fromStdString(records[0].message),
                 "A background result arrived after the window closed (" + reason + ")");
    }
};

// Needs an application object already in place; returns zero when all cases pass.
int run_ui_poster_tests(int argc, char** argv) {
    UiPosterTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "ui_poster_test.moc"

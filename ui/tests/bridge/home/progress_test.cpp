/*
 * Checks the wording the Home page bridge gives for a run's steps, the junk tile, the
 * last-optimized chip and the speed line, by calling the text functions directly with no window or
 * shell. Three of the tests are tables: QTest runs the slot ending in _data to fill the rows, then
 * runs the slot of the same name once per row, where QFETCH and QTEST find each cell by its column
 * name. The step test carries one progress record through a row's events, because the fraction
 * depends on the earlier ones. The chip test hands in its own local-time conversion, so the
 * machine's time zone has no effect on the dates.
 */
#include <QTest>

#include <utility>
#include <vector>

#include "bridge/home/home.h"
#include "bridge/home/progress.h"
#include "support/suites.h"

namespace home = kes::ui::bridge::home;
using kes::i18n::Lang;
using kes::jobs::HomeState;

namespace {

using Events = std::vector<std::pair<std::uint32_t, std::string>>;

// Midnight of 2025-03-10 UTC; the tests read local dates in UTC.
constexpr double kMidnight = 1741564800.0;

// Splits a Unix time into a date and a time of day with no zone offset. The day is found with
// floor, so the remainder stays between 0 and 86399 even for a time before 1970.
std::optional<kes::platform::LocalTime> utc(std::int64_t seconds) {
    const auto days =
        std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds(std::chrono::seconds(seconds)));
    const std::chrono::year_month_day date(days);
    const auto rest = seconds - std::chrono::sys_seconds(days).time_since_epoch().count();
    return kes::platform::LocalTime{int(date.year()),
                                    unsigned(date.month()),
                                    unsigned(date.day()),
                                    unsigned(rest / 3600),
                                    unsigned(rest / 60 % 60),
                                    unsigned(rest % 60),
                                    0};
}

// Has the same signature as utc, so the chip test can choose between the two with one conditional
// expression; it plays a time that has no local date.
std::optional<kes::platform::LocalTime> unconvertible(std::int64_t) {
    return std::nullopt;
}

} // namespace

// Lets a list of events be a test column. The macro specializes a Qt template, so it has to stand
// at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Events)

class HomeProgressTest : public QObject {
    Q_OBJECT

private slots:
    // The cells of a row are streamed in the order the columns are added here, so a new column
    // needs a value at the same place in each row. Mode 1 counts six steps; mode 2 takes its total
    // from count.
    void step_texts_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("count");
        QTest::addColumn<Events>("events");
        QTest::addColumn<bool>("portuguese");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("of_total");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        QTest::addColumn<float>("fraction");
        QTest::addColumn<int>("index");
        // With no event the index is -1 while the number already reads 1 and the label, detail and
        // line stay empty.
        QTest::newRow("before any step") << 1 << 0 << Events{} << false << "1"
                                         << "/6"
                                         << ""
                                         << ""
                                         << ""
                                         << "" << 0.0F << -1;
        // Two events may carry the same step: the text of the later one replaces the first, and
        // the number and fraction stay where they were.
        QTest::newRow("step 0 twice: restore point, then memory")
            << 1 << 0 << Events{{0, "Making a safety restore point…"}, {0, "Freeing up memory…"}} << false
            << "1"
            << "/6"
            << "Step 1 of 6"
            << " · Freeing up memory…"
            << "Freeing up memory…"
            << "Step 1 of 6 · Freeing up memory…" << 0.0F << 0;
        // Step 6 lies one past the last zero-based step. The number stays at 6 rather than 7, the
        // label is dropped, the detail loses its leading dot separator, and the fraction reaches
        // 1.
        QTest::newRow("6 of 6: the line is the bare text")
            << 1 << 0 << Events{{5, "Wrapping up…"}, {6, "Done"}} << false << "6"
            << "/6"
            << ""
            << "Done"
            << "Done"
            << "Done" << 1.0F << 6;
        // Step 3 sets the fraction to 3/6 = 0.5. Step 1 that follows moves the number back to 2
        // and the index to 1, but the fraction does not fall to 1/6.
        QTest::newRow("a lower step keeps the fraction")
            << 1 << 0 << Events{{3, "Turning off ads and suggestions…"}, {1, "Cleaning up junk files…"}}
            << false << "2"
            << "/6"
            << "Step 2 of 6"
            << " · Cleaning up junk files…"
            << "Cleaning up junk files…"
            << "Step 2 of 6 · Cleaning up junk files…" << 0.5F << 1;
        QTest::newRow("in Portuguese")
            << 1 << 0 << Events{{2, "Deixando o Windows mais rápido…"}} << true << "3"
            << "/6"
            << "Etapa 3 de 6"
            << " · Deixando o Windows mais rápido…"
            << "Deixando o Windows mais rápido…"
            << "Etapa 3 de 6 · Deixando o Windows mais rápido…" << float(200.0 / 600.0) << 2;
        // An undo with count 0 is given a total of 1, which keeps the fraction 0/1 defined and the
        // label readable.
        QTest::newRow("an undo of 0 entries counts one step")
            << 2 << 0 << Events{{0, "Putting things back…"}} << false << "1"
            << "/1"
            << "Step 1 of 1"
            << " · Putting things back…"
            << "Putting things back…"
            << "Step 1 of 1 · Putting things back…" << 0.0F << 0;
        // Step 1499 is zero-based, so it shows as 1,500. The number and the label group their
        // thousands while of_total does not, and the fraction stays just under 1 because the last
        // entry is still being worked on.
        QTest::newRow("the last entry of a long undo")
            << 2 << 1500 << Events{{1499, "Putting things back…"}} << false << "1,500"
            << "/1500"
            << "Step 1,500 of 1,500"
            << " · Putting things back…"
            << "Putting things back…"
            << "Step 1,500 of 1,500 · Putting things back…" << float(1499.0 / 1500.0) << 1499;
    }

    void step_texts() {
        QFETCH(int, mode);
        QFETCH(int, count);
        QFETCH(Events, events);
        QFETCH(bool, portuguese);
        const Lang lang = portuguese ? Lang::PtBr : Lang::En;
        home::RunProgress progress = home::new_progress(std::uint32_t(mode), std::uint64_t(count));
        // The first call covers the row without events, whose loop below does not run.
        home::StepTexts texts = home::step_text(progress, lang);
        for (const auto& [step, text] : events) {
            progress.step = step;
            progress.text = text;
            // The texts are asked for after each event and not just after the last: the
            // intermediate call is what lets an earlier, higher step leave its fraction behind.
            texts = home::step_text(progress, lang);
        }
        QTEST(QString::fromStdString(texts.step_number), "number");
        QTEST(QString::fromStdString(texts.of_total), "of_total");
        QTEST(QString::fromStdString(texts.step_label), "label");
        QTEST(QString::fromStdString(texts.step_detail), "detail");
        QTEST(QString::fromStdString(texts.step_text), "text");
        QTEST(QString::fromStdString(texts.step_line), "line");
        QTEST(texts.fraction, "fraction");
        QTEST(texts.step_index, "index");
    }

    // The running texts end in an ellipsis, as in "Freeing up memory…", and the names in the list
    // of steps do not. The undo heading at the end keeps its ellipsis.
    void step_names_lose_their_trailing_dots() {
        const auto en = home::step_names(Lang::En);
        const auto pt = home::step_names(Lang::PtBr);
        QCOMPARE(en.size(), std::size_t(6));
        QCOMPARE(en.front(), "Freeing up memory");
        QCOMPARE(en.back(), "Wrapping up");
        QCOMPARE(pt.front(), "Liberando memória");
        QCOMPARE(pt.back(), "Finalizando");
        QCOMPARE(home::run_heading(false, Lang::PtBr), "Desfazendo…");
    }

    void junk_tile_data() {
        QTest::addColumn<int>("state");
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<bool>("portuguese");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("caption");
        // The load state travels as an int column and is cast back in junk_tile, so the enum needs
        // no metatype of its own.
        const int loaded = int(HomeState::Load::Loaded);
        QTest::newRow("1 GiB") << loaded << 1'073'741'824ULL << false << "1.0"
                               << " GB"
                               << "can be cleaned up";
        QTest::newRow("1 GiB in Portuguese") << loaded << 1'073'741'824ULL << true << "1,0"
                                             << " GB"
                                             << "podem ser limpos";
        // The unit is chosen from the exact byte count before rounding: 1,073,741,823 bytes is
        // below 1 GiB, so it stays in MB and rounds up to 1,024 instead of turning into 1.0 GB.
        QTest::newRow("a byte under 1 GiB") << loaded << 1'073'741'823ULL << false << "1,024"
                                            << " MB"
                                            << "can be cleaned up";
        // Whole megabytes round halves to the even neighbour: 0.5 gives 0 here, and 1.5 in the
        // next row gives 2.
        QTest::newRow("half a MiB goes to the even 0") << loaded << 524'288ULL << false << "0"
                                                       << " MB"
                                                       << "can be cleaned up";
        QTest::newRow("1.5 MiB goes to the even 2") << loaded << 1'572'864ULL << false << "2"
                                                    << " MB"
                                                    << "can be cleaned up";
        // The one-decimal gigabyte value rounds this tie up: 1,342,177,280 bytes is exactly 1.25
        // GiB and shows 1.3, where rounding to even would show 1.2.
        QTest::newRow("1.25 GiB") << loaded << 1'342'177'280ULL << false << "1.3"
                                  << " GB"
                                  << "can be cleaned up";
        QTest::newRow("nothing") << loaded << 0ULL << false << "0"
                                 << " MB"
                                 << "can be cleaned up";
        // A state other than Loaded shows a dash with no unit, which keeps an unread tile apart
        // from a measured zero.
        QTest::newRow("not read yet") << int(HomeState::Load::None) << 0ULL << false << "—"
                                      << ""
                                      << "Checking…";
        QTest::newRow("failed") << int(HomeState::Load::Failed) << 0ULL << true << "—"
                                << ""
                                << "Falha ao verificar";
    }

    void junk_tile() {
        QFETCH(int, state);
        QFETCH(qulonglong, bytes);
        QFETCH(bool, portuguese);
        HomeState::Junk junk;
        junk.state = HomeState::Load(state);
        junk.bytes = bytes;
        const home::TileTexts texts = home::junk_texts(junk, portuguese ? Lang::PtBr : Lang::En);
        QTEST(QString::fromStdString(texts.value), "value");
        QTEST(QString::fromStdString(texts.unit), "unit");
        QTEST(QString::fromStdString(texts.caption), "caption");
    }

    void last_optimized_chip_data() {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<double>("last");
        QTest::addColumn<double>("now");
        QTest::addColumn<bool>("converts");
        QTest::addColumn<bool>("portuguese");
        QTest::addColumn<QString>("chip");
        QTest::newRow("an hour ago") << true << kMidnight + 3600 << kMidnight + 7200 << true << false
                                     << "Last optimized today";
        // Days are counted between calendar dates, not as spans of 24 hours: these two times are
        // two minutes apart and still read as yesterday.
        QTest::newRow("23:59 yesterday at 00:01")
            << true << kMidnight - 60 << kMidnight + 60 << true << false << "Last optimized yesterday";
        QTest::newRow("yesterday in Portuguese")
            << true << kMidnight - 60 << kMidnight + 60 << true << true << "Última otimização ontem";
        // The last run is 23:59 on 8 March and now is 00:01 on 10 March. Little more than 24 hours
        // went by, but the dates differ by two.
        QTest::newRow("two days") << true << kMidnight - 86400 - 60 << kMidnight + 60 << true << false
                                  << "Last optimized 2 days ago";
        QTest::newRow("twenty days in Portuguese") << true << kMidnight - 20 * 86400.0 << kMidnight + 60
                                                   << true << true << "Última otimização há 20 dias";
        // A last run five days ahead, as after the clock was set back, reads as today and not as a
        // negative number of days.
        QTest::newRow("in the future")
            << true << kMidnight + 5 * 86400.0 << kMidnight << true << false << "Last optimized today";
        // The two times are five days apart, but without local dates there is no day count, and
        // the text falls back to today.
        QTest::newRow("no local date")
            << true << kMidnight - 5 * 86400.0 << kMidnight << false << false << "Last optimized today";
        // Time 0 stands for no recorded run and gives an empty chip. The next row is empty for
        // another reason: its time is usable but has not been loaded.
        QTest::newRow("time 0") << true << 0.0 << kMidnight << true << false << "";
        QTest::newRow("not read yet") << false << kMidnight << kMidnight << true << false << "";
    }

    void last_optimized_chip() {
        QFETCH(bool, loaded);
        QFETCH(double, last);
        QFETCH(double, now);
        QFETCH(bool, converts);
        QFETCH(bool, portuguese);
        const std::string chip = home::last_optimized_text(loaded, last, now, converts ? utc : unconvertible,
                                                           portuguese ? Lang::PtBr : Lang::En);
        QTEST(QString::fromStdString(chip), "chip");
    }

    void speed_line() {
        using Load = HomeState::Load;
        QCOMPARE(home::speed_text(Load::None, {3, 9}, Lang::En), "Checking your speed settings…");
        QCOMPARE(home::speed_text(Load::Loaded, {3, 9}, Lang::PtBr), "3 de 9 ajustes de velocidade ativos");
        // The line is absent, not empty, when there is nothing to count or the reading failed; the
        // counts 3 and 9 of a failed reading are ignored.
        QVERIFY(!home::speed_text(Load::Loaded, {0, 0}, Lang::En));
        QVERIFY(!home::speed_text(Load::Failed, {3, 9}, Lang::En));
        // Turns a count into a summary and back, so both directions have to agree on which number
        // is on and which is the total.
        const auto count =
            kes::ui::bridge::common::speed_count(kes::ui::bridge::common::speed_summary({7, 11}));
        QCOMPARE(count.on, 7U);
        QCOMPARE(count.total, 11U);
    }
};

// Returns the number of failed test functions as QTest counts them, so zero means the suite
// passed.
int run_home_progress_tests(int argc, char** argv) {
    HomeProgressTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "progress_test.moc"

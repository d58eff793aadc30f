#include <QPainterPath>
#include <QTest>

#include <cmath>

#include "globals/gauge_paths.h"
#include "support/suites.h"

using namespace kes::ui::globals;

class GaugePathsTest : public QObject {
    Q_OBJECT

private slots:
    void arc_ends_where_the_sweep_does_data() {
        QTest::addColumn<float>("sweep");
        QTest::addColumn<QString>("path");
        QTest::newRow("full") << 240.0f << "M3501 18800 A11200 11200 0 1 1 22900 18800";
        QTest::newRow("beyond full, clamped") << 300.0f << "M3501 18800 A11200 11200 0 1 1 22900 18800";
        QTest::newRow("half") << 120.0f << "M3501 18800 A11200 11200 0 0 1 13200 2000";
        QTest::newRow("quarter") << 60.0f << "M3501 18800 A11200 11200 0 0 1 3501 7600";
        QTest::newRow("180, small arc") << 180.0f << "M3501 18800 A11200 11200 0 0 1 22899 7600";
        QTest::newRow("just over 180, large arc") << 180.01f << "M3501 18800 A11200 11200 0 1 1 22900 7602";
        QTest::newRow("none") << 0.0f << "M3501 18800 A11200 11200 0 0 1 3501 18800";
        QTest::newRow("not a number") << std::nanf("") << "M3501 18800 A11200 11200 0 0 1 0 0";
    }

    void arc_ends_where_the_sweep_does() {
        QFETCH(float, sweep);
        QFETCH(QString, path);
        QCOMPARE(gauge_arc_path(sweep), path);
    }

    void ticks_run_inwards_from_the_ring_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("path");
        QTest::newRow("first, major") << 0 << "M4540 18200 L5319 17750";
        QTest::newRow("second, minor") << 1 << "M3803 16620 L4179 16483";
        QTest::newRow("top, major") << 12 << "M13200 3200 L13200 4100";
        QTest::newRow("last, major") << 24 << "M21860 18200 L21081 17750";
    }

    void ticks_run_inwards_from_the_ring() {
        QFETCH(int, index);
        QFETCH(QString, path);
        QCOMPARE(gauge_tick_path(index), path);
    }

    void ticks_light_up_to_the_shown_fraction_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<float>("shown");
        QTest::addColumn<bool>("lit");
        QTest::newRow("nothing shown") << 0 << 0.0f << false;
        QTest::newRow("at the threshold") << 0 << 0.002f << false;
        QTest::newRow("just above it, first") << 0 << 0.0021f << true;
        QTest::newRow("just above it, second") << 1 << 0.0021f << false;
        QTest::newRow("half, top tick") << 12 << 0.5f << true;
        QTest::newRow("half, next tick") << 13 << 0.5f << false;
        QTest::newRow("full, last tick") << 24 << 1.0f << true;
        QTest::newRow("almost full, last tick") << 24 << 0.999f << false;
    }

    void ticks_light_up_to_the_shown_fraction() {
        QFETCH(int, index);
        QFETCH(float, shown);
        QFETCH(bool, lit);
        QCOMPARE(gauge_tick_lit(index, shown), lit);
    }

    // The outline filled for a gradient arc covers the ring along the sweep, and only there.
    void arc_outline_covers_the_stroke() {
        QCOMPARE(gauge_arc_outline(0, 264, 12), QString());
        const QString outline = gauge_arc_outline(120, 264, 12);
        QVERIFY(outline.startsWith('M'));
        QPainterPath path;
        path.setFillRule(Qt::WindingFill);
        // The commands are M/L/C with absolute pixel coordinates, as the stroker wrote them.
        const QStringList words = QString(outline).replace('M', " M ").replace('L', " L ").replace('C', " C ")
                                      .split(' ', Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < words.size();) {
            const QString command = words[i++];
            auto number = [&] { return words[i++].toDouble(); };
            if (command == "M") {
                const qreal x = number(), y = number();
                path.moveTo(x, y);
            } else if (command == "L") {
                const qreal x = number(), y = number();
                path.lineTo(x, y);
            } else {
                QCOMPARE(command, QString("C"));
                const qreal x1 = number(), y1 = number(), x2 = number(), y2 = number(), x3 = number(), y3 = number();
                path.cubicTo(x1, y1, x2, y2, x3, y3);
            }
        }
        // 120° ends at the top; the ring is 112 px around (132, 132), the stroke 6 px either side.
        QVERIFY(path.contains(QPointF(132, 20)));
        QVERIFY(path.contains(QPointF(132, 15)));
        QVERIFY(!path.contains(QPointF(132, 12)));
        QVERIFY(path.contains(QPointF(132 - 112 * std::cos(M_PI / 6), 132 + 56)));
        QVERIFY(!path.contains(QPointF(132, 132)));
        QVERIFY(!path.contains(QPointF(132 + 112 * std::cos(M_PI / 6), 132 + 56)));
        // The round cap passes the end point by half the stroke.
        QVERIFY(path.contains(QPointF(137, 20)));
        QVERIFY(!path.contains(QPointF(139, 20)));
    }
};

int run_gauge_paths_tests(int argc, char** argv) {
    GaugePathsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "gauge_paths_test.moc"

// The badge that stands for a program: its tile and letter colours from the hue, and the sizes and
// places of its letter and picture.

#include <QFont>
#include <QTest>

#include "globals/badge_colours.h"
#include "support/suites.h"
#include "widgets/widget_host.h"

using kes::ui::globals::badge_letter_colour;
using kes::ui::globals::badge_tile_colour;

// Checks the badge at two levels: the colour functions are called directly, and the AppIconBadge
// component is loaded through WidgetHost and measured. Qt Test runs a slot once for each row that
// its namesake ending in _data supplies, and QFETCH picks the row's values by column name. The
// component test takes its expected colours from the same functions that the colour tests pin to
// hex values, so a wrong hue table shows up in the colour tests first.
class AppIconBadgeTest : public QObject {
    Q_OBJECT

private slots:
    void colours_follow_the_hue_data() {
        QTest::addColumn<int>("hue");
        QTest::addColumn<QString>("tile");
        QTest::addColumn<QString>("letter"); // empty where only the tile is known
        QTest::newRow("0") << 0 << "#633636"
                           << "#f9d2d2";
        QTest::newRow("30") << 30 << "#634d36"
                            << "#f9e6d2";
        QTest::newRow("60") << 60 << "#636336"
                            << "";
        QTest::newRow("120") << 120 << "#366336"
                             << "#d2f9d2";
        QTest::newRow("180") << 180 << "#366363"
                             << "";
        QTest::newRow("200") << 200 << "#365463"
                             << "";
        QTest::newRow("240") << 240 << "#363663"
                             << "#d2d2f9";
        QTest::newRow("300") << 300 << "#633663"
                             << "#f9d2f9";
        // The channels span 0x36 to 0x63, 45 levels over 60 degrees, so one degree is worth about
        // 0.75 of a level and here leaves the same hex as hue 0.
        QTest::newRow("359") << 359 << "#633636"
                             << "";
        QTest::newRow("360 wraps to 0") << 360 << "#633636"
                                        << "#f9d2d2";
        // The C++ remainder keeps the sign, -60 % 360 being -60, so negative hues need more than a
        // plain modulo to reach 300.
        QTest::newRow("-60 wraps to 300") << -60 << "#633663"
                                          << "#f9d2f9";
        // 720120 is 2000 full turns plus 120.
        QTest::newRow("720120 wraps to 120") << 720120 << "#366336"
                                             << "#d2f9d2";
    }

    void colours_follow_the_hue() {
        QFETCH(int, hue);
        QFETCH(QString, tile);
        QFETCH(QString, letter);
        QCOMPARE(badge_tile_colour(hue).name(), tile);
        // Rows without a known letter colour still take part in the wrap checks below.
        if (!letter.isEmpty()) QCOMPARE(badge_letter_colour(hue).name(), letter);
        // One turn less must change nothing; for the rows from 0 to 359 this also feeds in
        // negative hues, such as 30 becoming -330.
        QCOMPARE(badge_tile_colour(hue - 360), badge_tile_colour(hue));
        QCOMPARE(badge_letter_colour(hue - 360), badge_letter_colour(hue));
        // name() gives #rrggbb without alpha, so the comparison above would not notice a
        // translucent tile.
        QCOMPARE(badge_tile_colour(hue).alpha(), 255);
    }

    // The bounds 54 and 99 are the 0x36 and 0x63 of the table, here held for the whole degrees
    // between its rows too. A failure prints the hue.
    void every_tile_stays_dark() {
        for (int hue = 0; hue < 360; ++hue) {
            const QColor c = badge_tile_colour(hue);
            for (int channel : {c.red(), c.green(), c.blue()})
                QVERIFY2(channel >= 54 && channel <= 99, qPrintable(QString::number(hue)));
        }
    }

    // A 0 in letterPixels or pictureSide means that part must not exist. The picture sides agree
    // with 0.6 of the size, rounded: 34 gives 20.4, so 20, and 32 gives 19.2, so 19.
    void letter_or_picture_sized_to_the_badge_data() {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<int>("letterPixels");
        QTest::addColumn<qreal>("pictureSide");
        // The rows for 40 set no size, so they also pin the default.
        QTest::newRow("40, the letter") << "initial: \"Z\"; hue: 120" << 40.0 << 15 << 0.0;
        QTest::newRow("34, the letter") << "size: 34; initial: \"Z\"" << 34.0 << 13 << 0.0;
        QTest::newRow("40, the picture") << "hasIcon: true" << 40.0 << 0 << 24.0;
        QTest::newRow("34, the picture") << "size: 34; hasIcon: true" << 34.0 << 0 << 20.0;
        QTest::newRow("32, the picture") << "size: 32; hasIcon: true" << 32.0 << 0 << 19.0;
    }

    void letter_or_picture_sized_to_the_badge() {
        QFETCH(QString, properties);
        QFETCH(qreal, size);
        QFETCH(int, letterPixels);
        QFETCH(qreal, pictureSide);
        WidgetHost host;
        QQuickItem* badge = host.load("AppIconBadge", properties);
        // Ends the test on a failed load, before the null badge is used.
        QVERIFY2(badge, qPrintable(host.error));
        QCOMPARE(badge->width(), size);
        QCOMPARE(badge->height(), size);
        QCOMPARE(badge->property("radius").toReal(), size / 2);
        QQuickItem* letter = host.part("badgeLetter");
        QQuickItem* picture = host.part("badgePicture");
        // Presence is checked both ways, so a letter showing alongside a picture fails; the blocks
        // below then skip the absent part.
        QCOMPARE(bool(letter), letterPixels > 0);
        QCOMPARE(bool(picture), pictureSide > 0);
        QVERIFY(!host.accessible());
        if (letter) {
            QCOMPARE(letter->property("font").value<QFont>().pixelSize(), letterPixels);
            // The letter's own width depends on the font, so the expected place is worked out from
            // the measured item.
            QCOMPARE(letter->x(), (size - letter->width()) / 2);
            QCOMPARE(letter->y(), (size - letter->height()) / 2);
            // The hue is read back from the badge, so rows that set none are compared against its
            // default.
            QCOMPARE(host.colour("badgeLetter"), badge_letter_colour(badge->property("hue").toInt()));
            QCOMPARE(host.colour("subject"), badge_tile_colour(badge->property("hue").toInt()));
            QCOMPARE(letter->property("text").toString(), badge->property("initial").toString());
        }
        if (picture) {
            QCOMPARE(picture->width(), pictureSide);
            // Half pixels are expected to stay: 32 with a picture of 19 gives 6.5, while 40 with
            // 24 gives 8.
            QCOMPARE(picture->x(), (size - pictureSide) / 2);
            // Behind a picture the tile has one fixed colour, not one taken from the hue.
            QCOMPARE(host.colour("subject"), QColor("#262a2f"));
        }
    }
};

// The result is qExec's count of failures, 0 when all pass.
int run_app_icon_badge_tests(int argc, char** argv) {
    AppIconBadgeTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "app_icon_badge_test.moc"

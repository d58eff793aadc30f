/*
 * Loads reading widgets from QML into test windows and checks their geometry, properties,
 * accessible text and, where drawing matters, their pixels against an independent reference: a
 * plain text element, a newly made widget, a painter's strokes or a computed Gaussian. Parts are
 * found by object name through the helpers at the top, so those names and the property names read
 * as strings tie the tests to the QML. A slot ending in _data fills a table, and the slot of the
 * same name runs once per row and fetches the columns by name. Animated widgets are driven either
 * by firing their timers by hand, where ticks are counted, or by letting the event loop run until
 * the timer stops. The suite is started from the function at the end, which hands the command line
 * to QtTest.
 */
#include <QAccessible>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QQmlListReference>
#include <QQmlProperty>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include "globals/gauge_paths.h"
#include "globals/glyph_cell.h"
#include "globals/soft_glow.h"
#include "support/suites.h"
#include "widget_host.h"

namespace {

// Position is in the parent's coordinates. A null item gives a box of -1s, which matches no
// expected box here, so a missing part fails the comparison instead of being dereferenced.
QRectF box(const QQuickItem* item) {
    return item ? QRectF(item->x(), item->y(), item->width(), item->height()) : QRectF(-1, -1, -1, -1);
}

// Reads the font through the property system, so one helper serves text elements and glyph cells
// alike. The item must exist.
QFont font_of(const QQuickItem* text) {
    return text->property("font").value<QFont>();
}

// The item's box in the gauge's own pixels.
QRectF in_gauge(const QQuickItem* item, const QQuickItem* gauge) {
    // Maps through every item between the two, so it also works for a part nested several levels
    // down, where box would give a place relative to its own parent.
    return item->mapRectToItem(gauge, QRectF(0, 0, item->width(), item->height()));
}

// A property that does not exist reads as 0, so a misspelt name shows up as a wrong number rather
// than as an error.
qreal real(const QQuickItem* item, const char* property) {
    return item->property(property).toReal();
}

// Looks one figure up in the digitMetrics map; a missing key reads as 0, as a missing property
// does.
qreal metric(const QQuickItem* stat, const char* name) {
    return stat->property("digitMetrics").toMap().value(name).toReal();
}

// Measured in the item's own font with fractions kept, because cells are placed at fractional
// positions and compared with this width.
qreal advance(const QQuickItem* text, const QString& s) {
    return QFontMetricsF(font_of(text)).horizontalAdvance(s);
}

// Walks the visual tree depth first and in child order, so the result can be indexed as a row from
// first to last. Hidden items are found too, the starting item itself is not, and an empty list
// means no match.
QList<QQuickItem*> parts(QQuickItem* from, const QString& name) {
    QList<QQuickItem*> found;
    for (QQuickItem* child : from->childItems()) {
        if (child->objectName() == name) found << child;
        found << parts(child, name);
    }
    return found;
}

// A rounded rectangle inset by blur in a box of the given size, its coverage taken by 4 x 4 samples a
// pixel and blurred by a Gaussian of deviation blur / 2: the glow's alpha, as fractions.
std::vector<double> gaussian_glow(QSize size, double radius, double blur) {
    const int w = size.width(), h = size.height();
    // The box includes the blur margin on every side. A box 38 high with a blur of 14 leaves a
    // shape 10 high, from y 14 to y 24.
    const double left = blur, top = blur, right = w - blur, bottom = h - blur;
    std::vector<double> cover(std::size_t(w * h));
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int inside = 0;
            for (int s = 0; s < 16; ++s) {
                // Samples sit at the centres of a 4 x 4 grid within the pixel. Sample 6, for
                // instance, has column 2 and row 1, so it lies at 0.625, 0.375.
                const double px = x + (s % 4 + 0.5) / 4, py = y + (s / 4 + 0.5) / 4;
                if (px < left || px > right || py < top || py > bottom) continue;
                // The clamp finds the nearest point of the rectangle left after taking the radius
                // off each side; only near a corner can a sample be further from it than the
                // radius. std::clamp needs its low bound not above its high one, so the radius may
                // be at most half the shape's shorter side. A shape from 14 to 24 with radius 5
                // just meets this, both bounds being 19.
                const double cx = std::clamp(px, left + radius, right - radius);
                const double cy = std::clamp(py, top + radius, bottom - radius);
                inside += std::hypot(px - cx, py - cy) <= radius;
            }
            cover[std::size_t(y * w + x)] = inside / 16.0;
        }
    }
    const double deviation = blur / 2;
    // Cutting the kernel at three deviations loses next to nothing of the curve. A blur of 14
    // gives a deviation of 7, a reach of 21 and 43 weights.
    const int reach = int(std::ceil(3 * deviation));
    std::vector<double> kernel;
    for (int i = -reach; i <= reach; ++i)
        kernel.push_back(std::exp(-i * i / (2 * deviation * deviation)));
    // Dividing by the sum makes the cut-off weights add up to 1, so an area deep inside the shape
    // keeps a coverage of 1.
    const double total = std::accumulate(kernel.begin(), kernel.end(), 0.0);
    for (double& k : kernel)
        k /= total;
    // A Gaussian can be applied along one axis and then along the other with the same result as in
    // two dimensions, at far less work. Each pass writes to a fresh buffer, since blurring in
    // place would read values already blurred.
    for (const bool across : {true, false}) {
        std::vector<double> out(cover.size());
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                double sum = 0;
                for (int i = -reach; i <= reach; ++i) {
                    const int sx = across ? x + i : x, sy = across ? y : y + i;
                    // Pixels outside the box count as uncovered, so the sum is not scaled up again
                    // near the edges.
                    if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                        sum += kernel[std::size_t(i + reach)] * cover[std::size_t(sy * w + sx)];
                }
                out[std::size_t(y * w + x)] = sum;
            }
        }
        cover = out;
    }
    return cover;
}

// Fires a widget's timer once, as its interval passing would, without running the event loop.
void tick(QObject* timer) {
    // Emits the signal directly and leaves the timer's running state to the widget's handler. A
    // failed check here returns from this helper only; the calling test goes on, with the failure
    // recorded.
    QVERIFY(QMetaObject::invokeMethod(timer, "triggered"));
}

// The gauge's steps are worked by a timer of their own.
void step(QObject* steps) {
    // The object passed in is the stepper, not a timer, so the QTimer is looked up among its
    // children and its signal emitted by hand.
    QVERIFY(QMetaObject::invokeMethod(steps->findChild<QTimer*>(), "timeout"));
}

// Counts by exact colour and does not tell which segments are lit. The caller that needs the order
// also checks that those past the count have the unlit colour.
int lit_segments(QQuickItem* bar) {
    int lit = 0;
    for (QQuickItem* s : parts(bar, "segment"))
        lit += s->property("color").value<QColor>() == QColor("#6bd3ff");
    return lit;
}

// The ticks are stroked shapes, so the lit colour is read from the stroke rather than from a fill.
int lit_ticks(QQuickItem* gauge) {
    int lit = 0;
    for (QQuickItem* t : parts(gauge, "gaugeTick"))
        lit += t->property("strokeColor").value<QColor>() == QColor("#6bd3ff");
    return lit;
}

// Gives -1 when the element offers no value interface, which neither expected bound, 0 or 100, can
// equal.
qreal accessible_bound(QAccessibleInterface* a, bool maximum) {
    QAccessibleValueInterface* value = a->valueInterface();
    return value ? (maximum ? value->maximumValue() : value->minimumValue()).toReal() : -1;
}

} // namespace

// The tests share no member state; those that show a widget make their own host, so they can run
// alone or in another order. The class is declared in a source file, which is why the moc output
// has to be included at its end.
class ReadingWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    // ---- GlyphCell ----

    // A cell draws its text as a plain text element with the same properties does, to the pixel, at
    // places between pixels, and again after its text or its place changes, after it goes back to a
    // text it showed before, and after its width, font or alignment changes under texts it showed.
    void glyph_cell_draws_as_a_text_element_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("size");
        QTest::addColumn<QString>("alignment");
        QTest::addColumn<QPointF>("at");
        QTest::newRow("big digit, centred") << "7" << 76 << "AlignHCenter" << QPointF(13.37, 15.61);
        QTest::newRow("big sign, at the left") << "%" << 76 << "AlignLeft" << QPointF(20.5, 8.25);
        QTest::newRow("cached size, at the right") << "4" << 38 << "AlignRight" << QPointF(11.8, 30.1);
    }
    void glyph_cell_draws_as_a_text_element() {
        QFETCH(QString, text);
        QFETCH(int, size);
        QFETCH(QString, alignment);
        QFETCH(QPointF, at);
        // Builds the same scene for both element types, with only the type name and one extra line
        // differing, so a difference in pixels can come only from the element. A text of % stays a
        // bare sign before a quote, which the later arg calls do not take for a place marker.
        const auto window = [&](const QString& type, const QString& extra) {
            return QString("import QtQuick\nimport Kestrune\n"
                           "Window {\n width: 160; height: 130; color: \"#0f1419\"\n"
                           " %1 {\n objectName: \"cell\"; x: %2; y: %3; width: 70; height: 100\n"
                           "  text: \"%4\"; color: \"#ffffff\"; horizontalAlignment: Text.%5\n"
                           "  font.family: \"Barlow Semi Condensed\"; font.weight: 600; font.pixelSize: %6\n"
                           "  %7\n }\n}\n")
                .arg(type)
                .arg(at.x())
                .arg(at.y())
                .arg(text, alignment)
                .arg(size)
                .arg(extra);
        };
        WidgetHost cell_host;
        QVERIFY2(cell_host.show_window(window("GlyphCell", "")), qPrintable(cell_host.error));
        WidgetHost text_host;
        QVERIFY2(text_host.show_window(window("Text", "textFormat: Text.PlainText")),
                 qPrintable(text_host.error));
        QQuickItem* cell = cell_host.part("cell");
        QQuickItem* plain = text_host.part("cell");
        // Compares the measured width first, because a wrong width would also move aligned text
        // and be harder to read from the pixels.
        QCOMPARE(cell->implicitWidth(), plain->implicitWidth());
        QCOMPARE(cell_host.window->grabWindow(), text_host.window->grabWindow());
        // Leaves 5 as the last text shown and returns to it after another one, so whatever the
        // cell kept for 5 is used a second time.
        const QString texts[] = {"5", text, "5"};
        for (const QString& next : texts) {
            cell->setProperty("text", next);
            plain->setProperty("text", next);
            QVERIFY2(cell_host.window->grabWindow() == text_host.window->grabWindow(), qPrintable(next));
        }
        // The first move changes the fraction of the position, the second differs from the start
        // by whole pixels only, and the third returns to the start. From 13.37, 15.61 the cell
        // goes to 13.67, 16.06, then to 20.37, 18.61, then back.
        const QPointF moves[] = {at + QPointF(0.3, 0.45), at + QPointF(7, 3), at};
        for (const QPointF& place : moves) {
            cell->setPosition(place);
            plain->setPosition(place);
            QVERIFY(cell_host.window->grabWindow() == text_host.window->grabWindow());
        }
        // Back at a width it had, the cell lays its texts out as they were at that width.
        const std::pair<const char*, QVariant> looks[] = {{"width", 52.5},
                                                          {"width", 70},
                                                          {"font.pixelSize", size - 9},
                                                          {"horizontalAlignment", int(Qt::AlignRight)}};
        for (const auto& [property, value] : looks) {
            // QQmlProperty resolves dotted names such as font.pixelSize, which setProperty on the
            // item would not reach.
            QQmlProperty(cell, property).write(value);
            QQmlProperty(plain, property).write(value);
            // The text shown at this point is already 5, so the first round sets nothing new and
            // its comparison rests on the changed property alone. The next two rounds check the
            // other text and the return under the new look.
            for (const QString& next : texts) {
                cell->setProperty("text", next);
                plain->setProperty("text", next);
                QVERIFY2(cell_host.window->grabWindow() == text_host.window->grabWindow(),
                         qPrintable(QString(property) + " " + next));
            }
        }
    }

    // A cell's node covers the pixels its glyphs paint and hardly more, so what changes beside a digit,
    // above or below it repaints none of it.
    void glyph_cell_node_covers_its_glyphs_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("alignment");
        QTest::addColumn<int>("size");
        QTest::newRow("narrow digit, centred") << "1"
                                               << "AlignHCenter" << 90;
        QTest::newRow("slanted digit, at the left") << "7"
                                                    << "AlignLeft" << 90;
        QTest::newRow("sign") << "%"
                              << "AlignRight" << 90;
        QTest::newRow("point, low in the line") << "."
                                                << "AlignHCenter" << 90;
        QTest::newRow("cached size") << "4"
                                     << "AlignHCenter" << 38;
    }
    void glyph_cell_node_covers_its_glyphs() {
        QFETCH(QString, text);
        QFETCH(QString, alignment);
        QFETCH(int, size);
        WidgetHost host;
        QVERIFY2(host.show_window(
                     QString("import QtQuick\nimport Kestrune\n"
                             "Window {\n width: 120; height: 130; color: \"#000000\"\n"
                             " GlyphCell {\n objectName: \"cell\"; x: 20; y: 10; width: 70; height: 100\n"
                             "  text: \"%1\"; color: \"#ffffff\"; horizontalAlignment: Text.%2\n"
                             "  font.family: \"Barlow Semi Condensed\"; font.weight: 600\n"
                             "  font.pixelSize: %3\n }\n}\n")
                         .arg(text, alignment)
                         .arg(size)),
                 qPrintable(host.error));
        // The cell stands at 20, 10 in a black window and is drawn in white, so any pixel with
        // some red in it was touched by a glyph, its soft edges included.
        QQuickItem* cell = host.part("cell");
        const QImage shot = host.window->grabWindow();
        // Grows pixel by pixel into the smallest rectangle around everything painted; the check
        // after the loop keeps a blank window from passing the containment test trivially.
        QRect painted;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qRed(shot.pixel(x, y)) != 0) painted |= QRect(x, y, 1, 1);
        QVERIFY(!painted.isEmpty());
        // The same cell's node, made outside the window.
        struct Probe : kes::ui::globals::GlyphCell {
            using GlyphCell::updatePaintNode;
        } probe;
        // Font and alignment are copied from the loaded cell rather than written out again, so the
        // probe lays its text out under the same settings as the one that was painted.
        probe.setFont(font_of(cell));
        probe.setHorizontalAlignment(Qt::AlignmentFlag(cell->property("horizontalAlignment").toInt()));
        probe.setWidth(cell->width());
        probe.setHeight(cell->height());
        probe.setText(text);
        // Passing no old node asks for a new one, and the caller then owns it; the pointer deletes
        // it at the end of the test.
        std::unique_ptr<QSGNode> node(probe.updatePaintNode(nullptr, nullptr));
        // The node's rectangle is in the cell's own coordinates, so it is moved by the cell's
        // place in the window before it is held against the painted pixels.
        const QRectF covered =
            static_cast<kes::ui::globals::GlyphCellNode*>(node.get())->rect().translated(20, 10);
        QVERIFY2(covered.contains(QRectF(painted)), qPrintable(text));
        // The two containment checks together pin each edge of the node: it may not cut into the
        // painted pixels and may lie at most 3 pixels outside them.
        constexpr qreal kSlack = 3;
        QVERIFY2(QRectF(painted).adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(covered),
                 qPrintable(text));
    }

    // ---- StatValue ----

    void stat_value_gives_every_digit_the_width_of_zero_data() {
        // The expected string has one letter per character of the text, so its length is also the
        // expected number of cells. 4.5 gives dod: two digits of the common width around a point
        // of its own width.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cells"); // d for a digit cell, o for a cell of its own width
        QTest::newRow("19") << "19"
                            << "dd";
        QTest::newRow("21") << "21"
                            << "dd";
        QTest::newRow("decimal") << "4.5"
                                 << "dod";
        QTest::newRow("percent") << "100%"
                                 << "dddo";
        QTest::newRow("placeholder") << "—"
                                     << "o";
        QTest::newRow("empty") << ""
                               << "";
    }

    void stat_value_gives_every_digit_the_width_of_zero() {
        QFETCH(QString, text);
        QFETCH(QString, cells);
        WidgetHost host;
        // Width and height are given larger than the text needs, so the checks below see the
        // cells' own widths and the full height of 60 they take from the item.
        QQuickItem* stat = host.load("StatValue", QString("text: \"%1\"; width: 300; height: 60").arg(text));
        QVERIFY2(stat, qPrintable(host.error));
        const QList<QQuickItem*> row = parts(stat, "statCell");
        QCOMPARE(row.size(), cells.size());
        const qreal zero = real(stat, "digitWidth");
        // Runs along the row, so each cell must begin exactly where the one before it ended. For
        // 4.5 the cells start at 0, at one digit width, and at that plus the point's advance; the
        // final sum is the preferred width.
        qreal x = 0;
        for (int i = 0; i < row.size(); ++i) {
            QQuickItem* cell = row[i];
            const QString c = cell->property("text").toString();
            QCOMPARE(QFontInfo(font_of(cell)).family(), QString("Barlow Semi Condensed"));
            QCOMPARE(font_of(cell).weight(), 600);
            QCOMPARE(font_of(cell).pixelSize(), 38);
            QCOMPARE(cell->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
            QCOMPARE(box(cell), QRectF(x, 0, cells[i] == 'd' ? zero : advance(cell, c), 60));
            x += cell->width();
        }
        QCOMPARE(real(stat, "preferredWidth"), x);
        // The figures still describe "0" when there is nothing to show.
        QVERIFY(real(stat, "preferredHeight") > 38);
        // The limits are loose because the exact figure depends on the font, yet a missing key,
        // read as 0, still fails.
        QVERIFY(metric(stat, "capHeight") > 20 && metric(stat, "capHeight") < metric(stat, "ascent"));
    }

    // "19" and "21" take one width although "1" is narrower than "0" in this face; a new size measures again.
    void stat_value_keeps_its_width_while_the_reading_changes() {
        WidgetHost host;
        QQuickItem* stat = host.load("StatValue", "text: \"19\"; width: 300; height: 60");
        QVERIFY2(stat, qPrintable(host.error));
        const qreal nineteen = real(stat, "preferredWidth");
        // Confirms the premise of the test: if 1 were as wide as 0 in this face, equal widths for
        // 19 and 21 would prove nothing.
        QVERIFY(advance(parts(stat, "statCell")[0], "1") < real(stat, "digitWidth"));
        // Kept as pointers, so later comparisons show whether the very same items are still in use
        // and not just equal ones.
        const QList<QQuickItem*> cells = parts(stat, "statCell");
        stat->setProperty("text", "21");
        QCOMPARE(real(stat, "preferredWidth"), nineteen);
        // A reading of as many characters rewrites the cells it has rather than making new ones.
        QCOMPARE(parts(stat, "statCell"), cells);
        QCOMPARE(cells[0]->property("text").toString(), QString("2"));
        stat->setProperty("fontSize", 76);
        QCOMPARE(font_of(parts(stat, "statCell")[1]).pixelSize(), 76);
        QCOMPARE(real(stat, "preferredWidth"), 2 * real(stat, "digitWidth"));
        // Twice the font size should give about twice the width; the bound of 1.9 leaves room for
        // metrics that do not scale exactly.
        QVERIFY(real(stat, "preferredWidth") > 1.9 * nineteen);
        // A longer reading adds cells at the end and keeps the others.
        stat->setProperty("text", "210");
        const QList<QQuickItem*> made = parts(stat, "statCell");
        QCOMPARE(made.size(), 3);
        QCOMPARE(made.mid(0, 2), cells);
        QCOMPARE(made[2]->property("text").toString(), QString("0"));
        // A shorter one hides the cells past its end rather than dropping them, and one that grows again
        // shows them again: the same cells throughout, none of them in the accessible tree.
        const qreal zero = real(stat, "digitWidth");
        // No reading is longer than the three cells already made, so the list of cells must stay
        // as it is throughout. The expected widths are measured in the cells' present font, after
        // the size was raised to 76, and the empty reading must hide every cell and bring the
        // preferred width to 0.
        const QList<std::pair<QString, QList<qreal>>> readings = {
            {"7", {zero}},
            {"", {}},
            {"4.5", {zero, advance(made[1], "."), zero}},
            {"%", {advance(made[0], "%")}},
            {"100", {zero, zero, zero}},
        };
        for (const auto& [reading, widths] : readings) {
            stat->setProperty("text", reading);
            QCOMPARE(parts(stat, "statCell"), made);
            qreal x = 0;
            // Index i is both the cell's place and the character's place, which holds because
            // these readings contain only single-unit characters.
            for (int i = 0; i < made.size(); ++i) {
                const bool shown = i < reading.size();
                QCOMPARE(made[i]->isVisible(), shown);
                QCOMPARE(QAccessible::queryAccessibleInterface(made[i]), nullptr);
                if (!shown) continue;
                QCOMPARE(made[i]->property("text").toString(), reading.mid(i, 1));
                QCOMPARE(box(made[i]), QRectF(x, 0, widths[i], 60));
                x += widths[i];
            }
            QCOMPARE(real(stat, "preferredWidth"), x);
            // It draws what a number made with that reading draws.
            WidgetHost fresh;
            QVERIFY(fresh.load("StatValue",
                               QString("text: \"%1\"; fontSize: 76; width: 300; height: 60").arg(reading)));
            QVERIFY2(host.window->grabWindow() == fresh.window->grabWindow(), qPrintable(reading));
        }
    }

    // Before the split handler is installed the whole text stands in; the cells then replace it.
    void stat_value_shows_the_whole_text_until_it_can_split_it() {
        WidgetHost host;
        // The handler has to be taken away before the widget is loaded, or the widget would split
        // its text from the start.
        host.globals.textTools.installSplitChars(nullptr);
        QQuickItem* stat = host.load("StatValue", "text: \"42%\"; width: 300; height: 60");
        QVERIFY2(stat, qPrintable(host.error));
        QQuickItem* whole = host.part("statWhole");
        QVERIFY(parts(stat, "statCell").isEmpty());
        QVERIFY(whole->isVisible());
        // While the whole text stands in, the preferred width comes from it, so a layout around
        // the number already gets a usable figure.
        QCOMPARE(real(stat, "preferredWidth"), whole->width());
        QVERIFY(whole->width() > 0);
        // Installed while the widget is on screen: it must notice the change and switch to cells
        // without being loaded again.
        host.globals.textTools.installSplitChars(kes::ui::shell::split_code_points);
        QCOMPARE(parts(stat, "statCell").size(), 3);
        QVERIFY(!whole->isVisible());
        // Hidden behind the cells it lays out no reading: it holds no text, so it has no width.
        stat->setProperty("text", "57%");
        QCOMPARE(whole->property("text").toString(), QString());
        QCOMPARE(whole->width(), 0.0);
        // The preferred width must now follow the cells, ending where the last one ends, and no
        // longer the whole text, whose width is 0.
        QCOMPARE(real(stat, "preferredWidth"),
                 parts(stat, "statCell")[2]->x() + parts(stat, "statCell")[2]->width());
        // The text it measures digits with is in no window: the renderer goes through a hidden item's
        // nodes at every frame. The texts in the window are the whole one and the cells.
        int texts = 0;
        // A std::function is used because the lambda calls itself. It follows visual children
        // only, so a text object that belongs to the widget but has no place in the window is not
        // counted.
        const std::function<void(QQuickItem*)> count = [&](QQuickItem* item) {
            texts += item->inherits("QQuickText") || item->inherits("kes::ui::globals::GlyphCell");
            for (QQuickItem* child : item->childItems())
                count(child);
        };
        count(stat);
        QCOMPARE(texts, 1 + 3);
    }

    // ---- ValueTile ----

    void value_tile_shows_the_label_only_when_it_fits_data() {
        // The tile's width is worked out from measured text widths plus this amount, so the rows
        // do not depend on the font's exact figures. The fit is inclusive: 0 to spare still shows
        // the label, and one pixel less hides it.
        QTest::addColumn<qreal>("spare"); // width beyond number + 2 + unit + label
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("shown");
        QTest::newRow("room to spare") << 40.0 << "Warm" << true;
        QTest::newRow("exactly enough") << 0.0 << "Warm" << true;
        QTest::newRow("one pixel short") << -1.0 << "Warm" << false;
        QTest::newRow("no room for the number") << -400.0 << "Warm" << false;
        QTest::newRow("no label") << 40.0 << "" << false;
    }

    void value_tile_shows_the_label_only_when_it_fits() {
        QFETCH(qreal, spare);
        QFETCH(QString, label);
        QFETCH(bool, shown);
        WidgetHost host;
        QQuickItem* tile =
            host.load("ValueTile", QString("value: \"72\"; unit: \" °C\"; label: \"%1\"").arg(label));
        QVERIFY2(tile, qPrintable(host.error));
        QQuickItem* unit = host.part("tileUnit");
        QQuickItem* word = host.part("tileLabel");
        const qreal number = real(host.part("tileNumber"), "preferredWidth");
        // The gap of 2 stands between number and unit only; the label follows the unit directly,
        // its spacing being left to the texts.
        const qreal line = number + 2 + unit->implicitWidth() + word->implicitWidth();
        QCOMPARE(real(tile, "lineWidth"), line);
        // The row that is 400 short would give a negative width for a line shorter than that, so
        // the width stops at 0, and so does the space left for the unit below.
        tile->setWidth(qMax(0.0, line + spare));
        const qreal available = qMax(0.0, tile->width() - number - 2);
        QCOMPARE(word->isVisible(), shown);
        QCOMPARE(unit->x(), number + 2);
        // With the label shown the unit takes its natural width; without it the unit may use all
        // that remains after the number and the gap. One pixel short of fitting, that is the
        // unit's width plus the label's less 1.
        QCOMPARE(unit->width(), real(tile, "labelFits") ? unit->implicitWidth() : available);
        if (shown) QCOMPARE(word->x(), number + 2 + unit->width());
        // Hidden or not, the label is part of what a screen reader hears.
        QAccessibleInterface* a = host.accessible();
        QCOMPARE(a->role(), QAccessible::StaticText);
        QCOMPARE(a->text(QAccessible::Name), QString("72 °C") + label);
    }

    // The number's capitals sit in the middle of the row, one pixel low; every text shares the baseline.
    void value_tile_puts_its_texts_on_one_baseline_data() {
        // Each row pairs a row height with the number's size as one card uses them; the empty
        // property string stands for the widget's defaults and is recognised by its emptiness
        // further down.
        QTest::addColumn<QString>("properties");
        QTest::addColumn<qreal>("row");
        QTest::addColumn<int>("size");
        QTest::newRow("defaults") << "" << 40.0 << 38;
        QTest::newRow("results card")
            << "rowHeight: 50; valueFontSize: 48; value: \"3.2\"; unit: \" GB\"" << 50.0 << 48;
        QTest::newRow("monitor card")
            << "rowHeight: 36; valueFontSize: 32; value: \"17\"; unit: \"%\"; label: \"Idle\"" << 36.0 << 32;
    }

    void value_tile_puts_its_texts_on_one_baseline() {
        QFETCH(QString, properties);
        QFETCH(qreal, row);
        QFETCH(int, size);
        WidgetHost host;
        QQuickItem* tile = host.load("ValueTile", "width: 300; " + properties);
        QVERIFY2(tile, qPrintable(host.error));
        QQuickItem* number = host.part("tileNumber");
        QCOMPARE(tile->height(), row);
        QCOMPARE(number->height(), row);
        QCOMPARE(real(number, "fontSize"), qreal(size));
        // Capitals reach from the baseline up by the cap height, so this centres them and moves
        // them down by 1. With a row of 40 and a cap height of 26 the baseline is 34 and the
        // capitals span 8 to 34, around 21 rather than 20.
        const qreal baseline = (row + metric(number, "capHeight")) / 2 + 1;
        QCOMPARE(real(tile, "textBaseline"), baseline);
        // The number's top lies one ascent above the baseline and may therefore fall above the
        // row, as its font is nearly as tall as the row itself.
        QCOMPARE(number->y(), baseline - metric(number, "ascent"));
        // Unit and label have fonts of their own, so each top is checked with its own ascent;
        // equal tops would not give a common baseline.
        for (const char* name : {"tileUnit", "tileLabel"}) {
            QQuickItem* text = host.part(name);
            QCOMPARE(text->y() + QFontMetricsF(font_of(text)).ascent(), baseline);
        }
        if (properties.isEmpty()) {
            QCOMPARE(host.part("tileNumber")->property("text").toString(), QString("—"));
            QCOMPARE(number->property("color").value<QColor>(), QColor("#dee3ea"));
            QVERIFY(!host.part("tileLabel")->isVisible());
        }
    }

    // ---- CardTitle ----

    void card_title_shows_one_icon_data() {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QString>("shown"); // "path", "glyph" or ""
        // The start of the path the icon must draw; left empty it means the path itself must be
        // empty, not that the check is skipped.
        QTest::addColumn<QString>("commands");
        QTest::newRow("key") << "icon: \"storage\""
                             << "path"
                             << "M3.8 3h8.4";
        QTest::newRow("key wins over glyph") << "icon: \"cpu\"; glyph: \"\\ue9d9\""
                                             << "path"
                                             << "M5 3.5h6";
        // Keys are matched with their case. An unknown one still makes the path item, with nothing
        // in it, so the heading stays indented as beside a real icon.
        QTest::newRow("unknown key") << "icon: \"Memory\""
                                     << "path"
                                     << "";
        QTest::newRow("glyph") << "glyph: \"\\ue9d9\""
                               << "glyph"
                               << "";
        QTest::newRow("neither") << ""
                                 << ""
                                 << "";
    }

    void card_title_shows_one_icon() {
        QFETCH(QString, properties);
        QFETCH(QString, shown);
        QFETCH(QString, commands);
        WidgetHost host;
        QQuickItem* title = host.load(
            "CardTitle", "width: 240; height: 20; text: \"Storage\"; color: \"#bfe9ff\"; " + properties);
        QVERIFY2(title, qPrintable(host.error));
        QQuickItem* path = host.part("keyedPath");
        QQuickItem* glyph = host.part("keyedGlyph");
        // A part that is not wanted must not exist at all, rather than be hidden, so the two
        // lookups themselves say which icon was made.
        QCOMPARE(bool(path), shown == "path");
        QCOMPARE(bool(glyph), shown == "glyph");
        QQuickItem* heading = host.part("cardTitleText");
        // With an icon the heading starts at 24, 16 for the icon and 8 between them, and keeps 240
        // - 24 = 216. Without one it takes the whole width.
        QCOMPARE(box(heading), shown.isEmpty() ? QRectF(0, 0, 240, 20) : QRectF(24, 0, 216, 20));
        QCOMPARE(font_of(heading).weight(), 600);
        QCOMPARE(font_of(heading).pixelSize(), 14);
        QCOMPARE(heading->property("color").value<QColor>(), QColor("#bfe9ff"));
        QCOMPARE(QAccessible::queryAccessibleInterface(title), nullptr);
        if (path) {
            // The icon box is 16 square in a row of 20, hence 2 above and 2 below.
            QCOMPARE(box(path->parentItem()), QRectF(0, 2, 16, 16));
            const QString drawn = path->property("commands").toString();
            QVERIFY2(commands.isEmpty() ? drawn.isEmpty() : drawn.startsWith(commands), qPrintable(drawn));
            QCOMPARE(real(path, "strokeWidth"), 1.4);
            QCOMPARE(path->property("strokeColor").value<QColor>(), QColor("#bfe9ff"));
        }
        if (glyph) {
            QCOMPARE(font_of(glyph).pixelSize(), 16);
            // A glyph's size depends on its font, so its holder is placed from the measured size:
            // centred in the 16 wide icon column and in the 20 high row.
            QCOMPARE(glyph->parentItem()->x(), (16 - glyph->width()) / 2);
            QCOMPARE(glyph->parentItem()->y(), (20 - glyph->height()) / 2);
            QCOMPARE(glyph->property("color").value<QColor>(), QColor("#bfe9ff"));
        }
    }

    // A long title elides on one line, or wraps and makes the row taller.
    void card_title_elides_or_wraps() {
        WidgetHost host;
        QQuickItem* title =
            host.load("CardTitle", "width: 140; icon: \"gpu\"; text: \"Graphics card temperature and load\"");
        QVERIFY2(title, qPrintable(host.error));
        // The height is set from the implicit height by hand, as a layout would do it, and has to
        // be set again once wrapping has changed that height.
        title->setHeight(title->implicitHeight());
        QQuickItem* heading = host.part("cardTitleText");
        QCOMPARE(title->height(), 20.0);
        QVERIFY(heading->property("truncated").toBool());
        QCOMPARE(heading->property("lineCount").toInt(), 1);
        title->setProperty("wrap", true);
        title->setHeight(title->implicitHeight());
        // Two lines or more, not an exact count, since where the text breaks depends on the font's
        // widths.
        QVERIFY(heading->property("lineCount").toInt() >= 2);
        QCOMPARE(title->height(), heading->implicitHeight());
        QCOMPARE(heading->height(), title->height());
        QVERIFY(title->height() > 20);
    }

    // ---- SegmentBar ----

    void segment_bar_lights_the_first_segments_data() {
        // The last two columns hold the clamped results: a negative count makes no segments, and
        // the lit number is kept between 0 and the number of segments.
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("segments");
        QTest::addColumn<int>("lit");
        QTest::newRow("some lit") << 12 << 5 << 12 << 5;
        QTest::newRow("more than all") << 12 << 20 << 12 << 12;
        QTest::newRow("negative value") << 12 << -3 << 12 << 0;
        QTest::newRow("one segment") << 1 << 1 << 1 << 1;
        QTest::newRow("no segments") << 0 << 4 << 0 << 0;
        QTest::newRow("negative count") << -2 << 4 << 0 << 0;
    }

    void segment_bar_lights_the_first_segments() {
        QFETCH(int, count);
        QFETCH(int, value);
        QFETCH(int, segments);
        QFETCH(int, lit);
        WidgetHost host;
        QQuickItem* bar =
            host.load("SegmentBar", QString("width: 200; count: %1; value: %2").arg(count).arg(value));
        QVERIFY2(bar, qPrintable(host.error));
        const QList<QQuickItem*> row = parts(bar, "segment");
        QCOMPARE(row.size(), segments);
        QCOMPARE(lit_segments(bar), lit);
        // Twelve segments share 200 less eleven gaps of 4, which gives 13 each. Dividing by at
        // least 1 keeps the formula defined without segments: a count of 0 gives 204, though
        // nothing is drawn with it.
        const qreal width = (200.0 - (count - 1) * 4) / qMax(count, 1);
        QCOMPARE(real(bar, "segmentWidth"), width);
        for (int i = 0; i < row.size(); ++i) {
            // Segments are one width and one gap apart. At width 13 they start every 17 pixels,
            // and the twelfth runs from 187 to exactly 200.
            QCOMPARE(box(row[i]), QRectF(i * (width + 4), 0, width, 12));
            QCOMPARE(real(row[i], "radius"), 4.0);
            // Together with the count of lit segments this proves that the lit ones come first.
            if (i >= lit) QCOMPARE(row[i]->property("color").value<QColor>(), QColor("#31353a"));
        }
    }

    // Made while animations are on, a bar uncovers one segment per 30 ms tick, 12 ticks in all, then
    // shows later values at once; made while they are off, it shows them at once from the start.
    void segment_bar_sweeps_in_only_with_animations_data() {
        QTest::addColumn<bool>("animations");
        QTest::newRow("animations on") << true;
        QTest::newRow("animations off") << false;
    }

    void segment_bar_sweeps_in_only_with_animations() {
        QFETCH(bool, animations);
        WidgetHost host;
        // The loader holds the bar back, so the animation setting is already in place when the bar
        // is made, which is when it decides whether to sweep.
        QQuickItem* loader =
            host.load("Loader", "active: false; width: 200; height: 12\n"
                                " sourceComponent: Component { SegmentBar { objectName: \"bar\"; "
                                "value: 5 } }");
        QVERIFY2(loader, qPrintable(host.error));
        host.globals.motion.writeAnimationsEnabled(animations);
        // Made here, with no event loop running until the checks are done, so only these ticks count.
        loader->setProperty("active", true);
        QQuickItem* bar = host.part("bar");
        QVERIFY(bar);
        QObject* timer = bar->findChild<QObject*>("sweepTimer");
        QCOMPARE(timer->property("interval").toInt(), 30);
        QCOMPARE(timer->property("running").toBool(), animations);
        if (!animations) {
            QCOMPARE(lit_segments(bar), 5);
            return;
        }
        QCOMPARE(lit_segments(bar), 0);
        // One more segment shows at each tick until the value is reached. After tick 3 three are
        // lit, from tick 5 on the count stays at 5, and the timer must still run until the twelfth
        // tick has been handled.
        for (int ticks = 1; ticks <= 12; ++ticks) {
            QCOMPARE(timer->property("running").toBool(), true);
            tick(timer);
            QCOMPARE(lit_segments(bar), qMin(ticks, 5));
        }
        QCOMPARE(timer->property("running").toBool(), false);
        // At the end the limit on revealed segments is far above the number of segments, so it no
        // longer holds anything back and the new value of 9 shows without another sweep.
        QCOMPARE(bar->property("revealed").toInt(), 1000);
        bar->setProperty("value", 9);
        QCOMPARE(lit_segments(bar), 9);
    }

    // ---- ProgressTrack ----

    void progress_track_reads_as_a_percentage_data() {
        // The text follows the rounded value beyond both ends, while the fill is kept within the
        // track. At 0.001 the fill would be 0.3 pixels wide but is raised to 10, the track's
        // height; 0.125 is 12.5 percent and reads 13%, and its negative reads -13%. A value that
        // is not a number counts as 0.
        QTest::addColumn<qreal>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<qreal>("fill"); // of a 300 px track; 0 for none
        QTest::newRow("nothing yet") << 0.0 << "0%" << 0.0;
        QTest::newRow("just started") << 0.001 << "0%" << 10.0;
        QTest::newRow("an eighth") << 0.125 << "13%" << 37.5;
        QTest::newRow("done") << 1.0 << "100%" << 300.0;
        QTest::newRow("beyond done") << 1.2 << "120%" << 300.0;
        QTest::newRow("below nothing") << -0.125 << "-13%" << 0.0;
        QTest::newRow("not a number") << qQNaN() << "0%" << 0.0;
    }

    void progress_track_reads_as_a_percentage() {
        QFETCH(qreal, value);
        QFETCH(QString, text);
        QFETCH(qreal, fill);
        WidgetHost host;
        QQuickItem* track = host.load("ProgressTrack", "width: 300", QSize(360, 60));
        QVERIFY2(track, qPrintable(host.error));
        QAccessibleInterface* a = host.accessible();
        // The value is written after the accessible element was fetched, so the checks also show
        // that the element follows a change and does not keep the value it began with.
        track->setProperty("value", value);
        QCOMPARE(track->height(), 10.0);
        QCOMPARE(real(track, "radius"), 5.0);
        QVERIFY(same_colour(host.colour("subject"), tint("#bfe9ff", 36 / 255.0)));
        QQuickItem* bar = host.part("progressFill");
        // At zero the fill must be absent, not merely of no width, since its glow would reach
        // beyond it on every side.
        QCOMPARE(bool(bar), fill > 0);
        if (bar) {
            QCOMPARE(box(bar), QRectF(0, 0, fill, 10));
            // The glow's box extends 14 past the fill on each side, so it is 28 wider than the
            // fill and 10 + 28 = 38 high.
            QCOMPARE(box(host.part("progressGlow")), QRectF(-14, -14, fill + 28, 38));
        }
        QCOMPARE(a->role(), QAccessible::ProgressBar);
        QCOMPARE(a->text(QAccessible::Name), QString("Progress"));
        QCOMPARE(a->text(QAccessible::Value), text);
        QCOMPARE(accessible_bound(a, false), 0.0);
        QCOMPARE(accessible_bound(a, true), 100.0);
        // The figure a screen reader's bridge is given, as it converts it.
        const double figure = text.chopped(1).toDouble();
        QCOMPARE(a->valueInterface()->currentValue().toDouble(), figure);
    }

    // The glow is the fill's shape blurred: strongest over the shape, fading out before the box's edge.
    void progress_glow_fades_out_from_the_fill() {
        const QColor colour = tint("#6bd3ff", 140 / 255.0);
        // With a blur of 14 the shape inside is 100 by 10 and starts at 14, 14; its middle is near
        // 64, 19, where the alpha is sampled next.
        const QImage glow = kes::ui::globals::soft_glow_image(QSize(128, 38), 5, 14, colour);
        QCOMPARE(glow.size(), QSize(128, 38));
        auto alpha = [&](int x, int y) { return qAlpha(glow.pixel(x, y)); };
        const int centre = alpha(64, 19);
        // A strip 10 high under a deviation of 7 keeps only about 0.52 of its coverage at the
        // centre, so the alpha is near 73. The bounds say that it is clearly visible and does not
        // exceed the colour's own 140.
        QVERIFY2(centre > 40 && centre <= 140, qPrintable(QString::number(centre)));
        QVERIFY(alpha(64, 9) < centre && alpha(64, 9) > 0);
        // Pixels 9 and 28 lie as far above and below the shape's middle line (y 19).
        QVERIFY(qAbs(alpha(64, 28) - alpha(64, 9)) <= 1);
        QVERIFY(alpha(64, 2) < alpha(64, 9));
        QCOMPARE(alpha(0, 0), 0);
        // A colour read back at partial alpha loses a little to rounding, hence the 3 allowed in
        // each channel.
        const QColor hue = glow.pixelColor(64, 19);
        QVERIFY(qAbs(hue.red() - 0x6b) <= 3 && qAbs(hue.green() - 0xd3) <= 3 && qAbs(hue.blue() - 0xff) <= 3);
        // A box of 20 has no room for two margins of 14, so no shape is left and the result must
        // be a null image.
        QVERIFY(kes::ui::globals::soft_glow_image(QSize(20, 20), 5, 14, colour).isNull());
    }

    // Every glow the pages paint, at both sizes, is its shape's coverage under a Gaussian of deviation
    // blur / 2: a wrong corner radius or falloff moves pixels further than the box passes' rounding.
    void glows_follow_a_gaussian_of_the_shape_data() {
        // The sizes include the blur margin: 316 by 100 with a blur of 22 is the glow of a shape
        // 272 by 56. The tolerance is in alpha steps and larger for the progress glow, whose shape
        // is thin against its blur.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("blur");
        QTest::addColumn<int>("alpha");
        QTest::addColumn<int>("tolerance");
        QTest::newRow("button") << QSize(316, 100) << 28.0 << 22.0 << 90 << 4;
        QTest::newRow("compact button") << QSize(284, 92) << 24.0 << 22.0 << 90 << 4;
        QTest::newRow("dialog") << QSize(488, 340) << 28.0 << 24.0 << 70 << 4;
        QTest::newRow("progress") << QSize(348, 38) << 5.0 << 14.0 << 140 << 10;
    }

    void glows_follow_a_gaussian_of_the_shape() {
        QFETCH(QSize, size);
        QFETCH(qreal, radius);
        QFETCH(qreal, blur);
        QFETCH(int, alpha);
        QFETCH(int, tolerance);
        const QImage glow =
            kes::ui::globals::soft_glow_image(size, radius, blur, tint("#6bd3ff", alpha / 255.0));
        QCOMPARE(glow.size(), size);
        const std::vector<double> expected = gaussian_glow(size, radius, blur);
        int worst = 0;
        QPoint at;
        for (int y = 0; y < size.height(); ++y) {
            for (int x = 0; x < size.width(); ++x) {
                // The reference is a fraction of full coverage, so it is scaled by the colour's
                // alpha to be compared with the image's alpha.
                const double want = alpha * expected[std::size_t(y * size.width() + x)];
                const int off = int(std::lround(std::abs(qAlpha(glow.pixel(x, y)) - want)));
                // Remembers the first place of the largest difference, so a failure tells where in
                // the glow it lies, in a corner or along an edge.
                if (off > worst) worst = off, at = QPoint(x, y);
            }
        }
        QVERIFY2(worst <= tolerance,
                 qPrintable(QString("%1 off at %2,%3").arg(worst).arg(at.x()).arg(at.y())));
    }

    // A glow asked at another width than a kept one of its height and look is that one widened or
    // narrowed: it must be, pixel for pixel, the glow blurred at its own width.
    void a_kept_glow_at_another_width_is_the_one_blurred_there_data() {
        // Rows of the same height, radius and blur have different alphas, so no row asks for the
        // look of another in this table and each begins with a glow of its own making.
        QTest::addColumn<int>("height");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<qreal>("blur");
        QTest::addColumn<int>("made");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("alpha");
        QTest::newRow("button widened") << 100 << 28.0 << 22.0 << 272 << 316 << 97;
        QTest::newRow("button narrowed") << 100 << 28.0 << 22.0 << 316 << 240 << 98;
        QTest::newRow("compact button") << 92 << 24.0 << 22.0 << 272 << 284 << 99;
        QTest::newRow("button at its narrowest") << 100 << 28.0 << 22.0 << 400 << 171 << 100;
        QTest::newRow("button too narrow to widen") << 100 << 28.0 << 22.0 << 400 << 150 << 101;
        QTest::newRow("dialog") << 340 << 28.0 << 24.0 << 488 << 520 << 70;
        QTest::newRow("progress") << 38 << 5.0 << 14.0 << 348 << 91 << 140;
        QTest::newRow("progress too narrow") << 38 << 5.0 << 14.0 << 348 << 60 << 141;
        // The shape is only 10 high here, less than twice the radius. The sampled reference above
        // could not take such a radius, but this test compares with the directly blurred image
        // instead.
        QTest::newRow("corner past the height") << 38 << 30.0 << 14.0 << 200 << 300 << 142;
    }

    void a_kept_glow_at_another_width_is_the_one_blurred_there() {
        QFETCH(int, height);
        QFETCH(qreal, radius);
        QFETCH(qreal, blur);
        QFETCH(int, made);
        QFETCH(int, asked);
        QFETCH(int, alpha);
        const QColor colour = tint("#6bd3ff", alpha / 255.0);
        const QImage kept = kes::ui::globals::soft_glow_image(QSize(made, height), radius, blur, colour);
        // Checks the first glow against a direct blur as well, so a difference found later comes
        // from the change of width and not from the starting image.
        QCOMPARE(kept, kes::ui::globals::blurred_glow(QSize(made, height), radius, blur, colour));
        // Same height, radius, blur and colour as the call above and only another width, which is
        // the condition for working from the kept image.
        const QImage glow = kes::ui::globals::soft_glow_image(QSize(asked, height), radius, blur, colour);
        const QImage blurred = kes::ui::globals::blurred_glow(QSize(asked, height), radius, blur, colour);
        QCOMPARE(glow.size(), QSize(asked, height));
        // Compared by hand rather than as whole images, so a failure names the first differing
        // pixel and prints both values in hexadecimal.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < asked; ++x)
                if (glow.pixel(x, y) != blurred.pixel(x, y))
                    QFAIL(qPrintable(QString("%1 against %2 at %3,%4")
                                         .arg(glow.pixel(x, y), 8, 16)
                                         .arg(blurred.pixel(x, y), 8, 16)
                                         .arg(x)
                                         .arg(y)));
    }

    void progress_track_speaks_portuguese() {
        WidgetHost host;
        // The language is switched before the widget is loaded, so the name is looked up in
        // Portuguese from the beginning.
        QVERIFY(host.speak_portuguese());
        QQuickItem* track = host.load("ProgressTrack", "width: 300; value: 0.5", QSize(360, 60));
        QVERIFY2(track, qPrintable(host.error));
        QCOMPARE(host.accessible()->text(QAccessible::Name), QString("Progresso"));
    }

    // ---- HomeGauge ----

    // Every length follows the gauge's size, except the chip's inset and the ticks' thinnest stroke, in a
    // gauge made at that size and in one switched to it once made.
    void home_gauge_scales_to_the_compact_size_data() {
        QTest::addColumn<bool>("switched");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<qreal>("size");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("unit");
        QTest::addColumn<qreal>("tick");
        QTest::addColumn<qreal>("chipY");
        QTest::addColumn<qreal>("captionX");
        QTest::addColumn<qreal>("blockTop");
        // Runs both sizes twice, once made at that size and once made at the other and then
        // switched, with the same expected figures, so a length that is read only at creation
        // fails in the switched rows.
        for (const bool switched : {false, true}) {
            const char* made = switched ? ", switched" : "";
            QTest::newRow(qPrintable(QString("regular%1").arg(made)))
                << switched << false << 264.0 << 76 << 28 << 1.5 << 228.0 << 66.0 << 99.0;
            // Scaling alone would give a tick of 1.5 x 232 / 264, about 1.32, but the scale used
            // for it stops at 0.9, which gives 1.35. The caption keeps its width of 132, so it
            // starts at (232 - 132) / 2 = 50.
            QTest::newRow(qPrintable(QString("compact%1").arg(made)))
                << switched << true << 232.0 << 64 << 24 << 1.35 << 202.0 << 50.0 << 88.5152;
        }
    }

    void home_gauge_scales_to_the_compact_size() {
        QFETCH(bool, switched);
        QFETCH(bool, compact);
        QFETCH(qreal, size);
        QFETCH(int, number);
        QFETCH(int, unit);
        QFETCH(qreal, tick);
        QFETCH(qreal, chipY);
        QFETCH(qreal, captionX);
        QFETCH(qreal, blockTop);
        WidgetHost host;
        QQuickItem* gauge =
            host.load("HomeGauge",
                      QString("compact: %1; live: true; value: \"37\"; detail: \"%\"; fraction: 0.37")
                          .arg(compact != switched ? "true" : "false"),
                      QSize(320, 320));
        QVERIFY2(gauge, qPrintable(host.error));
        if (switched) gauge->setProperty("compact", compact);
        // The expected lengths below are written for the regular gauge of 264 and multiplied by
        // this, about 0.879 when compact.
        const qreal k = size / 264;
        QCOMPARE(box(gauge), QRectF(20, 20, size, size));
        QQuickItem* arc = host.part("gaugeArc");
        QVERIFY(arc);
        QCOMPARE(box(arc), QRectF(0, 0, size, size));
        QCOMPARE(real(arc, "size"), size);
        // The track and the value arc's layers, in the order they are drawn.
        const QQmlListReference list(arc, "layers");
        QList<QObject*> layers;
        for (qsizetype i = 0; i < list.count(); ++i)
            layers << list.at(i);
        QCOMPARE(layers.size(), 6);
        QCOMPARE(layers[0], gauge->findChild<QObject*>("gaugeTrack"));
        QCOMPARE(layers[0]->property("strokeWidth").toReal(), 12 * k);
        QCOMPARE(layers[0]->property("sweep").toReal(), 240.0);
        QVERIFY(same_colour(layers[0]->property("strokeColor").value<QColor>(), tint("#bfe9ff", 25 / 255.0)));
        // Four glows, plain, under the core's gradient from the bright colour to the primary one.
        const qreal widths[] = {26, 21, 17, 14, 12};
        const char* low[] = {"#6bd3ff", "#6bd3ff", "#6bd3ff", "#6bd3ff", "#00b9ec"};
        const char* high[] = {"#6bd3ff", "#6bd3ff", "#6bd3ff", "#6bd3ff", "#6bd3ff"};
        const int alphas[] = {18, 28, 43, 61, 255};
        for (int layer = 1; layer <= 5; ++layer) {
            QObject* part = layers[layer];
            QCOMPARE(part, gauge->findChild<QObject*>(QString("gaugeArcPart%1").arg(layer)));
            QCOMPARE(part->property("strokeWidth").toReal(), widths[layer - 1] * k);
            // The sweep is in degrees of the 240 the scale spans, so 0.37 gives 88.8.
            QCOMPARE(part->property("sweep").toReal(), 0.37 * 240);
            const QColor from = part->property("strokeColor").value<QColor>();
            const QColor to = part->property("strokeEndColor").value<QColor>();
            QVERIFY2(same_colour(from, tint(low[layer - 1], alphas[layer - 1] / 255.0)),
                     qPrintable(show_colour(from)));
            QVERIFY2(same_colour(to, tint(high[layer - 1], alphas[layer - 1] / 255.0)),
                     qPrintable(show_colour(to)));
        }
        for (QQuickItem* t : parts(gauge, "gaugeTick"))
            QCOMPARE(real(t, "strokeWidth"), tick);
        QCOMPARE(font_of(parts(gauge, "statCell")[0]).pixelSize(), number);
        QCOMPARE(font_of(host.part("gaugeUnit")).pixelSize(), unit);
        QCOMPARE(box(host.part("liveChip")), QRectF(0, chipY, size, 16));
        QCOMPARE(box(host.part("gaugeCaption")).x(), captionX);
        QCOMPARE(host.part("gaugeCaption")->width(), 132.0);
        // The expected compact figure is written with four decimals, so it can be matched only
        // within that rounding.
        QVERIFY(qAbs(real(gauge, "blockTop") - blockTop) < 1e-4);
        // The dot and its glow sit on the ring at 150° + 240° × 0.37.
        const qreal angle = (150 + 240 * 0.37) * M_PI / 180;
        const QPointF dot(size / 2 + 112 * k * std::cos(angle), size / 2 + 112 * k * std::sin(angle));
        QQuickItem* knob = host.part("gaugeDot");
        const QRectF knob_box = in_gauge(knob, gauge);
        QVERIFY(qAbs(knob_box.center().x() - dot.x()) < 1e-6);
        QVERIFY(qAbs(knob_box.center().y() - dot.y()) < 1e-6);
        QCOMPARE(knob->width(), 8.2 * k);
        const QList<QQuickItem*> glows = parts(gauge, "gaugeEndGlow");
        QCOMPARE(glows.size(), 2);
        // Half the side of each glow's square, the wider one first, in the order the glows are
        // found. Both must be centred on the dot.
        const qreal reaches[] = {11 * k, 8 * k};
        for (int i = 0; i < 2; ++i) {
            const QRectF glow = in_gauge(glows[i], gauge);
            QVERIFY(qAbs(glow.left() - (dot.x() - reaches[i])) < 1e-6);
            QVERIFY(qAbs(glow.top() - (dot.y() - reaches[i])) < 1e-6);
            QCOMPARE(glow.size(), QSizeF(2 * reaches[i], 2 * reaches[i]));
        }
        // Number and unit together are centred, on one baseline.
        QQuickItem* stat = host.part("gaugeNumber");
        QQuickItem* percent = host.part("gaugeUnit");
        // Number, a gap of 2 and unit are centred as one piece. A group 100 wide in the regular
        // gauge starts at (264 - 100) / 2 = 82.
        const qreal group = real(stat, "preferredWidth") + 2 + percent->implicitWidth();
        QCOMPARE(stat->x(), (size - group) / 2);
        QCOMPARE(percent->x(), stat->x() + real(stat, "preferredWidth") + 2);
        // Number and unit differ in size, so each top is one ascent of its own font above the
        // shared baseline.
        QCOMPARE(stat->y() + metric(stat, "ascent"), real(gauge, "numberBaseline"));
        QCOMPARE(percent->y() + QFontMetricsF(font_of(percent)).ascent(), real(gauge, "numberBaseline"));
    }

    // The value arc is drawn only above 0.002; the ticks light up to the value; the fraction is clamped.
    void home_gauge_draws_the_fraction_data() {
        // There are 25 ticks, one at every 10° of the 240. Half the scale is 120°, which lights
        // the ticks from 0° to 120°, 13 in all. The threshold applies to ticks too: at 0.002 even
        // the one at 0° stays dark.
        QTest::addColumn<qreal>("fraction");
        QTest::addColumn<bool>("arcs");
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("path");
        QTest::newRow("nothing") << 0.0 << false << 0 << "";
        QTest::newRow("at the threshold") << 0.002 << false << 0 << "";
        QTest::newRow("just above it") << 0.0021 << true << 1 << "";
        // Path coordinates are hundredths of a pixel of the regular gauge: the arc has its centre
        // at 13200, 13200 and a radius of 11200, and half the scale ends at the top, 13200, 2000.
        // The large-arc flag is 0 for these 120° and 1 for the full 240°.
        QTest::newRow("half") << 0.5 << true << 13 << "M3501 18800 A11200 11200 0 0 1 13200 2000";
        QTest::newRow("full") << 1.0 << true << 25 << "M3501 18800 A11200 11200 0 1 1 22900 18800";
        QTest::newRow("beyond full") << 1.4 << true << 25 << "M3501 18800 A11200 11200 0 1 1 22900 18800";
        QTest::newRow("below nothing") << -0.2 << false << 0 << "";
    }

    void home_gauge_draws_the_fraction() {
        QFETCH(qreal, fraction);
        QFETCH(bool, arcs);
        QFETCH(int, ticks);
        QFETCH(QString, path);
        WidgetHost host;
        QQuickItem* gauge = host.load("HomeGauge", QString("fraction: %1").arg(fraction), QSize(320, 320));
        QVERIFY2(gauge, qPrintable(host.error));
        QCOMPARE(real(gauge, "shown"), qBound(0.0, fraction, 1.0));
        for (int layer = 1; layer <= 5; ++layer) {
            const QObject* part = gauge->findChild<QObject*>(QString("gaugeArcPart%1").arg(layer));
            // Without an arc the layers still exist and have a sweep of 0, so the gauge can move
            // away from zero without making them anew.
            QCOMPARE(part->property("sweep").toReal(), arcs ? qBound(0.0, fraction, 1.0) * 240 : 0.0);
        }
        QCOMPARE(parts(gauge, "gaugeTick").size(), 25);
        QCOMPARE(lit_ticks(gauge), ticks);
        QCOMPARE(parts(gauge, "gaugeEndGlow").size(), 2);
        if (!path.isEmpty())
            QCOMPARE(gauge->findChild<QObject*>("gaugeArcPart5")->property("commands").toString(), path);
        // The track spans the whole scale whatever the fraction is, so its path equals that of a
        // full value arc.
        QCOMPARE(gauge->findChild<QObject*>("gaugeTrack")->property("commands").toString(),
                 QString("M3501 18800 A11200 11200 0 1 1 22900 18800"));
        // The first tick points at the centre along 150°, from a radius of 10000 to one of 9100,
        // which is inside the ring.
        QCOMPARE(parts(gauge, "gaugeTick")[0]->property("commands").toString(),
                 QString("M4540 18200 L5319 17750"));
        // Unlit ticks are faint, the major ones less so.
        const QList<QQuickItem*> all = parts(gauge, "gaugeTick");
        // Checked only when nothing is lit, since the first two ticks would otherwise have the lit
        // colour. Tick 0 is a major one and tick 1 is not.
        if (ticks == 0) {
            QVERIFY(
                same_colour(all[0]->property("strokeColor").value<QColor>(), tint("#bfe9ff", 107 / 255.0)));
            QVERIFY(
                same_colour(all[1]->property("strokeColor").value<QColor>(), tint("#bfe9ff", 51 / 255.0)));
        }
        // Stepped to the other end of the scale and back, the ticks light and go out with it.
        QObject* timer = gauge->findChild<QObject*>("gaugeSteps");
        // For fractions outside the scale the opposite end is clamped as well: 1.4 is followed by
        // -0.4, which shows as 0.
        for (const qreal next : {1 - fraction, fraction}) {
            gauge->setProperty("fraction", next);
            // Lets the event loop run until the gauge has landed, and passes at once if it jumped
            // there without a timer.
            QTRY_VERIFY(!timer->property("running").toBool());
            QCOMPARE(lit_ticks(gauge), kes::ui::globals::gauge_lit_ticks(float(qBound(0.0, next, 1.0))));
        }
        // The loop relied on the shared counting function; this last check returns to the number
        // written in the table, so an error in that function is not hidden by using it on both
        // sides.
        QCOMPARE(lit_ticks(gauge), ticks);
    }

    // The core layer's gradient really reaches the screen: the top of the ring is lit at 1, dark at 0.
    void home_gauge_paints_its_gradient_core() {
        WidgetHost host;
        QQuickItem* gauge = host.load("HomeGauge", "fraction: 1; value: \"\"", QSize(320, 320));
        QVERIFY2(gauge, qPrintable(host.error));
        // The point 132, 20 is the middle of the ring's stroke at the top: the centre is at 132
        // and the radius is 112. The empty value keeps text out of the picture.
        const QPoint top = gauge->mapToScene(QPointF(132, 20)).toPoint();
        const QColor lit = host.window->grabWindow().pixelColor(top);
        // Wide limits that both ends of the core's gradient meet and the dim track does not, so
        // the exact blend at this point need not be known.
        QVERIFY2(lit.blue() > 200 && lit.green() > 150 && lit.red() < 140, qPrintable(lit.name()));
        gauge->setProperty("fraction", 0);
        // Grabbed straight after the write, so the gauge has to jump to 0 here; while easing it
        // would still show the full ring.
        const QColor dark = host.window->grabWindow().pixelColor(top);
        QVERIFY2(dark.blue() < 80, qPrintable(dark.name()));
    }

    // The window shows a gauge stepped from one fraction to another as it shows one opened on the second:
    // the tiles a step adds land on the ring, and the ones it takes away leave nothing behind.
    void home_gauge_steps_to_what_a_new_gauge_shows_data() {
        QTest::addColumn<qreal>("from");
        QTest::addColumn<qreal>("to");
        QTest::newRow("up over the top") << 0.1 << 0.9;
        QTest::newRow("down to the start") << 0.9 << 0.05;
    }

    void home_gauge_steps_to_what_a_new_gauge_shows() {
        QFETCH(qreal, from);
        QFETCH(qreal, to);
        WidgetHost stepped;
        QQuickItem* gauge =
            stepped.load("HomeGauge", QString("fraction: %1; value: \"\"").arg(from), QSize(320, 320));
        QVERIFY2(gauge, qPrintable(stepped.error));
        // Draws the first fraction before it changes. Without this grab the scene would be built
        // only once, at the second fraction, and no update would be tested.
        stepped.window->grabWindow();
        gauge->setProperty("fraction", to);
        const QImage shown = stepped.window->grabWindow();
        WidgetHost opened;
        QVERIFY2(opened.load("HomeGauge", QString("fraction: %1; value: \"\"").arg(to), QSize(320, 320)),
                 qPrintable(opened.error));
        QCOMPARE(shown, opened.window->grabWindow());
    }

    // The gauge's ticks are drawn as a painter strokes each tick's line: lit up to the fraction, faint
    // beyond it, at either size, off the pixel grid.
    void gauge_ticks_draw_as_a_painter_strokes_their_lines_data() {
        QTest::addColumn<bool>("compact");
        QTest::newRow("regular") << false;
        QTest::newRow("compact") << true;
    }

    void gauge_ticks_draw_as_a_painter_strokes_their_lines() {
        QFETCH(bool, compact);
        WidgetHost host;
        // The gauge sits at a fractional place inside a plain item, so the ticks do not fall on
        // whole pixels and their soft edges are compared as well.
        const QString gauge_qml = QString("HomeGauge { objectName: \"gauge\"; x: 3.37; y: 5.61; compact: %1\n"
                                          "fraction: 0.37; value: \"\" }")
                                      .arg(compact ? "true" : "false");
        QVERIFY2(host.load("Item", gauge_qml, {320, 320}), qPrintable(host.error));
        QQuickItem* gauge = host.part("gauge");
        // Leaves only the ticks visible, so the picture holds nothing the painter below does not
        // draw. This relies on the ticks being direct children of the gauge.
        for (QQuickItem* part : gauge->childItems())
            part->setVisible(part->objectName() == "gaugeTick");
        const QImage drawn = host.window->grabWindow();
        const qreal size = compact ? 232 : 264;
        // Turns path units, hundredths of a pixel at size 264, into pixels at the present size:
        // 4540 becomes 45.4 in the regular gauge and about 39.9 in the compact one.
        const qreal k = size / 26400;
        // Given the size and format of the grabbed picture, because the two images are compared as
        // a whole at the end.
        QImage expected(drawn.size(), drawn.format());
        expected.fill(QColor("#0f1419"));
        QPainter painter(&expected);
        painter.setRenderHint(QPainter::Antialiasing);
        // Moves the painter to the gauge's own origin in the window, so the path coordinates can
        // be used as they are, fractions of the place included.
        painter.translate(gauge->mapToScene(QPointF(0, 0)));
        const QRegularExpression ends("^M(\\d+) (\\d+) L(\\d+) (\\d+)$");
        for (int i = 0; i < 25; ++i) {
            const QRegularExpressionMatch m = ends.match(kes::ui::globals::gauge_tick_path(i));
            QVERIFY(m.hasMatch());
            QPainterPath line;
            line.moveTo(m.captured(1).toInt() * k, m.captured(2).toInt() * k);
            line.lineTo(m.captured(3).toInt() * k, m.captured(4).toInt() * k);
            // 0.37 of the scale is 88.8°: the ticks at 0° to 80° are lit.
            const QColor colour =
                i < 9 ? QColor("#6bd3ff") : tint("#bfe9ff", (i % 6 == 0 ? 107 : 51) / 255.0);
            // The stroke is 1.5 wide and shrinks with the gauge only down to a scale of 0.9, so
            // the compact ticks are 1.35 wide. Round caps lengthen each line by half that width at
            // both ends.
            painter.setPen(QPen(colour, std::max(size / 264, 0.9) * 1.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawPath(line);
        }
        // Painting has to be finished before the image is read for the comparison.
        painter.end();
        QCOMPARE(drawn, expected);
    }

    // Each step of the gauge is drawn in one frame, a step that lights ticks too: no frame draws the
    // gauge as the one before it did. A frame asked for once the gauge has landed closes the count.
    void home_gauge_draws_each_step_once() {
        WidgetHost host;
        // Switched on before the gauge is made; the gauge still opens on its first fraction, and
        // only the later change is eased.
        host.globals.motion.writeAnimationsEnabled(true);
        QQuickItem* gauge = host.load("HomeGauge", "fraction: 0.1; value: \"\"", QSize(320, 320));
        QVERIFY2(gauge, qPrintable(host.error));
        QObject* timer = gauge->findChild<QObject*>("gaugeSteps");
        host.window->grabWindow();
        std::vector<qreal> frames;
        // Records the fraction shown at each frame put on screen, so two equal neighbours mean
        // that a frame was spent without a visible step. Connected after the first grab, so the
        // opening frame is not among them.
        connect(host.window.get(), &QQuickWindow::frameSwapped, this,
                [&] { frames.push_back(real(gauge, "shown")); });
        gauge->setProperty("fraction", 0.9);
        QVERIFY(timer->property("running").toBool());
        QTRY_VERIFY(!timer->property("running").toBool());
        // 0.9 of the scale is 216°, which lights the ticks from 0° to 210°, 22 of them.
        QCOMPARE(lit_ticks(gauge), 22);
        const std::size_t drawn = frames.size();
        // Changing the text asks for one more frame without moving the gauge. That frame rightly
        // repeats the fraction, so it lies past the range checked below.
        gauge->setProperty("value", "90");
        QTRY_VERIFY(frames.size() > drawn);
        // With fewer than two frames the loop would compare nothing and the test would pass
        // without having seen a step.
        QVERIFY(drawn >= 2);
        for (std::size_t i = 1; i < drawn; ++i)
            QVERIFY2(frames[i] != frames[i - 1],
                     qPrintable(QString("frame %1 draws %2 again").arg(i).arg(frames[i])));
    }

    // A gauge made with a fraction opens on it; each later fraction is eased to in five 50 ms ticks
    // from the fraction shown at that moment and landed on at the sixth.
    void home_gauge_eases_from_the_fraction_shown() {
        WidgetHost host;
        host.globals.motion.writeAnimationsEnabled(true);
        QQuickItem* gauge = host.load("HomeGauge", "fraction: 0.5", QSize(320, 320));
        QVERIFY2(gauge, qPrintable(host.error));
        QObject* timer = gauge->findChild<QObject*>("gaugeSteps");
        QCOMPARE(timer->property("interval").toInt(), 50);
        QCOMPARE(real(gauge, "shown"), 0.5);
        QVERIFY(!timer->property("running").toBool());
        gauge->setProperty("fraction", 1.0);
        QVERIFY(timer->property("running").toBool());
        // Steps are fired by hand and nothing in this test waits on the event loop, so the real 50
        // ms timer adds none of its own. The first one goes from 0.5 to 0.5 + 0.5 x 0.4063 =
        // 0.70315.
        step(timer);
        QCOMPARE(real(gauge, "shown"), 0.5 + 0.5 * 0.4063);
        step(timer);
        // About 0.866, where the run stands when its target changes; the next run must take this
        // as its start.
        const qreal midway = 0.5 + 0.5 * 0.7319;
        QCOMPARE(real(gauge, "shown"), midway);
        // A new target starts again from what is shown, not from 0 nor from where the last run began.
        gauge->setProperty("fraction", 0.0);
        // The part of the way covered after each tick, measured from the start of the run and not
        // from the tick before. Going from 0.866 to 0, the first tick shows about 0.514.
        const qreal easing[] = {0.4063, 0.7319, 0.8778, 0.9535, 0.9897};
        for (qreal factor : easing) {
            step(timer);
            QCOMPARE(real(gauge, "shown"), midway + (0 - midway) * factor);
        }
        // After five ticks a little of the way is still left, so the timer must go on; the sixth
        // sets the exact target and stops it.
        QVERIFY(timer->property("running").toBool());
        step(timer);
        QCOMPARE(real(gauge, "shown"), 0.0);
        QVERIFY(!timer->property("running").toBool());
        // With animations off the gauge jumps, and no timer runs.
        host.globals.motion.writeAnimationsEnabled(false);
        gauge->setProperty("fraction", 0.8);
        QCOMPARE(real(gauge, "shown"), 0.8);
        QVERIFY(!timer->property("running").toBool());
        // Out of view the gauge works no step: one on its way lands at once, and so does a new fraction.
        host.globals.motion.writeAnimationsEnabled(true);
        gauge->setProperty("fraction", 0.2);
        // Takes the gauge part of the way from 0.8 to 0.2, to about 0.556, so that leaving the
        // view has an unfinished run to complete.
        step(timer);
        gauge->setProperty("inView", false);
        QCOMPARE(real(gauge, "shown"), 0.2);
        QVERIFY(!timer->property("running").toBool());
        gauge->setProperty("fraction", 0.6);
        QCOMPARE(real(gauge, "shown"), 0.6);
        QVERIFY(!timer->property("running").toBool());
        // Coming back into view restores easing for the next change, which starts the timer again.
        gauge->setProperty("inView", true);
        gauge->setProperty("fraction", 0.7);
        QVERIFY(timer->property("running").toBool());
    }

    // A caption of two lines makes the block taller and lifts the number by half of it.
    void home_gauge_makes_room_for_its_caption() {
        WidgetHost host;
        QQuickItem* gauge = host.load("HomeGauge", "value: \"42\"", QSize(320, 320));
        QVERIFY2(gauge, qPrintable(host.error));
        // Without a caption the block is 74 high, so its top is (264 - 74) / 2 + 4 = 99.
        QCOMPARE(real(gauge, "blockTop"), 99.0);
        const qreal bare = host.part("gaugeNumber")->y();
        gauge->setProperty("label", "Processor load while optimizing");
        QQuickItem* caption = host.part("gaugeCaption");
        QVERIFY(caption->property("lineCount").toInt() >= 2);
        // The caption's height joins the block's 74 before centring. A caption 32 high would bring
        // the top from 99 to 83 and lift the number by 16.
        QCOMPARE(real(gauge, "blockTop"), (264 - 74 - caption->implicitHeight()) / 2 + 4);
        QCOMPARE(host.part("gaugeNumber")->y(), bare - caption->implicitHeight() / 2);
        // The 74 is made of 72 for the number's line and a gap of 2, after which the caption
        // begins.
        QCOMPARE(caption->y(), real(gauge, "blockTop") + 72 + 2);
        QCOMPARE(font_of(caption).pixelSize(), 13);
        QCOMPARE(caption->property("horizontalAlignment").toInt(), int(Qt::AlignHCenter));
    }

    void home_gauge_speaks_both_languages_data() {
        QTest::addColumn<bool>("portuguese");
        // The caption is handed to the gauge by the test itself, so only the word in the chip
        // shows that the gauge's own text is translated.
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("live");
        QTest::newRow("English") << false << "Processor load"
                                 << "Live";
        QTest::newRow("Portuguese") << true << "Uso do processador"
                                    << "Ao vivo";
    }

    // A progress indicator named by its caption whose value is the number and its unit, unspaced; the
    // Live chip comes and goes with the reading, its dot and word centred as a group.
    void home_gauge_speaks_both_languages() {
        QFETCH(bool, portuguese);
        QFETCH(QString, label);
        QFETCH(QString, live);
        WidgetHost host;
        // Done before loading, so the chip's word is in the chosen language when it is first made.
        if (portuguese) QVERIFY(host.speak_portuguese());
        QQuickItem* gauge = host.load(
            "HomeGauge", QString("label: \"%1\"; value: \"42\"; detail: \"%\"; fraction: 0.42").arg(label),
            QSize(320, 320));
        QVERIFY2(gauge, qPrintable(host.error));
        QAccessibleInterface* a = host.accessible();
        QCOMPARE(a->role(), QAccessible::ProgressBar);
        QCOMPARE(a->text(QAccessible::Name), label);
        QCOMPARE(a->text(QAccessible::Value), QString("42%"));
        QCOMPARE(accessible_bound(a, false), 0.0);
        QCOMPARE(accessible_bound(a, true), 100.0);
        QCOMPARE(a->valueInterface()->currentValue().toDouble(), 42.0);
        // The chip must not exist until the reading is live, and must be gone again after live is
        // cleared at the end, not merely hidden.
        QVERIFY(!host.part("liveChip"));
        gauge->setProperty("live", true);
        QQuickItem* word = host.part("liveLabel");
        QVERIFY(word);
        QCOMPARE(word->property("text").toString(), live);
        QCOMPARE(font_of(word).pixelSize(), 12);
        QCOMPARE(word->property("color").value<QColor>(), QColor("#90d6a2"));
        QQuickItem* cell = host.part("liveDotCell");
        // A dot of 8, a gap of 7 and the word are centred together. A word 25 wide makes a group
        // of 40, so the dot starts at 112 and the word at 127.
        const qreal group = 8 + 7 + word->width();
        QCOMPARE(cell->x(), (264 - group) / 2);
        QCOMPARE(word->x(), cell->x() + 15);
        // The halo is twice as wide as the dot and shares its centre, 4 across and 8 down, so it
        // reaches 4 pixels past the dot on every side.
        QCOMPARE(box(host.part("liveHalo")), QRectF(-4, 0, 16, 16));
        QVERIFY(same_colour(host.colour("liveHalo"), tint("#90d6a2", 46 / 255.0)));
        QCOMPARE(box(host.part("liveDot")), QRectF(0, 4, 8, 8));
        gauge->setProperty("live", false);
        QVERIFY(!host.part("liveChip"));
    }
};

// Passes the arguments on to QtTest, so its options and single test names work from the command
// line. The result is 0 when all went well and otherwise tells of failures, which lets the caller
// combine several suites.
int run_reading_widgets_tests(int argc, char** argv) {
    ReadingWidgetsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "reading_widgets_test.moc"

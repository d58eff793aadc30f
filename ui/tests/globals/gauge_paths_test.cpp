#include <QPainter>
#include <QQuickWindow>
#include <QTest>

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include "globals/gauge_arc_tiles.h"
#include "globals/gauge_paths.h"
#include "support/suites.h"

using namespace kes::ui::globals;

// The dial's arc item, counting the frames that ask it for its nodes.
class CountedTiles final : public GaugeArcTiles {
public:
    using GaugeArcTiles::GaugeArcTiles;
    int synced = 0;

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override {
        ++synced;
        return GaugeArcTiles::updatePaintNode(old, data);
    }
};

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

    void lit_ticks_count_from_the_first() {
        for (const float shown : {0.0f, 0.002f, 0.0021f, 0.3f, 0.5f, 0.999f, 1.0f, 1.4f}) {
            int lit = 0;
            for (int i = 0; i < 25; ++i)
                lit += gauge_tick_lit(i, shown);
            QCOMPARE(gauge_lit_ticks(shown), lit);
        }
    }

    // The arc covers the ring along the sweep and only there, its round cap passing the end by half
    // the stroke; the gradient runs from the lower left corner to the upper right one.
    void arc_paints_the_stroke_along_the_sweep() {
        // 120° ends at the top; the ring is 112 px around (132, 132) of the gauge, the box 6 px out.
        const ArcLook look = arc_look(264, 120, 12, 1, QColor("#00b9ec"), QColor("#6bd3ff"));
        QImage whole(276, 276, QImage::Format_ARGB32_Premultiplied);
        QVERIFY(paint_arc_tile(whole, QPointF(0, 0), look));
        const auto alpha = [&](qreal x, qreal y) { return qAlpha(whole.pixel(int(x + 6), int(y + 6))); };
        QCOMPARE(alpha(132, 20), 255);
        QCOMPARE(alpha(132, 15), 255);
        QCOMPARE(alpha(132, 12), 0);
        QCOMPARE(alpha(132 - 112 * std::cos(M_PI / 6), 132 + 56), 255);
        QCOMPARE(alpha(132, 132), 0);
        QCOMPARE(alpha(132 + 112 * std::cos(M_PI / 6), 132 + 56), 0);
        QCOMPARE(alpha(136, 20), 255);
        QCOMPARE(alpha(139, 20), 0);
        const QColor low = whole.pixelColor(int(132 - 112 * std::cos(M_PI / 6) + 6), 132 + 56 + 6);
        const QColor top = whole.pixelColor(132 + 6, 20 + 6);
        QVERIFY2(low.red() < 30 && top.red() > 60, qPrintable(low.name() + " " + top.name()));
        QVERIFY(!paint_arc_tile(whole, QPointF(0, 0), arc_look(264, 0, 12, 1, Qt::white, Qt::white)));
    }

    // The painted arc against a reference drawing of the same arc: QPainter stroking it with a round-capped
    // pen of the stroke's width, antialiased, under the same 45° gradient. The two antialias their edges
    // differently, so each pixel may differ by a little, but the ink as a whole must agree and no pixel
    // may be far off: a stroke grown, shrunk, cut short or shifted by a fraction of a pixel fails.
    void arc_matches_a_reference_drawing_data() {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("sweep");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("dpr");
        QTest::addColumn<QColor>("from");
        QTest::addColumn<QColor>("to");
        const QColor faint(42, 140, 255, 18), core_low(0x00, 0xb9, 0xec), core_high(0x6b, 0xd3, 0xff);
        QTest::newRow("widest glow, a third") << 264.0 << 80.0 << 26.0 << 1.0 << faint << faint;
        QTest::newRow("gradient core, past the top")
            << 264.0 << 150.0 << 12.0 << 1.0 << core_low << core_high;
        QTest::newRow("gradient core, full") << 264.0 << 240.0 << 12.0 << 1.0 << core_low << core_high;
        QTest::newRow("a sliver") << 264.0 << 2.5 << 14.0 << 1.0 << core_low << core_low;
        QTest::newRow("compact, thin") << 232.0 << 200.0 << 12.0 * 232 / 264 << 1.0 << core_low << core_high;
        QTest::newRow("at 1.5 device pixels a pixel")
            << 264.0 << 120.0 << 17.0 << 1.5 << core_high << core_high;
        QTest::newRow("at 2 device pixels a pixel")
            << 232.0 << 45.0 << 21.0 * 232 / 264 << 2.0 << faint << faint;
    }

    void arc_matches_a_reference_drawing() {
        QFETCH(qreal, size);
        QFETCH(qreal, sweep);
        QFETCH(qreal, width);
        QFETCH(qreal, dpr);
        QFETCH(QColor, from);
        QFETCH(QColor, to);
        const ArcLook look = arc_look(size, sweep, width, dpr, from, to);
        const int side = int(std::ceil(look.box));
        QImage painted(side, side, QImage::Format_ARGB32_Premultiplied);
        QVERIFY(paint_arc_tile(painted, QPointF(0, 0), look));

        // The reference is stroked at four times the size and averaged down, so its own antialiasing
        // errs by a quarter of what it would at the size painted.
        constexpr int kFine = 4;
        QImage fine(side * kFine, side * kFine, QImage::Format_ARGB32_Premultiplied);
        fine.fill(Qt::transparent);
        {
            QPainter painter(&fine);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.scale(kFine, kFine);
            QLinearGradient gradient(QPointF(0, look.box), QPointF(look.box, 0));
            gradient.setColorAt(0, from);
            gradient.setColorAt(1, to);
            painter.setPen(QPen(QBrush(gradient), 2 * look.half_width, Qt::SolidLine, Qt::RoundCap));
            const QRectF ring(look.centre - QPointF(look.radius, look.radius), QSizeF(2, 2) * look.radius);
            // Qt's angles turn counter-clockwise from three o'clock; the arc runs clockwise from 150° below
            // it.
            painter.drawArc(ring, -150 * 16, -int(std::lround(look.end * 16)));
        }
        QImage reference(side, side, QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                int sum[4] = {0, 0, 0, 0};
                for (int j = 0; j < kFine; ++j) {
                    for (int i = 0; i < kFine; ++i) {
                        const QRgb p = fine.pixel(x * kFine + i, y * kFine + j);
                        sum[0] += qRed(p), sum[1] += qGreen(p), sum[2] += qBlue(p), sum[3] += qAlpha(p);
                    }
                }
                const auto mean = [](int total) { return (total + kFine * kFine / 2) / (kFine * kFine); };
                reference.setPixel(x, y, qRgba(mean(sum[0]), mean(sum[1]), mean(sum[2]), mean(sum[3])));
            }
        }

        const auto ink = [](const QImage& image) {
            double sum = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    sum += qAlpha(image.pixel(x, y));
            return sum;
        };
        int worst = 0;
        QPoint worst_at;
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                const QRgb a = painted.pixel(x, y), b = reference.pixel(x, y);
                const int off = std::max({std::abs(qAlpha(a) - qAlpha(b)), std::abs(qRed(a) - qRed(b)),
                                          std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
                if (off > worst) {
                    worst = off;
                    worst_at = QPoint(x, y);
                }
            }
        }
        // The reference's stroke comes out about a tenth of a pixel thinner (its curves are flattened to
        // chords), so an edge pixel may differ by a little over a quarter of the colour's alpha; a stroke
        // off by half a pixel anywhere differs by more.
        const int allowed = std::max(3, int(std::ceil(std::max(from.alpha(), to.alpha()) * 0.35)));
        QVERIFY2(worst <= allowed, qPrintable(QString("off by %1 (of %2 allowed) at %3, %4")
                                                  .arg(worst)
                                                  .arg(allowed)
                                                  .arg(worst_at.x())
                                                  .arg(worst_at.y())));
        const double painted_ink = ink(painted), reference_ink = ink(reference);
        QVERIFY2(std::abs(painted_ink - reference_ink) <= 0.015 * reference_ink,
                 qPrintable(QString("ink %1 against %2").arg(painted_ink).arg(reference_ink)));
    }

    // The dial's layers drawn into one set of tiles show what each layer's own tiles drawn over the last
    // one's show, but for rounding: each tile where layers meet is one image of them laid in order, so
    // the window blends it once where it blended each layer in turn, and a channel may differ by 2 of 255.
    // A layer left out, laid out of order or placed off its ring differs by far more.
    void layers_in_one_tile_show_what_they_show_one_over_another_data() {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("fraction");
        QTest::addColumn<QPointF>("at");
        QTest::newRow("the track alone") << 264.0 << 0.0 << QPointF(20, 20);
        QTest::newRow("a sliver") << 264.0 << 0.003 << QPointF(20, 20);
        QTest::newRow("past the top, off the pixel grid") << 264.0 << 0.62 << QPointF(33.5, 17.25);
        QTest::newRow("full") << 264.0 << 1.0 << QPointF(20, 20);
        QTest::newRow("compact, a third") << 232.0 << 0.37 << QPointF(44, 30);
    }

    void layers_in_one_tile_show_what_they_show_one_over_another() {
        QFETCH(qreal, size);
        QFETCH(qreal, fraction);
        QFETCH(QPointF, at);
        const qreal k = size / 264;
        const auto tint = [](const char* name, int alpha) {
            QColor c(name);
            c.setAlpha(alpha);
            return c;
        };
        struct Layer {
            qreal width;
            QColor from;
            QColor to;
            qreal sweep;
        };
        const qreal sweep = fraction * 240;
        const Layer layers[] = {{12 * k, tint("#bfe9ff", 25), tint("#bfe9ff", 25), 240},
                                {26 * k, tint("#6bd3ff", 18), tint("#6bd3ff", 18), sweep},
                                {21 * k, tint("#6bd3ff", 28), tint("#6bd3ff", 28), sweep},
                                {17 * k, tint("#6bd3ff", 43), tint("#6bd3ff", 43), sweep},
                                {14 * k, tint("#6bd3ff", 61), tint("#6bd3ff", 61), sweep},
                                {12 * k, QColor("#00b9ec"), QColor("#6bd3ff"), sweep}};
        // One item for each layer, then one for all.
        QImage shown[2];
        for (int together = 0; together < 2; ++together) {
            QQuickWindow quick;
            quick.setColor(QColor("#0e2238"));
            quick.resize(320, 320);
            GaugeArcTiles* all = nullptr;
            for (const Layer& l : layers) {
                GaugeArcTiles* arc = together && all ? all : new GaugeArcTiles(quick.contentItem());
                all = arc;
                arc->setPosition(at);
                arc->setSize(size);
                auto* layer = new GaugeArcLayer(arc);
                layer->setStrokeWidth(l.width);
                layer->setStrokeColor(l.from);
                layer->setStrokeEndColor(l.to);
                layer->setSweep(l.sweep);
                QQmlListProperty<GaugeArcLayer> list = arc->layers();
                list.append(&list, layer);
            }
            quick.show();
            QVERIFY(QTest::qWaitForWindowExposed(&quick));
            shown[together] = quick.grabWindow();
        }
        int worst = 0;
        QPoint worst_at;
        for (int y = 0; y < shown[0].height(); ++y) {
            for (int x = 0; x < shown[0].width(); ++x) {
                const QRgb a = shown[0].pixel(x, y), b = shown[1].pixel(x, y);
                const int off = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                          std::abs(qBlue(a) - qBlue(b))});
                if (off <= worst) continue;
                worst = off;
                worst_at = QPoint(x, y);
            }
        }
        QVERIFY2(worst <= 2,
                 qPrintable(QString("off by %1 at %2, %3").arg(worst).arg(worst_at.x()).arg(worst_at.y())));
    }

    // The dial shows in each tile its layers' own tiles drawn one over another, in order, pixel for pixel:
    // as laid, and after a step that moves the value layers' end, with that end inside a tile, near the
    // track's end, at the start and past the top; in both sizes and off the pixel grid.
    void the_dial_shows_its_layers_tiles_one_over_another_data() {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<qreal>("from");
        QTest::addColumn<qreal>("to");
        // Where the dial stands for the step, moved there with it before the next frame.
        QTest::addColumn<QPointF>("then_at");
        QTest::newRow("a step inside the first third")
            << 264.0 << QPointF(20, 20) << 0.21 << 0.24 << QPointF(20, 20);
        // A tile the narrower glows pass whole while the wider ones stop in it.
        QTest::newRow("narrow glows passing a tile")
            << 264.0 << QPointF(20, 20) << 0.29 << 0.3 << QPointF(20, 20);
        QTest::newRow("from nothing to a sliver")
            << 264.0 << QPointF(20, 20) << 0.0 << 0.004 << QPointF(20, 20);
        QTest::newRow("past the top, off the pixel grid")
            << 264.0 << QPointF(33.5, 17.25) << 0.48 << 0.63 << QPointF(33.5, 17.25);
        QTest::newRow("near the track's end") << 264.0 << QPointF(20, 20) << 0.9 << 0.995 << QPointF(20, 20);
        QTest::newRow("down to nothing") << 264.0 << QPointF(20, 20) << 0.7 << 0.0 << QPointF(20, 20);
        QTest::newRow("compact, a step back") << 232.0 << QPointF(44, 30) << 0.41 << 0.37 << QPointF(44, 30);
        QTest::newRow("compact, full") << 232.0 << QPointF(44, 30) << 0.8 << 1.0 << QPointF(44, 30);
        // The dial's holder moved on the pixel grid, and off it, as the step comes.
        QTest::newRow("moved a pixel with a step")
            << 264.0 << QPointF(20, 20) << 0.21 << 0.24 << QPointF(21, 20);
        QTest::newRow("moved off the grid with a step")
            << 264.0 << QPointF(20, 20) << 0.48 << 0.63 << QPointF(20.5, 19.75);
        QTest::newRow("moved with a step that moves no pixel")
            << 264.0 << QPointF(20, 20) << 0.3 << 0.3000001 << QPointF(23.5, 22.25);
    }

    void the_dial_shows_its_layers_tiles_one_over_another() {
        QFETCH(qreal, size);
        QFETCH(QPointF, at);
        QFETCH(qreal, from);
        QFETCH(qreal, to);
        QFETCH(QPointF, then_at);
        const qreal k = size / 264;
        struct Layer {
            qreal width;
            QColor from;
            QColor to;
            bool value;
        };
        std::vector<Layer> layers{{12 * k, QColor(191, 233, 255, 25), QColor(191, 233, 255, 25), false}};
        for (const auto& [width, alpha] : {std::pair{26, 18}, {21, 28}, {17, 43}, {14, 61}})
            layers.push_back({width * k, QColor(107, 211, 255, alpha), QColor(107, 211, 255, alpha), true});
        layers.push_back({12 * k, QColor(0x00, 0xb9, 0xec), QColor(0x6b, 0xd3, 0xff), true});
        const QSize window_size(320, 320);
        QString first_difference;
        const auto same_pixels = [&](const QImage& shown, const QImage& wanted) {
            const QImage got = shown.convertToFormat(QImage::Format_ARGB32);
            int differ = 0;
            for (int y = 0; y < got.height(); ++y) {
                for (int x = 0; x < got.width(); ++x) {
                    if (got.pixel(x, y) == wanted.pixel(x, y)) continue;
                    if (differ++ == 0)
                        first_difference = QString("at %1, %2: %3 where %4 was wanted")
                                               .arg(x)
                                               .arg(y)
                                               .arg(got.pixel(x, y), 8, 16)
                                               .arg(wanted.pixel(x, y), 8, 16);
                }
            }
            first_difference += QString(", %1 pixels differ").arg(differ);
            return differ == 0;
        };
        // Each layer's tiles made alone, drawn over one another per cell, and the cell over the window.
        const auto expected = [&](qreal fraction, QPointF at) {
            std::map<std::pair<int, int>, std::vector<QImage>> cells;
            std::map<std::pair<int, int>, std::vector<float>> angles;
            for (const Layer& l : layers) {
                const qreal sweep = l.value ? (fraction > 0.002 ? fraction * 240 : 0) : 240;
                const ArcLook look = arc_look(size, sweep, l.width, 1, l.from, l.to);
                const ArcLook whole = arc_look(size, 240, l.width, 1, l.from, l.to);
                const QPointF box = at - QPointF(l.width / 2, l.width / 2);
                for (const ArcTile& t : arc_tiles(whole, box)) {
                    QImage full(kArcTile, kArcTile, QImage::Format_ARGB32_Premultiplied);
                    if (!paint_arc_tile(full, QPointF(t.corner) - box, whole)) continue;
                    const std::pair cell{t.corner.x(), t.corner.y()};
                    cells[cell].push_back(arc_tile_image(t, full, angles[cell], box, look));
                }
            }
            QImage image(window_size, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor("#0e2238"));
            QPainter window(&image);
            for (const auto& [cell, images] : cells) {
                QImage tile(kArcTile, kArcTile, QImage::Format_ARGB32_Premultiplied);
                tile.fill(Qt::transparent);
                QPainter painter(&tile);
                for (const QImage& each : images)
                    if (!each.isNull()) painter.drawImage(0, 0, each);
                painter.end();
                window.drawImage(cell.first, cell.second, tile);
            }
            window.end();
            return image.convertToFormat(QImage::Format_ARGB32);
        };
        QQuickWindow quick;
        quick.setColor(QColor("#0e2238"));
        quick.resize(window_size);
        // Held, as in the page, by an item whose move the arc is not told of.
        auto* holder = new QQuickItem(quick.contentItem());
        auto* arc = new GaugeArcTiles(holder);
        arc->setPosition(at);
        arc->setSize(size);
        for (const Layer& l : layers) {
            auto* layer = new GaugeArcLayer(arc);
            layer->setStrokeWidth(l.width);
            layer->setStrokeColor(l.from);
            layer->setStrokeEndColor(l.to);
            // As in the dial: the track has its own sweep, the value layers draw the tiles' one.
            if (!l.value) layer->setSweep(240);
            QQmlListProperty<GaugeArcLayer> list = arc->layers();
            list.append(&list, layer);
        }
        arc->setSweep(from > 0.002 ? from * 240 : 0);
        int frames = 0;
        connect(&quick, &QQuickWindow::frameSwapped, this, [&] { ++frames; });
        quick.show();
        QVERIFY(QTest::qWaitForWindowExposed(&quick));
        QTRY_VERIFY(frames > 0);
        QVERIFY2(same_pixels(quick.grabWindow(), expected(from, at)), qPrintable(first_difference));
        const int before = frames;
        holder->setPosition(then_at - at);
        arc->setSweep(to > 0.002 ? to * 240 : 0);
        QTRY_VERIFY(frames > before);
        QVERIFY2(same_pixels(quick.grabWindow(), expected(to, then_at)), qPrintable(first_difference));
    }

    // A sweep that moves no pixel leaves the arc out of the next frame; one that does is drawn in it,
    // whether the layers have their own sweeps or draw the dial's.
    void a_sweep_that_moves_no_pixel_is_not_drawn_data() {
        QTest::addColumn<qreal>("step");
        QTest::addColumn<bool>("dial");
        QTest::addColumn<bool>("drawn");
        QTest::newRow("a millionth of a degree") << 1e-6 << false << false;
        QTest::newRow("two degrees") << 2.0 << false << true;
        QTest::newRow("the dial's, a millionth of a degree") << 1e-6 << true << false;
        QTest::newRow("the dial's, two degrees") << 2.0 << true << true;
    }

    void a_sweep_that_moves_no_pixel_is_not_drawn() {
        QFETCH(qreal, step);
        QFETCH(bool, dial);
        QFETCH(bool, drawn);
        QQuickWindow quick;
        quick.resize(320, 320);
        auto* arc = new CountedTiles(quick.contentItem());
        arc->setPosition(QPointF(13, 13));
        arc->setSize(264);
        arc->setWidth(264);
        arc->setHeight(264);
        auto* glow = new GaugeArcLayer(arc);
        glow->setStrokeWidth(26);
        glow->setStrokeColor(QColor(107, 211, 255, 18));
        auto* core = new GaugeArcLayer(arc);
        core->setStrokeWidth(12);
        core->setStrokeColor(QColor(0x00, 0xb9, 0xec));
        core->setStrokeEndColor(QColor(0x6b, 0xd3, 0xff));
        const auto sweep = [&](qreal to) {
            if (dial) {
                arc->setSweep(to);
                return;
            }
            glow->setSweep(to);
            core->setSweep(to);
        };
        sweep(100);
        QQmlListProperty<GaugeArcLayer> layers = arc->layers();
        layers.append(&layers, glow);
        layers.append(&layers, core);
        int frames = 0;
        connect(&quick, &QQuickWindow::frameSwapped, this, [&] { ++frames; });
        quick.show();
        QVERIFY(QTest::qWaitForWindowExposed(&quick));
        QTRY_VERIFY(arc->synced > 0 && frames > 0);
        const int synced = arc->synced;
        sweep(100 + step);
        // Something else in the window changes, so a frame comes either way.
        const int before = frames;
        quick.setColor(Qt::darkBlue);
        QTRY_VERIFY(frames > before);
        QCOMPARE(arc->synced > synced, drawn);
    }

    // The dial's one sweep is drawn by every layer given none of its own, those laid after it was set
    // too; a layer given its own keeps it, from its start or from later on, whatever the dial's does.
    void layers_without_a_sweep_draw_the_dials() {
        GaugeArcTiles arc;
        GaugeArcLayer track, glow, core, late;
        track.setProperty("sweep", 240.0);
        QQmlListProperty<GaugeArcLayer> layers = arc.layers();
        layers.append(&layers, &track);
        layers.append(&layers, &glow);
        layers.append(&layers, &core);
        int moves = 0;
        connect(&core, &GaugeArcLayer::sweepChanged, this, [&] { ++moves; });
        QVERIFY(arc.setProperty("sweep", 88.8));
        layers.append(&layers, &late);
        const auto sweeps = [&] {
            std::vector<qreal> all;
            for (const QObject* layer : {&track, &glow, &core, &late})
                all.push_back(layer->property("sweep").toReal());
            return all;
        };
        QCOMPARE(sweeps(), (std::vector<qreal>{240, 88.8, 88.8, 88.8}));
        QCOMPARE(moves, 1);
        glow.setProperty("sweep", 30.0);
        QVERIFY(arc.setProperty("sweep", 12.0));
        QCOMPARE(sweeps(), (std::vector<qreal>{240, 30, 12, 12}));
        QCOMPARE(moves, 2);
        // The same sweep again moves nothing.
        QVERIFY(arc.setProperty("sweep", 12.0));
        QCOMPARE(moves, 2);
    }

    // Every tile of every layer made from its full sweep's pixels and its pixels' angles shows what the
    // tile painted whole at that sweep shows, pixel for pixel: with the end inside a tile, on the corner
    // of four, just past the start and at either end of the range, in both sizes. The angles of a cell
    // are worked out once, for the first layer that needs them, and serve every layer, as in the dial.
    void end_tiles_show_the_arc_painted_whole_data() {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("sweep");
        QTest::addColumn<QPointF>("end_at");
        const QPointF anywhere(-1, -1);
        for (const qreal size : {264.0, 232.0}) {
            const QString name = size == 264 ? "regular, " : "compact, ";
            QTest::newRow(qPrintable(name + "none")) << size << 0.0 << anywhere;
            QTest::newRow(qPrintable(name + "a sliver")) << size << 0.5 << anywhere;
            QTest::newRow(qPrintable(name + "the end inside a tile")) << size << 97.3 << QPointF(13.5, 18.25);
            QTest::newRow(qPrintable(name + "the end on a tile's corner")) << size << 163.1 << QPointF(0, 0);
            QTest::newRow(qPrintable(name + "the end on a tile's side")) << size << 31.7 << QPointF(0, 9.5);
            QTest::newRow(qPrintable(name + "full")) << size << 240.0 << anywhere;
        }
    }

    void end_tiles_show_the_arc_painted_whole() {
        QFETCH(qreal, size);
        QFETCH(qreal, sweep);
        QFETCH(QPointF, end_at);
        const qreal k = size / 264;
        const QColor glow(107, 211, 255), core_low(0x00, 0xb9, 0xec), core_high(0x6b, 0xd3, 0xff);
        struct Layer {
            qreal width;
            QColor from;
            QColor to;
        };
        std::vector<Layer> layers;
        for (const auto& [width, alpha] : {std::pair{26, 18}, {21, 28}, {17, 43}, {14, 61}}) {
            QColor c = glow;
            c.setAlpha(alpha);
            layers.push_back({width * k, c, c});
        }
        layers.push_back({12 * k, core_low, core_high});
        // The dial's box corner for its widest layer, placed so that the end falls where the row says in
        // a tile of the window's grid; every layer's box is about the same centre.
        const ArcLook widest = arc_look(size, sweep, layers[0].width, 1, layers[0].from, layers[0].to);
        QPointF centre(200.3, 190.6);
        if (end_at.x() >= 0) {
            const qreal a = (widest.end + 150) * M_PI / 180;
            const QPointF end = QPointF(6 * kArcTile, 6 * kArcTile) + end_at;
            centre = end - widest.radius * QPointF(std::cos(a), std::sin(a));
        }
        std::map<std::pair<int, int>, std::vector<float>> angles;
        int tiles = 0, ends = 0;
        for (const Layer& l : layers) {
            const ArcLook look = arc_look(size, sweep, l.width, 1, l.from, l.to);
            const ArcLook whole = arc_look(size, 240, l.width, 1, l.from, l.to);
            const QPointF at = centre - whole.centre;
            for (const ArcTile& t : arc_tiles(whole, at)) {
                QImage full(kArcTile, kArcTile, QImage::Format_ARGB32_Premultiplied);
                if (!paint_arc_tile(full, QPointF(t.corner) - at, whole)) full = QImage();
                QImage painted(kArcTile, kArcTile, QImage::Format_ARGB32_Premultiplied);
                const bool covered = paint_arc_tile(painted, QPointF(t.corner) - at, look);
                const QImage made = arc_tile_image(t, full, angles[{t.corner.x(), t.corner.y()}], at, look);
                ++tiles;
                ends += !made.isNull() && made.constBits() != full.constBits();
                const QString where =
                    QString("width %1, tile at %2, %3").arg(l.width).arg(t.corner.x()).arg(t.corner.y());
                QVERIFY2(made.isNull() == !covered, qPrintable(where));
                if (covered) QVERIFY2(made == painted, qPrintable(where));
            }
        }
        // The end falls in at least one tile of each layer unless there is none, or it is the full sweep's.
        QVERIFY(tiles > 0);
        QVERIFY2(sweep == 0 || sweep == 240 || ends >= int(layers.size()), qPrintable(QString::number(ends)));
    }

    // Tiles laid off the box's corner, each shown from its full sweep's pixels, paint exactly what one
    // image of the box does, and a step of the sweep touches only the tiles from the nearer end to the
    // cap past the farther one, yet every pixel that changed.
    void tiles_repaint_only_the_wedge_moved_over_data() {
        QTest::addColumn<qreal>("from");
        QTest::addColumn<qreal>("to");
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QColor>("low");
        QTest::addColumn<QColor>("high");
        QTest::addColumn<int>("most");
        const QColor faint(107, 211, 255, 18), core_low(0x00, 0xb9, 0xec), core_high(0x6b, 0xd3, 0xff);
        QTest::newRow("a small step up")
            << 100.0 << 104.0 << QPointF(40.25, 17.5) << 26.0 << faint << faint << 4;
        QTest::newRow("a step down over the top")
            << 150.0 << 95.0 << QPointF(3, 9) << 26.0 << faint << faint << 11;
        QTest::newRow("from nothing") << 0.0 << 20.0 << QPointF(0.5, 0.5) << 26.0 << faint << faint << 8;
        QTest::newRow("back to nothing") << 20.0 << 0.0 << QPointF(0.5, 0.5) << 26.0 << faint << faint << 8;
        QTest::newRow("to the full sweep") << 230.0 << 240.0 << QPointF(12, 0) << 26.0 << faint << faint << 4;
        QTest::newRow("gradient core, an eased last step")
            << 136.0 << 136.07 << QPointF(7.5, 3) << 12.0 << core_low << core_high << 2;
        QTest::newRow("gradient core, a sliver")
            << 1.0 << 2.5 << QPointF(0, 0) << 12.0 << core_low << core_high << 4;
    }

    void tiles_repaint_only_the_wedge_moved_over() {
        QFETCH(qreal, from);
        QFETCH(qreal, to);
        QFETCH(QPointF, at);
        QFETCH(qreal, width);
        QFETCH(QColor, low);
        QFETCH(QColor, high);
        QFETCH(int, most);
        const ArcLook before = arc_look(264, from, width, 1, low, high);
        const ArcLook after = arc_look(264, to, width, 1, low, high);
        const ArcLook whole = arc_look(264, 240, width, 1, low, high);
        const std::vector<ArcTile> tiles = arc_tiles(whole, at);
        // One image of the window's device pixels from the one holding the box's corner.
        const QPoint first(int(std::floor(at.x())), int(std::floor(at.y())));
        QImage old_whole(292, 292, QImage::Format_ARGB32_Premultiplied);
        QImage new_whole(292, 292, QImage::Format_ARGB32_Premultiplied);
        paint_arc_tile(old_whole, QPointF(first) - at, before);
        paint_arc_tile(new_whole, QPointF(first) - at, after);
        QImage stitched(292, 292, QImage::Format_ARGB32_Premultiplied);
        stitched.fill(Qt::transparent);
        int touched = 0;
        const TouchedSpan span = touched_span(before.end, after.end, after, at);
        for (const ArcTile& t : tiles) {
            QImage full(kArcTile, kArcTile, QImage::Format_ARGB32_Premultiplied);
            if (!paint_arc_tile(full, QPointF(t.corner) - at, whole)) full = QImage();
            std::vector<float> angles;
            const QImage tile = arc_tile_image(t, full, angles, at, after);
            const bool moved = arc_tile_touched(t, span);
            touched += moved;
            for (int y = 0; y < kArcTile; ++y) {
                for (int x = 0; x < kArcTile; ++x) {
                    const QPoint p = t.corner + QPoint(x, y) - first;
                    if (!new_whole.rect().contains(p)) continue;
                    stitched.setPixel(p, tile.isNull() ? 0 : tile.pixel(x, y));
                    if (!moved && old_whole.pixel(p) != new_whole.pixel(p))
                        QFAIL(qPrintable(
                            QString("a changed pixel at %1, %2 in an untouched tile").arg(p.x()).arg(p.y())));
                }
            }
        }
        QCOMPARE(stitched, new_whole);
        // A ring of 26 px crosses about 36 tiles; a step touches those its moving end and cap pass, and
        // past the farther end only those its cap reaches.
        QVERIFY2(touched > 0 && touched <= most,
                 qPrintable(QString("%1 of %2").arg(touched).arg(tiles.size())));
    }
};

int run_gauge_paths_tests(int argc, char** argv) {
    GaugePathsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "gauge_paths_test.moc"

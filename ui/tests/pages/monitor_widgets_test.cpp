// The Live monitor's widgets over records as the bridge writes them: which parts a metric card holds
// for which fields, its colours, description and column; a health card's colours by tone; the chart's
// curves, marker and path fitting, frame, painted strokes and fade; the process rows' bars, texts and
// labels and the list card's placeholder and spacing; and a gallery of every card state and of the chart.

#include <QAccessible>
#include <QDir>
#include <QFontMetricsF>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQmlComponent>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string_view>
#include <tuple>

#include "bridge/monitor/chart.h"
#include "bridge/monitor/page.h"
#include "globals/chart_path.h"
#include "globals/chart_plot.h"
#include "globals/line_glyphs.h"
#include "globals/row_model.h"
#include "monitor_bridge_global.h"
#include "support/hostile_names.h"
#include "support/suites.h"
#include "widgets/widget_host.h"

namespace monitor = kes::ui::bridge::monitor;
using kes::i18n::Lang;
using kes::ui::globals::MonitorCardData;
using kes::ui::globals::MonitorChartData;

namespace {

class PathReader {
public:
    explicit PathReader(std::string_view text) : text_(text) {}

    void skip_blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == ',' || text_[at_] == '\n'))
            ++at_;
    }
    bool done() {
        skip_blanks();
        return at_ == text_.size();
    }
    char command() { return text_[at_++]; }
    // The next number, or none where something else stands.
    std::optional<double> number() {
        skip_blanks();
        double value = 0;
        const char* first = text_.data() + at_;
        const auto [end, error] = std::from_chars(first, text_.data() + text_.size(), value);
        if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
        at_ += std::size_t(end - first);
        return value;
    }
    bool numbers(double* out, int count) {
        for (int i = 0; i < count; ++i) {
            const auto value = number();
            if (!value) return false;
            out[i] = *value;
        }
        return true;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// The path a text of absolute M, L, C and Z commands with their numbers describes, as the tests write
// their curves; none for any other text.
std::optional<QPainterPath> parse_chart_path(std::string_view text) {
    QPainterPath path;
    PathReader reader(text);
    bool started = false;
    double n[6];
    while (!reader.done()) {
        const char command = reader.command();
        if (command == 'M' && reader.numbers(n, 2)) {
            path.moveTo(n[0], n[1]);
            started = true;
        } else if (command == 'L' && started && reader.numbers(n, 2)) {
            path.lineTo(n[0], n[1]);
        } else if (command == 'C' && started && reader.numbers(n, 6)) {
            path.cubicTo(n[0], n[1], n[2], n[3], n[4], n[5]);
        } else if (command == 'Z' && started) {
            path.closeSubpath();
        } else {
            return std::nullopt;
        }
    }
    return path;
}

QRectF box(const QQuickItem* item) {
    return item ? QRectF(item->x(), item->y(), item->width(), item->height()) : QRectF(-1, -1, -1, -1);
}

bool active(const QQuickItem* loader) {
    return loader && loader->property("active").toBool();
}

QQuickItem* loaded(const QQuickItem* loader) {
    return loader ? qobject_cast<QQuickItem*>(loader->property("item").value<QObject*>()) : nullptr;
}

// The record the bridge writes before the first reading, as the global starts it.
MonitorCardData fresh_record() {
    MonitorCardData r;
    r.value = "—";
    r.showChart = true;
    return r;
}

// A full minute of a rising and falling reading, with a second series when asked.
monitor::ChartFields charted_fields(bool two_series) {
    monitor::ChartHistory history(false, 100, two_series ? 2 : 1, monitor::ChartKind::Percent);
    for (int i = 0; i < 60; ++i) {
        history.push(0, 50 + 40 * std::sin(i / 6.0));
        if (two_series) history.push(1, 30 + 20 * std::cos(i / 9.0));
    }
    return monitor::update_chart(history, Lang::En);
}

// The chart record of such a minute, as the bridge writes it.
MonitorChartData charted_chart(bool two_series) {
    return monitor::chart_record(charted_fields(two_series));
}

// The card's texts beside such a minute.
MonitorCardData charted_record(bool two_series) {
    MonitorCardData r = fresh_record();
    r.value = "43";
    r.unit = "%";
    r.detail = "Intel(R) Core(TM) i7-1165G7 @ 2.80GHz";
    r.chartLabel = QString::fromStdString(charted_fields(two_series).label);
    return r;
}

struct CardHost {
    WidgetHost host;
    QQuickItem* card = nullptr;

    CardHost(const QString& properties, QSize size = QSize(380, 260)) {
        card = host.load("MetricCard",
                         QString("width: %1; height: %2; title: \"Processor\"; iconKey: \"cpu\"; %3")
                             .arg(size.width() - 40)
                             .arg(size.height() - 40)
                             .arg(properties),
                         size);
    }
    void show(const MonitorCardData& record, const MonitorChartData& chart = charted_chart(false)) {
        card->setProperty("record", QVariant::fromValue(record));
        card->setProperty("chart", QVariant::fromValue(chart));
    }
    QQuickItem* part(const char* name) const { return host.part(name); }
    QString description() const { return host.accessible()->text(QAccessible::Description); }
};

// An item's accessibility attachment: it sends the screen reader an event each time it signals a new
// name or description.
QObject* accessibility_of(QObject* item) {
    for (QObject* child : item->children())
        if (QByteArrayView(child->metaObject()->className()) == "QQuickAccessibleAttached") return child;
    return nullptr;
}

// The largest difference of any channel between two images of one size.
using ProcessRows = kes::ui::globals::RowModel<kes::ui::globals::ProcessRowData>;

// A process list card of the height in a window of its own, showing a row model that holds the rows;
// none, with the host's error, when the window can't be shown.
ProcessRows* show_process_card(WidgetHost& host, int height,
                               const QList<kes::ui::globals::ProcessRowData>& rows = {}) {
    const QString window = QString("import QtQuick\nimport Kestrune\nWindow {\n width: 360; height: %1\n"
                                   " ProcessListCard { objectName: \"subject\"; width: 320; height: %2 }\n}")
                               .arg(height + 40)
                               .arg(height);
    if (!host.show_window(window)) return nullptr;
    auto* model = new ProcessRows();
    model->setParent(host.subject());
    model->sync_rows(rows);
    host.subject()->setProperty("processRows", QVariant::fromValue<QObject*>(model));
    return model;
}

int largest_difference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int shift : {0, 8, 16, 24})
                largest = std::max(largest, std::abs(int(a.pixel(x, y) >> shift & 0xff) -
                                                     int(b.pixel(x, y) >> shift & 0xff)));
    return largest;
}

// The curves painted whole and in spans of 5, 7 and 11 pixel columns in turn, each onto a transparent
// image of the chart's size: at a fractional pixel ratio some span edges are columns whose place in the
// painter's units does not map back to them exactly.
struct PaintedBothWays {
    QImage blank;
    QImage whole;
    QImage spans;
};

PaintedBothWays paint_whole_and_in_spans(const kes::ui::globals::ChartCurves& curves,
                                         const kes::ui::globals::ChartPlotLook& look, const QRectF& plot,
                                         qreal bottom, qreal dpr) {
    PaintedBothWays painted;
    painted.blank =
        QImage(int((plot.right() + 2) * dpr), int(bottom * dpr), QImage::Format_ARGB32_Premultiplied);
    painted.blank.setDevicePixelRatio(dpr);
    painted.blank.fill(Qt::transparent);
    painted.whole = painted.blank;
    {
        QPainter painter(&painted.whole);
        kes::ui::globals::paint_chart_curves(painter, curves, look, plot.top(), bottom);
    }
    painted.spans = painted.blank;
    {
        QPainter painter(&painted.spans);
        constexpr std::array<int, 3> kWidths{5, 7, 11};
        for (int from = 0, k = 0; from < painted.spans.width(); ++k) {
            const int to = from + kWidths[std::size_t(k % 3)];
            kes::ui::globals::paint_chart_curves(painter, curves, look, plot.top(), bottom, from / dpr,
                                                 to / dpr);
            from = to;
        }
    }
    return painted;
}

// The pixels where two images of one size differ in a channel by more than BY.
int pixels_off(const QImage& a, const QImage& b, int by) {
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            for (int shift : {0, 8, 16, 24})
                if (std::abs(int(a.pixel(x, y) >> shift & 0xff) - int(b.pixel(x, y) >> shift & 0xff)) > by) {
                    ++count;
                    break;
                }
    return count;
}

QImage grab_item(QQuickItem* item) {
    const QImage shot = item->window()->grabWindow();
    return shot.copy(item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect());
}

// Anything but the window's background.
bool inked(const QImage& image, int x, int y) {
    return image.pixel(x, y) != 0xff0f1419;
}

int inked_rows(const QImage& image, int column) {
    int rows = 0;
    for (int y = 0; y < image.height(); ++y)
        rows += inked(image, column, y);
    return rows;
}

} // namespace

// A chart's curves counting the times they are painted.
class CountedPlot final : public kes::ui::globals::ChartPlot {
public:
    using ChartPlot::ChartPlot;
    int painted = 0;
    void paint(QPainter* painter) override {
        ++painted;
        ChartPlot::paint(painter);
    }
};

// How far, in levels a channel, the lines laid from their covered parts may lie from the toolkit's fill,
// which rounds its outlines' points to fixed fractions of a pixel.
constexpr int kLineLevels = 4;

// Curves of every kind at two pixel ratios, for the charts' own fills to be checked against the toolkit's.
void curve_rows() {
    QTest::addColumn<QList<double>>("readings"); // NaN for a missing reading
    QTest::addColumn<qreal>("dpr");
    const double gap = std::nan("");
    QList<double> flat(60, 50.0);
    QList<double> zero(60, 0.0);
    QList<double> steep;
    QList<double> peak(60, 10.0);
    QList<double> gaps;
    QList<double> random;
    std::uint32_t seed = 12345;
    for (int i = 0; i < 60; ++i) {
        steep << (i % 2 ? 100.0 : 0.0);
        gaps << ((i / 7) % 2 ? gap : 40 + 30 * std::sin(i * 0.7));
        seed = seed * 1664525u + 1013904223u;
        random << double(seed >> 8) / double(1u << 24) * 100;
    }
    peak[30] = 100;
    const QList<std::pair<const char*, QList<double>>> curves{{"flat", flat},   {"zero", zero},
                                                              {"steep", steep}, {"peak at the top", peak},
                                                              {"gaps", gaps},   {"random", random}};
    for (const auto& [name, readings] : curves)
        for (const qreal dpr : {1.0, 1.75, 2.0})
            QTest::newRow(qPrintable(QString("%1 at %2x").arg(name).arg(dpr))) << readings << dpr;
    QTest::newRow("three readings") << QList<double>{20, 90, 60} << 1.0;
}

class MonitorWidgetsTest : public QObject {
    Q_OBJECT

private slots:
    // ---- The chart's curves ----

    // A minute's curve is painted as straight segments, at most one a pixel column, from its first point
    // to its last: the line gets no more segments than the chart is wide, however steep the curve, and
    // the segments stay within half a pixel of the curve where the readings are a few pixels apart.
    void column_polyline_takes_a_point_a_column_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("tolerance"); // px off the curve; 0 where the readings are too close
        QTest::newRow("narrow") << qreal(40) << qreal(0);
        QTest::newRow("wide card") << qreal(311) << qreal(0.5);
        QTest::newRow("full screen") << qreal(1400) << qreal(0.5);
    }

    void column_polyline_takes_a_point_a_column() {
        QFETCH(qreal, width);
        QFETCH(qreal, tolerance);
        std::vector<kes::ui::bridge::monitor::Point> points;
        for (int i = 0; i < 60; ++i)
            points.push_back({i * 1000.0 / 59, 500 + 450 * std::sin(i / 2.0)});
        const QPainterPath fitted = kes::ui::globals::fit_chart_path(
            kes::ui::bridge::monitor::curve(points), QRectF(0, 0, 1000, 1000), QRectF(1, 1, width, 131));
        const QPolygonF flat = kes::ui::globals::column_polyline(fitted);
        QVERIFY(flat.size() >= 2);
        QCOMPARE(flat.first(), QPointF(fitted.elementAt(0)));
        QCOMPARE(flat.last(), fitted.currentPosition());
        QVERIFY(flat.size() - 1 <= std::ceil(width) + 1);
        for (qsizetype i = 1; i + 1 < flat.size(); ++i)
            QVERIFY(std::floor(flat[i].x()) > std::floor(flat[i - 1].x()));
        if (tolerance > 0) {
            // Qt's own flattening of the curve at 16 times the size, against the segment under each of
            // its points.
            const QPolygonF fine = QTransform::fromScale(1.0 / 16, 1.0 / 16)
                                       .map(fitted.toSubpathPolygons(QTransform::fromScale(16, 16)).first());
            for (const QPointF& on : fine) {
                qsizetype i = 1;
                while (i + 1 < flat.size() && flat[i].x() < on.x())
                    ++i;
                const QPointF a = flat[i - 1], b = flat[i];
                const qreal y =
                    b.x() == a.x() ? b.y() : a.y() + (b.y() - a.y()) * (on.x() - a.x()) / (b.x() - a.x());
                QVERIFY2(qAbs(y - on.y()) <= tolerance, qPrintable(QString("at x %1").arg(on.x())));
            }
        }
        const QPainterPath gap = *parse_chart_path("M0 700 L1000 700");
        QCOMPARE(kes::ui::globals::column_polyline(gap), QPolygonF({{0, 700}, {1000, 700}}));
        QCOMPARE(kes::ui::globals::column_polyline(*parse_chart_path("M1000 880")), QPolygonF({{1000, 880}}));
        QVERIFY(kes::ui::globals::column_polyline(QPainterPath()).isEmpty());
    }

    // The curves come from the paths of a record, fitted onto the plot box, and the marker from its dot;
    // the fade reaches its bottom under a line of two points or more. The empty record, which stands in
    // before the first reading, shows nothing.
    void chart_plot_takes_its_curves_from_the_record() {
        WidgetHost host;
        QQuickItem* plot =
            host.load("ChartPlot", "width: 202; height: 54; plot: Qt.rect(1, 1, 200, 50); fadeBottom: 54",
                      QSize(300, 200));
        QVERIFY2(plot, qPrintable(host.error));
        MonitorChartData r;
        r.linePath = *parse_chart_path("M0 0 L1000 1000");
        r.secondPath = *parse_chart_path("M0 1000 L500 0");
        plot->setProperty("chart", QVariant::fromValue(r));
        QCOMPARE(plot->property("lineBounds").toRectF(), QRectF(1, 1, 200, 50));
        QCOMPARE(plot->property("secondBounds").toRectF(), QRectF(1, 1, 100, 50));
        QCOMPARE(plot->property("fillBounds").toRectF(), QRectF(1, 1, 200, 53));
        QVERIFY(plot->property("markerBounds").toRectF().isNull());
        plot->setProperty("plot", QRectF(1, 1, 100, 20));
        QCOMPARE(plot->property("lineBounds").toRectF(), QRectF(1, 1, 100, 20));
        QCOMPARE(plot->property("fillBounds").toRectF(), QRectF(1, 1, 100, 53));
        r.linePath = *parse_chart_path("M1000 500");
        r.secondPath = QPainterPath();
        r.dotX = 1;
        r.dotY = 0.5;
        r.hasDot = true;
        plot->setProperty("chart", QVariant::fromValue(r));
        QCOMPARE(plot->property("lineBounds").toRectF(), QRectF(101, 11, 0, 0));
        QVERIFY(plot->property("secondBounds").toRectF().isNull());
        QVERIFY(plot->property("fillBounds").toRectF().isNull());
        QCOMPARE(plot->property("markerBounds").toRectF(), QRectF(95, 5, 12, 12));
        plot->setProperty("chart", QVariant::fromValue(MonitorChartData()));
        for (const char* bounds : {"lineBounds", "secondBounds", "fillBounds", "markerBounds"})
            QVERIFY(plot->property(bounds).toRectF().isNull());
    }

    // A tick that brings the curves the chart already shows leaves them out of the next frame, whether
    // or not the marker moves.
    void chart_plot_paints_again_only_for_new_curves_data() {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("second");
        QTest::addColumn<double>("dotY");
        QTest::addColumn<bool>("painted");
        QTest::newRow("the same record") << "M0 1000 L1000 0"
                                         << "M0 0 L1000 1000" << 0.0 << false;
        QTest::newRow("a moved line") << "M0 900 L1000 100"
                                      << "M0 0 L1000 1000" << 0.0 << true;
        QTest::newRow("a moved second line") << "M0 1000 L1000 0"
                                             << "M0 100 L1000 900" << 0.0 << true;
        QTest::newRow("a moved marker") << "M0 1000 L1000 0"
                                        << "M0 0 L1000 1000" << 0.5 << false;
    }

    void chart_plot_paints_again_only_for_new_curves() {
        QFETCH(QString, line);
        QFETCH(QString, second);
        QFETCH(double, dotY);
        QFETCH(bool, painted);
        QQuickWindow quick;
        quick.resize(240, 120);
        auto* plot = new CountedPlot(quick.contentItem());
        plot->setSize(QSizeF(202, 104));
        plot->setPlot(QRectF(1, 1, 200, 100));
        plot->setFadeBottom(104);
        plot->setLineColor(Qt::white);
        plot->setSecondColor(Qt::gray);
        plot->setMarkerDot(Qt::white);
        MonitorChartData r;
        r.linePath = *parse_chart_path("M0 1000 L1000 0");
        r.secondPath = *parse_chart_path("M0 0 L1000 1000");
        r.dotX = 1;
        r.hasDot = true;
        plot->setChart(r);
        int frames = 0;
        connect(&quick, &QQuickWindow::frameSwapped, this, [&] { ++frames; });
        quick.show();
        QVERIFY(QTest::qWaitForWindowExposed(&quick));
        QTRY_VERIFY(plot->painted > 0 && frames > 0);
        const int before = plot->painted;
        r.linePath = *parse_chart_path(line.toStdString());
        r.secondPath = *parse_chart_path(second.toStdString());
        r.dotY = dotY;
        plot->setChart(r);
        // Something else in the window changes, so a frame comes either way.
        const int drawn = frames;
        quick.setColor(Qt::darkBlue);
        QTRY_VERIFY(frames > drawn);
        QCOMPARE(plot->painted > before, painted);
    }

    // The plot's image holds the frame under the curves and is opaque in the card's colour: each grid
    // line, dashed 3 px on and 3 off, lies across its band and the row below at half strength, the
    // baseline fills its band, as when each line was a painted item of its own.
    void live_chart_draws_its_frame_in_the_plot() {
        WidgetHost host;
        QQuickItem* chart = host.load("LiveChart", "width: 300; height: 120", QSize(340, 160));
        QVERIFY2(chart, qPrintable(host.error));
        QCoreApplication::processEvents();
        const QImage shot = grab_item(chart);
        const QColor card("#1c2025");
        // The frame colour #3e4853 at half strength over the card, to a rounding step.
        const auto half = [](const QColor& c) {
            return qAbs(c.red() - 0x2d) <= 1 && qAbs(c.green() - 0x34) <= 1 && qAbs(c.blue() - 0x3c) <= 1;
        };
        const auto pattern = [&](int y) {
            QString marks;
            for (int x = 0; x < 12; ++x) {
                const QColor seen = shot.pixelColor(x, y);
                marks += seen == card ? '.' : half(seen) ? 'x' : '-';
            }
            return marks;
        };
        // The first dash starts half a pixel in.
        for (const int row : {16, 17, 68, 69})
            QCOMPARE(pattern(row), QString("-xx...xxx..."));
        for (const int row : {15, 18, 67, 70, 118})
            QCOMPARE(pattern(row), QString("............"));
        for (const int x : {0, 150, 299})
            QCOMPARE(shot.pixelColor(x, 119), QColor("#3e4853"));
        // Opaque over a window of another colour.
        QCOMPARE(shot.pixelColor(150, 40), card);
        QQuickItem* curves = host.part("liveChartCurves");
        QVERIFY(curves->property("fillColor").value<QColor>() == card);
        QVERIFY(curves->flags() & QQuickItem::ItemHasContents);
    }

    // A busy processor's jagged minute: its fade and its line, painted piece by piece, show the pixels of
    // each shape filled whole, to a rounding step; a piece missed or overlapping would differ by far more.
    void chart_curves_paint_as_their_whole_shapes() {
        monitor::ChartHistory history(false, 100, 1, monitor::ChartKind::Percent);
        for (int i = 0; i < 60; ++i)
            history.push(0, 50 + 45 * std::sin(i * 2.3));
        const monitor::ChartFields fields = monitor::update_chart(history, Lang::En);
        const QRectF plot(1, 1, 311, 131);
        const qreal bottom = plot.bottom() + 3;
        const kes::ui::globals::ChartCurves curves =
            kes::ui::globals::fit_chart_curves(fields.line_path, QPainterPath(), plot, bottom);
        const QColor fade_top(0x6b, 0xd3, 0xff, 66);
        const QColor line_colour(0x6b, 0xd3, 0xff);
        const auto blank = [&] {
            QImage image(int(plot.right()) + 2, int(bottom), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            return image;
        };
        QImage pieces = blank();
        QImage whole = blank();
        {
            kes::ui::globals::ChartPlotLook look;
            look.fill_top = fade_top;
            QPainter painter(&pieces);
            kes::ui::globals::paint_chart_curves(painter, curves, look, plot.top(), bottom);
        }
        {
            QLinearGradient fade(0, plot.top(), 0, bottom);
            fade.setColorAt(0, fade_top);
            fade.setColorAt(1, Qt::transparent);
            QPainter painter(&whole);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fade);
            painter.drawPolygon(curves.fill);
        }
        QVERIFY(largest_difference(pieces, whole) <= 3);

        pieces = blank();
        whole = blank();
        {
            kes::ui::globals::ChartPlotLook look;
            look.line_color = line_colour;
            QPainter painter(&pieces);
            kes::ui::globals::paint_chart_curves(painter, curves, look, plot.top(), bottom);
        }
        {
            QPainter painter(&whole);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(line_colour);
            painter.drawPath(kes::ui::globals::line_shape(curves.line, 2));
        }
        QVERIFY(largest_difference(pieces, whole) <= 3);
        // Round at its ends and joins, as the toolkit's stroke is: near it where a cap or a join of
        // another shape would lie whole pixels off.
        QImage stroked = blank();
        {
            QPainter painter(&stroked);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(line_colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            painter.drawPolyline(curves.line);
        }
        QVERIFY(largest_difference(pieces, stroked) <= 128);
        // Round at its ends: the cap reaches half the width past the newest point, on its row.
        const QPointF newest = curves.line.last();
        QVERIFY(qAlpha(pieces.pixel(int(newest.x()), int(newest.y()))) > 0xc0);
        QVERIFY(qAlpha(pieces.pixel(int(newest.x() + 0.9), int(newest.y()))) > 0x20);
    }

    // The fade is worked out column by column: painted in spans of columns it is the fade painted whole,
    // byte for byte, so a scrolled chart shows what a chart painted whole shows; and it lies within a few
    // levels of the toolkit's own antialiased fill of the same shape, on curves of every kind and at two
    // pixel ratios.
    void chart_fade_is_the_shape_under_the_line_data() { curve_rows(); }

    void chart_fade_is_the_shape_under_the_line() {
        QFETCH(QList<double>, readings);
        QFETCH(qreal, dpr);
        monitor::ChartHistory history(false, 100, 1, monitor::ChartKind::Percent);
        for (const double reading : readings)
            history.push(0, std::isnan(reading) ? monitor::Reading() : monitor::Reading(reading));
        const monitor::ChartFields fields = monitor::update_chart(history, Lang::En);
        const QRectF plot(1.3, 1, 311, 131);
        const qreal bottom = plot.bottom() + 3;
        const auto curves =
            kes::ui::globals::fit_chart_curves(fields.line_path, QPainterPath(), plot, bottom);
        QVERIFY(curves.line.size() >= 2);
        kes::ui::globals::ChartPlotLook look;
        look.fill_top = QColor(0x6b, 0xd3, 0xff, 66);
        look.fill_bottom = QColor(0x6b, 0xd3, 0xff, 8);
        const PaintedBothWays painted = paint_whole_and_in_spans(curves, look, plot, bottom, dpr);
        const QImage& whole = painted.whole;
        QVERIFY(whole != painted.blank);
        QCOMPARE(largest_difference(painted.spans, whole), 0);
        QImage toolkit = painted.blank;
        {
            QLinearGradient fade(0, plot.top(), 0, bottom);
            fade.setColorAt(0, look.fill_top);
            fade.setColorAt(1, look.fill_bottom);
            QPainter painter(&toolkit);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fade);
            painter.drawPolygon(curves.fill);
        }
        QVERIFY2(largest_difference(whole, toolkit) <= 2,
                 qPrintable(QString("off by %1").arg(largest_difference(whole, toolkit))));
    }

    // The lines are laid from their shapes' covered part of each pixel: painted in spans of columns they
    // are the lines painted whole, byte for byte, so a scrolled chart shows what a chart painted whole
    // shows; and they lie within a few levels of the toolkit's antialiased fill of the same round
    // shapes.
    void chart_lines_are_their_round_shapes_data() { curve_rows(); }

    void chart_lines_are_their_round_shapes() {
        QFETCH(QList<double>, readings);
        QFETCH(qreal, dpr);
        monitor::ChartHistory history(false, 100, 2, monitor::ChartKind::Percent);
        for (qsizetype i = 0; i < readings.size(); ++i) {
            const double reading = readings[i];
            history.push(0, std::isnan(reading) ? monitor::Reading() : monitor::Reading(reading));
            history.push(1, std::isnan(reading) ? monitor::Reading() : monitor::Reading(100 - reading / 2));
        }
        const monitor::ChartFields fields = monitor::update_chart(history, Lang::En);
        const QRectF plot(1.3, 1, 311, 131);
        const qreal bottom = plot.bottom() + 3;
        const auto curves =
            kes::ui::globals::fit_chart_curves(fields.line_path, fields.second_path, plot, bottom);
        QVERIFY(curves.line.size() >= 2);
        kes::ui::globals::ChartPlotLook look;
        look.line_color = QColor(0x6b, 0xd3, 0xff);
        look.second_color = QColor(0xbd, 0xc8, 0xd5, 178);
        const PaintedBothWays painted = paint_whole_and_in_spans(curves, look, plot, bottom, dpr);
        const QImage& whole = painted.whole;
        QVERIFY(whole != painted.blank);
        QCOMPARE(largest_difference(painted.spans, whole), 0);
        QImage toolkit = painted.blank;
        {
            QPainter painter(&toolkit);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(look.second_color);
            painter.drawPath(kes::ui::globals::line_shape(curves.second, look.second_width));
            painter.setBrush(look.line_color);
            painter.drawPath(kes::ui::globals::line_shape(curves.line, look.line_width));
        }
        const int off = largest_difference(whole, toolkit);
        QVERIFY2(off <= kLineLevels,
                 qPrintable(QString("off by %1 in %2 pixels").arg(off).arg(pixels_off(whole, toolkit, 2))));
    }

    // A tick that moves a full minute on by one reading moves every point it keeps by the same whole
    // number of pixels, 5 or 6 for slots of 311 / 59 px: the minute spans the plot, moved right by at most
    // half a pixel. The chart so scrolls its curves' image and paints only what changed, and each tick's
    // picture is the one the chart painted whole shows, also where two ticks come before one frame and
    // name some of the same columns.
    void chart_plot_scrolls_by_whole_pixels_data() {
        QTest::addColumn<int>("ticks"); // between two frames
        QTest::newRow("a frame each tick") << 1;
        QTest::newRow("two ticks a frame") << 2;
    }

    void chart_plot_scrolls_by_whole_pixels() {
        QFETCH(int, ticks);
        monitor::ChartHistory history(false, 100, 2, monitor::ChartKind::Percent);
        const auto push = [&](int i) {
            history.push(0, 50 + 45 * std::sin(i * 2.3));
            history.push(1, 50 + 30 * std::sin(i * 0.4));
        };
        const auto record = [&] {
            const monitor::ChartFields fields = monitor::update_chart(history, Lang::En);
            MonitorChartData r;
            r.linePath = fields.line_path;
            r.secondPath = fields.second_path;
            return r;
        };
        for (int i = 0; i < 60; ++i)
            push(i);
        const QRectF box(1, 1, 311, 131);
        const MonitorChartData before = record();
        QCOMPARE(kes::ui::globals::slot_count(before.linePath, before.secondPath), 60);
        for (const qint64 phase : {qint64(0), qint64(7), qint64(100000)}) {
            const kes::ui::globals::SlotColumns columns{60, phase, 1};
            const auto curves =
                kes::ui::globals::fit_chart_curves(before.linePath, QPainterPath(), box, 135, columns);
            QVERIFY(qAbs(curves.line.first().x() - box.left()) <= 0.5);
            QVERIFY(qAbs(curves.line.last().x() - curves.line.first().x() - box.width()) < 1e-6);
        }
        push(60);
        const MonitorChartData after = record();
        const kes::ui::globals::SlotColumns at{60, 41, 1};
        const kes::ui::globals::SlotColumns next{60, 42, 1};
        const int shift = kes::ui::globals::slot_shift(next, box.width());
        QVERIFY(shift == 5 || shift == 6);
        const QPolygonF old_line =
            kes::ui::globals::fit_chart_curves(before.linePath, QPainterPath(), box, 135, at).line;
        const QPolygonF new_line =
            kes::ui::globals::fit_chart_curves(after.linePath, QPainterPath(), box, 135, next).line;
        // Away from the ends, where the smoothing of the newest and the oldest readings changes the curve.
        int inside = 0;
        int kept = 0;
        for (const QPointF& point : new_line) {
            if (point.x() < 40 || point.x() > 260) continue;
            ++inside;
            const QPointF was = point + QPointF(shift, 0);
            kept += std::any_of(old_line.begin(), old_line.end(), [&](const QPointF& p) {
                return qAbs(p.x() - was.x()) < 0.01 && qAbs(p.y() - was.y()) < 0.01;
            });
        }
        QVERIFY(inside > 30);
        QCOMPARE(kept, inside);

        // One chart scrolled tick after tick, another painted whole at each, by a change of look and back.
        const auto make = [](kes::ui::globals::ChartPlot& plot) {
            plot.setSize(QSizeF(313, 135));
            plot.setPlot(QRectF(1, 1, 311, 131));
            plot.setFadeBottom(135);
            plot.setLineColor(QColor(0x6b, 0xd3, 0xff));
            plot.setSecondColor(QColor(0xbd, 0xc8, 0xd5, 178));
            plot.setFillTop(QColor(0x6b, 0xd3, 0xff, 66));
        };
        const auto shot = [](kes::ui::globals::ChartPlot& plot) {
            QImage image(313, 135, QImage::Format_ARGB32_Premultiplied);
            image.fill(QColor("#1c2025"));
            QPainter painter(&image);
            plot.paint(&painter);
            return image;
        };
        QImage blank(313, 135, QImage::Format_ARGB32_Premultiplied);
        blank.fill(QColor("#1c2025"));
        kes::ui::globals::ChartPlot scrolled;
        kes::ui::globals::ChartPlot whole;
        make(scrolled);
        make(whole);
        scrolled.setChart(after);
        whole.setChart(after);
        shot(scrolled);
        shot(whole);
        for (int i = 61; i < 121; i += ticks) {
            MonitorChartData r;
            for (int k = 0; k < ticks; ++k) {
                push(i + k);
                r = record();
                scrolled.setChart(r);
                whole.setChart(r);
            }
            whole.setLineWidth(3);
            whole.setLineWidth(2);
            const QImage seen = shot(scrolled);
            const QImage expected = shot(whole);
            // A pixel is painted once, whole or in a changed column, then only moved: the two differ by
            // the rounding of a piece's edge, a few levels in a few pixels, which never add up.
            QVERIFY2(largest_difference(seen, expected) <= 12, qPrintable(QString("tick %1").arg(i)));
            QVERIFY2(pixels_off(seen, expected, 2) <= 40, qPrintable(QString("tick %1").arg(i)));
            QVERIFY(seen != blank);
        }
    }

    // A tick paints its few columns from only the points of the curves that reach them, fitted alone:
    // they are the whole curves' own points, bit for bit, and paint those columns byte for byte as the
    // whole curves do, at the newest end, the oldest and between, as the minute fills, once it is full,
    // across a rescale and across a gap, also where a slot is narrower than a pixel. Columns too many
    // for one piece are left to the whole fit.
    void chart_curves_near_columns_are_the_whole_curves_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<qreal>("dpr");
        QTest::newRow("1x") << qreal(311) << 1.0;
        QTest::newRow("1.5x") << qreal(311) << 1.5;
        QTest::newRow("2x") << qreal(311) << 2.0;
        QTest::newRow("narrow") << qreal(40) << 1.0;
    }

    void chart_curves_near_columns_are_the_whole_curves() {
        QFETCH(qreal, width);
        QFETCH(qreal, dpr);
        namespace globals = kes::ui::globals;
        monitor::ChartHistory history(true, 1000, 2, monitor::ChartKind::Rate);
        const QRectF plot(1, 1, width, 131);
        const qreal bottom = plot.bottom() + 3;
        globals::ChartPlotLook look;
        look.line_color = QColor(0x6b, 0xd3, 0xff);
        look.second_color = QColor(0xbd, 0xc8, 0xd5, 178);
        look.fill_top = QColor(0x6b, 0xd3, 0xff, 66);
        look.fill_bottom = QColor(0x6b, 0xd3, 0xff, 8);
        const qreal reach = std::max(look.line_width, look.second_width);
        const auto same_run = [](const QPolygonF& part, const QPolygonF& whole) {
            const auto bitwise = [](QPointF a, QPointF b) { return a.x() == b.x() && a.y() == b.y(); };
            for (qsizetype at = 0; at + part.size() <= whole.size(); ++at)
                if (std::equal(part.begin(), part.end(), whole.begin() + at, bitwise)) return true;
            return false;
        };
        const auto painted = [&](const globals::ChartCurves& curves, qreal from, qreal to) {
            QImage image(int((plot.right() + 2) * dpr), int(bottom * dpr),
                         QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(dpr);
            image.fill(Qt::transparent);
            QPainter painter(&image);
            globals::paint_chart_curves(painter, curves, look, plot.top(), bottom, from, to);
            return image;
        };
        int parts = 0;
        for (int tick = 0; tick < 130; ++tick) {
            // A peak past the scale at 70 rescales the minute; 90 to 96 bring no reading.
            const bool gap = tick >= 90 && tick < 97;
            history.push(0,
                         gap ? monitor::Reading()
                             : monitor::Reading(500 + 400 * std::sin(tick * 2.3) + (tick == 70 ? 4000 : 0)));
            history.push(1, gap ? monitor::Reading() : monitor::Reading(500 + 300 * std::sin(tick * 0.4)));
            const monitor::ChartFields fields = monitor::update_chart(history, Lang::En);
            const globals::SlotColumns columns{globals::slot_count(fields.line_path, fields.second_path),
                                               tick, dpr};
            if (columns.count < 2) continue;
            const globals::ChartCurves whole =
                globals::fit_chart_curves(fields.line_path, fields.second_path, plot, bottom, columns);
            const qreal newest = whole.line.last().x();
            const qreal oldest = whole.line.first().x();
            for (const auto& [from, to] :
                 {std::pair{newest - 20, newest + 6}, std::pair{oldest - 6, oldest + 15},
                  std::pair{plot.center().x() - 2, plot.center().x() + 3}}) {
                const QString at = QString("tick %1, columns %2 to %3").arg(tick).arg(from).arg(to);
                const std::optional<globals::ChartCurves> near = globals::fit_chart_curves_near(
                    fields.line_path, fields.second_path, plot, bottom, columns, reach, from, to);
                QVERIFY2(near, qPrintable(at));
                QVERIFY2(same_run(near->line, whole.line), qPrintable(at));
                QVERIFY2(same_run(near->second, whole.second), qPrintable(at));
                QVERIFY2(near->line.size() >= 2, qPrintable(at));
                parts += near->line.size() < whole.line.size();
                QVERIFY2(painted(*near, from, to) == painted(whole, from, to), qPrintable(at));
            }
        }
        QVERIFY(parts > 0);

        const monitor::ChartFields fields = monitor::update_chart(history, Lang::En);
        const globals::SlotColumns columns{60, 7, dpr};
        QVERIFY(globals::fit_chart_curves_near(fields.line_path, fields.second_path, plot, bottom, columns,
                                               reach, 100, 100 + 65) == std::nullopt);
    }

    // The fade is strongest at the plot's top edge and gone at the item's bottom; the main line is drawn
    // over the second where they cross, each at its own width.
    void chart_plot_paints_the_fade_then_the_lines() {
        WidgetHost host;
        QQuickItem* plot =
            host.load("ChartPlot",
                      "width: 202; height: 104; plot: Qt.rect(1, 1, 200, 100); fadeBottom: 104; "
                      "fillTop: \"#ff6bd3ff\"; fillBottom: \"#006bd3ff\"",
                      QSize(240, 160));
        QVERIFY2(plot, qPrintable(host.error));
        MonitorChartData r;
        r.linePath = *parse_chart_path("M0 0 L1000 0");
        plot->setProperty("chart", QVariant::fromValue(r));
        QCoreApplication::processEvents();
        QImage shot = grab_item(plot);
        const auto blue = [&](int y) { return qBlue(shot.pixel(100, y)); };
        QVERIFY(blue(3) > blue(50));
        QVERIFY(blue(50) > blue(100));
        QVERIFY(qAbs(blue(103) - 0x19) < 6);

        plot->setProperty("fillTop", QColor(Qt::transparent));
        plot->setProperty("fillBottom", QColor(Qt::transparent));
        plot->setProperty("lineColor", QColor("#ff0000"));
        plot->setProperty("secondColor", QColor("#00ff00"));
        r.linePath = *parse_chart_path("M0 500 L1000 500");
        r.secondPath = *parse_chart_path("M500 0 L500 1000");
        plot->setProperty("chart", QVariant::fromValue(r));
        QCoreApplication::processEvents();
        shot = grab_item(plot);
        QCOMPARE(inked_rows(shot, 50), 2);
        QCOMPARE(QColor(shot.pixel(101, 51)), QColor("#ff0000"));
        QVERIFY(QColor(shot.pixel(101, 20)).green() > 0x80);
    }

    // ---- Metric card ----

    // A card made over a record the bridge wrote before it shows that record, and then each new one.
    void metric_card_takes_the_record_it_is_made_with() {
        WidgetHost host;
        MonitorCardData r = charted_record(false);
        r.note = "Not available";
        r.tone = 2;
        host.globals.monitorBridge.writeProcessorCard(r);
        QQuickItem* card = host.load(
            "MetricCard", "width: 340; height: 220; record: MonitorBridge.processorCard", QSize(380, 260));
        QVERIFY2(card, qPrintable(host.error));
        QCOMPARE(card->property("noteText").toString(), r.note);
        QCOMPARE(card->property("detailText").toString(), r.detail);
        QCOMPARE(card->property("tone").toInt(), 2);
        QVERIFY(active(host.part("metricMessagePart")));
        QCOMPARE(active(host.part("chartPanelPart")), r.showChart);
        r.note.clear();
        r.value = "44";
        host.globals.monitorBridge.writeProcessorCard(r);
        QCOMPARE(card->property("valueText").toString(), QString("44"));
        QVERIFY(active(host.part("metricValuePart")));
    }

    void metric_card_holds_one_part_per_slot_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("showChart");
        QTest::addColumn<QString>("description");
        QTest::newRow("default record") << ""
                                        << ""
                                        << "" << true << "—. ";
        QTest::newRow("notice") << "Not available"
                                << ""
                                << "" << true
                                << "Not available. Windows isn't reporting graphics memory on this PC.";
        QTest::newRow("a notice of one space")
            << " "
            << ""
            << "" << true << " . Windows isn't reporting graphics memory on this PC.";
        QTest::newRow("one legend") << ""
                                    << "Reading 1.5 MB/s"
                                    << "" << true << "2.0 MB/s. Reading 1.5 MB/s. ";
        QTest::newRow("two legends") << ""
                                     << "Reading 1.5 MB/s"
                                     << "Writing 512 KB/s" << true
                                     << "2.0 MB/s. Reading 1.5 MB/s. Writing 512 KB/s";
        QTest::newRow("second legend alone") << ""
                                             << ""
                                             << "Writing 512 KB/s" << true << "2.0 MB/s. ";
        QTest::newRow("notice and legends") << "Not available"
                                            << "GPU 0 12%"
                                            << "GPU 1 3%" << true << "Not available. GPU 0 12%. GPU 1 3%";
        QTest::newRow("no chart") << ""
                                  << ""
                                  << "" << false << "2.0 MB/s. ";
    }

    void metric_card_holds_one_part_per_slot() {
        QFETCH(QString, note);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(bool, showChart);
        QFETCH(QString, description);
        CardHost c("");
        QVERIFY2(c.card, qPrintable(c.host.error));
        MonitorCardData r = fresh_record();
        const bool fresh = QString(QTest::currentDataTag()) == "default record";
        if (!fresh) {
            r.value = "2.0";
            r.unit = " MB/s";
            r.detail = note.isEmpty() ? QString() : "Windows isn't reporting graphics memory on this PC.";
        }
        r.note = note;
        r.firstLine = first;
        r.secondLine = second;
        r.showChart = showChart;
        c.show(r);
        QCOMPARE(active(c.part("metricValuePart")), note.isEmpty());
        QCOMPARE(active(c.part("metricMessagePart")), !note.isEmpty());
        QCOMPARE(active(c.part("metricCaptionPart")), first.isEmpty());
        QCOMPARE(active(c.part("metricLegendPart")), !first.isEmpty());
        QCOMPARE(active(c.part("metricSecondLegendPart")), !first.isEmpty() && !second.isEmpty());
        QCOMPARE(active(c.part("chartPanelPart")), showChart);
        QCOMPARE(active(c.part("metricChartFiller")), !showChart);
        QCOMPARE(c.description(), description);
        QAccessibleInterface* a = c.host.accessible();
        QCOMPARE(a->role(), QAccessible::Grouping);
        QCOMPARE(a->text(QAccessible::Name), QString("Processor"));
        if (!note.isEmpty()) return;
        QAccessibleInterface* tile = QAccessible::queryAccessibleInterface(loaded(c.part("metricValuePart")));
        QCOMPARE(tile->role(), QAccessible::StaticText);
        QCOMPARE(tile->text(QAccessible::Name), fresh ? QString("—") : QString("2.0 MB/s"));
    }

    // A new record is announced once, with the description of all its new texts, whichever of them
    // changed, never with a description made of some new texts and some old; one that changes none of
    // the described texts is not announced. The texts shown follow the record field by field.
    void metric_card_announces_a_record_once_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("heard");
        QTest::newRow("value and both legends")
            << "3.1"
            << "Reading 2.6 MB/s"
            << "Writing 500 KB/s"
            << "2 MB/s" << QStringList{"3.1 MB/s. Reading 2.6 MB/s. Writing 500 KB/s"};
        QTest::newRow("second legend alone")
            << "2.0"
            << "Reading 1.5 MB/s"
            << "Writing 400 KB/s"
            << "2 MB/s" << QStringList{"2.0 MB/s. Reading 1.5 MB/s. Writing 400 KB/s"};
        QTest::newRow("the chart's caption alone") << "2.0"
                                                   << "Reading 1.5 MB/s"
                                                   << "Writing 512 KB/s"
                                                   << "4 MB/s" << QStringList{};
        QTest::newRow("legends gone") << "2.0"
                                      << ""
                                      << ""
                                      << "2 MB/s" << QStringList{"2.0 MB/s. Disk activity"};
    }

    void metric_card_announces_a_record_once() {
        QFETCH(QString, value);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, label);
        QFETCH(QStringList, heard);
        CardHost c("");
        QVERIFY2(c.card, qPrintable(c.host.error));
        MonitorCardData r = fresh_record();
        r.value = "2.0";
        r.unit = " MB/s";
        r.detail = "Disk activity";
        r.firstLine = "Reading 1.5 MB/s";
        r.secondLine = "Writing 512 KB/s";
        r.chartLabel = "2 MB/s";
        c.show(r);
        QCOMPARE(c.description(), QString("2.0 MB/s. Reading 1.5 MB/s. Writing 512 KB/s"));
        r.value = value;
        r.firstLine = first;
        r.secondLine = second;
        r.chartLabel = label;
        QObject* accessibility = accessibility_of(c.card);
        QVERIFY(accessibility);
        QSignalSpy announced(accessibility, SIGNAL(descriptionChanged()));
        c.card->setProperty("record", QVariant::fromValue(r));
        QCOMPARE(announced.count(), heard.size());
        QCOMPARE(c.description(),
                 heard.isEmpty() ? QString("2.0 MB/s. Reading 1.5 MB/s. Writing 512 KB/s") : heard.back());
        QQuickItem* tile = loaded(c.part("metricValuePart"));
        QVERIFY(tile);
        QCOMPARE(tile->property("value").toString(), value);
        QCOMPARE(WidgetHost::find(c.card, "chartCaption")->property("text").toString(), label);
        if (first.isEmpty()) {
            QCOMPARE(loaded(c.part("metricCaptionPart"))->property("text").toString(), r.detail);
            return;
        }
        QCOMPARE(WidgetHost::find(c.part("metricFirstLegend"), "legendText")->property("text").toString(),
                 first);
        QQuickItem* secondLine = loaded(c.part("metricSecondLegendPart"));
        QVERIFY(secondLine);
        QCOMPARE(WidgetHost::find(secondLine, "legendText")->property("text").toString(), second);
    }

    // Cells stack from 16 px down with 2, 2 and 6 px between them; the chart takes the rest, at least 40.
    void metric_card_stacks_its_column_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("second");
        QTest::addColumn<int>("height");
        QTest::newRow("reading") << "Processor"
                                 << ""
                                 << "" << 260;
        QTest::newRow("notice") << "Graphics card"
                                << "Not available"
                                << "" << 260;
        QTest::newRow("two legends") << "Disk activity"
                                     << ""
                                     << "Writing 512 KB/s" << 260;
        QTest::newRow("wrapped title in a short card") << "Graphics temperature of the second adapter"
                                                       << ""
                                                       << "" << 150;
    }

    void metric_card_stacks_its_column() {
        QFETCH(QString, title);
        QFETCH(QString, note);
        QFETCH(QString, second);
        QFETCH(int, height);
        CardHost c("", QSize(220, height + 40));
        QVERIFY2(c.card, qPrintable(c.host.error));
        c.card->setProperty("title", title);
        MonitorCardData r = charted_record(false);
        r.note = note;
        r.detail = "Windows isn't reporting graphics card activity on this PC.";
        if (!second.isEmpty()) {
            r.firstLine = "Reading 1.5 MB/s";
            r.secondLine = second;
        }
        c.show(r);
        const qreal inner = 180 - 44;
        QQuickItem* header = c.part("metricHeader");
        QCOMPARE(box(header).topLeft(), QPointF(22, 16));
        QCOMPARE(header->width(), inner);
        QVERIFY(header->height() >= 20);
        if (title.size() > 30) QVERIFY(header->height() > 20);
        QQuickItem* value = loaded(c.part(note.isEmpty() ? "metricValuePart" : "metricMessagePart"));
        const qreal valueTop = 16 + header->height() + 2;
        QCOMPARE(value->mapToItem(c.card, QPointF(0, 0)), QPointF(22, valueTop));
        const qreal valueHeight = note.isEmpty() ? 36 : std::ceil(value->implicitHeight());
        QCOMPARE(value->height(), valueHeight);
        QQuickItem* caption = loaded(c.part(second.isEmpty() ? "metricCaptionPart" : "metricLegendPart"));
        const qreal captionTop = valueTop + valueHeight + 2;
        QCOMPARE(caption->mapToItem(c.card, QPointF(0, 0)), QPointF(22, captionTop));
        QCOMPARE(caption->width(), inner);
        QCOMPARE(caption->height(), second.isEmpty() ? std::ceil(caption->implicitHeight()) : 32.0);
        QQuickItem* chart = loaded(c.part("chartPanelPart"));
        const qreal chartTop = captionTop + caption->height() + 6;
        QCOMPARE(box(chart), QRectF(0, 0, inner, qMax(height - 14 - chartTop, 40.0)));
        QCOMPARE(chart->mapToItem(c.card, QPointF(0, 0)), QPointF(22, chartTop));
        QVERIFY(c.card->clip());
    }

    void metric_card_colours_follow_tone_and_accent_data() {
        QTest::addColumn<bool>("accent");
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("caption");
        QTest::newRow("plain") << false << 0 << "#bdc8d5";
        QTest::newRow("good") << false << 1 << "#90d6a2";
        QTest::newRow("attention") << false << 2 << "#eebf73";
        QTest::newRow("other tone") << false << 7 << "#bdc8d5";
        QTest::newRow("accent") << true << 0 << "#bfe9ff";
        QTest::newRow("accent good") << true << 1 << "#90d6a2";
    }

    void metric_card_colours_follow_tone_and_accent() {
        QFETCH(bool, accent);
        QFETCH(int, tone);
        QFETCH(QString, caption);
        CardHost c(QString("accent: %1").arg(accent ? "true" : "false"));
        QVERIFY2(c.card, qPrintable(c.host.error));
        MonitorCardData r = charted_record(false);
        r.tone = tone;
        c.show(r);
        const QString secondary = accent ? "#bfe9ff" : "#bdc8d5";
        QCOMPARE(c.card->property("color").value<QColor>(), QColor(accent ? "#004d64" : "#1c2025"));
        QCOMPARE(c.card->property("radius").toReal(), 28.0);
        QCOMPARE(loaded(c.part("metricCaptionPart"))->property("color").value<QColor>(), QColor(caption));
        QCOMPARE(c.part("metricHeader")->property("color").value<QColor>(), QColor(secondary));
        QQuickItem* tile = loaded(c.part("metricValuePart"));
        QCOMPARE(tile->property("valueColor").value<QColor>(), QColor(accent ? "#ffffff" : "#dee3ea"));
        QCOMPARE(tile->property("unitColor").value<QColor>(), QColor(secondary));
        QCOMPARE(tile->property("valueFontSize").toReal(), 32.0);
        QCOMPARE(c.host.colour("chartCaption"), QColor(secondary));
        QVERIFY(same_colour(c.part("liveChartCurves")->property("frameColor").value<QColor>(),
                            accent ? tint("#bfe9ff", 56 / 255.0) : QColor("#3e4853")));
        r.firstLine = "Reading 1.5 MB/s";
        r.secondLine = "Writing 512 KB/s";
        c.show(r);
        QCOMPARE(c.host.colour("legendText"), QColor(secondary));
        QCOMPARE(loaded(c.part("metricSecondLegendPart"))->property("secondary").toBool(), true);
    }

    // The bridge numbers a health card's verdict and each fact 0 normal, 1 muted, 2 good, 3 attention,
    // 4 bad; any other number reads as normal text.
    void health_card_colours_verdict_and_facts_by_tone_data() {
        QTest::addColumn<int>("tone");
        QTest::addColumn<QString>("colour");
        QTest::newRow("normal") << 0 << "#dee3ea";
        QTest::newRow("muted") << 1 << "#bdc8d5";
        QTest::newRow("good") << 2 << "#90d6a2";
        QTest::newRow("attention") << 3 << "#eebf73";
        QTest::newRow("bad") << 4 << "#ffb3b0";
        QTest::newRow("other") << 7 << "#dee3ea";
    }

    void health_card_colours_verdict_and_facts_by_tone() {
        QFETCH(int, tone);
        QFETCH(QString, colour);
        WidgetHost host;
        QQuickItem* card = host.load("HealthCardBody",
                                     QString("width: 440; height: 120; cardTitle: \"Drive C:\"\n"
                                             "record: ({advice: \"\", summary: \"\", kind: \"SSD\", "
                                             "verdict: \"Good\", title: \"\", tone: %1, lines: [{label: "
                                             "\"Life left\", value: \"98%\", note: \"\", kind: %1}]})")
                                         .arg(tone),
                                     QSize(480, 160));
        QVERIFY2(card, qPrintable(host.error));
        QCOMPARE(host.colour("healthVerdict"), QColor(colour));
        QCOMPARE(host.colour("healthFactValue"), QColor(colour));
    }

    // A number wider than the card keeps its width and runs past the right inset.
    void metric_card_value_never_narrower_than_its_number() {
        CardHost c("", QSize(120, 260));
        QVERIFY2(c.card, qPrintable(c.host.error));
        MonitorCardData r = charted_record(false);
        r.value = "1,234,567";
        c.show(r);
        QQuickItem* tile = loaded(c.part("metricValuePart"));
        QVERIFY(tile->property("numberWidth").toReal() > 80 - 44);
        QCOMPARE(tile->width(), tile->property("numberWidth").toReal());
        r.value = "4";
        c.show(r);
        QCOMPARE(tile->width(), 80.0 - 44);
    }

    // ---- Legend line ----

    void legend_line_keeps_its_dash_and_elides_its_text() {
        WidgetHost host;
        QQuickItem* line =
            host.load("ChartLegendLine",
                      "width: 120; text: \"Downloading 123.4 MB/s from the network\"; secondary: true");
        QVERIFY2(line, qPrintable(host.error));
        QCOMPARE(line->height(), 16.0);
        QCOMPARE(box(host.part("legendDashBox")), QRectF(0, 0, 10, 16));
        QCOMPARE(box(host.part("legendDash")), QRectF(0, 6.5, 10, 3));
        QCOMPARE(host.part("legendDash")->property("radius").toReal(), 1.5);
        QCOMPARE(host.colour("legendDash"), QColor("#bdc8d5"));
        QQuickItem* text = host.part("legendText");
        QCOMPARE(box(text), QRectF(16, 0, 104, 16));
        QVERIFY(text->property("truncated").toBool());
        QCOMPARE(text->property("font").value<QFont>().pixelSize(), 12);
        line->setProperty("secondary", false);
        QCOMPARE(host.colour("legendDash"), QColor("#6bd3ff"));
    }

    // A number's word, put together from its characters and their pairs' kerning, is the word the shaper
    // lays out whole: the same glyphs of the same face at the same places, the same advance, width and
    // height. In the text face and in the numbers' face, whose digits kern; pairs met before are reused.
    void number_words_lay_out_as_the_shaper_lays_them_out() {
        WidgetHost host;
        QFont text;
        text.setFamilies({host.globals.typography.textFamily()});
        text.setPixelSize(12);
        QFont numbers;
        numbers.setFamilies({"Barlow Semi Condensed"});
        numbers.setPixelSize(15);
        numbers.setWeight(QFont::DemiBold);
        QStringList words{"7.1 ", "47,0 ", "1.234,5 ", "100%", "0%", "  ", "11", "9 "};
        for (int tenths = 0; tenths < 1200; tenths += 7) {
            const QString figure = QString::number(tenths / 10.0, 'f', 1);
            words << figure + " " << QString(figure).replace('.', ',') << QString::number(tenths / 12) + "%";
        }
        for (const QFont& font : {text, numbers}) {
            kes::ui::globals::LineLayouts layouts;
            for (const QString& word : words) {
                const kes::ui::globals::LaidLine& line = layouts.of(word, font);
                QCOMPARE(line.words.size(), 1);
                const kes::ui::globals::LaidWord& laid = line.words[0].first;
                QTextLayout whole(word, font);
                QTextOption option(Qt::AlignLeft);
                option.setWrapMode(QTextOption::NoWrap);
                option.setUseDesignMetrics(true);
                whole.setTextOption(option);
                whole.beginLayout();
                QTextLine shaped = whole.createLine();
                shaped.setPosition(QPointF(0, 0));
                whole.endLayout();
                const QList<QGlyphRun> runs = whole.glyphRuns();
                QCOMPARE(laid.runs.size(), runs.size());
                for (qsizetype i = 0; i < runs.size(); ++i) {
                    QCOMPARE(laid.runs[i].glyphIndexes(), runs[i].glyphIndexes());
                    QCOMPARE(laid.runs[i].positions(), runs[i].positions());
                    QVERIFY(laid.runs[i].rawFont() == runs[i].rawFont());
                    QCOMPARE(laid.runs[i].boundingRect(), runs[i].boundingRect());
                }
                QCOMPARE(laid.advance, shaped.horizontalAdvance());
                QCOMPARE(laid.natural_width, shaped.naturalTextWidth());
                QCOMPARE(laid.height, shaped.height());
            }
        }
    }

    // A card's changing line of text, drawn as one image, draws to the pixel as a text element of the same
    // font, colour, box and alignment does, whole or cut, also when it goes back to a text it drew before.
    void text_line_draws_as_a_text_element_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("middle");
        QTest::newRow("legend line") << "Reading 12.3 MB/s" << 160 << 16 << 12 << false << true;
        QTest::newRow("cut legend line")
            << "Downloading 123.4 MB/s from the network" << 104 << 16 << 12 << false << true;
        QTest::newRow("chart caption") << "peak 2.3 MB/s" << 300 << 14 << 11 << true << false;
        QTest::newRow("cut chart caption") << "peak 123.4 MB/s" << 60 << 14 << 11 << true << false;
        QTest::newRow("accents and a mark")
            << "Gravação 1,2 MB/s ‹U+200B›" << 200 << 16 << 12 << false << true;
        QTest::newRow("spaces in a row") << "Reading   1.5 MB/s" << 160 << 16 << 12 << false << true;
        // Two words of a right-to-left script stand in the order the line's direction gives them.
        QTest::newRow("words read right to left")
            << QString::fromUtf8("Arquivo \u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd 2 MB") << 240
            << 16 << 12 << false << true;
        QTest::newRow("nothing") << "" << 100 << 16 << 12 << false << true;
    }

    void text_line_draws_as_a_text_element() {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, size);
        QFETCH(bool, right);
        QFETCH(bool, middle);
        const QString font =
            QString("font.family: Typography.textFamily; font.pixelSize: %1; color: \"#bdc8d5\"\n"
                    "  horizontalAlignment: %2; verticalAlignment: %3\n"
                    "  x: 20; width: %4; height: %5")
                .arg(size)
                .arg(right ? "Qt.AlignRight" : "Qt.AlignLeft", middle ? "Qt.AlignVCenter" : "Qt.AlignTop")
                .arg(width)
                .arg(height);
        WidgetHost host;
        QVERIFY2(host.show_window(
                     QString("import QtQuick\nimport Kestrune\nWindow {\n width: 360; height: 100; "
                             "color: \"#1c232b\"\n"
                             " TextLinePlot { objectName: \"line\"; y: 20; fillColor: \"#1c232b\"\n  %1 }\n"
                             " Text { objectName: \"text\"; y: 60; textFormat: Text.PlainText\n"
                             "  elide: Text.ElideRight; %1 }\n}\n")
                         .arg(font)),
                 qPrintable(host.error));
        QQuickItem* line = host.part("line");
        QQuickItem* element = host.part("text");
        const auto drawn = [&](int top) {
            return host.window->grabWindow().copy(QRect(20, top, width, height));
        };
        // Another text first, so that the one checked is drawn from the images the line kept.
        for (const QString& shown : {text, QString("Writing 0 KB/s"), text}) {
            line->setProperty("text", shown);
            element->setProperty("text", shown);
            QCoreApplication::processEvents();
            QCOMPARE(line->implicitWidth(), element->implicitWidth());
            QCOMPARE(line->property("truncated").toBool(), element->property("truncated").toBool());
            QCOMPARE(drawn(20), drawn(60));
        }
        const QString cut = line->property("shownText").toString();
        QCOMPARE(cut == text, !element->property("truncated").toBool());
        if (cut != text) QVERIFY(cut.endsWith("…"));
    }

    // ---- Live chart ----

    void live_chart_draws_its_layers_for_the_record_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("data");
        QTest::addColumn<bool>("area");
        QTest::addColumn<bool>("second");
        QTest::newRow("no data") << "none" << false << false << false;
        QTest::newRow("one point") << "one" << true << false << false;
        QTest::newRow("one series") << "one series" << true << true << false;
        QTest::newRow("two series") << "two series" << true << true << true;
    }

    void live_chart_draws_its_layers_for_the_record() {
        QFETCH(QString, kind);
        QFETCH(bool, data);
        QFETCH(bool, area);
        QFETCH(bool, second);
        MonitorChartData r;
        if (kind == "one") {
            monitor::ChartHistory history(false, 100, 1, monitor::ChartKind::Percent);
            history.push(0, 25);
            r = monitor::chart_record(monitor::update_chart(history, Lang::En));
        } else if (kind != "none") {
            r = charted_chart(kind == "two series");
        }
        WidgetHost host;
        QQuickItem* chart = host.load("LiveChart", "width: 300; height: 120", QSize(340, 160));
        QVERIFY2(chart, qPrintable(host.error));
        chart->setProperty("chart", QVariant::fromValue(r));
        const QQuickItem* curves = host.part("liveChartCurves");
        QCOMPARE(curves->property("chart").value<MonitorChartData>(), r);
        QCOMPARE(curves->property("markerBounds").toRectF().isEmpty(), !data);
        QCOMPARE(curves->property("fillBounds").toRectF().isEmpty(), !area);
        QCOMPARE(curves->property("secondBounds").toRectF().isEmpty(), !second);
        // The frame is drawn whatever the record.
        QCOMPARE(box(host.part("chartCaption")), QRectF(0, 0, 300, 14));
        QCOMPARE(box(host.part("gridLineA")), QRectF(0, 16, 300, 1));
        QCOMPARE(box(host.part("gridLineB")), QRectF(0, 68, 300, 1));
        QCOMPARE(box(host.part("chartBaseline")), QRectF(0, 119, 300, 1));
        QCOMPARE(box(host.part("plotArea")), QRectF(0, 16, 295, 101));
        QAccessibleInterface* a = host.accessible();
        QCOMPARE(a->role(), QAccessible::Graphic);
        QCOMPARE(a->text(QAccessible::Name), QString("Chart of the last minute"));
        QVERIFY(host.speak_portuguese());
        QCOMPARE(a->text(QAccessible::Name), QString("Gráfico do último minuto"));
    }

    // The curves land exactly on the plot area; the marker's centre is (PW · mx, PH · my + 16).
    void live_chart_places_layers_and_marker_data() {
        QTest::addColumn<QSizeF>("size");
        QTest::addColumn<double>("mx");
        QTest::addColumn<double>("my");
        QTest::newRow("card chart") << QSizeF(300, 120) << 1.0 << 0.25;
        QTest::newRow("top of the scale") << QSizeF(136, 60) << 1.0 << 0.0;
        QTest::newRow("zero") << QSizeF(211, 95) << 0.5 << 1.0;
        QTest::newRow("lower than 20 px") << QSizeF(4, 12) << 1.0 << 0.5;
    }

    void live_chart_places_layers_and_marker() {
        QFETCH(QSizeF, size);
        QFETCH(double, mx);
        QFETCH(double, my);
        WidgetHost host;
        QQuickItem* chart =
            host.load("LiveChart", QString("width: %1; height: %2").arg(size.width()).arg(size.height()),
                      QSize(360, 180));
        QVERIFY2(chart, qPrintable(host.error));
        MonitorChartData r;
        r.linePath = *parse_chart_path("M0 1000 L1000 0");
        r.secondPath = *parse_chart_path("M0 0 L1000 1000");
        r.dotX = mx;
        r.dotY = my;
        r.hasDot = true;
        chart->setProperty("chart", QVariant::fromValue(r));
        const qreal pw = qMax(size.width() - 5, 1.0), ph = qMax(size.height() - 19, 1.0);
        // Both lines' view box lands on the plot area, the marker's 12 px ring on (PW · mx, PH · my) in
        // it; the item reaches past the area by the main line's half width, to the right past the grid
        // lines' last pixel, and the fade down to the chart's bottom edge.
        QQuickItem* curves = host.part("liveChartCurves");
        QQuickItem* plot = host.part("plotArea");
        QCOMPARE(curves->mapRectToItem(plot, QRectF(0, 0, curves->width(), curves->height())),
                 QRectF(-1, -1, size.width() + 2, ph + 4));
        QCOMPARE(curves->mapRectToItem(plot, curves->property("markerBounds").toRectF()),
                 QRectF(pw * mx - 6, ph * my - 6, 12, 12));
        QCOMPARE(curves->property("markerDot").value<QColor>(), QColor("#ffffff"));
        QCoreApplication::processEvents();
        const QImage shot = host.window->grabWindow();
        const QPointF dot = plot->mapToScene(QPointF(pw * mx, ph * my));
        QCOMPARE(QColor(shot.pixel(int(dot.x()), int(dot.y()))), QColor("#ffffff"));
        QCOMPARE(curves->property("lineWidth").toReal(), 2.0);
        QCOMPARE(curves->property("secondWidth").toReal(), 1.5);
        for (const char* bounds : {"lineBounds", "secondBounds"})
            QCOMPARE(curves->mapRectToItem(plot, curves->property(bounds).toRectF()), QRectF(0, 0, pw, ph));
        QCOMPARE(curves->mapRectToItem(plot, curves->property("fillBounds").toRectF()),
                 QRectF(0, 0, pw, ph + 3));
        QCOMPARE(host.part("gridLineB")->y(), std::round((size.height() + 16) / 2));
        // The plot draws the frame's lines on their bands' rows, the chart's width from its left edge.
        const QList<qreal> rows = curves->property("gridRows").value<QList<qreal>>();
        QCOMPARE(rows.size(), 2);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(curves->mapToItem(chart, QPointF(0, rows[i])).y(),
                     host.part(i ? "gridLineB" : "gridLineA")->y());
        QCOMPARE(curves->mapToItem(chart, QPointF(0, curves->property("baselineRow").toReal())).y(),
                 host.part("chartBaseline")->y());
        QCOMPARE(curves->mapToItem(chart, QPointF(plot->mapToItem(curves, QPointF()).x(), 0)).x(), 0.0);
        QCOMPARE(curves->property("frameWidth").toReal(), size.width());
    }

    // A card's opaque backing, which keeps a tick's redrawing from reaching beneath the card, shows
    // nothing: it is the card's colour and stays inside the rounded corners.
    void card_backing_shows_nothing_data() {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("properties");
        QTest::newRow("metric card") << "MetricCard"
                                     << "width: 300; height: 230; title: \"Processor\"";
        QTest::newRow("accent card") << "MetricCard"
                                     << "width: 300; height: 230; accent: true";
        QTest::newRow("small card") << "MetricCard"
                                    << "width: 70; height: 60";
        QTest::newRow("process list") << "ProcessListCard"
                                      << "width: 300.5; height: 230.5; cardTitle: \"Using memory\"";
    }

    void card_backing_shows_nothing() {
        QFETCH(QString, type);
        QFETCH(QString, properties);
        WidgetHost host;
        QQuickItem* card = host.load(type, properties, QSize(360, 290));
        QVERIFY2(card, qPrintable(host.error));
        QQuickItem* backing = host.part("cardBacking");
        QVERIFY(backing);
        QCOMPARE(backing->property("color").value<QColor>(), card->property("color").value<QColor>());
        // Every corner of the backing lies a pixel or more inside the card's rounded outline.
        const qreal r = card->property("radius").toReal();
        const QRectF b = box(backing);
        for (const QPointF corner : {b.topLeft(), b.topRight(), b.bottomLeft(), b.bottomRight()}) {
            const qreal cx = qBound(r, corner.x(), card->width() - r);
            const qreal cy = qBound(r, corner.y(), card->height() - r);
            QVERIFY(std::hypot(corner.x() - cx, corner.y() - cy) <= r - 1);
        }
        QCoreApplication::processEvents();
        const QImage with = grab_item(card);
        backing->setVisible(false);
        QCoreApplication::processEvents();
        QCOMPARE(grab_item(card), with);
    }

    // Whatever a tick redraws in a metric card lies over its backing: the value, the caption or legend,
    // the chart and the marker, wherever the newest reading puts it.
    void card_backing_lies_under_what_a_tick_redraws_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("legend");
        QTest::addColumn<double>("mx");
        QTest::addColumn<double>("my");
        QTest::newRow("a zero reading, two-line legend") << QSize(217, 182) << true << 1.0 << 1.0;
        QTest::newRow("a zero reading, wide card") << QSize(446, 182) << false << 1.0 << 1.0;
        QTest::newRow("the top of the scale") << QSize(217, 182) << false << 1.0 << 0.0;
        QTest::newRow("a tall card") << QSize(300, 360) << true << 1.0 << 1.0;
    }

    void card_backing_lies_under_what_a_tick_redraws() {
        QFETCH(QSize, size);
        QFETCH(bool, legend);
        QFETCH(double, mx);
        QFETCH(double, my);
        CardHost c("", size + QSize(40, 40));
        QVERIFY2(c.card, qPrintable(c.host.error));
        MonitorCardData r = charted_record(legend);
        if (legend) {
            r.firstLine = "Reading 608 KB/s";
            r.secondLine = "Writing 8.5 MB/s";
        }
        MonitorChartData chart = charted_chart(legend);
        chart.dotX = mx;
        chart.dotY = my;
        chart.hasDot = true;
        c.show(r, chart);
        QCoreApplication::processEvents();
        const QRectF backing = box(c.part("cardBacking"));
        QQuickItem* curves = c.part("liveChartCurves");
        QVERIFY(curves);
        QList<QQuickItem*> parts = {curves, loaded(c.part("metricValuePart")),
                                    loaded(c.part(legend ? "metricLegendPart" : "metricCaptionPart"))};
        parts += curves->childItems();
        QCOMPARE(parts.size(), 4);
        for (QQuickItem* part : parts) {
            QVERIFY(part);
            const QRectF place = part->mapRectToItem(c.card, QRectF(0, 0, part->width(), part->height()));
            QVERIFY2(backing.contains(place), qPrintable(QString("%1 at %2,%3 %4x%5")
                                                             .arg(part->metaObject()->className())
                                                             .arg(place.x())
                                                             .arg(place.y())
                                                             .arg(place.width())
                                                             .arg(place.height())));
        }
    }

    // ---- Process rows and list ----

    // The row's one painted item, which draws its texts and bar.
    static QQuickItem* row_plot(QQuickItem* row) { return WidgetHost::find(row, "usageRowPlot"); }

    void process_row_fill_is_never_narrower_than_a_dot_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<double>("fraction");
        QTest::addColumn<int>("fill"); // pixels; 0: no fill
        QTest::newRow("nothing") << 200.0 << 0.0 << 0;
        QTest::newRow("negative") << 200.0 << -0.2 << 0;
        QTest::newRow("a trace") << 200.0 << 0.001 << 6;
        QTest::newRow("half") << 200.0 << 0.5 << 100;
        QTest::newRow("all") << 200.0 << 1.0 << 200;
        QTest::newRow("more than all") << 200.0 << 1.5 << 200;
        QTest::newRow("bar narrower than a dot") << 4.0 << 0.5 << 6;
    }

    void process_row_fill_is_never_narrower_than_a_dot() {
        QFETCH(qreal, width);
        QFETCH(double, fraction);
        QFETCH(int, fill);
        WidgetHost host;
        QQuickItem* row = host.load("ProcessListRow", QString("width: %1; name: \"Browser\"; value: \"12%\"; "
                                                              "fraction: %2")
                                                          .arg(width)
                                                          .arg(fraction));
        QVERIFY2(row, qPrintable(host.error));
        QQuickItem* plot = row_plot(row);
        QVERIFY(plot);
        const qreal line = row->property("lineHeight").toReal();
        QCOMPARE(line, plot->property("lineHeight").toReal());
        QCOMPARE(row->implicitHeight(), line + 12);
        QCOMPARE(box(plot), QRectF(0, 0, width, line + 12));
        const QColor track("#31353a"), bar("#6bd3ff");
        QCOMPARE(plot->property("trackColor").value<QColor>(), track);
        QCOMPARE(plot->property("barColor").value<QColor>(), bar);
        // A pixel of the bar's middle row, counted from the row's left edge.
        const auto bar_pixel = [&](int x) {
            return host.window->grabWindow().pixelColor(20 + x, 20 + qRound(line + 6) + 3);
        };
        // The share crossing zero and back, as a quiet program's does from one second to the next: the
        // fill's middle has the fill's colour and the track shows past its round end, or all along it.
        for (const double share : {fraction, 0.0, fraction}) {
            row->setProperty("fraction", share);
            const int shown = share == fraction ? fill : 0;
            const int middle = std::min(shown, int(width)) / 2;
            if (shown > 0) QCOMPARE(bar_pixel(middle), bar);
            if (shown + 3 < width) QCOMPARE(bar_pixel((shown + int(width)) / 2), track);
        }
    }

    // The reading keeps its width at the right edge; the name gives way, down to "…", and is cut only
    // where it does not fit. Both texts draw as text elements of the same fonts and widths do, to the
    // pixel.
    void process_row_name_gives_way_to_the_reading_data() {
        QTest::addColumn<qreal>("width");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::newRow("short name") << 240.0 << "Browser"
                                    << "12%";
        QTest::newRow("long name") << 240.0 << "A program with a very long name that does not fit at all"
                                   << "1.2 GB";
        QTest::newRow("very narrow") << 30.0 << "Browser"
                                     << "870 MB";
        QTest::newRow("no reading") << 240.0 << "Browser"
                                    << "";
        QTest::newRow("accents and a mark") << 240.0 << "Configurações ‹U+200B›"
                                            << "<1%";
    }

    void process_row_name_gives_way_to_the_reading() {
        QFETCH(qreal, width);
        QFETCH(QString, name);
        QFETCH(QString, value);
        WidgetHost host;
        QQuickItem* row = host.load(
            "ProcessListRow", QString("width: %1; name: \"%2\"; value: \"%3\"").arg(width).arg(name, value));
        QVERIFY2(row, qPrintable(host.error));
        QQuickItem* plot = row_plot(row);
        QVERIFY(plot);
        const QFont nameFont = plot->property("nameFont").value<QFont>();
        const QFont valueFont = plot->property("valueFont").value<QFont>();
        QCOMPARE(nameFont.pixelSize(), 14);
        QCOMPARE(valueFont.pixelSize(), 15);
        QCOMPARE(valueFont.weight(), 600);
        QCOMPARE(valueFont.family(), QString("Barlow Semi Condensed"));
        // The same texts as text elements, on the row's own colour.
        WidgetHost texts;
        const auto quoted = [](const QString& text) { return "\"" + text + "\""; };
        QVERIFY2(
            texts.show_window(
                QString("import QtQuick\nWindow {\n width: 480; height: 160; color: \"%1\"\n"
                        " Text { objectName: \"name\"; x: 20; y: 20; text: %2; textFormat: Text.PlainText\n"
                        "  font.family: \"%3\"; font.pixelSize: 14; color: \"%4\"; elide: Text.ElideRight }\n"
                        " Text { objectName: \"value\"; y: 20; text: %5; textFormat: Text.PlainText\n"
                        "  font.family: \"Barlow Semi Condensed\"; font.pixelSize: 15; font.weight: 600\n"
                        "  color: \"%6\" }\n}\n")
                    .arg(plot->property("fillColor").value<QColor>().name(), quoted(name), nameFont.family(),
                         plot->property("nameColor").value<QColor>().name(), quoted(value),
                         plot->property("valueColor").value<QColor>().name())),
            qPrintable(texts.error));
        QQuickItem* nameText = texts.part("name");
        QQuickItem* valueText = texts.part("value");
        const qreal valueWidth = valueText->implicitWidth();
        const qreal ellipsis = QFontMetricsF(nameFont).horizontalAdvance("…");
        const qreal nameWidth = qMax(width - 10 - valueWidth, qMin(nameText->implicitWidth(), ellipsis));
        QCOMPARE(plot->property("valueWidth").toReal(), valueWidth);
        QCOMPARE(plot->property("nameWidth").toReal(), nameWidth);
        if (width > 100) QCOMPARE(nameWidth + 10 + valueWidth, width);
        nameText->setWidth(nameWidth);
        valueText->setX(20 + nameWidth + 10);
        QCoreApplication::processEvents();
        const bool cut = nameText->property("truncated").toBool();
        QCOMPARE(plot->property("shownName").toString() != name, cut);
        if (cut) QVERIFY(plot->property("shownName").toString().endsWith("…"));
        const QRect line(20, 20, int(width), int(plot->property("lineHeight").toReal()));
        QCOMPARE(host.window->grabWindow().copy(line), texts.window->grabWindow().copy(line));
        QAccessibleInterface* a = host.accessible();
        QCOMPARE(a->role(), QAccessible::ListItem);
        QCOMPARE(a->text(QAccessible::Name), name + ", " + value);
    }

    // The pool writes each new name into a row it keeps: the name is cut exactly where it does not fit,
    // whichever name the row held before, and what it draws stays within its width.
    void process_row_elides_a_new_name_only_where_it_does_not_fit() {
        WidgetHost host;
        QQuickItem* row = host.load("ProcessListRow", "width: 240; name: \"Browser\"; value: \"9%\"");
        QVERIFY2(row, qPrintable(host.error));
        QQuickItem* plot = row_plot(row);
        QVERIFY(plot);
        const QFontMetricsF metrics(plot->property("nameFont").value<QFont>());
        const QString far_too_long = "A program with a name far too long to fit";
        for (const QString& name :
             {far_too_long, QString("Editor"), far_too_long + " again", far_too_long, QString("Browser")}) {
            for (const char* value : {"100%", "<1%", "12%"}) {
                row->setProperty("name", name);
                row->setProperty("value", value);
                const QString shown = plot->property("shownName").toString();
                QCOMPARE(shown != name, name.startsWith(far_too_long));
                QVERIFY(metrics.horizontalAdvance(shown) <= plot->property("nameWidth").toReal());
                QCOMPARE(plot->property("value").toString(), QString(value));
            }
        }
    }

    // Placeholder while the model is empty; rows spread from the column's top to its bottom.
    void process_list_spreads_its_rows_or_shows_the_placeholder_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("height");
        QTest::newRow("empty") << 0 << 300;
        QTest::newRow("one row") << 1 << 300;
        QTest::newRow("three rows") << 3 << 300;
        QTest::newRow("more than fit") << 9 << 200;
    }

    void process_list_spreads_its_rows_or_shows_the_placeholder() {
        QFETCH(int, count);
        QFETCH(int, height);
        WidgetHost host;
        const QString qml =
            QString("import QtQuick\n"
                    "import Kestrune\n"
                    "Window {\n"
                    " width: 360; height: %1 + 40; color: \"#0f1419\"\n"
                    " ListModel { id: rows }\n"
                    " ProcessListCard {\n"
                    "  objectName: \"subject\"; x: 20; y: 20; width: 320; height: %1\n"
                    "  cardTitle: \"Using the processor\"; placeholderText: \"Nothing is "
                    "keeping the processor busy.\"\n"
                    "  processRows: rows\n"
                    " }\n"
                    " Component.onCompleted: { for (let i = 0; i < %2; ++i) rows.append({name: "
                    "\"Program \" + i, value: (10 - i) + \"%\",\n"
                    "                                                                   "
                    "fraction: (10 - i) / 100}) }\n"
                    "}")
                .arg(height)
                .arg(count);
        QVERIFY2(host.show_window(qml), qPrintable(host.error));
        QQuickItem* card = host.subject();
        QAccessibleInterface* a = host.accessible();
        QCOMPARE(a->role(), QAccessible::List);
        QCOMPARE(a->text(QAccessible::Name), QString("Using the processor"));
        QQuickItem* title = host.part("processListTitle");
        QCOMPARE(box(title).topLeft(), QPointF(22, 16));
        QCOMPARE(title->width(), 276.0);
        QQuickItem* placeholder = host.part("processListPlaceholder");
        QVERIFY(placeholder);
        QCOMPARE(placeholder->isVisible(), count == 0);
        const qreal top = 16 + title->height() + 10 + (count == 0 ? placeholder->height() : 0);
        QQuickItem* column = host.part("processRowsColumn");
        QCOMPARE(box(column), QRectF(22, top, 276, qMax(height - 18 - top, 0.0)));
        if (count == 0) {
            QAccessibleInterface* p = QAccessible::queryAccessibleInterface(placeholder);
            QCOMPARE(p->role(), QAccessible::StaticText);
            QCOMPARE(p->text(QAccessible::Name), QString("Nothing is keeping the processor busy."));
            QCOMPARE(placeholder->width(), 276.0);
            return;
        }
        QList<QQuickItem*> rows;
        for (QQuickItem* child : column->childItems())
            if (child->objectName() == "processRow") rows << child;
        QCOMPARE(rows.size(), count);
        const qreal rowHeight = rows[0]->height();
        const qreal gap = count > 1 ? qMax((column->height() - count * rowHeight) / (count - 1), 0.0) : 0;
        for (int i = 0; i < count; ++i) {
            QCOMPARE(rows[i]->height(), rowHeight);
            QCOMPARE(rows[i]->width(), 276.0);
            QCOMPARE(rows[i]->y(), i * (rowHeight + gap));
        }
        if (count > 1 && gap > 0) QCOMPARE(rows.last()->y() + rowHeight, column->height());
        QCOMPARE(QAccessible::queryAccessibleInterface(rows.last())->text(QAccessible::Name),
                 QString("Program %1, %2%").arg(count - 1).arg(11 - count));
        // A hidden placeholder is not heard.
        for (int i = 0; i < a->childCount(); ++i)
            QVERIFY(a->child(i)->role() != QAccessible::StaticText);
        // The last row going brings the placeholder back; the first row arriving removes it.
        QVERIFY(QMetaObject::invokeMethod(host.window->findChild<QAbstractListModel*>(), "clear"));
        QVERIFY(placeholder->isVisible());
        QCOMPARE(box(column).top(), 16 + title->height() + 10 + placeholder->height());
        QVERIFY(card->clip());
    }

    // A record rewritten in place reaches its row's texts and bar; the rows whose records stayed lay
    // nothing out again.
    void process_list_rewrites_only_the_row_that_changed() {
        WidgetHost host;
        QList<kes::ui::globals::ProcessRowData> list{
            {"Browser", "30%", 0.3f}, {"Editor", "12%", 0.12f}, {"Player", "5%", 0.05f}};
        ProcessRows* model = show_process_card(host, 360, list);
        QVERIFY2(model, qPrintable(host.error));
        QList<QQuickItem*> rows;
        for (QQuickItem* child : host.part("processRowsColumn")->childItems())
            if (child->objectName() == "processRow") rows << child;
        QCOMPARE(rows.size(), 3);
        const auto part = [](QQuickItem* row, const char* name) {
            for (QQuickItem* child : row->childItems())
                if (child->objectName() == name) return child;
            return static_cast<QQuickItem*>(nullptr);
        };
        std::vector<std::unique_ptr<QSignalSpy>> laid_out;
        for (QQuickItem* row : rows)
            laid_out.push_back(
                std::make_unique<QSignalSpy>(part(row, "usageRowPlot"), SIGNAL(textsLaidOut())));
        list[1] = {"Editor", "100%", 1.0f};
        model->sync_rows(list);
        QCoreApplication::processEvents();
        QCOMPARE(row_plot(rows[1])->property("value").toString(), QString("100%"));
        QCOMPARE(rows[1]->property("fraction").toReal(), 1.0);
        QCOMPARE(QAccessible::queryAccessibleInterface(rows[1])->text(QAccessible::Name),
                 QString("Editor, 100%"));
        QVERIFY(!laid_out[1]->isEmpty());
        QCOMPARE(laid_out[0]->count(), 0);
        QCOMPARE(laid_out[2]->count(), 0);
        QCOMPARE(rows[0]->property("value").toString(), QString("30%"));
    }

    // A program that changes places takes its row with it: the rows that only moved lay out no text, and
    // a newcomer lays out only the row whose slot it took. The rows show the list in order, and a screen
    // reader hears them in that order.
    void process_list_moves_the_rows_that_change_places_data() {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("laid_out"); // the names whose rows laid out a text
        QTest::newRow("two swap") << "a b c"
                                  << "b a c"
                                  << "";
        QTest::newRow("the last to the top") << "a b c"
                                             << "c a b"
                                             << "";
        QTest::newRow("a newcomer on top") << "a b c"
                                           << "d a b"
                                           << "d";
        QTest::newRow("turned round") << "a b c d"
                                      << "d c b a"
                                      << "";
    }

    void process_list_moves_the_rows_that_change_places() {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(QString, laid_out);
        const auto rows_of = [](const QString& names) {
            QList<kes::ui::globals::ProcessRowData> list;
            float fraction = 0.5f;
            for (const QString& name : names.split(' '))
                list << kes::ui::globals::ProcessRowData{name, name + "%", fraction /= 2};
            return list;
        };
        const auto by_name = [](const kes::ui::globals::ProcessRowData& row) { return row.name; };
        WidgetHost host;
        ProcessRows* model = show_process_card(host, 360, rows_of(before));
        QVERIFY2(model, qPrintable(host.error));
        QList<QQuickItem*> rows;
        for (QQuickItem* child : host.part("processRowsColumn")->childItems())
            if (child->objectName() == "processRow") rows << child;
        std::vector<std::unique_ptr<QSignalSpy>> laid;
        for (QQuickItem* row : rows)
            laid.push_back(std::make_unique<QSignalSpy>(row_plot(row), SIGNAL(textsLaidOut())));
        // Rows keep their fraction by name here, so only a newcomer changes one.
        QList<kes::ui::globals::ProcessRowData> list = rows_of(after);
        for (auto& row : list)
            for (const auto& held : model->rows())
                if (held.name == row.name) row.fraction = held.fraction;
        model->sync_moving_rows(list, by_name);
        QCoreApplication::processEvents();
        QStringList relaid;
        for (int i = 0; i < rows.size(); ++i)
            if (!laid[i]->isEmpty()) relaid << rows[i]->property("name").toString();
        relaid.sort();
        QCOMPARE(relaid.join(' '), laid_out);
        std::sort(rows.begin(), rows.end(), [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
        QStringList heard;
        QAccessibleInterface* card = host.accessible();
        for (int i = 0; i < card->childCount(); ++i)
            if (card->child(i)->role() == QAccessible::ListItem)
                heard << card->child(i)->text(QAccessible::Name);
        QCOMPARE(heard.size(), list.size());
        for (qsizetype i = 0; i < list.size(); ++i) {
            QCOMPARE(rows[i]->property("name").toString(), list[i].name);
            QCOMPARE(row_plot(rows[i])->property("shownName").toString(), list[i].name);
            QCOMPARE(row_plot(rows[i])->property("value").toString(), list[i].value);
            QCOMPARE(heard[i], list[i].name + ", " + list[i].value);
        }
    }

    // Lists as a busy machine's ticks bring them, written as the bridge writes them: names (with "*" for
    // another reading). After each one the card shows exactly the list, row N at place N, a screen
    // reader hears the same rows in that order, and no row item made earlier was destroyed.
    void process_list_keeps_its_rows_as_the_list_changes_length_data() {
        QTest::addColumn<QStringList>("ticks");
        QTest::newRow("shrinks then grows back") << QStringList{"a b c d", "a b", "a b c d"};
        QTest::newRow("emptied and filled") << QStringList{"a b c", "", "c b a"};
        QTest::newRow("the last goes, a newcomer first") << QStringList{"a b c", "a b", "d a* b"};
        QTest::newRow("grows one at a time") << QStringList{"a", "a b", "b a c", "b a* c d", "a"};
        QTest::newRow("turns round while shrinking") << QStringList{"a b c d e", "e c", "c e b*"};
        QTest::newRow("changes places") << QStringList{"a b c", "c a b", "a* c", "d c a"};
    }

    void process_list_keeps_its_rows_as_the_list_changes_length() {
        QFETCH(QStringList, ticks);
        WidgetHost host;
        ProcessRows* model = show_process_card(host, 360);
        QVERIFY2(model, qPrintable(host.error));
        std::vector<QPointer<QQuickItem>> made;
        for (const QString& tick : ticks) {
            QList<kes::ui::globals::ProcessRowData> list;
            for (const QString& name : tick.split(' ', Qt::SkipEmptyParts)) {
                const bool other = name.endsWith('*');
                list << kes::ui::globals::ProcessRowData{name.chopped(other ? 1 : 0), other ? "20%" : "10%",
                                                         other ? 0.2f : 0.1f};
            }
            model->sync_moving_rows(list,
                                    [](const kes::ui::globals::ProcessRowData& row) { return row.name; });
            QCoreApplication::processEvents();
            // A view lets go of a row's items later: let it, so a row it let go of is seen gone.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QList<QQuickItem*> shown;
            for (QQuickItem* child : host.part("processRowsColumn")->childItems()) {
                if (child->objectName() != "processRow") continue;
                if (std::find(made.begin(), made.end(), child) == made.end()) made.emplace_back(child);
                if (child->isVisible()) shown << child;
            }
            for (const QPointer<QQuickItem>& item : made)
                QVERIFY2(item, qPrintable(tick));
            std::sort(shown.begin(), shown.end(),
                      [](QQuickItem* a, QQuickItem* b) { return a->y() < b->y(); });
            QCOMPARE(shown.size(), list.size());
            QStringList heard_rows;
            QAccessibleInterface* card = host.accessible();
            for (int i = 0; i < card->childCount(); ++i)
                if (card->child(i)->role() == QAccessible::ListItem)
                    heard_rows << card->child(i)->text(QAccessible::Name);
            QCOMPARE(heard_rows.size(), list.size());
            for (qsizetype i = 0; i < list.size(); ++i) {
                const QString heard = list[i].name + ", " + list[i].value;
                QCOMPARE(shown[i]->property("name").toString(), list[i].name);
                QCOMPARE(row_plot(shown[i])->property("value").toString(), list[i].value);
                QCOMPARE(shown[i]->property("fraction").toReal(), qreal(list[i].fraction));
                QCOMPARE(QAccessible::queryAccessibleInterface(shown[i])->text(QAccessible::Name), heard);
                QCOMPARE(heard_rows[i], heard);
            }
            QCOMPARE(host.part("processListPlaceholder")->isVisible(), list.isEmpty());
        }
    }

    // A planted process description is painted as it is written, and told so to a screen reader.
    void planted_process_names_show_as_they_are_written() {
        WidgetHost host;
        const QStringList names = hostile_names();
        QList<kes::ui::globals::ProcessRowData> list;
        for (const QString& name : names)
            list << kes::ui::globals::ProcessRowData{name, "1%", 0.01f};
        QVERIFY2(show_process_card(host, 600, list), qPrintable(host.error));
        QList<QQuickItem*> rows;
        for (QQuickItem* child : host.part("processRowsColumn")->childItems())
            if (child->objectName() == "processRow") rows << child;
        QCOMPARE(rows.size(), names.size());
        // Drawn whole, or its start whole with an ellipsis where it does not fit.
        for (int i = 0; i < names.size(); ++i) {
            const QString shown = row_plot(rows[i])->property("shownName").toString();
            QVERIFY2(shown == names[i] || (shown.endsWith("…") && names[i].startsWith(shown.chopped(1))),
                     qPrintable(shown));
            QCOMPARE(QAccessible::queryAccessibleInterface(rows[i])->text(QAccessible::Name),
                     names[i] + ", 1%");
        }
    }

    // ---- Gallery ----

    void writes_the_gallery_data() {
        QTest::addColumn<QString>("state");
        QTest::addColumn<bool>("portuguese");
        for (bool pt : {false, true})
            for (const char* state :
                 {"default", "reading", "accent", "notice", "legends", "two-adapters", "no-chart", "narrow",
                  "warm", "hot", "chart-one-point", "list-rows", "list-placeholder"})
                QTest::newRow(qPrintable(QString("%1-%2").arg(state, pt ? "pt" : "en")))
                    << QString(state) << pt;
    }

    void writes_the_gallery() {
        QFETCH(QString, state);
        QFETCH(bool, portuguese);
        WidgetHost host;
        if (portuguese) QVERIFY(host.speak_portuguese());
        const auto pick = [&](const char* en, const char* pt) { return QString(portuguese ? pt : en); };
        const bool list = state.startsWith("list");
        QString qml = QString("import QtQuick\n"
                              "import Kestrune\n"
                              "Window {\n"
                              " width: 400; height: %1; color: \"#0f1419\"\n"
                              " ListModel { id: rows }\n"
                              " %2 { objectName: \"subject\"; x: 20; y: 20; width: 360; height: %3 }\n"
                              "}")
                          .arg(state == "narrow" ? 230 : 300)
                          .arg(list ? "ProcessListCard" : "MetricCard")
                          .arg(state == "narrow" ? 190 : 260);
        QVERIFY2(host.show_window(qml), qPrintable(host.error));
        QQuickItem* subject = host.subject();
        if (list) {
            subject->setProperty("cardTitle", pick("Using memory", "Usando memória"));
            subject->setProperty("placeholderText",
                                 pick("No programs to show yet.", "Nenhum programa para mostrar ainda."));
            if (state == "list-rows") {
                auto* model = new kes::ui::globals::RowModel<kes::ui::globals::ProcessRowData>();
                model->setParent(subject);
                QList<kes::ui::globals::ProcessRowData> list;
                using Row = std::tuple<QString, QString, double>;
                for (const auto& [name, value, fraction] :
                     {Row{"Browser", pick("1.2 GB", "1,2 GB"), 0.15},
                      Row{"Code editor with a rather long name that will not fit", "870 MB", 0.11},
                      Row{"Music", "95 MB", 0.012}, Row{"Idle helper", "2 MB", 0.0}}) {
                    kes::ui::globals::ProcessRowData row;
                    row.name = name;
                    row.value = value;
                    row.fraction = fraction;
                    list << row;
                }
                model->sync_rows(list);
                subject->setProperty("processRows", QVariant::fromValue<QObject*>(model));
            }
        } else {
            subject->setProperty("title", pick("Processor", "Processador"));
            subject->setProperty("iconKey", "cpu");
            MonitorCardData r = state == "default"
                                    ? fresh_record()
                                    : charted_record(state == "legends" || state == "two-adapters");
            MonitorChartData chart = state == "default"
                                         ? MonitorChartData()
                                         : charted_chart(state == "legends" || state == "two-adapters");
            if (state == "accent") {
                subject->setProperty("title", pick("Memory", "Memória"));
                subject->setProperty("iconKey", "memory");
                subject->setProperty("accent", true);
                r.value = portuguese ? "7,9" : "7.9";
                r.unit = " GB";
                r.detail = pick("of 16 GB · 49% in use", "de 16 GB · 49% em uso");
            } else if (state == "notice") {
                subject->setProperty("title", pick("Graphics memory", "Memória de vídeo"));
                subject->setProperty("iconKey", "memory");
                r = fresh_record();
                chart = MonitorChartData();
                r.note = pick("Not available", "Indisponível");
                r.detail = pick("Windows isn't reporting graphics memory on this PC.",
                                "O Windows não está informando a memória de vídeo neste PC.");
            } else if (state == "legends") {
                subject->setProperty("title", pick("Disk activity", "Atividade do disco"));
                subject->setProperty("iconKey", "storage");
                r.value = portuguese ? "2,0" : "2.0";
                r.unit = " MB/s";
                r.firstLine = pick("Reading 1.5 MB/s", "Lendo 1,5 MB/s");
                r.secondLine = pick("Writing 512 KB/s", "Gravando 512 KB/s");
                r.chartLabel = pick("peak 4.1 MB/s", "pico 4,1 MB/s");
            } else if (state == "two-adapters") {
                subject->setProperty("title", pick("Graphics card", "Placa de vídeo"));
                subject->setProperty("iconKey", "gpu");
                r.firstLine = "NVIDIA GeForce RTX 3060 43%";
                r.secondLine = "Intel(R) UHD Graphics 12%";
            } else if (state == "no-chart") {
                r.showChart = false;
            } else if (state == "narrow") {
                subject->setProperty("title", pick("Graphics temperature", "Temperatura da placa de vídeo"));
                subject->setProperty("iconKey", "thermo");
                r.value = "64";
                r.unit = " °C";
                r.detail = pick("Cool", "Fria");
                r.tone = 1;
            } else if (state == "warm" || state == "hot") {
                subject->setProperty("title", pick("Graphics temperature", "Temperatura da placa de vídeo"));
                subject->setProperty("iconKey", "thermo");
                r.value = state == "warm" ? "78" : "91";
                r.unit = " °C";
                r.detail = state == "warm"
                               ? pick("Warm — normal while gaming", "Quente — normal durante jogos")
                               : pick("Very warm — keep the air vents clear",
                                      "Muito quente — deixe as saídas de ar livres");
                r.tone = state == "warm" ? 1 : 2;
            } else if (state == "chart-one-point") {
                r = fresh_record();
                r.value = "12";
                r.unit = "%";
                r.detail = "Intel(R) Core(TM) i7-1165G7 @ 2.80GHz";
                chart = MonitorChartData();
                chart.linePath = *parse_chart_path("M1000.00 880.00");
                chart.dotX = 1;
                chart.dotY = 0.88;
                chart.hasDot = true;
                r.chartLabel = "100%";
            }
            if (state == "default") r.detail = QString();
            subject->setProperty("record", QVariant::fromValue(r));
            subject->setProperty("chart", QVariant::fromValue(chart));
        }
        QCoreApplication::processEvents();
        // The title's icon, given after the card was shown, is drawn through a layer, which the software
        // renderer fills in one frame and shows from the next.
        host.window->grabWindow();
        const QImage shot = host.window->grabWindow();
        const QString folder = QString("%1/monitor-widgets").arg(KES_SCREENSHOT_DIR);
        QVERIFY(QDir().mkpath(folder));
        const QString file = QString("%1/%2.png").arg(folder, QTest::currentDataTag());
        QVERIFY2(shot.save(file), qPrintable(file));
    }
};

int run_monitor_widgets_tests(int argc, char** argv) {
    MonitorWidgetsTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "monitor_widgets_test.moc"

#include <QPainter>
#include <QPainterPath>
#include <QSGRenderNode>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <cmath>

#include "globals/svg_path_data.h"
#include "support/suites.h"
#include "widgets/widget_host.h"

using kes::ui::globals::svg_path;

namespace {

// The path's elements, a point each, with its kind: a move, a line or a curve's point.
QString elements(const QPainterPath& path) {
    QStringList out;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const char* kind = e.isMoveTo() ? "M" : e.isLineTo() ? "L" : e.isCurveTo() ? "C" : "c";
        out << QString("%1%2,%3")
                   .arg(kind)
                   .arg(std::round(e.x * 1000) / 1000)
                   .arg(std::round(e.y * 1000) / 1000);
    }
    return out.join(' ');
}

QPainterPath lines(std::initializer_list<QPointF> points, bool closed = false) {
    QPainterPath path;
    path.moveTo(*points.begin());
    for (auto it = points.begin() + 1; it != points.end(); ++it)
        path.lineTo(*it);
    if (closed) path.closeSubpath();
    return path;
}

// A pen as the item strokes: its miter limit is always 4.
QPen stroke(const QColor& color, qreal width, Qt::PenCapStyle cap = Qt::SquareCap,
            Qt::PenJoinStyle join = Qt::BevelJoin) {
    QPen pen(color, width, Qt::SolidLine, cap, join);
    pen.setMiterLimit(4);
    return pen;
}

// The window as a painter draws it: the background, then the path antialiased at the offset, inside
// the clip when there is one.
QImage painted(const QImage& drawn, QPointF at, const QPainterPath& path, const QPen& pen,
               const QBrush& brush = Qt::NoBrush, const QRect& clip = {}) {
    QImage image(drawn.size(), drawn.format());
    image.fill(QColor("#0f1419"));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!clip.isNull()) painter.setClipRect(clip);
    painter.translate(at);
    painter.setPen(pen);
    painter.setBrush(brush);
    painter.drawPath(path);
    return image;
}

// A box that draws nothing and counts the frames that repaint it: the renderer asks every node in
// what it repaints to draw.
class RepaintWitness : public QQuickItem {
public:
    std::atomic<int> repaints = 0;

    RepaintWitness() { setFlag(ItemHasContents); }

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override {
        auto* node = old ? static_cast<Counter*>(old) : new Counter(&repaints);
        node->box = boundingRect();
        return node;
    }

private:
    struct Counter : QSGRenderNode {
        explicit Counter(std::atomic<int>* count) : count(count) {}
        void render(const RenderState*) override { ++*count; }
        RenderingFlags flags() const override { return BoundedRectRendering; }
        QRectF rect() const override { return box; }
        std::atomic<int>* count;
        QRectF box;
    };
};

const QString keyed_icon_window =
    "import QtQuick\nimport Kestrune\n"
    "Window {\n width: 160; height: 120; color: \"#0f1419\"\n"
    " Rectangle { objectName: \"elsewhere\"; x: 120; y: 80; width: 30; height: 30 }\n"
    " Item {\n objectName: \"title\"; x: %1; y: %2\n"
    "  KeyedIcon { objectName: \"icon\"; icon: \"storage\"; color: \"#bfe9ff\" }\n"
    " }\n}\n";

} // namespace

class PathDrawingTest : public QObject {
    Q_OBJECT

private slots:
    // Each command, absolute and relative, with repeats and numbers that touch, comes out as the same
    // painter path written by hand.
    void path_data_reads_as_written_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QPainterPath>("expected");
        const QPainterPath box = lines({{1, 2}, {5, 2}, {5, 6}, {1, 6}}, true);
        QTest::newRow("absolute lines") << "M1 2H5V6L1 6Z" << box;
        QTest::newRow("relative lines") << "m1,2h4v4l-4 0z" << box;
        QTest::newRow("move repeats as lines") << "M1 2 5 2 5 6 1 6z" << box;
        QTest::newRow("relative move repeats") << "m1 2 4 0 0 4-4 0z" << box;
        QTest::newRow("numbers touch") << "M1 2h4v4h-4z" << box;
        QTest::newRow("line repeats, signs split")
            << "M2 8h2.5l1.5-4 3 8 1.5-4h3.5"
            << lines({{2, 8}, {4.5, 8}, {6, 4}, {9, 12}, {10.5, 8}, {14, 8}});
        QTest::newRow("decimals without a leading digit") << "M.5.5L1.5.5" << lines({{0.5, 0.5}, {1.5, 0.5}});
        QTest::newRow("after a close, relative from the start") << "M1 1h2v2z m1 0v1" << [] {
            QPainterPath p = lines({{1, 1}, {3, 1}, {3, 3}}, true);
            p.moveTo(2, 1);
            p.lineTo(2, 2);
            return p;
        }();
        QPainterPath cubic;
        cubic.moveTo(8, 2.2);
        cubic.cubicTo(7.1, 2.2, 6.4, 2.9, 6.4, 3.8);
        cubic.cubicTo(6.4, 4.7, 7, 5, 8, 5);
        QTest::newRow("cubic and smooth") << "M8 2.2C7.1 2.2 6.4 2.9 6.4 3.8S7 5 8 5" << cubic;
        QTest::newRow("relative cubic and smooth")
            << "M8 2.2c-0.9 0-1.6 0.7-1.6 1.6s0.6 1.2 1.6 1.2" << cubic;
        QPainterPath quad;
        quad.moveTo(0, 0);
        quad.quadTo(2, 4, 4, 0);
        quad.quadTo(6, -4, 8, 0);
        QTest::newRow("quadratic and smooth") << "M0 0Q2 4 4 0T8 0" << quad;
        QTest::newRow("relative quadratic and smooth") << "M0 0q2 4 4 0t4 0" << quad;
        QTest::newRow("a fault keeps what came before") << "M1 2H5V6L1 6Z L3" << box;
        QTest::newRow("an unknown command stops") << "M1 2H5V6L1 6Z X 4 4" << box;
    }
    void path_data_reads_as_written() {
        QFETCH(QString, data);
        QFETCH(QPainterPath, expected);
        QCOMPARE(elements(svg_path(data)), elements(expected));
    }

    // Arcs land on their ends, relative or absolute, and keep to their ellipse, on the side the flags
    // choose; a half circle is two quarter pieces.
    void arcs_follow_their_ellipse_data() {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<int>("pieces");
        QTest::newRow("quarter, absolute") << "M9.5 1.5A8 8 0 0 1 17.5 9.5" << QPointF(9.5, 9.5) << 1;
        QTest::newRow("quarter, relative") << "M9.5 1.5a8 8 0 0 1 8 8" << QPointF(9.5, 9.5) << 1;
        QTest::newRow("quarter, other sweep") << "M9.5 1.5a8 8 0 0 0 8 8" << QPointF(17.5, 1.5) << 1;
        QTest::newRow("half, flags touching") << "M7.3 7.5a1.9 1.9 0 1 1-3.8 0" << QPointF(5.4, 7.5) << 2;
        QTest::newRow("large three quarters") << "M0 -1A1 1 0 1 0 1 0" << QPointF(0, 0) << 3;
        QTest::newRow("radii too small grow") << "M0 0A0.5 0.5 0 0 1 4 0" << QPointF(2, 0) << 2;
    }
    void arcs_follow_their_ellipse() {
        QFETCH(QString, data);
        QFETCH(QPointF, centre);
        QFETCH(int, pieces);
        const QPainterPath path = svg_path(data);
        QCOMPARE(path.elementCount(), 1 + 3 * pieces);
        const qreal radius = QLineF(centre, path.elementAt(0)).length();
        for (int i = 1; i <= 10 * pieces; ++i) {
            const QPointF at = path.pointAtPercent(i / (10.0 * pieces));
            QVERIFY2(std::abs(QLineF(centre, at).length() - radius) < radius * 1e-3,
                     qPrintable(QString("%1, %2").arg(at.x()).arg(at.y())));
        }
    }

    // The item paints its path as a painter given the same path, pen and brush does, at an offset
    // off the pixel grid, stroked or filled, with a gradient, and a stroke past its box whole.
    void drawing_paints_as_a_painter_data() {
        QTest::addColumn<QString>("properties");
        QTest::addColumn<QPen>("pen");
        QTest::addColumn<QBrush>("brush");
        const QPen round = stroke(QColor("#6bd3ff"), 1.4 * 3, Qt::RoundCap, Qt::RoundJoin);
        QTest::newRow("stroked, round") << "strokeWidth: 4.2; strokeColor: \"#6bd3ff\"\n"
                                           "capStyle: PathDrawing.RoundCap; joinStyle: PathDrawing.RoundJoin"
                                        << round << QBrush(Qt::NoBrush);
        QTest::newRow("stroked, defaults") << "strokeWidth: 2.5; strokeColor: \"#ffffff\""
                                           << stroke(QColor("#ffffff"), 2.5) << QBrush(Qt::NoBrush);
        // Half the stroke reaches 3.5 px past the item's box on either side and 1.4 px past its top.
        const QPen wide = stroke(QColor("#6bd3ff"), 16, Qt::RoundCap, Qt::RoundJoin);
        QTest::newRow("stroked past the box")
            << "strokeWidth: 16; strokeColor: \"#6bd3ff\"\n"
               "capStyle: PathDrawing.RoundCap; joinStyle: PathDrawing.RoundJoin"
            << wide << QBrush(Qt::NoBrush);
        QTest::newRow("filled") << "fillColor: \"#b22234\"" << QPen(Qt::NoPen) << QBrush(QColor("#b22234"));
        QLinearGradient gradient(0, 0, 32, 32);
        gradient.setColorAt(0, QColor("#2a8ae0"));
        gradient.setColorAt(1, QColor("#0b5c8c"));
        QTest::newRow("gradient")
            << "fillColor: \"#2a8ae0\"; fillEndColor: \"#0b5c8c\"; fillEnd: Qt.point(32, 32)"
            << QPen(Qt::NoPen) << QBrush(gradient);
    }
    void drawing_paints_as_a_painter() {
        QFETCH(QString, properties);
        QFETCH(QPen, pen);
        QFETCH(QBrush, brush);
        const QString data =
            "M2.7 4h10.6a1.2 1.2 0 0 1 1.2 1.2v4.6a1.2 1.2 0 0 1-1.2 1.2h-10.6a1.2 1.2 0 0 1"
            "-1.2-1.2v-4.6a1.2 1.2 0 0 1 1.2-1.2z M7.3 7.5a1.9 1.9 0 1 1-3.8 0 M8 2.2C7.1 2.2 "
            "6.4 2.9 6.4 3.8Q8 9 12 12";
        WidgetHost host;
        const QString qml = QString("import QtQuick\nimport Kestrune\n"
                                    "Window {\n width: 120; height: 100; color: \"#0f1419\"\n"
                                    " PathDrawing {\n x: 13.37; y: 15.61; width: 48; height: 48\n"
                                    "  viewboxWidth: 16; viewboxHeight: 16; commands: \"%1\"\n%2\n }\n}\n")
                                .arg(data, properties);
        QVERIFY2(host.show_window(qml), qPrintable(host.error));
        const QImage drawn = host.window->grabWindow();
        QCOMPARE(drawn, painted(drawn, QPointF(13.37, 15.61), QTransform::fromScale(3, 3).map(svg_path(data)),
                                pen, brush));
    }

    // A path that changes its look and goes back to one it had, as a dial's tick goes between lit and
    // unlit, is drawn in the look it has now each time.
    void drawing_follows_each_change_of_look() {
        WidgetHost host;
        const QString qml = "import QtQuick\nimport Kestrune\n"
                            "Window {\n width: 80; height: 60; color: \"#0f1419\"\n"
                            " PathDrawing {\n objectName: \"tick\"; x: 10.3; y: 12.7; width: 48; height: 32\n"
                            "  viewboxWidth: 48; viewboxHeight: 32; commands: \"M4 28L44 4\"\n"
                            "  strokeWidth: 1.5; capStyle: PathDrawing.RoundCap; strokeColor: \"#336bd3ff\"\n"
                            " }\n}\n";
        QVERIFY2(host.show_window(qml), qPrintable(host.error));
        QQuickItem* tick = host.part("tick");
        const QPainterPath path = lines({QPointF(4, 28), QPointF(44, 4)});
        const char* looks[] = {"#336bd3ff", "#2a8cff", "#336bd3ff", "#2a8cff", "#ffffff", "#336bd3ff"};
        for (const char* look : looks) {
            tick->setProperty("strokeColor", QColor(look));
            const QImage drawn = host.window->grabWindow();
            QVERIFY2(drawn ==
                         painted(drawn, QPointF(10.3, 12.7), path, stroke(QColor(look), 1.5, Qt::RoundCap)),
                     look);
        }
    }

    // A path in a clipping parent is drawn only inside the clip, also where it lies wholly outside it.
    void drawing_keeps_to_its_clip_data() {
        QTest::addColumn<qreal>("y");
        QTest::newRow("partly inside") << -20.0;
        QTest::newRow("wholly outside") << -60.0;
    }
    void drawing_keeps_to_its_clip() {
        QFETCH(qreal, y);
        WidgetHost host;
        const QString qml = QString("import QtQuick\nimport Kestrune\n"
                                    "Window {\n width: 120; height: 120; color: \"#0f1419\"\n"
                                    " Item {\n x: 10; y: 60; width: 100; height: 50; clip: true\n"
                                    "  PathDrawing {\n x: 20.5; y: %1; width: 48; height: 48\n"
                                    "   viewboxWidth: 16; viewboxHeight: 16; commands: \"M2 2H14V14H2Z\"\n"
                                    "   fillColor: \"#b22234\"; strokeWidth: 3; strokeColor: \"#ffffff\"\n"
                                    "  }\n }\n}\n")
                                .arg(y);
        QVERIFY2(host.show_window(qml), qPrintable(host.error));
        const QImage drawn = host.window->grabWindow();
        QCOMPARE(drawn, painted(drawn, QPointF(30.5, 60 + y),
                                QTransform::fromScale(3, 3).map(svg_path(u"M2 2H14V14H2Z")),
                                stroke(QColor("#ffffff"), 3), QColor("#b22234"), QRect(10, 60, 100, 50)));
    }

    // A keyed icon in a title between pixels lands with its origin on the nearest whole pixel, as a
    // painter draws it there, also after the title moves under it.
    void keyed_icon_lands_on_whole_pixels_data() {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QPointF>("moved");
        QTest::newRow("down and up") << QPointF(13.37, 15.61) << QPointF(20.62, 30.2);
        QTest::newRow("halves round up") << QPointF(13.5, 16.5) << QPointF(7.25, 9.75);
        QTest::newRow("whole") << QPointF(12, 15) << QPointF(12.49, 15.51);
    }
    void keyed_icon_lands_on_whole_pixels() {
        QFETCH(QPointF, at);
        QFETCH(QPointF, moved);
        WidgetHost host;
        QVERIFY2(host.show_window(keyed_icon_window.arg(at.x()).arg(at.y())), qPrintable(host.error));
        const QString commands = host.part("keyedPath")->property("commands").toString();
        QVERIFY(!commands.isEmpty());
        // The rectangle elsewhere lies clear of the icon, so it may be painted last.
        const auto expected = [&](const QImage& drawn, QPointF title) {
            QImage image =
                painted(drawn, QPointF(std::floor(title.x() + 0.5), std::floor(title.y() + 2 + 0.5)),
                        svg_path(commands), stroke(QColor("#bfe9ff"), 1.4, Qt::RoundCap, Qt::RoundJoin));
            QPainter(&image).fillRect(120, 80, 30, 30, Qt::white);
            return image;
        };
        const QImage first = host.window->grabWindow();
        QCOMPARE(first, expected(first, at));
        host.part("title")->setPosition(moved);
        const QImage second = host.window->grabWindow();
        QCOMPARE(second, expected(second, moved));
    }

    // A frame that changes only another part of the window leaves the icon's box unpainted; one that
    // changes the icon repaints it.
    void keyed_icon_rests_while_another_part_changes() {
        WidgetHost host;
        QVERIFY2(host.show_window(keyed_icon_window.arg(20.4).arg(30.6)), qPrintable(host.error));
        QQuickItem* icon = host.part("icon");
        RepaintWitness witness;
        witness.setParentItem(host.window->contentItem());
        witness.setPosition(icon->mapToScene(QPointF(0, 0)));
        witness.setSize(icon->size());
        QSignalSpy frames(host.window.get(), &QQuickWindow::frameSwapped);
        host.window->update();
        QVERIFY(frames.wait());
        const int shown = witness.repaints;
        QVERIFY(shown > 0);

        host.part("elsewhere")->setProperty("color", QColor("#3a6b8c"));
        QVERIFY(frames.wait());
        QCOMPARE(witness.repaints, shown);

        icon->setProperty("color", QColor("#ffffff"));
        QVERIFY(frames.wait());
        QCOMPARE(witness.repaints, shown + 1);
    }
};

int run_path_drawing_tests(int argc, char** argv) {
    PathDrawingTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "path_drawing_test.moc"

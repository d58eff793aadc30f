#include "shell/program_icon.h"

#include <QColor>
#include <QFile>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include "support/loaded_window.h"
#include "support/suites.h"

namespace program_icon = kes::ui::shell::program_icon;

class ProgramIconTest : public QObject {
    Q_OBJECT

private slots:
    // Every rendered size is there as its own image, and it is the header mark: the tile's blue
    // gradient inside, nothing drawn in the corners the rounded tile leaves out.
    void holds_the_mark_at_every_size() {
        const QIcon icon = program_icon::program_icon();
        QVERIFY(!icon.isNull());
        QCOMPARE(icon.availableSizes().size(), int(std::size(program_icon::kSizes)));
        for (const int size : program_icon::kSizes) {
            const QImage image = icon.pixmap(size, size).toImage();
            QCOMPARE(image.size(), QSize(size, size));
            const QColor tile = image.pixelColor(size / 6, size / 2);
            QVERIFY2(tile.blue() > tile.red() + 60 && tile.alpha() == 255, qPrintable(QString::number(size)));
            QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
            QCOMPARE(image.pixelColor(size - 1, size - 1).alpha(), 0);
        }
    }

    // The icon's drawing is the sidebar's mark: each path of the mark is in it as the mark draws it.
    void is_drawn_from_the_header_marks_paths() {
        QFile file(QStringLiteral(KES_SOURCE_DIR "/ui/icons/kestrune.svg"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString drawing = QString::fromUtf8(file.readAll());
        LoadedWindow main;
        for (const char* part : {"markTile", "markLeftArc", "markRightArc", "markNeedle"}) {
            QQuickItem* path = main.item(part);
            QVERIFY2(path, part);
            QVERIFY2(drawing.contains("d=\"" + path->property("commands").toString() + "\""), part);
        }
    }
};

int run_program_icon_tests(int argc, char** argv) {
    ProgramIconTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "program_icon_test.moc"

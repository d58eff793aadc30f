#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QRawFont>
#include <QSet>
#include <QTest>

#include <fontconfig/fontconfig.h>

#include <atomic>
#include <functional>
#include <thread>

#include "globals/icon_font.h"
#include "globals/shared_globals.h"
#include "platform/desktop.h"
#include "platform/font_config.h"
#include "shell/window.h"
#include "support/loaded_window.h"
#include "support/suites.h"

namespace {

const QString kStandIn = QString::fromUtf8(kes::ui::globals::kFallbackIconFamily.data(),
                                           qsizetype(kes::ui::globals::kFallbackIconFamily.size()));

// Every Segoe code point the window and its widgets show.
const char16_t kSegoeGlyphs[] = {0xE700, 0xE713, 0xE71D, 0xE721, 0xE72E, 0xE73E, 0xE74D, 0xE76C, 0xE7A7,
                                 0xE7BA, 0xE80F, 0xE823, 0xE90F, 0xE945, 0xE946, 0xE9D9, 0xEA18};

QRawFont raw_font(const QString& family) {
    QFont font(family);
    font.setPixelSize(16);
    return QRawFont::fromFont(font);
}

} // namespace

class IconFontTest : public QObject {
    Q_OBJECT

private slots:
    // The stand-in font is installed (./dev installs it) and draws a glyph of its own for each Segoe
    // code point, no two alike.
    void each_segoe_glyph_has_a_drawn_stand_in() {
        QVERIFY2(QFontDatabase::hasFamily(kStandIn), "fonts-material-design-icons-iconfont is not installed");
        const QRawFont font = raw_font(kStandIn);
        QSet<QString> seen;
        kes::ui::globals::IconFont icons;
        for (char16_t segoe : kSegoeGlyphs) {
            const QString glyph(QChar{segoe});
            const QString shown = icons.shown(glyph, kStandIn);
            QVERIFY2(shown.size() == 1 && shown != glyph, qPrintable(QString::number(segoe, 16)));
            QVERIFY2(font.supportsCharacter(shown.front()), qPrintable(QString::number(segoe, 16)));
            seen.insert(shown);
        }
        QCOMPARE(seen.size(), int(std::size(kSegoeGlyphs)));
    }

    // Segoe families draw the glyph as given; text that is no single known glyph passes unchanged.
    void other_families_and_texts_pass_unchanged() {
        kes::ui::globals::IconFont icons;
        for (const char* family : {"Segoe Fluent Icons", "Segoe MDL2 Assets"})
            QCOMPARE(icons.shown(QString(QChar(0xE7BA)), family), QString(QChar(0xE7BA)));
        for (const QString& text : {QString(), QString("A"), QString(QChar(0xE001)), QString("\uE7BA\uE7BA")})
            QCOMPARE(icons.shown(text, kStandIn), text);
    }

    // On Linux the stand-in is used unless one of the Segoe fonts is installed.
    void the_stand_in_comes_only_without_segoe_fonts_data() {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<bool>("missing");
        QTest::newRow("none") << QStringList{} << true;
        QTest::newRow("other fonts only") << QStringList{"DejaVu Sans", "Material Icons"} << true;
        QTest::newRow("Fluent Icons") << QStringList{"Segoe Fluent Icons"} << false;
        QTest::newRow("MDL2 Assets") << QStringList{"Segoe MDL2 Assets"} << false;
    }

    void the_stand_in_comes_only_without_segoe_fonts() {
        QFETCH(QStringList, installed);
        QFETCH(bool, missing);
        QCOMPARE(kes::ui::platform::icon_fonts_missing([&](std::string_view family) {
                     return installed.contains(QString::fromUtf8(family.data(), qsizetype(family.size())));
                 }),
                 missing);
    }

    // The font thread's answer is the toolkit's, without its font database; a family it was not asked
    // about it leaves to the toolkit.
    void the_font_thread_tells_installed_families_as_the_toolkit_does() {
        const QStringList families{kStandIn, "DejaVu Sans", "dejavu sans", "Segoe MDL2 Assets",
                                   "No Such Family Here"};
        std::vector<std::string> asked;
        for (const QString& family : families)
            asked.push_back(family.toStdString());
        kes::ui::platform::FontConfigReader reader(asked);
        for (const QString& family : families)
            QCOMPARE(reader.installed(family.toStdString()),
                     std::optional<bool>(QFontDatabase::hasFamily(family)));
        QCOMPARE(reader.installed("Segoe Fluent Icons"), std::nullopt);
    }

    // Work handed to the font thread runs there, once, before finish() returns; handed once the thread
    // has ended, it runs at once where it was handed.
    void the_font_thread_does_the_work_handed_to_it_data() {
        QTest::addColumn<bool>("before_finish");
        QTest::newRow("handed while the thread runs") << true;
        QTest::newRow("handed after finish") << false;
    }

    void the_font_thread_does_the_work_handed_to_it() {
        QFETCH(bool, before_finish);
        kes::ui::platform::FontConfigReader reader({});
        std::atomic<int> runs = 0;
        std::thread::id ran_on;
        const auto work = [&] {
            ran_on = std::this_thread::get_id();
            ++runs;
        };
        if (before_finish) reader.then(work);
        reader.finish();
        if (!before_finish) reader.then(work);
        QCOMPARE(runs.load(), 1);
        QCOMPARE(ran_on != std::this_thread::get_id(), before_finish);
    }

    // The icon family follows what the font thread found; what it left unknown, the toolkit answers.
    void the_icon_family_follows_the_font_thread_data() {
        QTest::addColumn<int>("answer"); // 0 unknown, 1 missing, 2 installed
        QTest::addColumn<QString>("family");
        QTest::newRow("installed") << 2 << "Segoe MDL2 Assets";
        QTest::newRow("missing") << 1 << kStandIn;
        QTest::newRow("unknown, so the toolkit's: missing here") << 0 << kStandIn;
    }

    void the_icon_family_follows_the_font_thread() {
        QFETCH(int, answer);
        QFETCH(QString, family);
        kes::ui::globals::SharedGlobals globals;
        kes::ui::globals::Typography& typography = globals.typography;
        kes::ui::shell::window::use_icon_family_on_screen(
            typography, "Segoe MDL2 Assets", [answer](std::string_view) {
                return answer == 0 ? std::nullopt : std::optional<bool>(answer == 2);
            });
        QCOMPARE(typography.iconFamily(), family);
    }

    // The family also comes compressed (WOFF2), which the font library would pick and unpack at every
    // start; the file named for it is the plain TrueType one, and it holds the family.
    void the_stand_in_is_loaded_from_its_truetype_file() {
        const auto path = kes::ui::platform::stand_in_icon_font_file();
        QVERIFY2(path, "fonts-material-design-icons-iconfont is not installed");
        QFile file(QString::fromStdString(*path));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.read(4), QByteArray("\0\1\0\0", 4));
        const int id = QFontDatabase::addApplicationFont(file.fileName());
        QCOMPARE(QFontDatabase::applicationFontFamilies(id), QStringList{kStandIn});
    }

    // Read by the font thread, the configuration lists the family from that file alone, so the
    // toolkit loads it from there without the program registering it again.
    void the_font_thread_lists_the_stand_in_from_its_truetype_file_alone() {
        const auto path = kes::ui::platform::stand_in_icon_font_file();
        QVERIFY2(path, "fonts-material-design-icons-iconfont is not installed");
        kes::ui::platform::FontConfigReader reader({});
        QVERIFY(reader.stand_in_listed());
        FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("Material Icons"));
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
        FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
        QStringList files;
        for (int i = 0; fonts && i < fonts->nfont; ++i) {
            FcChar8* file = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
                files << QString::fromUtf8(reinterpret_cast<const char*>(file));
        }
        if (fonts) FcFontSetDestroy(fonts);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        QCOMPARE(files, QStringList{QString::fromStdString(*path)});
    }

    // Every glyph of the main window is drawn by its font: no box in the sidebar.
    void the_window_draws_every_glyph() {
        LoadedWindow main;
        QVERIFY(main.window());
        QCOMPARE(main.globals.typography.iconFamily(), kStandIn);
        QList<QQuickItem*> glyphs;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* from) {
            for (QQuickItem* child : from->childItems()) {
                if (child->inherits("QQuickText") && child->metaObject()->indexOfProperty("glyph") >= 0)
                    glyphs << child;
                walk(child);
            }
        };
        walk(main.window()->contentItem());
        QVERIFY(glyphs.size() >= 8);
        for (QQuickItem* glyph : glyphs) {
            const QString text = glyph->property("text").toString();
            if (glyph->property("glyph").toString().isEmpty()) continue;
            const QRawFont font = QRawFont::fromFont(glyph->property("font").value<QFont>());
            QVERIFY2(text.size() == 1 && font.supportsCharacter(text.front()),
                     qPrintable(QString::number(glyph->property("glyph").toString().front().unicode(), 16)));
        }
    }
};

int run_icon_font_tests(int argc, char** argv) {
    IconFontTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "icon_font_test.moc"

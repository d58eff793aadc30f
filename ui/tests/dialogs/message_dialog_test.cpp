// The message dialog on its own, over a window of any size: the card's geometry, the kind icon, the
// buttons and their sizes, focus, keys and the pointer, and what a screen reader sees.

#include <QAccessible>
#include <QFontMetricsF>
#include <QTest>
#include <QTextLayout>

#include "support/loaded_window.h"
#include "support/suites.h"
#include "widgets/widget_host.h"

namespace {

using kes::ui::globals::DialogButtonRow;
using kes::ui::globals::DialogView;

constexpr const char* kQuestion = "Run the full optimization?";
constexpr const char* kBody = "Some steps — like a safety restore point — need administrator permission.";

DialogView make_view(const QString& kind, const QList<DialogButtonRow>& buttons, const QString& body = {},
                     const QString& default_id = "ok", const QString& cancel_id = "cancel") {
    DialogView view;
    view.title = kQuestion;
    view.message = body;
    view.kind = kind;
    view.buttons = buttons;
    view.defaultId = default_id;
    view.cancelId = cancel_id;
    return view;
}

const QList<DialogButtonRow> kThree{{"continue", "text", "Continue without"},
                                    {"reopen", "filled", "Reopen as administrator"},
                                    {"cancel", "outlined", "Cancel"}};

// The dialog as the shell shows it, alone in a window of the given size, over an area that counts the
// presses that get through; the answers it gives are kept.
struct DialogHost : WidgetHost {
    QStringList answers;

    DialogHost() {
        globals.dialogBridge.installDialogAnswered([this](const QString& id) { answers << id; });
    }

    QQuickItem* show(const DialogView& view, QSize size = QSize(1220, 740)) {
        globals.dialogBridge.writeDialog(view);
        return show_over_press_counter("MessageDialog", size) ? part("messageDialog") : nullptr;
    }

    QRectF scene_box(const QString& name) const {
        QQuickItem* it = part(name);
        return it ? it->mapRectToScene(QRectF(0, 0, it->width(), it->height())) : QRectF();
    }
    // The button of the given id, the widget inside its entry.
    QQuickItem* button(const QString& id) const { return part("dialogButton_" + id); }
    QQuickItem* focused() const { return window->activeFocusItem(); }
    bool focus_in(const QString& id) const {
        QQuickItem* it = button(id);
        return it && focused() && it->isAncestorOf(focused());
    }
    void bump_focus_request() {
        auto& bridge = globals.dialogBridge;
        bridge.writeRequestCount(bridge.requestCount() + 1);
    }
};

} // namespace

Q_DECLARE_METATYPE(QList<DialogButtonRow>)

class MessageDialogTest : public QObject {
    Q_OBJECT

private slots:
    // The card is 520 px wide from a window of 568 px, the window less 48 below that, never below
    // 280; it is centred in the window less 24 px each side, and its content is inset 24 px.
    void the_card_follows_the_window_width_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<qreal>("card_width");
        QTest::addColumn<qreal>("card_x");
        QTest::newRow("1220") << 1220 << 520.0 << 350.0;
        QTest::newRow("1000") << 1000 << 520.0 << 240.0;
        QTest::newRow("568") << 568 << 520.0 << 24.0;
        QTest::newRow("500") << 500 << 452.0 << 24.0;
        QTest::newRow("300") << 300 << 280.0 << 24.0;
    }

    void the_card_follows_the_window_width() {
        QFETCH(int, width);
        QFETCH(qreal, card_width);
        QFETCH(qreal, card_x);
        DialogHost host;
        QQuickItem* dialog = host.show(make_view("question", kThree.mid(0, 2), kBody), QSize(width, 740));
        QVERIFY2(dialog, qPrintable(host.error));
        QCOMPARE(QSizeF(dialog->width(), dialog->height()), QSizeF(width, 740));
        QCOMPARE(host.scene_box("dialogBackdrop"), QRectF(0, 0, width, 740));
        const QRectF card = host.scene_box("dialogCard");
        QCOMPARE(card.width(), card_width);
        QCOMPARE(card.x(), card_x);
        QCOMPARE(host.scene_box("dialogShadow"), card);
        QCOMPARE(host.part("dialogCard")->property("radius").toReal(), 28.0);
        QVERIFY(same_colour(host.colour("dialogCard"), QColor("#262a2f")));
        QVERIFY(same_colour(host.colour("dialogBackdrop"), tint("#000000", 0xa0 / 255.0)));
        // The shadow: 8 px down, blurred 24 px each way, in black at 40 %.
        QQuickItem* glow = host.part("dialogShadowGlow");
        QCOMPARE(box(glow), QRectF(-24, 8 - 24, card_width + 48, card.height() + 48));
        QCOMPARE(glow->property("blur").toReal(), 24.0);
        QCOMPARE(glow->property("radius").toReal(), 28.0);
        QVERIFY(same_colour(host.colour("dialogShadowGlow"), tint("#000000", 0x66 / 255.0)));
        for (const char* part : {"dialogTitleRow", "dialogDetail", "dialogButtonRow"}) {
            QCOMPARE(host.scene_box(part).x(), card_x + 24);
            QCOMPARE(host.scene_box(part).width(), card_width - 48);
        }
    }

    // The column: 24 px above and below, 12 px between the present cells; the button row is the
    // tallest button plus the 8 px above it. The card is centred in the height left after 24 px at
    // top and bottom, and starts 24 px down when the window is too low for it.
    void the_card_is_as_tall_as_its_column_data() {
        QTest::addColumn<QString>("body");
        QTest::addColumn<int>("height");
        QTest::newRow("title only") << "" << 740;
        QTest::newRow("with a body") << kBody << 740;
        QTest::newRow("two paragraphs") << "First line.\n\nThird line." << 740;
        QTest::newRow("only spaces") << "   " << 740;
        QTest::newRow("window too low") << kBody << 120;
    }

    void the_card_is_as_tall_as_its_column() {
        QFETCH(QString, body);
        QFETCH(int, height);
        DialogHost host;
        QVERIFY2(host.show(make_view("question", kThree.mid(0, 2), body), QSize(1000, height)),
                 qPrintable(host.error));
        const QRectF card = host.scene_box("dialogCard");
        const QRectF title = host.scene_box("dialogTitleRow");
        const QRectF buttons = host.scene_box("dialogButtonRow");
        QQuickItem* detail = host.part("dialogDetail");
        QCOMPARE(bool(detail), !body.isEmpty());
        QCOMPARE(title.y() - card.y(), 24.0);
        QCOMPARE(buttons.height(), 48.0);
        qreal below_title = title.bottom() + 12;
        if (detail) {
            const QRectF text = host.scene_box("dialogDetail");
            QCOMPARE(text.y(), below_title);
            QCOMPARE(detail->property("text").toString(), body);
            QCOMPARE(text.height(), detail->implicitHeight());
            QVERIFY(same_colour(host.colour("dialogDetail"), QColor("#bdc8d5")));
            QCOMPARE(detail->property("font").value<QFont>().pixelSize(), 14);
            QCOMPARE(detail->property("font").value<QFont>().weight(), 400);
            QCOMPARE(detail->property("wrapMode").toInt(), 4); // Text.Wrap: at words, else anywhere
            below_title = text.bottom() + 12;
        }
        QCOMPARE(buttons.y(), below_title);
        QCOMPARE(card.bottom(), buttons.bottom() + 24);
        QCOMPARE(card.y(), 24 + qMax(0.0, (height - 48 - card.height()) / 2));
        if (body.contains("\n\n")) {
            const qreal line = QFontMetricsF(detail->property("font").value<QFont>()).lineSpacing();
            QVERIFY2(detail->implicitHeight() > 2.5 * line,
                     qPrintable(QString::number(detail->implicitHeight())));
        }
    }

    // A long title or body wraps within the content width and makes the card taller.
    void long_texts_wrap_and_grow_the_card() {
        DialogHost host;
        QVERIFY2(host.show(make_view("info", kThree.mid(0, 1))), qPrintable(host.error));
        const qreal short_card = host.scene_box("dialogCard").height();
        const qreal one_line = host.scene_box("dialogTitleRow").height();
        DialogView view = make_view("info", kThree.mid(0, 1), QString(kBody).repeated(4));
        view.title = QString("A title long enough to need a second line in the card. ").repeated(2);
        host.globals.dialogBridge.writeDialog(view);
        QVERIFY(host.scene_box("dialogTitleRow").height() > 1.5 * one_line);
        QCOMPARE(host.part("dialogTitle")->height(), host.scene_box("dialogTitleRow").height());
        QVERIFY(host.part("dialogDetail")->implicitHeight() > 40);
        QVERIFY(host.scene_box("dialogCard").height() > short_card + host.part("dialogDetail")->height());
        QCOMPARE(host.scene_box("dialogCard").width(), 520.0);
    }

    // A path in a narrow title breaks only after one of its separators, never inside a folder's name,
    // and the title shown keeps every character of the text.
    void a_path_in_the_title_wraps_only_at_its_separators() {
        const QString path = "C:\\Users\\Bob\\AppData\\Local\\Kestrune\\ui.json";
        DialogHost host;
        DialogView view = make_view("warning", kThree.mid(0, 1));
        view.title = "Your settings couldn't be saved to " + path +
                     ". The app goes on using them and keeps trying to save them.";
        QVERIFY2(host.show(view), qPrintable(host.error));
        QQuickItem* title = host.part("dialogTitle");
        const QString shown = title->property("text").toString();
        QCOMPARE(QString(shown).remove(QChar(0x2060)).remove(QChar(0x200B)), view.title);
        const qsizetype from = shown.indexOf("C:");
        const qsizetype to = shown.indexOf("ui.json") + 7;
        for (int width = 200; width <= int(title->width()); width += 4) {
            QTextLayout layout(shown, title->property("font").value<QFont>());
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine())
                line.setLineWidth(width);
            layout.endLayout();
            for (int i = 1; i < layout.lineCount(); ++i) {
                const int at = layout.lineAt(i).textStart();
                if (at <= from || at >= to) continue;
                QVERIFY2(
                    shown.at(at - 1) == QChar(0x200B),
                    qPrintable(QString("width %1 breaks the path at %2").arg(width).arg(shown.mid(at, 8))));
            }
        }
    }

    // The kind picks the glyph and its colour; any other kind, a capitalised one among them, has no
    // icon and the title starts at the row's left edge.
    void the_kind_picks_the_icon_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("glyph");
        QTest::addColumn<QString>("colour");
        QTest::newRow("warning") << "warning" << QString(QChar(0xE7BA)) << "#eebf73";
        QTest::newRow("question") << "question" << QString(QChar(0xEA18)) << "#6bd3ff";
        QTest::newRow("info") << "info" << QString(QChar(0xE946)) << "#6bd3ff";
        QTest::newRow("plain") << ""
                               << ""
                               << "";
        QTest::newRow("Warning") << "Warning"
                                 << ""
                                 << "";
        QTest::newRow("error") << "error"
                               << ""
                               << "";
    }

    void the_kind_picks_the_icon() {
        QFETCH(QString, kind);
        QFETCH(QString, glyph);
        QFETCH(QString, colour);
        DialogHost host;
        QQuickItem* dialog = host.show(make_view(kind, kThree.mid(1, 1)));
        QVERIFY2(dialog, qPrintable(host.error));
        QCOMPARE(dialog->property("kindGlyph").toString(), glyph);
        QQuickItem* icon = host.part("dialogIcon");
        QQuickItem* title = host.part("dialogTitle");
        QCOMPARE(bool(icon), !glyph.isEmpty());
        QCOMPARE(title->x(), icon ? 32.0 : 0.0);
        QCOMPARE(title->width(), 472.0 - title->x());
        QVERIFY(same_colour(host.colour("dialogTitle"), QColor("#dee3ea")));
        QCOMPARE(title->property("font").value<QFont>().pixelSize(), 16);
        QCOMPARE(title->property("font").value<QFont>().weight(), 600);
        if (!icon) return;
        QCOMPARE(icon->property("glyph").toString(), glyph);
        QCOMPARE(icon->property("size").toInt(), 18);
        QCOMPARE(box(icon), QRectF(0, 0, 20, host.scene_box("dialogTitleRow").height()));
        QVERIFY2(same_colour(host.colour("dialogIcon"), QColor(colour)),
                 qPrintable(show_colour(host.colour("dialogIcon"))));
    }

    // A filled button is never below 104 px, an outlined one 64, a text or link one 48; an unknown
    // style shows nothing and takes no room. The buttons stand 8 px apart, in request order, the last
    // flush with the content's right edge, 8 px below the row's top.
    void the_buttons_keep_their_own_widths_data() {
        QTest::addColumn<QList<DialogButtonRow>>("rows");
        QTest::addColumn<QList<qreal>>("widths"); // 0: nothing shown; below 0: its own, at least -w
        QTest::newRow("filled OK") << QList<DialogButtonRow>{{"ok", "filled", "OK"}} << QList<qreal>{104};
        QTest::newRow("text OK") << QList<DialogButtonRow>{{"ok", "text", "OK"}} << QList<qreal>{48};
        QTest::newRow("link OK") << QList<DialogButtonRow>{{"ok", "link", "OK"}} << QList<qreal>{48};
        QTest::newRow("outlined OK") << QList<DialogButtonRow>{{"ok", "outlined", "OK"}} << QList<qreal>{-64};
        QTest::newRow("empty label") << QList<DialogButtonRow>{{"ok", "filled", ""}} << QList<qreal>{104};
        QTest::newRow("unknown styles") << QList<DialogButtonRow>{{"a", "Filled", "A"},
                                                                  {"b", " filled", "B"},
                                                                  {"c", "", "C"},
                                                                  {"ok", "text", "OK"}}
                                        << QList<qreal>{0, 0, 0, 48};
        QTest::newRow("three") << kThree << QList<qreal>{-48, -104, -64};
        QTest::newRow("none") << QList<DialogButtonRow>{} << QList<qreal>{};
    }

    void the_buttons_keep_their_own_widths() {
        QFETCH(QList<DialogButtonRow>, rows);
        QFETCH(QList<qreal>, widths);
        DialogHost host;
        QVERIFY2(host.show(make_view("", rows)), qPrintable(host.error));
        const QRectF row = host.scene_box("dialogButtonRow");
        QCOMPARE(row.height(), rows.isEmpty() ? 8.0 : 48.0);
        qreal right = row.right();
        for (qsizetype i = rows.size() - 1; i >= 0; --i) {
            QQuickItem* button = host.button(rows[i].id);
            const qreal expected = widths[i];
            QCOMPARE(bool(button), expected != 0);
            if (!button) continue;
            const QRectF shown = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            if (expected > 0) QCOMPARE(shown.width(), expected);
            if (expected < 0) QCOMPARE(shown.width(), qMax(-expected, button->implicitWidth()));
            QCOMPARE(shown.height(), 40.0);
            QCOMPARE(shown.y(), row.y() + 8);
            QCOMPARE(shown.right(), right);
            QCOMPARE(QSizeF(button->parentItem()->parentItem()->width(), 40), shown.size());
            QCOMPARE(host.accessible("dialogButton_" + rows[i].id)->text(QAccessible::Name), rows[i].label);
            right = shown.x() - 8;
        }
    }

    // A link button is the text button, looking and acting the same.
    void a_link_button_is_a_text_button() {
        DialogHost host;
        QVERIFY2(
            host.show(make_view("", {{"a", "link", "Open log folder"}, {"b", "text", "Open log folder"}})),
            qPrintable(host.error));
        QCOMPARE(host.button("a")->metaObject(), host.button("b")->metaObject());
        QCOMPARE(host.button("a")->width(), host.button("b")->width());
        QMetaObject::invokeMethod(host.button("a"), "activate");
        QCOMPARE(host.answers, QStringList{"a"});
    }

    // The default button (second of three) has the focus from the start and again each time the
    // shell counts a presented dialog; Return and Space then answer its id, once each.
    void the_default_button_takes_the_focus_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void the_default_button_takes_the_focus() {
        QFETCH(int, key);
        DialogHost host;
        QVERIFY2(host.show(make_view("question", kThree, {}, "reopen")), qPrintable(host.error));
        QVERIFY(host.focus_in("reopen"));
        QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier,
                          host.scene_box("dialogTitleRow").center().toPoint());
        QCOMPARE(host.focused()->objectName(), QString("dialogCardScope"));
        host.bump_focus_request();
        QVERIFY(host.focus_in("reopen"));
        QVERIFY(host.part("actionFocusRing"));
        QVERIFY(host.answers.isEmpty());
        QTest::keyClick(host.window.get(), Qt::Key(key));
        QCOMPARE(host.answers, QStringList{"reopen"});
    }

    // Without a default button nothing takes the focus, but the dialog holds the keys: Escape answers.
    void no_default_button_leaves_the_keys_with_the_dialog() {
        DialogHost host;
        QVERIFY2(host.show(make_view("", kThree, {}, "nothing", "continue")), qPrintable(host.error));
        host.bump_focus_request();
        for (const DialogButtonRow& row : kThree)
            QVERIFY(!host.focus_in(row.id));
        QTest::keyClick(host.window.get(), Qt::Key_Escape);
        QCOMPARE(host.answers, QStringList{"continue"});
    }

    // A default button whose style changes takes the focus as its new button appears.
    void a_default_button_of_a_new_style_takes_the_focus() {
        DialogHost host;
        QVERIFY2(host.show(make_view("", {{"a", "outlined", "A"}, {"ok", "filled", "OK"}})),
                 qPrintable(host.error));
        host.button("a")->metaObject()->invokeMethod(host.button("a"), "takeFocus");
        QVERIFY(host.focus_in("a"));
        host.globals.dialogBridge.writeDialog(make_view("", {{"a", "outlined", "A"}, {"ok", "text", "OK"}}));
        QVERIFY(host.focus_in("ok"));
        QVERIFY(host.part("textFocus") && host.button("ok")->isAncestorOf(host.part("textFocus")));
    }

    // Escape from a focused button and from the card's own focus answers the cancel id exactly once,
    // even when no button carries it.
    void escape_answers_the_cancel_id_once_data() {
        QTest::addColumn<QString>("focus"); // a button's id, or "card"
        QTest::newRow("from a button") << "continue";
        QTest::newRow("from the default button") << "reopen";
        QTest::newRow("from the card") << "card";
    }

    void escape_answers_the_cancel_id_once() {
        QFETCH(QString, focus);
        DialogHost host;
        QVERIFY2(host.show(make_view("question", kThree, kBody, "reopen", "dismissed")),
                 qPrintable(host.error));
        if (focus == "card") {
            QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier,
                              host.scene_box("dialogDetail").center().toPoint());
            QCOMPARE(host.focused()->objectName(), QString("dialogCardScope"));
        } else {
            QMetaObject::invokeMethod(host.button(focus), "takeFocus");
            QVERIFY(host.focus_in(focus));
        }
        QTest::keyClick(host.window.get(), Qt::Key_Escape);
        QCOMPARE(host.answers, QStringList{"dismissed"});
    }

    // A press on the backdrop reaches nothing beneath, answers nothing and leaves the focus.
    void the_backdrop_takes_presses_without_effect() {
        DialogHost host;
        QVERIFY2(host.show(make_view("warning", kThree, kBody, "reopen")), qPrintable(host.error));
        QQuickItem* focused = host.focused();
        for (const QPoint at : {QPoint(5, 5), QPoint(1200, 700), QPoint(610, 10)})
            QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(host.window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QCOMPARE(host.part("beneath")->property("presses").toInt(), 0);
        QVERIFY(host.answers.isEmpty());
        QCOMPARE(host.focused(), focused);
        QVERIFY(host.part("messageDialog")->isVisible());
    }

    // A click on a button sends that button's id, never its label.
    void a_click_answers_the_buttons_id() {
        DialogHost host;
        QVERIFY2(host.show(make_view("question", kThree, kBody, "reopen")), qPrintable(host.error));
        for (const DialogButtonRow& row : kThree) {
            QQuickItem* button = host.button(row.id);
            QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier,
                              button->mapToScene(QPointF(button->width() / 2, 20)).toPoint());
        }
        QCOMPARE(host.answers, (QStringList{"continue", "reopen", "cancel"}));
    }

    // Tab goes round the card's focus and the buttons, in that order, and never leaves the dialog.
    void tab_goes_round_the_dialog() {
        DialogHost host;
        QVERIFY2(host.show(make_view("question", kThree, kBody, "reopen")), qPrintable(host.error));
        QStringList visited;
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(host.window.get(), Qt::Key_Tab);
            QQuickItem* focused = host.focused();
            QVERIFY(focused && host.part("messageDialog")->isAncestorOf(focused));
            visited << (focused->objectName() == "dialogCardScope" ? "card"
                                                                   : focused->parentItem()->objectName());
        }
        QCOMPARE(visited.mid(0, 4), (QStringList{"dialogButton_cancel", "card", "dialogButton_continue",
                                                 "dialogButton_reopen"}));
        QCOMPARE(visited.mid(4), visited.mid(0, 4));
        QVERIFY(host.answers.isEmpty());
    }

    // A rewritten record with a new body shows in place: the same buttons keep their focus, the body
    // and the card's height and description follow.
    void a_new_body_updates_the_dialog_in_place() {
        DialogHost host;
        QQuickItem* dialog = host.show(make_view("warning", kThree, "Short.", "reopen"));
        QVERIFY2(dialog, qPrintable(host.error));
        QQuickItem* before = host.button("continue");
        QMetaObject::invokeMethod(before, "takeFocus");
        const qreal short_card = host.scene_box("dialogCard").height();
        host.globals.dialogBridge.writeDialog(
            make_view("warning", kThree, QString(kBody).repeated(3), "reopen"));
        QCOMPARE(host.part("messageDialog"), dialog);
        QCOMPARE(host.button("continue"), before);
        QVERIFY(host.focus_in("continue"));
        QCOMPARE(host.part("dialogDetail")->property("text").toString(), QString(kBody).repeated(3));
        QVERIFY(host.scene_box("dialogCard").height() > short_card);
        QCOMPARE(host.accessible("dialogCard")->text(QAccessible::Description), QString(kBody).repeated(3));
        host.globals.dialogBridge.writeDialog(make_view("warning", kThree.mid(0, 1), {}, "reopen"));
        QVERIFY(!host.part("dialogDetail"));
        QVERIFY(!host.button("reopen"));
        QCOMPARE(host.scene_box("dialogButtonRow").y(), host.scene_box("dialogTitleRow").bottom() + 12);
    }

    // A screen reader is told a dialog opened (an alert for a warning), named by the title and
    // described by the body. It holds the card's own stop, named and described alike, then one button
    // per entry named by its label, enabled; nothing else of the dialog answers a role, and a button's
    // default action answers like a click.
    void a_screen_reader_is_told_of_a_dialog_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("role");
        QTest::newRow("warning") << "warning" << int(QAccessible::AlertMessage);
        QTest::newRow("question") << "question" << int(QAccessible::Dialog);
        QTest::newRow("info") << "info" << int(QAccessible::Dialog);
        QTest::newRow("no kind") << "" << int(QAccessible::Dialog);
    }

    void a_screen_reader_is_told_of_a_dialog() {
        QFETCH(QString, kind);
        QFETCH(int, role);
        DialogHost host;
        QVERIFY2(host.show(make_view(kind, kThree, kBody, "reopen")), qPrintable(host.error));
        QAccessibleInterface* card = host.accessible("dialogCard");
        QVERIFY(card);
        QCOMPARE(int(card->role()), role);
        QCOMPARE(card->text(QAccessible::Name), QString(kQuestion));
        QCOMPARE(card->text(QAccessible::Description), QString(kBody));
        QCOMPARE(card->childCount(), 4);
        QAccessibleInterface* stop = card->child(0);
        QCOMPARE(stop->object(), host.part("dialogCardScope"));
        QCOMPARE(stop->role(), QAccessible::Grouping);
        QCOMPARE(stop->text(QAccessible::Name), QString(kQuestion));
        QCOMPARE(stop->text(QAccessible::Description), QString(kBody));
        QStringList labels;
        for (int i = 1; i < card->childCount(); ++i) {
            QAccessibleInterface* child = card->child(i);
            QCOMPARE(child->role(), QAccessible::Button);
            QVERIFY(!child->state().disabled);
            QCOMPARE(child->childCount(), 0);
            labels << child->text(QAccessible::Name);
        }
        QCOMPARE(labels, (QStringList{"Continue without", "Reopen as administrator", "Cancel"}));
        QCOMPARE(card->parent(), QAccessible::queryAccessibleInterface(host.window.get()));
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(host.window.get());
        QCOMPARE(window->childCount(), 1);
        QCOMPARE(window->child(0), card);
        card->child(3)->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(host.answers, QStringList{"cancel"});
    }

    // The card's stop reached by Tab says it is focused and shows the ring around the card; a click on
    // the card gives it the keys without the ring, and a button that takes them back says it is focused.
    void the_card_stop_is_heard_and_seen_focused() {
        DialogHost host;
        QVERIFY2(host.show(make_view("question", kThree, kBody, "reopen")), qPrintable(host.error));
        QAccessibleInterface* stop = host.accessible("dialogCardScope");
        QVERIFY(stop);
        QVERIFY(stop->state().focusable);
        QVERIFY(!stop->state().focused);
        QVERIFY(!host.part("dialogCardFocusRing"));
        QTest::keyClick(host.window.get(), Qt::Key_Tab);
        QTest::keyClick(host.window.get(), Qt::Key_Tab);
        QCOMPARE(host.focused(), host.part("dialogCardScope"));
        QVERIFY(stop->state().focused);
        QQuickItem* ring = host.part("dialogCardFocusRing");
        QVERIFY(ring);
        QCOMPARE(ring->mapRectToScene(QRectF(0, 0, ring->width(), ring->height())),
                 host.scene_box("dialogCard").adjusted(-5, -5, 5, 5));
        QTest::keyClick(host.window.get(), Qt::Key_Tab);
        QVERIFY(host.focus_in("continue"));
        QVERIFY(!stop->state().focused);
        QVERIFY(!host.part("dialogCardFocusRing"));
        QTest::mouseClick(host.window.get(), Qt::LeftButton, Qt::NoModifier,
                          host.scene_box("dialogTitleRow").center().toPoint());
        QCOMPARE(host.focused(), host.part("dialogCardScope"));
        QVERIFY(stop->state().focused);
        QVERIFY(!host.part("dialogCardFocusRing"));
        QVERIFY(host.answers.isEmpty());
    }
};

int run_message_dialog_tests(int argc, char** argv) {
    MessageDialogTest suite;
    return QTest::qExec(&suite, argc, argv);
}

#include "message_dialog_test.moc"

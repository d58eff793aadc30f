#pragma once
// A main window as the program makes it, without a shell: its globals first, then the engine that
// loads it; the items and their accessibility found by name.

#include <QAccessible>
#include <QCoreApplication>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTranslator>

#include "globals/shared_globals.h"
#include "shell/window.h"

// The window at SIZE as the shell lays it out: below 1080 wide the compact insets and the narrow sidebar.
inline void lay_out_at(QQuickWindow* window, kes::ui::globals::SharedGlobals& globals, QSize size) {
    window->resize(size);
    const bool compact = size.width() < 1080;
    globals.windowBridge.writeCompactLayout(compact);
    globals.windowBridge.writeContentInset(compact ? 16 : 20);
    window->setProperty("sidebarCollapsed", compact);
}

// Makes all seven pages of a loaded main window at once, as if each had been shown, for the tests that
// read pages the window doesn't show; the program makes a page when it is first shown.
inline void make_every_page(QQuickWindow* window) {
    if (!window) return;
    for (QQuickItem* layer : window->contentItem()->childItems()) {
        if (layer->objectName().endsWith("Layer")) layer->setProperty("made", true);
    }
}

struct LoadedWindow {
    kes::ui::globals::SharedGlobals globals;
    QQmlApplicationEngine engine;
    QTranslator translator;

    // hidden: loaded as a start to the notification area loads it, with the window counted hidden.
    explicit LoadedWindow(bool animations = false, bool every_page = true, bool hidden = false) {
        globals.init();
        globals.motion.writeAnimationsEnabled(animations);
        if (hidden) globals.windowBridge.writeWindowHidden(true);
        kes::ui::shell::window::use_default_font(globals.typography);
        kes::ui::shell::window::use_icon_family_on_screen(globals.typography, "Segoe MDL2 Assets");
        globals.attach(engine);
        engine.load(QUrl("qrc:/Kestrune/window/MainWindow.qml"));
        if (every_page) make_every_page(window());
    }
    ~LoadedWindow() { QCoreApplication::removeTranslator(&translator); }

    QQuickWindow* window() const {
        return engine.rootObjects().isEmpty() ? nullptr
                                              : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    }
    bool show() const {
        window()->show();
        return QTest::qWaitForWindowExposed(window());
    }
    // The window's texts in Brazilian Portuguese, as after a language switch.
    bool speak_portuguese() {
        if (!translator.load(":/i18n/kestrune_pt_BR.qm")) return false;
        QCoreApplication::installTranslator(&translator);
        engine.retranslate();
        return true;
    }
    // The window at a screenshot's size in a language, as the shell lays it out.
    void dress_for_screenshot(QSize size, bool portuguese) {
        QQuickWindow* shown = window();
        shown->setProperty("languageName", portuguese ? "Português (Brasil)" : "English");
        shown->setProperty("languageLabel", portuguese ? "Idioma: Português (Brasil)" : "Language: English");
        lay_out_at(shown, globals, size);
    }
    QQuickItem* item(const QString& name) const { return find_item(window()->contentItem(), name); }
    QList<QQuickItem*> items(const QString& name) const {
        QList<QQuickItem*> found;
        collect(window()->contentItem(), name, found);
        return found;
    }
    QAccessibleInterface* accessible(const QString& name) const {
        return QAccessible::queryAccessibleInterface(item(name));
    }
    qreal number(const char* property) const { return window()->property(property).toReal(); }

    static QList<QQuickItem*> items_in(QQuickItem* from, const QString& name) {
        QList<QQuickItem*> found;
        if (from) collect(from, name, found);
        return found;
    }
    static QQuickItem* find_item(QQuickItem* from, const QString& name) {
        QList<QQuickItem*> found;
        if (from) collect(from, name, found);
        return found.value(0);
    }
    static void collect(QQuickItem* from, const QString& name, QList<QQuickItem*>& found) {
        collect_where(
            from, [&name](const QQuickItem* item) { return item->objectName() == name; }, found);
    }
    // Items a page out of sight holds are found too: its layer keeps the page out of the window then.
    template <typename Match>
    static void collect_where(QQuickItem* from, const Match& match, QList<QQuickItem*>& found) {
        const auto take = [&](QQuickItem* item) {
            if (match(item)) found << item;
            collect_where(item, match, found);
        };
        for (QQuickItem* child : from->childItems())
            take(child);
        if (from->objectName() != "visibilityClip") return;
        auto* frame = from->findChild<QQuickItem*>("pageFrame", Qt::FindDirectChildrenOnly);
        if (frame && !from->childItems().contains(frame)) take(frame);
    }
};

// The sizes of the pages' screenshots: the first window, its smallest and a full-HD screen.
inline const QList<QSize> kScreenshotSizes = {QSize(1220, 740), QSize(1000, 640), QSize(1920, 1080)};

// The rows of a page's screenshots: each language at each screenshot size in each of the page's
// states, as the columns language, size and state.
inline void add_screenshot_rows(const QStringList& states) {
    QTest::addColumn<QString>("language");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("state");
    for (const QString language : {"en", "pt-BR"})
        for (const QSize size : kScreenshotSizes)
            for (const QString& state : states)
                QTest::newRow(qPrintable(
                    QString("%1 %2x%3 %4").arg(language).arg(size.width()).arg(size.height()).arg(state)))
                    << language << size << state;
}

// Every node of the accessibility tree below from, with the node itself first, as a screen reader walks it.
inline QList<QAccessibleInterface*> accessible_tree(QAccessibleInterface* from) {
    QList<QAccessibleInterface*> nodes{from};
    for (int i = 0; i < from->childCount(); ++i)
        nodes << accessible_tree(from->child(i));
    return nodes;
}

// The text items below from that read their text as markup, each as its type, name and text: every
// text of the window shows what it is given as it is written but the privacy notice, the program's
// own styled file.
inline QStringList markup_texts(QQuickItem* from) {
    QStringList found;
    for (QQuickItem* child : from->childItems()) {
        const bool text = child->inherits("QQuickText") || child->inherits("QQuickTextEdit");
        const bool notice = child->inherits("QQuickTextEdit") && child->objectName() == "privacyNotice";
        if (text && !notice && child->property("textFormat").toInt() != Qt::PlainText)
            found << QString("%1 %2 \"%3\"")
                         .arg(child->metaObject()->className(), child->objectName(),
                              child->property("text").toString().left(60));
        found << markup_texts(child);
    }
    return found;
}

inline QRectF box(const QQuickItem* item) {
    return item ? QRectF(item->x(), item->y(), item->width(), item->height()) : QRectF(-1, -1, -1, -1);
}

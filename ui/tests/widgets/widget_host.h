#pragma once
// One shared widget alone in a shown window, with the globals as the program makes them (animations
// off, the icon family the screen has, the numbers' face, texts split by code point), and its parts
// found by name.

#include <QAccessible>
#include <QColor>
#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTranslator>

#include <memory>

#include "globals/shared_globals.h"
#include "shell/text_split.h"
#include "shell/window.h"

struct WidgetHost {
    kes::ui::globals::SharedGlobals globals;
    QQmlEngine engine;
    QTranslator translator;
    std::unique_ptr<QQuickWindow> window;
    QString error;

    WidgetHost() {
        globals.init();
        globals.motion.writeAnimationsEnabled(false);
        kes::ui::shell::window::use_default_font(globals.typography);
        kes::ui::shell::window::use_icon_family_on_screen(globals.typography, "Segoe MDL2 Assets");
        static const bool numeric_font = kes::ui::shell::window::register_numeric_font();
        Q_UNUSED(numeric_font);
        globals.textTools.installSplitChars(kes::ui::shell::split_code_points);
        globals.attach(engine);
    }
    ~WidgetHost() { QCoreApplication::removeTranslator(&translator); }

    // The widget of the given type with the given QML property lines, named "subject" and placed at
    // (20, 20) in a window of the given size that keeps its keys as the program's does; the window's
    // root item counts the keys that reach it.
    QQuickItem* load(const QString& type, const QString& properties, QSize size = QSize(480, 160)) {
        const QString qml = QString("import QtQuick\nimport Kestrune\n"
                                    "Window {\n id: hostWindow; width: %1; height: %2; color: \"#0f1419\"\n"
                                    " FocusKeeper { window: hostWindow }\n"
                                    " Item {\n objectName: \"host\"; anchors.fill: parent\n"
                                    "  property int keysPassed: 0\n"
                                    "  Keys.onPressed: keysPassed++\n"
                                    "  %3 {\n objectName: \"subject\"; x: 20; y: 20\n%4\n }\n }\n}\n")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(type, properties);
        return show_window(qml) ? subject() : nullptr;
    }

    // Makes and shows the window the QML text describes; false, with the error, when it can't.
    bool show_window(const QString& qml) {
        QQmlComponent component(&engine);
        component.setData(qml.toUtf8(), QUrl("qrc:/widget_host.qml"));
        window.reset(qobject_cast<QQuickWindow*>(component.create()));
        if (!window) {
            error = component.errorString();
            return false;
        }
        window->show();
        return QTest::qWaitForWindowExposed(window.get());
    }

    // A window of the given size holding the component (a dialog, say) over an area named "beneath"
    // that counts the presses reaching it, made, shown and activated; false, with the error, when not.
    bool show_over_press_counter(const QString& component, QSize size) {
        const QString qml = QString("import QtQuick\nimport Kestrune\n"
                                    "Window {\n width: %1; height: %2; color: \"#0f1419\"\n"
                                    " MouseArea {\n objectName: \"beneath\"; anchors.fill: parent\n"
                                    "  property int presses: 0\n  onPressed: presses++\n }\n"
                                    " %3 {}\n}\n")
                                .arg(size.width())
                                .arg(size.height())
                                .arg(component);
        if (!show_window(qml)) return false;
        window->requestActivate();
        return QTest::qWaitForWindowActive(window.get());
    }

    bool speak_portuguese() {
        if (!translator.load(":/i18n/kestrune_pt_BR.qm")) return false;
        QCoreApplication::installTranslator(&translator);
        engine.retranslate();
        return true;
    }

    QQuickItem* subject() const { return part("subject"); }
    QQuickItem* part(const QString& name) const { return find(window->contentItem(), name); }
    QAccessibleInterface* accessible(const QString& name = "subject") const {
        return QAccessible::queryAccessibleInterface(part(name));
    }
    QPoint centre(const QString& name = "subject") const {
        QQuickItem* it = part(name);
        return it->mapToScene(QPointF(it->width() / 2, it->height() / 2)).toPoint();
    }
    QColor colour(const QString& name, const char* property = "color") const {
        QQuickItem* it = part(name);
        return it ? it->property(property).value<QColor>() : QColor();
    }

    static QQuickItem* find(QQuickItem* from, const QString& name) {
        for (QQuickItem* child : from->childItems()) {
            if (child->objectName() == name) return child;
            if (QQuickItem* found = find(child, name)) return found;
        }
        return nullptr;
    }
};

inline QColor tint(const char* colour, qreal alpha) {
    QColor c(colour);
    c.setAlphaF(alpha);
    return c;
}

// Two fully transparent colours are the same whatever their other channels.
inline bool same_colour(const QColor& a, const QColor& b) {
    if (a.alphaF() < 0.003 && b.alphaF() < 0.003) return true;
    return a.rgb() == b.rgb() && qAbs(a.alphaF() - b.alphaF()) < 0.003;
}

inline QString show_colour(const QColor& c) {
    return c.name() + "/" + QString::number(c.alphaF(), 'f', 3);
}

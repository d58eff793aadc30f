#pragma once
// The message dialog as the window shows it: its ids, kind word, texts and button row.

#include <QList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace kes::ui::globals {

struct DialogButtonRow {
    Q_GADGET
    QML_VALUE_TYPE(dialogButtonRow)
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString style MEMBER style)
    Q_PROPERTY(QString label MEMBER label)

public:
    QString id;
    QString style; // "filled", "outlined", "text" or "link"
    QString label;
    friend bool operator==(const DialogButtonRow&, const DialogButtonRow&) = default;
};

struct DialogView {
    Q_GADGET
    QML_VALUE_TYPE(dialogView)
    Q_PROPERTY(QString defaultId MEMBER defaultId)
    Q_PROPERTY(QString cancelId MEMBER cancelId)
    Q_PROPERTY(QString kind MEMBER kind)
    Q_PROPERTY(QString message MEMBER message)
    Q_PROPERTY(QString title MEMBER title)
    Q_PROPERTY(QVariantList buttons READ buttonList)

public:
    QString defaultId;
    QString cancelId;
    QString kind; // empty, "question", "warning" or "info"
    QString message;
    QString title;
    QList<DialogButtonRow> buttons;

    QVariantList buttonList() const;
    friend bool operator==(const DialogView&, const DialogView&) = default;
};

} // namespace kes::ui::globals

#pragma once
// One line of plain text that changes every second, drawn as one image: a live card's legend line or
// chart caption. A text element whose text changes hands the renderer new glyph nodes whose outlines it
// unites and clips to every frame, and lays the new text out again; this item keeps its box, so a new
// text repaints that one box, and it keeps the layouts of the words it showed. The text lies at the
// left or the right, at the top or in the middle, cut with an ellipsis where it does not fit, as a
// text element of the toolkit's own rendering lays it out. With an opaque fill colour, the colour of
// what lies under it, the item is opaque.

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "line_glyphs.h"

namespace kes::ui::globals {

class TextLinePlot : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(Qt::AlignmentFlag horizontalAlignment READ horizontalAlignment WRITE setHorizontalAlignment
                   NOTIFY alignmentChanged)
    Q_PROPERTY(Qt::AlignmentFlag verticalAlignment READ verticalAlignment WRITE setVerticalAlignment NOTIFY
                   alignmentChanged)
    // The text as drawn: whole, or cut with an ellipsis.
    Q_PROPERTY(QString shownText READ shownText NOTIFY laidOut)
    Q_PROPERTY(bool truncated READ truncated NOTIFY laidOut)

public:
    explicit TextLinePlot(QQuickItem* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    Qt::AlignmentFlag horizontalAlignment() const { return horizontal_; }
    void setHorizontalAlignment(Qt::AlignmentFlag alignment);
    Qt::AlignmentFlag verticalAlignment() const { return vertical_; }
    void setVerticalAlignment(Qt::AlignmentFlag alignment);
    QString shownText() const { return shown_.text; }
    bool truncated() const { return shown_.text != text_; }

    void paint(QPainter* painter) override;

signals:
    void textChanged();
    void fontChanged();
    void colorChanged();
    void alignmentChanged();
    void laidOut();

protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    void lay_out();

    QString text_;
    QFont font_;
    QColor color_ = Qt::black;
    Qt::AlignmentFlag horizontal_ = Qt::AlignLeft;
    Qt::AlignmentFlag vertical_ = Qt::AlignTop;
    LaidLine shown_;
    LineLayouts words_; // whole and cut alike
    LineImages images_;
};

} // namespace kes::ui::globals

#pragma once
// A big number's row of cells, one glyph cell per character from the left: a digit takes the width of
// "0", so a reading that goes from 19 to 21 neither grows nor moves, and any other character its own
// advance. The cells are made once and kept: a reading rewrites only the cells whose character changed,
// and a shorter one hides the cells past its end, so a number that changes every second makes no items
// and no script values.

#include <QColor>
#include <QFont>
#include <QHash>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <vector>

#include "text_tools_global.h"

namespace kes::ui::globals {

class GlyphCell;

class NumberCells : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    // Splits the text into characters; while it has no handler the row shows nothing.
    Q_PROPERTY(kes::ui::globals::TextTools* splitter READ splitter WRITE setSplitter NOTIFY splitterChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // The characters shown, and the width their cells take.
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(qreal contentWidth READ contentWidth NOTIFY contentWidthChanged)

public:
    explicit NumberCells(QQuickItem* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    TextTools* splitter() const { return splitter_; }
    void setSplitter(TextTools* splitter);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    int count() const { return int(chars_.size()); }
    qreal contentWidth() const { return content_width_; }

signals:
    void textChanged();
    void splitterChanged();
    void fontChanged();
    void colorChanged();
    void countChanged();
    void contentWidthChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    void split();
    void place();
    qreal width_of(const QString& c);

    QString text_;
    QPointer<TextTools> splitter_;
    QFont font_;
    QColor color_ = Qt::black;
    QStringList chars_;
    qreal content_width_ = 0;
    // Every cell made so far, the ones past the reading's end hidden.
    std::vector<GlyphCell*> cells_;
    // The advances of the characters shown in this font.
    QHash<QString, qreal> advances_;
};

} // namespace kes::ui::globals

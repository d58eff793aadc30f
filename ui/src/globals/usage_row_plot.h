#pragma once
// One program's row of a usage list, drawn as one image: its name at the left, cut with an ellipsis
// only where it does not fit, its reading after it at the right, and below them the usage bar, whose
// fill is never narrower than a round dot. A list's rows change every second. Drawn by text elements
// and rectangles, a row would be four nodes whose changing outlines the renderer unites and clips to
// every frame, and each new text would be laid out again; this row is one opaque node that keeps its
// box, and it keeps the layouts of the words it showed. The texts are plain text, drawn as a text
// element of the toolkit's own rendering lays them out; the bar lies on whole pixels. The fill colour
// is what lies under the row: it is painted first, so the row is opaque.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QQuickPaintedItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "line_glyphs.h"

namespace kes::ui::globals {

class UsageRowPlot : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString value READ value WRITE setValue NOTIFY valueChanged)
    // The bar's share, from 0 to 1; none at 0 or below.
    Q_PROPERTY(qreal fraction READ fraction WRITE setFraction NOTIFY fractionChanged)
    Q_PROPERTY(QFont nameFont READ nameFont WRITE setNameFont NOTIFY lookChanged)
    Q_PROPERTY(QFont valueFont READ valueFont WRITE setValueFont NOTIFY lookChanged)
    Q_PROPERTY(QColor nameColor READ nameColor WRITE setNameColor NOTIFY lookChanged)
    Q_PROPERTY(QColor valueColor READ valueColor WRITE setValueColor NOTIFY lookChanged)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY lookChanged)
    Q_PROPERTY(QColor barColor READ barColor WRITE setBarColor NOTIFY lookChanged)
    // The text line's height, the taller font's; the bar lies 6 px below it.
    Q_PROPERTY(qreal lineHeight READ lineHeight NOTIFY lineHeightChanged)
    // Where the texts lie: the name from 0 over nameWidth, the reading 10 px after it.
    Q_PROPERTY(qreal nameWidth READ nameWidth NOTIFY textsLaidOut)
    Q_PROPERTY(qreal valueWidth READ valueWidth NOTIFY textsLaidOut)
    // The name as drawn: whole, or cut with an ellipsis.
    Q_PROPERTY(QString shownName READ shownName NOTIFY textsLaidOut)

public:
    explicit UsageRowPlot(QQuickItem* parent = nullptr);

    QString name() const { return name_; }
    void setName(const QString& name);
    QString value() const { return value_; }
    void setValue(const QString& value);
    qreal fraction() const { return fraction_; }
    void setFraction(qreal fraction);
    QFont nameFont() const { return name_font_; }
    void setNameFont(const QFont& font);
    QFont valueFont() const { return value_font_; }
    void setValueFont(const QFont& font);
    QColor nameColor() const { return name_color_; }
    void setNameColor(const QColor& color);
    QColor valueColor() const { return value_color_; }
    void setValueColor(const QColor& color);
    QColor trackColor() const { return track_color_; }
    void setTrackColor(const QColor& color);
    QColor barColor() const { return bar_color_; }
    void setBarColor(const QColor& color);
    qreal lineHeight() const { return line_height_; }
    qreal nameWidth() const { return name_width_; }
    qreal valueWidth() const { return value_laid_.natural_width; }
    QString shownName() const { return name_laid_.text; }

    void paint(QPainter* painter) override;

signals:
    void nameChanged();
    void valueChanged();
    void fractionChanged();
    void lookChanged();
    void lineHeightChanged();
    void textsLaidOut();

protected:
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    void lay_out();
    bool set_look(QColor& field, const QColor& color);

    QString name_;
    QString value_;
    qreal fraction_ = 0;
    QFont name_font_;
    QFont value_font_;
    QColor name_color_ = Qt::black;
    QColor value_color_ = Qt::black;
    QColor track_color_ = Qt::gray;
    QColor bar_color_ = Qt::black;
    QImage track_dot_; // a round dot in each bar's colour
    QImage bar_dot_;
    qreal ellipsis_width_ = 0; // of the name's font
    qreal line_height_ = 0;
    qreal name_width_ = 0;
    LaidLine name_laid_; // the name as drawn: whole, or cut
    LaidLine value_laid_;
    LineLayouts names_;
    LineLayouts values_;
    LineImages images_;
};

} // namespace kes::ui::globals

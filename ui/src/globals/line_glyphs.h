#pragma once
// Lines of plain text that a painted item shows in turn, laid out and drawn a word at a time from what
// it kept of the words it showed before: a reading that changes every second changes a word or two of
// its line, and each word it showed before costs a copy of its glyphs' image. A word is laid out with
// the font's design metrics, as a text element of the toolkit's own rendering lays it out, and the
// words follow each other by their advances, so the glyphs land on the pixels that element's would.
// A line with a run read right to left is laid out whole.

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QList>
#include <QPainter>
#include <QPoint>
#include <QString>

#include <utility>
#include <vector>

namespace kes::ui::globals {

// A word laid out alone with the spaces after it, its line's top left at the origin.
struct LaidWord {
    QString text;
    QList<QGlyphRun> runs;
    qreal advance = 0;       // to where the next word starts
    qreal natural_width = 0; // without the spaces after it
    qreal height = 0;        // its line's
};

// A text laid out on one line in a font: its words in order, each with where it starts.
struct LaidLine {
    QString text;
    QList<std::pair<LaidWord, qreal>> words;
    qreal natural_width = 0;
    qreal height = 0; // the line's
};

// The layouts of a font's lines and of their words, the latest used last; past a few dozen of each the
// least lately used goes. A number's word, new most seconds, is put together from its characters and their
// pairs, each laid out alone once for every item of the thread, so that it costs the shaper nothing.
class LineLayouts {
public:
    const LaidLine& of(const QString& text, const QFont& font);
    void forget() {
        lines_.clear();
        words_.clear();
    }

private:
    const LaidWord& word(const QString& text, const QFont& font);

    std::vector<LaidLine> lines_;
    std::vector<LaidWord> words_;
};

// Images of laid words' glyphs, each drawn once in a colour at a place within a pixel; past a few dozen
// the least lately used goes.
class LineImages {
public:
    // Lays LAID's glyphs on the painter with their line's top left at AT; KIND tells apart the layouts
    // (and so the fonts) the lines come from.
    void draw(QPainter& painter, const LineLayouts& kind, const LaidLine& laid, const QColor& color,
              QPointF at);
    void forget() { drawn_.clear(); }

private:
    struct Drawn {
        const LineLayouts* kind;
        QString text;
        QColor color;
        QPointF within;
        QImage image;
        QPoint corner; // the image's top left from the whole pixel it was drawn at
    };

    void draw_word(QPainter& painter, const LineLayouts& kind, const LaidWord& word, const QColor& color,
                   QPointF at);

    std::vector<Drawn> drawn_;
};

} // namespace kes::ui::globals

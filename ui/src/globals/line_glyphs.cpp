#include "line_glyphs.h"

#include "glyph_cell.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace kes::ui::globals {
namespace {

// An item shows a handful of texts in turn, of a few words each; past this many words or images the
// oldest goes.
constexpr std::size_t kKept = 64;

// The text's words, each with the spaces after it; a leading run of spaces is a word of its own.
std::vector<QString> words_of(const QString& text) {
    std::vector<QString> words;
    qsizetype start = 0;
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (text[i - 1] != u' ' || text[i] == u' ') continue;
        words.push_back(text.mid(start, i - start));
        start = i;
    }
    if (start < text.size()) words.push_back(text.mid(start));
    return words;
}

// Whether the text runs left to right all through: no character of a right-to-left script, and no
// control that embeds, overrides or isolates a run. Only then do its words stand in their own order.
bool runs_left_to_right(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Below the first right-to-left script's block every character runs left to right or takes
        // the line's way.
        if (text[i].unicode() < 0x0590) continue;
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        switch (QChar::direction(c)) {
        case QChar::DirR:
        case QChar::DirAL:
        case QChar::DirAN:
        case QChar::DirLRE:
        case QChar::DirLRO:
        case QChar::DirRLE:
        case QChar::DirRLO:
        case QChar::DirPDF:
        case QChar::DirLRI:
        case QChar::DirRLI:
        case QChar::DirFSI:
        case QChar::DirPDI:
            return false;
        default:
            break;
        }
    }
    return true;
}

} // namespace

const LaidWord& LineLayouts::word(const QString& text, const QFont& font) {
    const auto found =
        std::find_if(words_.begin(), words_.end(), [&](const LaidWord& l) { return l.text == text; });
    if (found != words_.end()) return *found;
    if (words_.size() >= kKept) words_.erase(words_.begin());
    QTextLayout layout(text, font);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::NoWrap);
    option.setUseDesignMetrics(true);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) line.setPosition(QPointF(0, 0));
    layout.endLayout();
    LaidWord laid{text, {}, 0, 0, 0};
    if (line.isValid()) {
        laid.runs = layout.glyphRuns();
        laid.advance = line.horizontalAdvance();
        laid.natural_width = line.naturalTextWidth();
        laid.height = line.height();
    }
    words_.push_back(std::move(laid));
    return words_.back();
}

const LaidLine& LineLayouts::of(const QString& text, const QFont& font) {
    const auto found =
        std::find_if(lines_.begin(), lines_.end(), [&](const LaidLine& l) { return l.text == text; });
    if (found != lines_.end()) return *found;
    if (lines_.size() >= kKept) lines_.erase(lines_.begin());
    LaidLine laid{text, {}, 0, QFontMetricsF(font).height()};
    // A line with a run read right to left is laid out whole: its words take their places from it.
    const std::vector<QString> words = text.isEmpty()             ? std::vector<QString>{}
                                       : runs_left_to_right(text) ? words_of(text)
                                                                  : std::vector<QString>{text};
    qreal x = 0;
    for (std::size_t i = 0; i < words.size(); ++i) {
        const LaidWord& word = this->word(words[i], font);
        laid.words.emplace_back(word, x);
        laid.height = i == 0 ? word.height : std::max(laid.height, word.height);
        if (word.natural_width > 0) laid.natural_width = x + word.natural_width;
        x += word.advance;
    }
    lines_.push_back(std::move(laid));
    return lines_.back();
}

void LineImages::draw(QPainter& painter, const LineLayouts& kind, const LaidLine& laid, const QColor& color,
                      QPointF at) {
    for (const auto& [word, x] : laid.words)
        draw_word(painter, kind, word, color, at + QPointF(x, 0));
}

// The glyphs are drawn into an image of the pixels they may cover, at the same place within a pixel as
// where they are laid, so the image lands on whole pixels.
void LineImages::draw_word(QPainter& painter, const LineLayouts& kind, const LaidWord& word,
                           const QColor& color, QPointF at) {
    if (word.runs.isEmpty()) return;
    const QPoint whole(int(std::floor(at.x())), int(std::floor(at.y())));
    const QPointF within = at - QPointF(whole);
    auto found = std::find_if(drawn_.begin(), drawn_.end(), [&](const Drawn& d) {
        return d.kind == &kind && d.text == word.text && d.color == color && d.within == within;
    });
    if (found == drawn_.end()) {
        if (drawn_.size() >= kKept) drawn_.erase(drawn_.begin());
        const QRect box = glyphs_box(word.runs).translated(within).toAlignedRect();
        Drawn drawn{&kind,
                    word.text,
                    color,
                    within,
                    QImage(box.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied),
                    box.topLeft()};
        drawn.image.fill(Qt::transparent);
        QPainter glyphs(&drawn.image);
        glyphs.setRenderHints(painter.renderHints());
        glyphs.setPen(color);
        for (const QGlyphRun& run : word.runs)
            glyphs.drawGlyphRun(within - QPointF(box.topLeft()), run);
        glyphs.end();
        drawn_.push_back(std::move(drawn));
        found = drawn_.end() - 1;
    }
    painter.drawImage(found->corner + whole, found->image);
}

} // namespace kes::ui::globals

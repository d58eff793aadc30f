#include "line_glyphs.h"

#include "glyph_cell.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <unordered_map>

namespace kes::ui::globals {
namespace {

// An item shows a handful of texts in turn, of a few words each; past this many words or images the
// least lately used goes, so the words that stay (a label, a unit) outlast the figures that come and go.
constexpr std::size_t kKept = 64;

// The entry of KEPT that HOLDS says is the one, looked for from the latest used and made the latest;
// none where there is none.
template <class T, class Holds> T* recalled(std::vector<T>& kept, Holds holds) {
    const auto found = std::find_if(kept.rbegin(), kept.rend(), holds);
    if (found == kept.rend()) return nullptr;
    const auto at = std::prev(found.base());
    std::rotate(at, std::next(at), kept.end());
    return &kept.back();
}

// Room for one more in KEPT, whose least lately used entry is its first.
template <class T> void make_room(std::vector<T>& kept, std::size_t most = kKept) {
    if (kept.size() >= most) kept.erase(kept.begin());
}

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

LaidWord laid_alone(const QString& text, const QFont& font) {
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
    if (!line.isValid()) return laid;
    laid.runs = layout.glyphRuns();
    laid.advance = line.horizontalAdvance();
    laid.natural_width = line.naturalTextWidth();
    laid.height = line.height();
    return laid;
}

bool one_glyph(const LaidWord& laid) {
    return laid.runs.size() == 1 && laid.runs[0].glyphIndexes().size() == 1;
}

// The characters of the numbers the items show: digits, their separators, the per cent sign and the
// space after them. Few enough that their pairs are soon all known.
bool in_numbers(QChar c) {
    return c.isDigit() ? c.unicode() < 0x80 : c == u'.' || c == u',' || c == u'%' || c == u' ';
}

// A font's number characters and their pairs as the shaper lays them out alone, learnt as they come.
class NumberFace {
public:
    explicit NumberFace(const QFont& font) : font_(font) {}
    const QFont& font() const { return font_; }

    const LaidWord& alone(QChar c) {
        const auto found = alone_.find(c.unicode());
        if (found != alone_.end()) return found->second;
        return alone_.emplace(c.unicode(), laid_alone(QString(c), font_)).first->second;
    }

    // Where the shaper puts the second glyph of the pair laid out alone, from where the first one's
    // advance would: its kerning. None unless the pair is the two glyphs each laid out alone, of one
    // face and one line height, with only the first one's advance changed.
    std::optional<qreal> kern(QChar first, QChar second) {
        const std::uint32_t key = std::uint32_t(first.unicode()) << 16 | second.unicode();
        const auto found = kerns_.find(key);
        if (found != kerns_.end()) return found->second;
        return kerns_.emplace(key, learn_kern(first, second)).first->second;
    }

private:
    std::optional<qreal> learn_kern(QChar first, QChar second) {
        const LaidWord& a = alone(first);
        const LaidWord& b = alone(second);
        if (!one_glyph(a) || !one_glyph(b) || a.runs[0].rawFont() != b.runs[0].rawFont() ||
            a.height != b.height)
            return std::nullopt;
        const LaidWord pair = laid_alone(QString(first) + second, font_);
        if (pair.runs.size() != 1 || pair.runs[0].rawFont() != a.runs[0].rawFont() ||
            pair.runs[0].glyphIndexes() != a.runs[0].glyphIndexes() + b.runs[0].glyphIndexes())
            return std::nullopt;
        const QList<QPointF> at = pair.runs[0].positions();
        const QPointF b_alone = b.runs[0].positions()[0];
        const qreal moved = at[1].x() - b_alone.x();
        if (at[0] != a.runs[0].positions()[0] || at[1].y() != b_alone.y() ||
            pair.advance != moved + b.advance)
            return std::nullopt;
        return moved - a.advance;
    }

    QFont font_;
    std::unordered_map<char16_t, LaidWord> alone_;
    std::unordered_map<std::uint32_t, std::optional<qreal>> kerns_;
};

// The thread's items show numbers in a few fonts; past this many the least lately used goes.
constexpr std::size_t kNumberFaces = 8;

// The faces of the thread's number fonts. A font added to the database or taken from it may lay a font
// out from another face, so what was learnt before it goes.
NumberFace& number_face(const QFont& font) {
    static std::atomic<unsigned> database_changes{0};
    static const bool watched = qGuiApp && QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged,
                                                            [] { ++database_changes; });
    Q_UNUSED(watched);
    thread_local std::vector<std::unique_ptr<NumberFace>> faces;
    thread_local unsigned learnt_at = 0;
    if (learnt_at != database_changes.load()) {
        faces.clear();
        learnt_at = database_changes.load();
    }
    if (const auto* found = recalled(faces, [&](const auto& f) { return f->font() == font; })) return **found;
    make_room(faces, kNumberFaces);
    return *faces.emplace_back(std::make_unique<NumberFace>(font));
}

// The number's word as the shaper lays it out, from its characters' glyphs each laid out alone, moved
// on by each one's advance and its pair's kerning; none for a word that is not a number's, or whose
// characters or pairs the shaper lays out otherwise (a ligature, a mark, another face).
std::optional<LaidWord> number_word(const QString& text, const QFont& font) {
    if (text.size() < 2 || !std::all_of(text.begin(), text.end(), in_numbers)) return std::nullopt;
    NumberFace& face = number_face(font);
    QList<quint32> glyphs;
    QList<QPointF> places;
    glyphs.reserve(text.size());
    places.reserve(text.size());
    qreal x = 0;
    qreal natural = 0;
    const LaidWord* before = nullptr;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const LaidWord& c = face.alone(text[i]);
        if (!one_glyph(c)) return std::nullopt;
        if (before) {
            const std::optional<qreal> kern = face.kern(text[i - 1], text[i]);
            if (!kern) return std::nullopt;
            x += before->advance + *kern;
        }
        glyphs.append(c.runs[0].glyphIndexes()[0]);
        places.append(c.runs[0].positions()[0] + QPointF(x, 0));
        if (c.natural_width > 0) natural = x + c.natural_width;
        before = &c;
    }
    const LaidWord& first = face.alone(text[0]);
    const qreal advance = x + before->advance;
    QGlyphRun run = first.runs[0];
    run.setGlyphIndexes(glyphs);
    run.setPositions(places);
    QRectF box = run.boundingRect();
    box.setWidth(advance);
    run.setBoundingRect(box);
    return LaidWord{text, {run}, advance, natural, first.height};
}

} // namespace

const LaidWord& LineLayouts::word(const QString& text, const QFont& font) {
    if (const LaidWord* found = recalled(words_, [&](const LaidWord& l) { return l.text == text; }))
        return *found;
    make_room(words_);
    std::optional<LaidWord> put_together = number_word(text, font);
    words_.push_back(put_together ? std::move(*put_together) : laid_alone(text, font));
    return words_.back();
}

const LaidLine& LineLayouts::of(const QString& text, const QFont& font) {
    if (const LaidLine* found = recalled(lines_, [&](const LaidLine& l) { return l.text == text; }))
        return *found;
    make_room(lines_);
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
    const Drawn* found = recalled(drawn_, [&](const Drawn& d) {
        return d.kind == &kind && d.text == word.text && d.color == color && d.within == within;
    });
    if (!found) {
        make_room(drawn_);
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
        found = &drawn_.back();
    }
    painter.drawImage(found->corner + whole, found->image);
}

} // namespace kes::ui::globals

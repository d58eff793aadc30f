/*
 * Turns the text of an SVG path into a QPainterPath. The loop at the end picks a command letter,
 * or repeats the last one, and hands it to Builder, which pulls the numbers that command takes
 * from Reader, draws in absolute coordinates and remembers the current point for the next command.
 * Reading stops at the first thing that does not parse, and what was drawn up to there is
 * returned. Elliptical arcs are converted to cubic pieces before they reach the path.
 */
#include "svg_path_data.h"

#include <QTransform>

#include <array>
#include <cmath>
#include <optional>

namespace kes::ui::globals {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A cursor over the path text. It holds a view, not a copy, so the text must outlive it. The
// position moves forward past what was read, apart from one step back in number(), and a failed
// read does not restore it.
class Reader {
public:
    explicit Reader(QStringView data) : data_(data) {}

    void skip_space() {
        // Commas count as blanks, so "1,2", "1 2" and "1,,2" read alike.
        while (at_ < data_.size() && (data_[at_].isSpace() || data_[at_] == u','))
            ++at_;
    }
    bool done() {
        skip_space();
        return at_ >= data_.size();
    }
    // A null character where no command letter stands.
    QChar command() {
        skip_space();
        if (at_ >= data_.size() || !data_[at_].isLetter()) return {};
        return data_[at_++];
    }
    // A number starts here, so the last command repeats.
    bool number_next() {
        skip_space();
        if (at_ >= data_.size()) return false;
        const QChar c = data_[at_];
        return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
    }
    // Takes the longest number standing here and leaves the cursor on the first character after
    // it, so numbers need no separator: "10-5" gives 10 and -5, and "0.5.5" gives 0.5 and .5.
    std::optional<double> number() {
        skip_space();
        const qsizetype from = at_;
        if (at_ < data_.size() && (data_[at_] == u'-' || data_[at_] == u'+')) ++at_;
        bool digits = skip_digits();
        if (at_ < data_.size() && data_[at_] == u'.') {
            ++at_;
            // skip_digits() must come first in the test, or digits before the point would leave
            // those after it unread. Digits on either side are enough: "5." and ".5" both pass, a
            // lone "." does not.
            digits = skip_digits() || digits;
        }
        if (!digits) return std::nullopt;
        if (at_ < data_.size() && (data_[at_] == u'e' || data_[at_] == u'E')) {
            qsizetype mark = at_++;
            if (at_ < data_.size() && (data_[at_] == u'-' || data_[at_] == u'+')) ++at_;
            // An "e" with no digits after it is not an exponent; the cursor goes back to the
            // letter, so "1e" reads as 1.
            if (!skip_digits()) at_ = mark;
        }
        bool ok = false;
        const double value = data_.sliced(from, at_ - from).toDouble(&ok);
        if (!ok) return std::nullopt;
        return value;
    }
    // An arc's flag is one digit, which may touch the next number.
    std::optional<bool> flag() {
        skip_space();
        if (at_ >= data_.size() || (data_[at_] != u'0' && data_[at_] != u'1')) return std::nullopt;
        // Taking a single character lets "0110 5" read as flag 0, flag 1 and the end point (10,
        // 5).
        return data_[at_++] == u'1';
    }

private:
    bool skip_digits() {
        const qsizetype from = at_;
        while (at_ < data_.size() && data_[at_].isDigit())
            ++at_;
        return at_ > from;
    }

    QStringView data_;
    qsizetype at_ = 0;
};

// Reads N numbers in order, or gives nothing if one of them is missing, so a command never draws
// from half its values.
template <std::size_t N> std::optional<std::array<double, N>> numbers(Reader& reader) {
    std::array<double, N> values{};
    for (double& value : values) {
        const auto read = reader.number();
        if (!read) return std::nullopt;
        value = *read;
    }
    return values;
}

// One piece of an arc of at most a quarter turn on the unit circle, as a cubic, taken back to the
// ellipse by the given transform.
void arc_piece(QPainterPath& path, const QTransform& to_ellipse, double from, double to) {
    // The handle length that fits a cubic to a circular arc. A quarter turn from angle 0 gives k
    // of about 0.5523 and control points (1, 0.5523) and (0.5523, 1). The piece's start is not
    // passed on: the path must already stand there.
    const double k = 4.0 / 3.0 * std::tan((to - from) / 4);
    const QPointF c1(std::cos(from) - k * std::sin(from), std::sin(from) + k * std::cos(from));
    const QPointF c2(std::cos(to) + k * std::sin(to), std::sin(to) - k * std::cos(to));
    const QPointF end(std::cos(to), std::sin(to));
    path.cubicTo(to_ellipse.map(c1), to_ellipse.map(c2), to_ellipse.map(end));
}

// An elliptical arc from the current point to the end, through its centre form; radii too small for
// the two points grow until they fit, a zero radius is a line.
void arc_to(QPainterPath& path, QPointF start, double rx, double ry, double angle, bool large, bool sweep,
            QPointF end) {
    // Also keeps rxy below from being zero, which it divides by.
    if (start == end) return;
    rx = std::abs(rx);
    ry = std::abs(ry);
    if (rx == 0 || ry == 0) {
        path.lineTo(end);
        return;
    }
    const double phi = angle * kPi / 180;
    const double cos_phi = std::cos(phi);
    const double sin_phi = std::sin(phi);
    const double dx = (start.x() - end.x()) / 2;
    const double dy = (start.y() - end.y()) / 2;
    const double x1 = cos_phi * dx + sin_phi * dy;
    const double y1 = -sin_phi * dx + cos_phi * dy;
    // Above 1 when no ellipse of these radii reaches both points. From (0, 0) to (10, 0) with both
    // radii 2, x1 is -5 and grow is 25 / 4 = 6.25, so the radii are multiplied by 2.5 and become
    // 5.
    const double grow = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    if (grow > 1) {
        rx *= std::sqrt(grow);
        ry *= std::sqrt(grow);
    }
    const double rxy = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Once the radii have grown, the difference is zero but for rounding; the clamp keeps a
    // slightly negative one from becoming NaN.
    double root = std::sqrt(std::max(0.0, (rx * rx * ry * ry - rxy) / rxy));
    // Two ellipses of these radii pass through both points; the sign picks the centre the two
    // flags ask for.
    if (large == sweep) root = -root;
    const double cx1 = root * rx * y1 / ry;
    const double cy1 = -root * ry * x1 / rx;
    const QPointF centre(cos_phi * cx1 - sin_phi * cy1 + (start.x() + end.x()) / 2,
                         sin_phi * cx1 + cos_phi * cy1 + (start.y() + end.y()) / 2);
    const double first = std::atan2((y1 - cy1) / ry, (x1 - cx1) / rx);
    double turn = std::atan2((-y1 - cy1) / ry, (-x1 - cx1) / rx) - first;
    // The difference of two angles may run the wrong way round. From pi to 0 it is -pi, which a
    // positive sweep turns into pi.
    if (sweep && turn < 0) turn += 2 * kPi;
    if (!sweep && turn > 0) turn -= 2 * kPi;
    // QTransform applies the last call first: a unit circle point is scaled, then rotated, then
    // moved to the centre.
    QTransform to_ellipse;
    to_ellipse.translate(centre.x(), centre.y());
    to_ellipse.rotateRadians(phi);
    to_ellipse.scale(rx, ry);
    // A hair over a quarter turn, so that a half circle is two pieces, not three.
    const int pieces = int(std::ceil(std::abs(turn) / (kPi / 2 + 0.001)));
    for (int i = 0; i < pieces; ++i)
        arc_piece(path, to_ellipse, first + turn * i / pieces, first + turn * (i + 1) / pieces);
}

// Draws one command at a time and carries what the next may depend on: the current point, the
// subpath's start and the last curve's control point.
class Builder {
public:
    // False where the command's numbers break off.
    bool step(QChar command, Reader& reader) {
        const bool relative = command.isLower();
        // Every pair of a relative command counts from the point before the command, not from the
        // pair before it. For an absolute one the origin is (0, 0), so the same sums serve both.
        const QPointF origin = relative ? now_ : QPointF();
        switch (command.toLower().unicode()) {
        case u'm': {
            const auto p = numbers<2>(reader);
            if (!p) return false;
            now_ = start_ = origin + QPointF((*p)[0], (*p)[1]);
            path_.moveTo(now_);
            control_.reset();
            return true;
        }
        case u'l': {
            const auto p = numbers<2>(reader);
            if (!p) return false;
            return line(origin + QPointF((*p)[0], (*p)[1]));
        }
        case u'h': {
            const auto p = numbers<1>(reader);
            if (!p) return false;
            // The y comes from now_, since an absolute command's origin is zero: at (3, 4), "h 5"
            // goes to (8, 4) and "H 5" to (5, 4).
            return line(QPointF(origin.x() + (*p)[0], now_.y()));
        }
        case u'v': {
            const auto p = numbers<1>(reader);
            if (!p) return false;
            return line(QPointF(now_.x(), origin.y() + (*p)[0]));
        }
        case u'c': {
            const auto p = numbers<6>(reader);
            if (!p) return false;
            return cubic(origin + QPointF((*p)[0], (*p)[1]), origin + QPointF((*p)[2], (*p)[3]),
                         origin + QPointF((*p)[4], (*p)[5]));
        }
        case u's': {
            const auto p = numbers<4>(reader);
            if (!p) return false;
            const QPointF first = cubic_ ? 2 * now_ - *control_ : now_;
            return cubic(first, origin + QPointF((*p)[0], (*p)[1]), origin + QPointF((*p)[2], (*p)[3]));
        }
        case u'q': {
            const auto p = numbers<4>(reader);
            if (!p) return false;
            return quad(origin + QPointF((*p)[0], (*p)[1]), origin + QPointF((*p)[2], (*p)[3]));
        }
        case u't': {
            const auto p = numbers<2>(reader);
            if (!p) return false;
            // Mirrors the last quadratic's control point in the current point: at (10, 0) after a
            // control of (5, 8) it is (15, -8). After anything else the current point itself
            // serves and the curve is straight.
            const QPointF control = control_ && !cubic_ ? 2 * now_ - *control_ : now_;
            return quad(control, origin + QPointF((*p)[0], (*p)[1]));
        }
        case u'a':
            return arc(reader, origin);
        case u'z':
            path_.closeSubpath();
            // Later relative commands count from the subpath's start: "M 5 5 h 10 z l 0 3" ends at
            // (5, 8).
            now_ = start_;
            control_.reset();
            return true;
        default:
            return false;
        }
    }
    const QPainterPath& path() const { return path_; }

private:
    bool line(QPointF to) {
        path_.lineTo(to);
        now_ = to;
        control_.reset();
        return true;
    }
    bool cubic(QPointF c1, QPointF c2, QPointF to) {
        path_.cubicTo(c1, c2, to);
        now_ = to;
        control_ = c2;
        cubic_ = true;
        return true;
    }
    bool quad(QPointF control, QPointF to) {
        path_.quadTo(control, to);
        now_ = to;
        control_ = control;
        cubic_ = false;
        return true;
    }
    bool arc(Reader& reader, QPointF origin) {
        const auto radii = numbers<3>(reader);
        if (!radii) return false;
        const auto large = reader.flag();
        const auto sweep = large ? reader.flag() : std::nullopt;
        const auto end = sweep ? numbers<2>(reader) : std::nullopt;
        if (!end) return false;
        const QPointF to = origin + QPointF((*end)[0], (*end)[1]);
        arc_to(path_, now_, (*radii)[0], (*radii)[1], (*radii)[2], *large, *sweep, to);
        // The end as written, not the path's last point, which went through sines and cosines;
        // rounding thus does not build up over relative commands.
        now_ = to;
        control_.reset();
        return true;
    }

    QPainterPath path_;
    QPointF now_;
    QPointF start_;
    std::optional<QPointF> control_; // the last curve's second control point, for a smooth one
    bool cubic_ = false;
};

} // namespace

QPainterPath svg_path(QStringView data) {
    Reader reader(data);
    Builder builder;
    QChar command;
    while (!reader.done()) {
        // "M 0 0 10 0" comes here for its second pair and draws a line to (10, 0).
        if (!command.isNull() && reader.number_next()) {
            // A move's repeats are lines.
            if (command == u'M') command = u'L';
            if (command == u'm') command = u'l';
        } else {
            command = reader.command();
            if (command.isNull()) break;
        }
        if (!builder.step(command, reader)) break;
        // A close takes no numbers, so repeating it would consume nothing and loop for ever on "z
        // 5". With the command cleared, a number here ends the reading.
        if (command.toLower() == u'z') command = QChar();
    }
    return builder.path();
}

} // namespace kes::ui::globals

#include "chart_path.h"

#include <QPainter>
#include <QPen>

#include <charconv>
#include <cmath>

namespace kes::ui::globals {
namespace {

class PathReader {
public:
    explicit PathReader(std::string_view text) : text_(text) {}

    void skip_blanks() {
        while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == ',' || text_[at_] == '\n'))
            ++at_;
    }
    bool done() {
        skip_blanks();
        return at_ == text_.size();
    }
    char command() { return text_[at_++]; }
    // The next number, or none where something else stands.
    std::optional<double> number() {
        skip_blanks();
        double value = 0;
        const char* first = text_.data() + at_;
        const auto [end, error] = std::from_chars(first, text_.data() + text_.size(), value);
        if (error != std::errc() || !std::isfinite(value)) return std::nullopt;
        at_ += std::size_t(end - first);
        return value;
    }
    bool numbers(double* out, int count) {
        for (int i = 0; i < count; ++i) {
            const auto value = number();
            if (!value) return false;
            out[i] = *value;
        }
        return true;
    }

private:
    std::string_view text_;
    std::size_t at_ = 0;
};

} // namespace

std::optional<QPainterPath> parse_chart_path(std::string_view text) {
    QPainterPath path;
    PathReader reader(text);
    bool started = false;
    double n[6];
    while (!reader.done()) {
        const char command = reader.command();
        if (command == 'M' && reader.numbers(n, 2)) {
            path.moveTo(n[0], n[1]);
            started = true;
        } else if (command == 'L' && started && reader.numbers(n, 2)) {
            path.lineTo(n[0], n[1]);
        } else if (command == 'C' && started && reader.numbers(n, 6)) {
            path.cubicTo(n[0], n[1], n[2], n[3], n[4], n[5]);
        } else if (command == 'Z' && started) {
            path.closeSubpath();
        } else {
            return std::nullopt;
        }
    }
    return path;
}

QPainterPath fit_chart_path(const QPainterPath& path, const QRectF& view, const QRectF& box) {
    if (view.width() <= 0 || view.height() <= 0) return {};
    QTransform map;
    map.translate(box.x(), box.y());
    map.scale(box.width() / view.width(), box.height() / view.height());
    map.translate(-view.x(), -view.y());
    return map.map(path);
}

void paint_chart_path(QPainter& painter, const QPainterPath& fitted, const ChartPathLook& look) {
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.stroke_width <= 0 || look.stroke_color.alpha() == 0) return;
    QPen pen(look.stroke_color, look.stroke_width);
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    // A pen's dash pattern counts in stroke widths.
    if (look.dash_length > 0)
        pen.setDashPattern({look.dash_length / look.stroke_width, look.dash_length / look.stroke_width});
    painter.strokePath(fitted, pen);
}

ChartPath::ChartPath(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(this, &ChartPath::lookChanged, this, [this] { update(); });
}

// A path equal to the one shown is not fitted or painted again.
void ChartPath::setPath(const QString& text) {
    if (text == text_) return;
    text_ = text;
    std::optional<QPainterPath> parsed = parse_chart_path(text.toStdString());
    emit pathChanged();
    if (parsed == parsed_) return;
    parsed_ = std::move(parsed);
    refit();
}

void ChartPath::setViewWidth(qreal width) {
    if (width == view_width_) return;
    view_width_ = width;
    emit shapeChanged();
    refit();
}

void ChartPath::setViewHeight(qreal height) {
    if (height == view_height_) return;
    view_height_ = height;
    emit shapeChanged();
    refit();
}

void ChartPath::setStrokeWidth(qreal width) {
    if (width == look_.stroke_width) return;
    look_.stroke_width = width;
    emit shapeChanged();
    refit();
}

void ChartPath::setStrokeColor(const QColor& color) {
    if (color == look_.stroke_color) return;
    look_.stroke_color = color;
    emit lookChanged();
}

void ChartPath::setDashLength(qreal length) {
    if (length == look_.dash_length) return;
    look_.dash_length = length;
    emit lookChanged();
}

void ChartPath::geometryChange(const QRectF& next, const QRectF& old) {
    QQuickPaintedItem::geometryChange(next, old);
    if (next.size() != old.size()) refit();
}

void ChartPath::refit() {
    const qreal inset = look_.stroke_width / 2;
    const QRectF box(inset, inset, qMax(width() - 2 * inset, 0.0), qMax(height() - 2 * inset, 0.0));
    fitted_ =
        parsed_ ? fit_chart_path(*parsed_, QRectF(0, 0, view_width_, view_height_), box) : QPainterPath();
    emit fittedChanged();
    update();
}

void ChartPath::paint(QPainter* painter) {
    if (fitted_.isEmpty()) return;
    paint_chart_path(*painter, fitted_, look_);
}

} // namespace kes::ui::globals

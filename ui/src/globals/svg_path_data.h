#pragma once
// Path data as the d attribute of an SVG path writes it, read into a painter path: moves, lines
// (also horizontal and vertical), quadratic and cubic curves with their smooth forms, elliptical arcs
// and closes, each absolute or relative, with implicit repeats. Data that breaks off keeps what came
// before the fault, as an SVG viewer draws it.

#include <QPainterPath>
#include <QStringView>

namespace kes::ui::globals {

QPainterPath svg_path(QStringView data);

} // namespace kes::ui::globals

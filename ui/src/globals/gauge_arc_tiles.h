#pragma once
// The Home gauge's stroked arcs, drawn as square tiles laid on the window's pixel grid. A change of
// sweep repaints only the tiles an arc's moving end passes, so the renderer redraws that wedge and
// not the whole dial; tiles whose pixels come out the same are left alone. Each pixel's coverage is its
// distance to the round-capped stroke, worked out here, so no fill reaches the raster engine, which
// hands large fills to its thread pool.

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <optional>
#include <utility>
#include <vector>

class QSGImageNode;

namespace kes::ui::globals {

// The arc in a box's pixels: its ring's centre and radius, half the stroke width, its end as an angle
// from its start at 150° (clockwise, 0 draws nothing), and the 45° gradient across the box from its
// lower left corner to its upper right one (the same colour twice for a plain stroke).
struct ArcLook {
    QPointF centre;
    qreal radius = 0;
    qreal half_width = 0;
    qreal end = 0;
    qreal box = 0;
    QColor from;
    QColor to;
};

// The look of an arc of the given sweep (in degrees) on the 112 px ring of a square of side size, its
// box grown by the stroke width, at dpr device pixels a pixel. Its end is where the arc's path
// commands end, so the drawing and the commands agree.
ArcLook arc_look(qreal size, qreal sweep, qreal stroke_width, qreal dpr, const QColor& from,
                 const QColor& to);

// Paints the arc into image, premultiplied, whose top left pixel corner lies at origin in the box's
// pixels; says whether any pixel is covered.
bool paint_arc_tile(QImage& image, QPointF origin, const ArcLook& look);

// The side of a tile, in device pixels.
constexpr int kArcTile = 32;

// A tile of the window's device pixels: its top left corner, and the angles from the arc's start its
// pixels span, unwrapped so that first ≤ last (a tile across the start's ray begins below 0).
struct ArcTile {
    QPoint corner;
    qreal first = 0;
    qreal last = 0;
};

// The tiles the arc can ever cover, at any sweep, for a box whose top left corner lies at `at` in the
// window's device pixels.
std::vector<ArcTile> arc_tiles(const ArcLook& look, QPointF at);

// The angles from the arc's start whose pixels may differ between arcs ending at from and at to (0 for
// no arc), and the disc about the farther end's cap that holds every such pixel past that end, in the
// window's device pixels for a box whose top left corner lies at `at`; worked out once for every tile a
// step looks at.
struct TouchedSpan {
    qreal low = 0;
    qreal high = 0;
    qreal far = 0;
    QPointF far_cap;
    qreal cap_radius = 0;
};
TouchedSpan touched_span(qreal from, qreal to, const ArcLook& look, QPointF at);

// Whether the tile's pixels may differ within the span: a tile wholly past the farther end only where
// it meets that end's cap.
bool arc_tile_touched(const ArcTile& tile, const TouchedSpan& span);

// The tile's pixels for the arc's look, from full, the tile painted at the full sweep (null where that
// covers nothing): full itself where the sweep passes the whole tile, none where the arc's end and
// cap stop short of it, and around the end full's pixels up to the end's angle, then the cap. angles
// are the angles of the tile's pixels from the arc's start, worked out here into an empty vector the
// first time an end stops in the tile; they depend on the ring's centre only. Null where no pixel is
// covered.
QImage arc_tile_image(const ArcTile& tile, const QImage& full, std::vector<float>& angles, QPointF at,
                      const ArcLook& look);

// One layer of the dial's arc: its sweep in degrees (the dial's own unless set), its stroke width, and the
// colours of its 45° gradient (the stroke colour at the lower left corner, the end colour, the stroke
// colour unless set, at the upper right one).
class GaugeArcLayer : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal sweep READ sweep WRITE setSweep NOTIFY sweepChanged)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY lookChanged)
    Q_PROPERTY(QColor strokeColor READ strokeColor WRITE setStrokeColor NOTIFY lookChanged)
    Q_PROPERTY(QColor strokeEndColor READ strokeEndColor WRITE setStrokeEndColor NOTIFY lookChanged)
    Q_PROPERTY(QString commands READ commands NOTIFY sweepChanged)

public:
    using QObject::QObject;

    qreal sweep() const { return sweep_; }
    qreal strokeWidth() const { return stroke_width_; }
    QColor strokeColor() const { return from_; }
    QColor strokeEndColor() const { return to_set_ ? to_ : from_; }
    QString commands() const;
    void setSweep(qreal sweep);
    // Whether it draws the dial's sweep, never given one of its own; follow gives it the dial's.
    bool follows() const { return !own_sweep_; }
    void follow(qreal sweep);
    void setStrokeWidth(qreal width);
    void setStrokeColor(const QColor& color);
    void setStrokeEndColor(const QColor& color);

signals:
    void lookChanged();
    void sweepChanged();

private:
    void take_sweep(qreal sweep);

    qreal sweep_ = 0;
    bool own_sweep_ = false;
    qreal stroke_width_ = 0;
    QColor from_;
    QColor to_;
    bool to_set_ = false;
};

// The dial's arc layers, each on the 112 px ring of a `size` square about the item's own corner, drawn
// in their order into one set of tiles: a tile is one image of every layer over it, so the renderer
// draws one image where the layers meet, not one a layer. The dial's sweep is drawn by every layer not
// given its own, so a step sets it once for all of the value arc's layers.
class GaugeArcTiles : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(qreal sweep READ sweep WRITE setSweep NOTIFY sweepChanged)
    Q_PROPERTY(QQmlListProperty<kes::ui::globals::GaugeArcLayer> layers READ layers)
    Q_CLASSINFO("DefaultProperty", "layers")

public:
    explicit GaugeArcTiles(QQuickItem* parent = nullptr);

    qreal size() const { return size_; }
    void setSize(qreal size);
    qreal sweep() const { return sweep_; }
    void setSweep(qreal sweep);
    QQmlListProperty<GaugeArcLayer> layers();

signals:
    void sizeChanged();
    void sweepChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& now, const QRectF& before) override;

private:
    // One layer's part of a tile.
    struct Part {
        std::size_t layer = 0;
        ArcTile place;
        QImage full; // at the full sweep
    };
    struct Tile {
        QPoint corner;
        std::vector<Part> parts;   // in the layers' order
        std::vector<float> angles; // its pixels' angles, once an end has stopped in it
        QImage full;               // every part's full sweep drawn one over another
        QImage image;              // what it shows; null where no pixel is covered
        bool moved = false;        // a layer's end passed over it since its image was made
        bool stale = false;        // its image is not yet the node's texture
        QSGImageNode* node = nullptr;
    };
    // Where a layer was laid: its box's top left corner in window device pixels, its end then, and
    // whether its tiles were painted.
    struct Laid {
        QPointF at;
        qreal end = 0;
        bool painted = true;
    };

    struct EndCap;

    enum class Shows { nothing, whole, to_end };
    // How each part of a tile shows at its layer's end.
    struct Showing {
        std::vector<Shows> shows;      // in the parts' order
        const Part* passing = nullptr; // a part that passes the whole tile, if one does
        int passing_parts = 0;
        const Part* widest = nullptr; // the widest of those that stop in the tile
        qreal end = 0;                // where they stop
        bool one_pass = true;         // whether the parts can be composed in one pass
    };

    static QImage drawn_over(const std::vector<QImage>& images);
    static Showing classify(const Tile& tile, const std::vector<ArcLook>& looks);
    static QImage shown_without_end(const Tile& tile, const Showing& showing);
    // Each row's pixels past the end: the columns from first up to second.
    using PastRuns = std::array<std::pair<int, int>, kArcTile>;
    static PastRuns fill_rows(QImage& image, const Tile& tile, const Showing& showing);
    static void append_layer(QQmlListProperty<GaugeArcLayer>* list, GaugeArcLayer* layer);
    static qsizetype count_layers(QQmlListProperty<GaugeArcLayer>* list);
    static GaugeArcLayer* layer_at(QQmlListProperty<GaugeArcLayer>* list, qsizetype index);

    ArcLook look_of(const GaugeArcLayer& layer, qreal sweep, qreal dpr) const;
    std::vector<ArcLook> looks(qreal dpr) const;
    std::vector<ArcLook> step_looks(qreal dpr);
    static std::vector<EndCap> end_caps(const std::vector<ArcLook>& looks);
    QImage shown_image(Tile& tile, const std::vector<ArcLook>& looks, const std::vector<EndCap>& ends) const;
    QImage shown_image_layer_by_layer(Tile& tile, const std::vector<ArcLook>& looks) const;
    void draw_caps(QImage& image, const Tile& tile, const Showing& showing, const PastRuns& past_runs,
                   const std::vector<ArcLook>& looks, const std::vector<EndCap>& ends) const;
    void lay_out(qreal dpr);
    void relayout();
    bool mark_moved_tiles(const std::vector<std::size_t>& layers);
    void follow_window_position();

    qreal size_ = 0;
    qreal sweep_ = 0;
    std::vector<GaugeArcLayer*> layers_;
    std::vector<Tile> tiles_;
    std::vector<Laid> laid_layers_;
    bool laid_ = false;
    QPointF placed_at_; // the item's top left corner in window device pixels when the tiles were laid
    qreal placed_dpr_ = 0;
    QMetaObject::Connection frame_watch_;
    // The dial's sweep is being handed to its layers, which are marked together once it has been.
    bool following_ = false;
    // The looks of the layers whose sweep moved since the last frame, as their tiles were marked with
    // them; empty once used or laid again.
    std::vector<std::optional<ArcLook>> step_looks_;
};

} // namespace kes::ui::globals

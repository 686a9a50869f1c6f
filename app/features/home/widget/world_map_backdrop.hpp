#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPainter>
#include <QPixmap>
#include <QSize>

#include <functional>
#include <optional>

namespace quillon {

// The world map behind the home page, scaled to cover the page, tinted for
// the theme and at its opacity. Each picture is made off the UI thread, once per pixel
// size and tint; the 1440x720 source is decoded for the making and not kept.
// Until the picture asked for lands, the last one made stands in.
class WorldMapBackdrop : public QObject {
    Q_OBJECT

public:
    struct Tint {
        QColor colour;
        QPainter::CompositionMode mode = QPainter::CompositionMode_SourceAtop;
        // The whole picture's, made into its pixels: it is laid as it is.
        double opacity = 1;
        bool operator==(const Tint&) const = default;
    };
    // Makes the picture: on a pool thread, so it touches nothing shared.
    using Render = std::function<QImage(QSize pixels, const Tint& tint)>;

    explicit WorldMapBackdrop(Render render = &renderWorldMap, QObject* parent = nullptr);

    // The picture for a page of `logical` size at `ratio`, in `tint`: starts
    // making it unless it is made or on its way, and gives the last one made
    // (null before the first).
    QPixmap picture(QSize logical, qreal ratio, const Tint& tint);

    // The resource map scaled to cover `pixels` and tinted.
    static QImage renderWorldMap(QSize pixels, const Tint& tint);

Q_SIGNALS:
    // A picture landed; ask again.
    void pictureMade();

private:
    struct Key {
        QSize pixels;
        qreal ratio = 1;
        Tint tint;
        bool operator==(const Key&) const = default;
    };
    void make(const Key& key);
    void landed(const Key& key, const QImage& image);

    Render m_render;
    QPixmap m_picture;
    std::optional<Key> m_made;
    std::optional<Key> m_making;
    std::optional<Key> m_wanted;
};

}  // namespace quillon

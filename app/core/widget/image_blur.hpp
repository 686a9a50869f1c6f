#pragma once

#include <QColor>
#include <QPointF>
#include <QRect>
#include <QSize>

#include <functional>

class QImage;
class QPainter;

namespace quillon {

// Blurs a premultiplied ARGB image in place with close to a Gaussian of
// `sigma` device pixels (three box blurs, so the cost does not grow with
// sigma, up to about 120); edges repeat their last pixel.
void blurImage(QImage& image, double sigma);

// How many pixels a blurImage of `sigma` reaches along a row or a column:
// a part of an image blurred with this many more round it, or up to the
// image's edge, is blurred alike there, to the bit.
int blurReach(double sigma);

// Fills each pixel of `target` from the four pixels of `source` nearest to
// where it lies in it, as Qt's smooth transform does, but on the calling
// thread alone: the middle of target pixel p lies at offset + p * step in
// source pixels. What lies outside the source is clear. Both premultiplied
// ARGB.
void resample(const QImage& source, QImage& target, QPointF offset, double step);

// `source` at `opacity` into `target` (resized to it): each channel of every
// premultiplied pixel scaled, as a painter at that opacity lays it, but on
// the calling thread alone.
void fadeImage(const QImage& source, QImage& target, double opacity);

// `from` mixed with `to` (both of one size), `t` of the way, into `target`
// (resized to them), on the calling thread alone; only the pixels `within`
// when it is given. Premultiplied.
void blendImages(const QImage& from, const QImage& to, double t, QImage& target, QRect within = {});

// The alpha of `mask` in `colour` into `target` (resized to it): each pixel
// the colour, with its own alpha, scaled by the mask's alpha. Premultiplied.
void tintMask(const QImage& mask, QImage& target, const QColor& colour);

// A soft shadow's mask of `size` logical pixels at a device pixel ratio:
// what `shape` paints, blurred with `sigma` logical pixels. A blur this wide
// leaves nothing finer than sigma / 7: it is drawn and blurred that coarse
// and spread over the device's pixels, at a few per cent of the cost.
QImage softMask(QSize size, qreal ratio, double sigma, const std::function<void(QPainter&)>& shape);

}  // namespace quillon

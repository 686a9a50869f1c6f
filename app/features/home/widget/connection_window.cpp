#include "features/home/widget/connection_window.hpp"

#include "core/widget/frame_ticker.hpp"
#include "core/widget/image_blur.hpp"
#include "core/widget/region_paint.hpp"
#include "core/widget/window_scene.hpp"

#include <QPaintEvent>
#include <QPainter>

namespace quillon {

namespace {

QColor mix(const QColor& a, const QColor& b, double t) {
    return QColor::fromRgbF(static_cast<float>(a.redF() + (b.redF() - a.redF()) * t),
                            static_cast<float>(a.greenF() + (b.greenF() - a.greenF()) * t),
                            static_cast<float>(a.blueF() + (b.blueF() - a.blueF()) * t));
}

}  // namespace

ConnectionWindow::ConnectionWindow(AnimationClock clock, QWidget* parent)
    : QAbstractButton(parent),
      m_clock(std::move(clock)),
      m_scene(new WindowScene(WindowState::connecting, m_clock, this)),
      m_ticker(new FrameTicker(this, [this] { tick(); })) {
    setObjectName(QStringLiteral("connectionWindow"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setLayoutDirection(Qt::LeftToRight);
    const QSize picture = m_scene->size();
    setFixedSize(picture.grownBy(kShadowRoom));
    m_scene->move(kShadowRoom.left(), kShadowRoom.top());
    // Taps land on the button, not on the picture inside it.
    m_scene->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ConnectionWindow::present(WindowState state, bool enabled, const QString& title) {
    m_scene->setState(state);
    setEnabled(enabled);
    setAccessibleName(title);
    const double blue = state == WindowState::connected ? 1 : 0;
    const double alpha = enabled ? 0.35 : 0.15;
    const double scale = enabled ? 1 : kDisabledScale;
    const double blur = enabled ? 0 : kDisabledBlur;
    if (!m_shown) {
        m_shown = true;
        m_blue.jump(blue);
        m_alpha.jump(alpha);
        m_scale.jump(scale);
        m_blur.jump(blur);
    } else {
        const auto now = m_clock();
        m_blue.retarget(blue, now, kShadowChange, QEasingCurve::OutCubic);
        m_alpha.retarget(alpha, now, kShadowChange, QEasingCurve::OutCubic);
        m_scale.retarget(scale, now, kLookChange, QEasingCurve::InCubic);
        m_blur.retarget(blur, now, kLookChange, QEasingCurve::Linear);
    }
    tick();
}

void ConnectionWindow::tick() {
    const auto now = m_clock();
    m_scene->setLook(m_scale.value(now), m_blur.value(now));
    const bool moving =
        m_blue.running(now) || m_alpha.running(now) || m_scale.running(now) || m_blur.running(now);
    m_ticker->setWanted(moving);
    update();
}

QColor ConnectionWindow::shadowColor() const {
    const auto now = m_clock();
    QColor c = mix(Qt::black, QColor::fromRgba(kConnectedShadow), m_blue.value(now));
    c.setAlphaF(static_cast<float>(m_alpha.value(now)));
    return c;
}

bool ConnectionWindow::hitButton(const QPoint& pos) const {
    return m_scene->geometry().contains(pos);
}

FocusRingPlace ConnectionWindow::focusRingPlace() const {
    // Round the picture, in the room its shadow keeps.
    const double gap = kRingGap + 2 * KeyboardRules::kRingWidth;
    return {QRectF(m_scene->geometry()).adjusted(-gap, -gap, gap, gap), kBoxRadius + gap};
}

double ConnectionWindow::scale() const { return m_scale.value(m_clock()); }

const QImage& ConnectionWindow::shadowMask() {
    const qreal ratio = devicePixelRatioF();
    if (!m_mask.isNull() && m_mask.devicePixelRatio() == ratio) return m_mask;
    // The box's shape, grown by the spread and blurred once per ratio; a
    // blur radius r is a Gaussian of sigma r / 2.
    const QRectF box = QRectF(m_scene->geometry())
                           .adjusted(-kShadowSpread, -kShadowSpread, kShadowSpread, kShadowSpread)
                           .translated(0, kShadowOffset);
    m_mask = softMask(size(), ratio, kShadowBlur / 2, [&box](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(box, kBoxRadius + kShadowSpread, kBoxRadius + kShadowSpread);
    });
    m_scaledMask = QImage();
    return m_mask;
}

const QImage& ConnectionWindow::laidShadow() {
    const QImage& mask = shadowMask();
    const double s = scale();
    const QColor color = shadowColor();
    // Scaled and tinted by hand, each once per look and colour: Qt hands a
    // scaled or translucent image this large to its thread pool.
    const bool rescaled = m_scaledMask.isNull() || m_maskScale != s;
    if (rescaled) {
        if (s == 1) {
            m_scaledMask = mask;
        } else {
            m_scaledMask = QImage(mask.size(), QImage::Format_ARGB32_Premultiplied);
            m_scaledMask.setDevicePixelRatio(mask.devicePixelRatio());
            // About the picture's middle: pixel p shows the mask's c + (p - c) / s.
            const QPointF c = QRectF(m_scene->geometry()).center() * mask.devicePixelRatio();
            resample(mask, m_scaledMask, c - c / s, 1 / s);
        }
        m_maskScale = s;
    }
    if (rescaled || m_laid.isNull() || m_laidColor != color) {
        tintMask(m_scaledMask, m_laid, color);
        m_laidColor = color;
    }
    return m_laid;
}

void ConnectionWindow::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    // At the device's own scale and opaque to the painter: laid, not
    // transformed, at every frame of the picture above it.
    const QImage& shadow = laidShadow();
    paintRectByRect(p, event->region(), [&] { p.drawImage(QPointF(0, 0), shadow); });
}

}  // namespace quillon

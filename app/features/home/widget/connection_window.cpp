#include "features/home/widget/connection_window.hpp"

#include "core/widget/frame_ticker.hpp"
#include "core/widget/image_blur.hpp"
#include "core/widget/window_scene.hpp"

#include <QPainter>
#include <QPainterPath>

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

const QPixmap& ConnectionWindow::shadowMask() {
    const qreal ratio = devicePixelRatioF();
    if (!m_mask.isNull() && m_mask.devicePixelRatio() == ratio) return m_mask;
    // The box's shape, grown by the spread and blurred once per ratio; a
    // blur radius r is a Gaussian of sigma r / 2.
    const QRectF box = QRectF(m_scene->geometry())
                           .adjusted(-kShadowSpread, -kShadowSpread, kShadowSpread, kShadowSpread)
                           .translated(0, kShadowOffset);
    m_mask = QPixmap::fromImage(softMask(size(), ratio, kShadowBlur / 2, [&box](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        p.drawRoundedRect(box, kBoxRadius + kShadowSpread, kBoxRadius + kShadowSpread);
    }));
    m_mask.setDevicePixelRatio(ratio);
    return m_mask;
}

void ConnectionWindow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor color = shadowColor();
    // Tint the cached mask (the source keeps only its alpha); kept while the
    // colour holds, as the scene above repaints every frame.
    QColor opaque = color;
    opaque.setAlpha(255);
    const QPixmap& mask = shadowMask();
    if (m_tinted.isNull() || m_tintColor != opaque ||
        m_tinted.devicePixelRatio() != mask.devicePixelRatio()) {
        m_tinted = mask.copy();
        QPainter t(&m_tinted);
        t.setCompositionMode(QPainter::CompositionMode_SourceIn);
        t.fillRect(QRectF(QPointF(0, 0), QSizeF(m_tinted.size()) / m_tinted.devicePixelRatio()), opaque);
        m_tintColor = opaque;
    }
    p.setOpacity(color.alphaF());
    const double s = scale();
    if (s != 1) {
        const QPointF c = QRectF(m_scene->geometry()).center();
        p.translate(c);
        p.scale(s, s);
        p.translate(-c);
    }
    p.drawPixmap(0, 0, m_tinted);
}

}  // namespace quillon

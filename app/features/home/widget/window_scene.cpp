/*
 * Paints a looping scene into a fixed-size widget, at the point of its cycle that an injected
 * clock gives. The ticker asks for repaints, and its starts and stops also run and hold the
 * scene's time, so a pause freezes the motion instead of jumping ahead. A change of state sets
 * that time back to zero and fades the new scene in. Painting goes through an image kept between
 * paints, so blur, scale and fade apply to the finished picture.
 */
#include "features/home/widget/window_scene.hpp"

#include "features/common/widget/frame_ticker.hpp"
#include "features/common/widget/image_blur.hpp"
#include "features/home/widget/window_scene_painter.hpp"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quillon {

WindowScene::WindowScene(WindowState state, AnimationClock clock, QWidget* parent)
    : QWidget(parent),
      m_clock(std::move(clock)),
      m_state(state),
      m_ticker(new FrameTicker(this, [this] { update(); })) {
    // A picture of the outside: never mirrored.
    setLayoutDirection(Qt::LeftToRight);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    // Connected before the ticker is wanted, so that a start signalled at once still sets
    // m_runningSince.
    connect(m_ticker, &FrameTicker::runningChanged, this, &WindowScene::tickStateChanged);
    m_ticker->setWanted(true);
}

QSize WindowScene::sizeHint() const {
    return QSize(kWidth, static_cast<int>(std::lround(kWidth * kAspect)));
}

void WindowScene::setState(WindowState state) {
    if (state == m_state) return;
    m_state = state;
    // A new scene: its own clock from 0, fading in.
    m_banked = std::chrono::milliseconds(0);
    // While the ticker is stopped this stays empty, and the next start sets it.
    if (m_runningSince) m_runningSince = m_clock();
    m_fadeStart = m_clock();
    m_fading = true;
    update();
}

void WindowScene::tickStateChanged(bool running) {
    const auto now = m_clock();
    if (running) {
        m_runningSince = now;
    } else if (m_runningSince) {
        // A run of 300 ms is banked here; 200 ms into the next run elapsed() gives 500 ms, however
        // long the pause was.
        m_banked += now - *m_runningSince;
        m_runningSince.reset();
    }
}

std::chrono::milliseconds WindowScene::elapsed() const {
    return m_banked + (m_runningSince ? m_clock() - *m_runningSince : std::chrono::milliseconds(0));
}

double WindowScene::cycle() const {
    // The remainder keeps the result below 1: with a cycle of 10000 ms, 12500 ms elapsed would
    // give 0.25.
    return static_cast<double>(elapsed().count() % kCycle.count()) / kCycle.count();
}

double WindowScene::opacity() const {
    if (!m_fading) return 1;
    // Measured on the clock itself and not on elapsed(), so a stopped ticker does not hold the
    // fade back.
    const double progress = static_cast<double>((m_clock() - m_fadeStart).count()) / kFadeIn.count();
    return std::clamp(progress, 0.0, 1.0);
}

bool WindowScene::isTicking() const { return m_ticker->isRunning(); }

void WindowScene::setLook(double scale, double blurSigma) {
    if (scale == m_scale && blurSigma == m_blur) return;
    m_scale = scale;
    m_blur = blurSigma;
    update();
}

void WindowScene::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_frame.size() != pixels)
        m_frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_frame.setDevicePixelRatio(ratio);
    m_frame.fill(Qt::transparent);
    {
        QPainter p(&m_frame);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
        p.setClipPath(clip);
        paintWindowScene(p, QSizeF(size()), m_state, cycle(), m_drops);
    }
    // The scope above has ended the painter on m_frame before its pixels change. The sigma is in
    // logical pixels: 4 at a ratio of 2 becomes 8 image pixels.
    if (m_blur > 0) blurImage(m_frame, m_blur * ratio);

    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setOpacity(opacity());
    if (m_scale != 1) {
        const QPointF c = QRectF(rect()).center();
        painter.translate(c);
        painter.scale(m_scale, m_scale);
        painter.translate(-c);
    }
    painter.drawImage(QPointF(0, 0), m_frame);
    if (m_fading && opacity() >= 1) m_fading = false;
}

}  // namespace quillon

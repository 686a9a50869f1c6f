/*
 * Shows an animated picture for a window state and decides when its frames are made anew, how much
 * is repainted and which part a child widget draws. Each tick marks the frame stale and asks for a
 * repaint; painting goes through drawFrame, which the scene and its opaque child share, so both
 * show one frame whichever paints first. Cycle time counts only while the ticker runs, whereas the
 * fade follows the clock itself. Whatever alters the fade or the look must call placeCore, since
 * the child may cover only fully opaque pixels.
 */
#include "core/widget/window_scene.hpp"

#include "core/widget/frame_ticker.hpp"
#include "core/widget/image_blur.hpp"
#include "core/widget/region_paint.hpp"
#include "core/widget/window_scene_painter.hpp"

#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <functional>

namespace quillon {

namespace {

// The opaque middle of the picture: drawn by the scene, but opaque, so what
// lies under it is never painted for it.
class SceneCore : public QWidget {
public:
    SceneCore(std::function<void(QPainter&)> draw, QWidget* parent)
        : QWidget(parent), m_draw(std::move(draw)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        paintRectByRect(p, event->region(), [&] {
            p.save();
            // The drawing uses the scene's coordinates: with this widget at (0, 14), its row 0 has
            // to show the picture's row 14.
            p.translate(-pos());
            m_draw(p);
            p.restore();
        });
    }

private:
    std::function<void(QPainter&)> m_draw;
};

// The whole pixels inside `r`.
QRect inside(const QRectF& r) {
    const int left = static_cast<int>(std::ceil(r.left()));
    const int top = static_cast<int>(std::ceil(r.top()));
    const int right = static_cast<int>(std::floor(r.right()));
    const int bottom = static_cast<int>(std::floor(r.bottom()));
    if (right <= left || bottom <= top) return {};
    // QRect's second corner is inclusive, hence the - 1: edges at 10.4 and 20.6 become 11 and 20,
    // so pixels 11 to 19.
    return QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
}

}  // namespace

WindowScene::WindowScene(WindowState state, AnimationClock clock, QWidget* parent)
    : QWidget(parent),
      m_clock(std::move(clock)),
      m_state(state),
      m_ticker(new FrameTicker(this, [this] { ticked(); })),
      m_core(new SceneCore([this](QPainter& p) { drawFrame(p); }, this)) {
    // A picture of the outside: never mirrored.
    setLayoutDirection(Qt::LeftToRight);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    m_ticker->setInterval(kFrameIntervalMs);
    // Connected before the ticker is wanted, so that no start is missed: without one
    // m_runningSince stays empty and the cycle stands at 0.
    connect(m_ticker, &FrameTicker::runningChanged, this, &WindowScene::tickStateChanged);
    m_ticker->setWanted(true);
    placeCore();
}

QSize WindowScene::sizeHint() const {
    return QSize(kWidth, static_cast<int>(std::lround(kWidth * kAspect)));
}

void WindowScene::setState(WindowState state) {
    if (state == m_state) return;
    m_state = state;
    // A new scene: its own clock from 0, fading in.
    m_banked = std::chrono::milliseconds(0);
    // Only a run in progress starts again from now; while paused this stays empty until
    // tickStateChanged sets it.
    if (m_runningSince) m_runningSince = m_clock();
    m_fadeStart = m_clock();
    m_fading = true;
    m_ticker->setInterval(FrameTicker::kIntervalMs);
    // m_fading is already set, so this hides the core until ticked ends the fade.
    placeCore();
    changed();
}

void WindowScene::tickStateChanged(bool running) {
    const auto now = m_clock();
    if (running) {
        m_runningSince = now;
    } else if (m_runningSince) {
        // A run of 3000 ms is banked whole; the pause adds nothing, and the next run counts on
        // from 3000.
        m_banked += now - *m_runningSince;
        m_runningSince.reset();
    }
}

void WindowScene::ticked() {
    if (m_fading) {
        if (opacity() >= 1) {
            // Cleared before placeCore, which keeps the core hidden while it is set; the whole
            // picture is then repainted once at full opacity.
            m_fading = false;
            m_ticker->setInterval(kFrameIntervalMs);
            placeCore();
        }
        changed();
        return;
    }
    m_stale = true;
    // Only the band where something moves; the look's scale and blur widen it.
    const int margin = static_cast<int>(std::ceil(3 * m_blur)) + 1;
    // At a blur of 2 the margin is 3 * 2 + 1 = 7 pixels; toAlignedRect rounds outward, so partly
    // covered pixels are included.
    update(drawn(movingBounds(QSizeF(size())))
               .adjusted(-margin, -margin, margin, margin)
               .toAlignedRect()
               .intersected(rect()));
}

void WindowScene::changed() {
    m_stale = true;
    update();
}

std::chrono::milliseconds WindowScene::elapsed() const {
    return m_banked + (m_runningSince ? m_clock() - *m_runningSince : std::chrono::milliseconds(0));
}

double WindowScene::cycle() const {
    // 45000 ms leave 5000 of 20000, so 0.25; without the cast the integer division would give 0.
    return static_cast<double>(elapsed().count() % kCycle.count()) / kCycle.count();
}

double WindowScene::opacity() const {
    if (!m_fading) return 1;
    const double progress = static_cast<double>((m_clock() - m_fadeStart).count()) / kFadeIn.count();
    return std::clamp(progress, 0.0, 1.0);
}

bool WindowScene::isTicking() const { return m_ticker->isRunning(); }

void WindowScene::setLook(double scale, double blurSigma) {
    if (scale == m_scale && blurSigma == m_blur) return;
    m_scale = scale;
    m_blur = blurSigma;
    placeCore();
    changed();
}

QRectF WindowScene::drawn(const QRectF& r) const {
    const QPointF c = QRectF(rect()).center();
    // At scale 0.9 the 220 x 209 picture keeps its centre (110, 104.5) and starts at (11, 10.45),
    // 198 x 188.1 in size.
    return QRectF(c + (r.topLeft() - c) * m_scale, r.size() * m_scale);
}

QRect WindowScene::opaqueCore() const {
    // Translucent while fading in; else every row clear of the rounded
    // corners, less what the blur and the scaled edge soften.
    if (m_fading) return {};
    const QRectF picture = drawn(QRectF(rect()));
    const double corner = kCornerRadius * m_scale;
    const double margin = std::ceil(3 * m_blur) + (m_scale != 1 ? 1 : 0);
    // In the plain look only the 14 pixel corner rows go, leaving 220 x 181 from row 14.
    return inside(picture.adjusted(margin, corner + margin, -margin, -corner - margin));
}

void WindowScene::placeCore() {
    const QRect core = opaqueCore();
    if (core.isEmpty()) {
        m_core->hide();
        return;
    }
    m_core->setGeometry(core);
    m_core->show();
}

void WindowScene::drawFrame(QPainter& painter) {
    const qreal ratio = devicePixelRatioF();
    const double shownOpacity = opacity();
    if (m_stale || !m_shown || m_shown->devicePixelRatio() != ratio) {
        m_shown = &m_frames.render(size(), ratio, m_state, cycle(), m_drops, {m_scale, m_blur});
        m_stale = false;
        // No opacity equals -1, so a new frame is faded again even at an unchanged opacity.
        m_fadedAt = -1;
    }
    // Faded by hand once per frame and laid at the device's own scale: Qt
    // hands a translucent or scaled copy this large to its thread pool.
    const QImage* laid = m_shown;
    if (shownOpacity < 1) {
        if (m_fadedAt != shownOpacity) {
            fadeImage(*m_shown, m_faded, shownOpacity);
            m_fadedAt = shownOpacity;
        }
        laid = &m_faded;
    }
    painter.drawImage(QPointF(0, 0), *laid);
}

void WindowScene::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    paintRectByRect(painter, event->region(), [&] { drawFrame(painter); });
}

}  // namespace quillon

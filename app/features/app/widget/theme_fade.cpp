/*
 * Grabs the view before the overlay is shown, then repaints that picture with falling opacity
 * until the clock's task deletes the overlay.
 */
#include "features/app/widget/theme_fade.hpp"

#include <QPainter>

#include <algorithm>

namespace quillon {

ThemeFade::ThemeFade(QWidget* view, const std::shared_ptr<TaskClock>& clock)
    : QWidget(view), m_before(view->grab()) {
    setObjectName(QStringLiteral("themeFade"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(view->rect());
    raise();
    show();
    m_elapsed.start();
    m_frames.setInterval(16);
    connect(&m_frames, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    m_frames.start();
    m_end = clock->schedule(kDuration, [this] { deleteLater(); });
}

void ThemeFade::paintEvent(QPaintEvent*) {
    // After 50 of 200 ms this is 0.75; a late frame goes below zero and is clamped.
    const double left = 1.0 - static_cast<double>(m_elapsed.elapsed()) / kDuration.count();
    QPainter p(this);
    p.setOpacity(std::clamp(left, 0.0, 1.0));
    p.drawPixmap(0, 0, m_before);
}

}  // namespace quillon

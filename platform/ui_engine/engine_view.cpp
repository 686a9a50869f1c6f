/*
 * Hosts the engine in a widget and starts the library from the event loop. The constructor builds
 * the engine and queues run, which calls the entry point with the engine's table and reports the
 * outcome by signal.
 */
#include "ui_engine/engine_view.hpp"

#include "ui_engine/frame_marks.hpp"

#include <QTimer>
#include <QVBoxLayout>

namespace quillon::platform {

EngineView::EngineView(AppEntry entry, QWidget* parent)
    : QWidget(parent), m_engine(std::make_unique<Engine>(this)), m_entry(std::move(entry)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FrameMarks::watch(this);
    QTimer::singleShot(0, this, &EngineView::run);
}

// Done here because ~QWidget would delete the children only after m_engine is gone.
EngineView::~EngineView() {
    // The library's widgets are children of this view; they go before the engine.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

void EngineView::setBackgroundColor(const QColor& color) {
    QPalette p = palette();
    p.setColor(QPalette::Window, color);
    setPalette(p);
    setAutoFillBackground(true);
}

QColor EngineView::backgroundColor() const {
    return palette().color(QPalette::Window);
}

void EngineView::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (m_painted) return;
    // Set before the signal, so a repaint caused by a slot does not emit it again.
    m_painted = true;
    Q_EMIT firstFramePainted();
}

void EngineView::run() {
    if (!m_entry) return;
    // A nonzero status also arrives as appStarted; appFailedToStart means the entry gave no
    // status.
    auto status = m_entry(m_engine->api());
    if (status)
        Q_EMIT appStarted(*status);
    else
        Q_EMIT appFailedToStart(status.error());
}

}  // namespace quillon::platform

#include "core/widget/overlay_layer.hpp"

#include <QEvent>

namespace quillon {

OverlayLayer::OverlayLayer(Container& container, const QString& name, QWidget* parent)
    : QWidget(parent), m_watch(this, container) {
    setObjectName(name);
    QWidget::hide();
    if (parent) {
        parent->installEventFilter(this);
        OverlayLayer::followParent();
    }
}

void OverlayLayer::followParent() {
    if (auto* host = parentWidget()) setGeometry(host->rect());
}

bool OverlayLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) followParent();
    return QWidget::eventFilter(watched, event);
}

}  // namespace quillon

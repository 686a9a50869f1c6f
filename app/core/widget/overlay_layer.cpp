/*
 * Starts a layer hidden and sized to its parent, and keeps it sized through an event filter on
 * that parent.
 */
#include "core/widget/overlay_layer.hpp"

#include <QEvent>

namespace quillon {

OverlayLayer::OverlayLayer(const HolderWatch& builder, const QString& name, QWidget* parent)
    : QWidget(parent), m_watch(this, builder) {
    setObjectName(name);
    QWidget::hide();
    if (parent) {
        parent->installEventFilter(this);
        // Qualified because a subclass's override cannot be reached while the base is still under
        // construction.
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

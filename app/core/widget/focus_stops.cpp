#include "core/widget/focus_stops.hpp"

#include <QScrollArea>
#include <QWidget>

namespace quillon {

bool isShownFocusStop(const QWidget* widget) {
    return widget && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !widget->focusProxy() &&
           widget->isEnabled() && widget->isVisibleTo(widget->window());
}

QWidget* firstFocusStop(const QWidget* scope) {
    if (!scope) return nullptr;
    // The chain runs through the whole window and comes back round.
    for (QWidget* w = scope->nextInFocusChain(); w && w != scope; w = w->nextInFocusChain())
        if (scope->isAncestorOf(w) && isShownFocusStop(w)) return w;
    return nullptr;
}

void focusStop(QWidget* stop) {
    // The reason Tab gives: whatever marks the keyboard's focus marks it.
    if (stop) stop->setFocus(Qt::TabFocusReason);
}

bool focusIfStop(QWidget* widget) {
    if (!isShownFocusStop(widget)) return false;
    focusStop(widget);
    return true;
}

bool focusFirstStop(const QWidget* scope) {
    QWidget* stop = firstFocusStop(scope);
    focusStop(stop);
    return stop != nullptr;
}

void bringIntoView(QWidget* widget) {
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) scroll->ensureWidgetVisible(widget);
}

}  // namespace quillon

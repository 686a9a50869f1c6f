/*
 * Keeps two flags, pointer over the widget and focus come by keyboard, from the events it filters,
 * asks for a repaint after each, and turns them into one alpha.
 */
#include "core/widget/interaction_wash.hpp"

#include <QFocusEvent>
#include <QWidget>

namespace quillon {

InteractionWash::InteractionWash(QWidget* widget) : QObject(widget), m_widget(widget) {
    widget->installEventFilter(this);
}

bool InteractionWash::keyboardFocus() const { return m_keyboardFocus && m_widget->hasFocus(); }

double InteractionWash::alpha(bool pressed, double hover) const {
    // The first match wins and nothing adds up: pressed while hovered and focused gives 0.12.
    if (pressed) return 0.12;
    if (keyboardFocus()) return 0.10;
    return m_hovered ? hover : 0.0;
}

bool InteractionWash::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Enter:
            m_hovered = true;
            break;
        case QEvent::Leave:
            m_hovered = false;
            break;
        case QEvent::FocusIn: {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Any other reason, such as a click, clears the flag. The arrows of KeyboardRules
            // count, since they pass a Tab or Backtab reason.
            m_keyboardFocus = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                              reason == Qt::ShortcutFocusReason;
            break;
        }
        case QEvent::FocusOut:
            m_keyboardFocus = false;
            break;
        default:
            return QObject::eventFilter(watched, event);
    }
    m_widget->update();
    return QObject::eventFilter(watched, event);
}

}  // namespace quillon

/*
 * Makes a text's links reachable by keyboard. Each link gets a widget of no height that takes the
 * focus, remembers which select key went down on it, and emits the link when that same key comes
 * up. LinkFocusStops creates these in the order of the links and passes their focus changes to
 * `redraw` and their activations to `open`.
 */
#include "core/widget/link_focus_stops.hpp"

#include "core/widget/keyboard_const.hpp"

#include <QKeyEvent>

namespace quillon {

LinkFocusTarget::LinkFocusTarget(const QString& link, QWidget* parent) : QWidget(parent), m_link(link) {
    setObjectName(QStringLiteral("focus-") + link);
    setFocusPolicy(Qt::StrongFocus);
    setFixedHeight(0);
}

FocusRingPlace LinkFocusTarget::focusRingPlace() const {
    const QRect around = m_ringOn ? m_ringOn->rect() : rect();
    return {QRectF(around.adjusted(m_sideInset, 0, -m_sideInset, 0)), kRingRadius};
}

void LinkFocusTarget::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // A Tab pressed in this program moved the focus here (not the window's
    // activation, which also says Tab); its release opens the link.
    if (event->reason() == Qt::TabFocusReason && KeyboardRules::held(Qt::Key_Tab)) m_pressed = Qt::Key_Tab;
    // Set before the signal, so that a redraw asking LinkFocusStops::focused already gets the new
    // state.
    m_focused = true;
    Q_EMIT focusedChanged(true);
}

void LinkFocusTarget::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    m_pressed.reset();
    m_focused = false;
    Q_EMIT focusedChanged(false);
}

void LinkFocusTarget::keyPressEvent(QKeyEvent* event) {
    if (KeyboardConst::select().contains(event->key())) {
        if (!event->isAutoRepeat()) m_pressed = event->key();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void LinkFocusTarget::keyReleaseEvent(QKeyEvent* event) {
    if (KeyboardConst::select().contains(event->key())) {
        event->accept();
        // An Enter pressed elsewhere and let go here finds m_pressed empty, which equals no key,
        // so nothing opens.
        if (event->isAutoRepeat() || m_pressed != event->key()) return;
        m_pressed.reset();
        Q_EMIT activated(m_link);
        return;
    }
    QWidget::keyReleaseEvent(event);
}

LinkFocusStops::LinkFocusStops(const QStringList& links, QWidget* parent, std::function<void()> redraw,
                               std::function<void(const QString&)> open) {
    for (const QString& link : links) {
        // Owned by `parent`: the plain pointers in m_targets are good only while it lives.
        auto* target = new LinkFocusTarget(link, parent);
        m_targets.push_back(target);
        QObject::connect(target, &LinkFocusTarget::focusedChanged, parent, [redraw](bool) { redraw(); });
        QObject::connect(target, &LinkFocusTarget::activated, parent, open);
    }
}

bool LinkFocusStops::focused(const QString& link) const {
    for (const auto* target : m_targets)
        if (target->link() == link) return target->focused();
    return false;
}

}  // namespace quillon

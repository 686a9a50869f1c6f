#include "core/widget/keyboard_rules.hpp"

#include "core/widget/focus_stops.hpp"
#include "core/widget/theme_colors.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPainter>
#include <QRadioButton>

#include <algorithm>
#include <limits>
#include <utility>

namespace quillon {

namespace {

// The ring over the focused button: a child laid over it, drawn after it
// and its children, that lets every click through.
class FocusRingView : public QWidget {
public:
    explicit FocusRingView(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
    }

    FocusRingPlace place;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(Qt::NoBrush);
        const ColorScheme& scheme = theme_colors::scheme();
        const qreal w = KeyboardRules::kRingWidth;
        const QRectF outer = place.box.adjusted(w / 2, w / 2, -w / 2, -w / 2);
        const QRectF inner = outer.adjusted(w, w, -w, -w);
        p.setPen(QPen(scheme.surface, w));
        const qreal innerRadius = std::max<qreal>(0, place.radius - 1.5 * w);
        p.drawRoundedRect(inner, innerRadius, innerRadius);
        p.setPen(QPen(scheme.primary, w));
        const qreal outerRadius = std::max<qreal>(0, place.radius - w / 2);
        p.drawRoundedRect(outer, outerRadius, outerRadius);
    }
};

bool isEnter(const QKeyEvent& key) {
    return (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) &&
           (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// The buttons Qt itself would move the focus among with the arrows.
QList<QAbstractButton*> groupOf(const QAbstractButton& button) {
    if (button.group()) return button.group()->buttons();
    QList<QAbstractButton*> peers;
    if (!button.autoExclusive() || !button.parentWidget()) return peers;
    for (auto* peer : button.parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        if (peer->autoExclusive()) peers << peer;
    return peers;
}

// The nearest button of the group in the key's direction, out of all those
// Qt picks from, so that where this finds none Qt clicks none either.
QAbstractButton* neighbour(QAbstractButton& from, int key) {
    const QPoint at = from.mapToGlobal(from.rect().center());
    const bool vertical = key == Qt::Key_Up || key == Qt::Key_Down;
    QAbstractButton* best = nullptr;
    qint64 bestScore = std::numeric_limits<qint64>::max();
    for (QAbstractButton* peer : groupOf(from)) {
        // Whatever its focus policy: Qt keeps Tab off the unchecked buttons
        // of an exclusive group, and still moves there with the arrows.
        if (peer == &from || peer->window() != from.window() || !peer->isEnabled() || peer->isHidden()) continue;
        const QPoint p = peer->mapToGlobal(peer->rect().center());
        const bool ahead = key == Qt::Key_Up     ? p.y() < at.y()
                           : key == Qt::Key_Down ? p.y() > at.y()
                           : key == Qt::Key_Left ? p.x() < at.x()
                                                 : p.x() > at.x();
        if (!ahead) continue;
        const qint64 along = vertical ? qAbs(p.y() - at.y()) : qAbs(p.x() - at.x());
        const qint64 across = vertical ? qAbs(p.x() - at.x()) : qAbs(p.y() - at.y());
        const qint64 score = (across << 16) + along;
        if (score < bestScore) {
            best = peer;
            bestScore = score;
        }
    }
    return best;
}

// The nearest shown, enabled ancestor: the focus can wait there.
QWidget* parkingSpot(QWidget* control) {
    for (QWidget* w = control->parentWidget(); w; w = w->parentWidget())
        if (w->isEnabled() && w->isVisible()) return w;
    return nullptr;
}

}  // namespace

namespace {

QPointer<KeyboardRules>& installed() {
    static QPointer<KeyboardRules> rules;
    return rules;
}

}  // namespace

void KeyboardRules::install() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (installed() || !app) return;
    installed() = new KeyboardRules(app);
}

bool KeyboardRules::held(int key) {
    const KeyboardRules* rules = installed();
    return rules && std::ranges::find(rules->m_down, key) != rules->m_down.end();
}

KeyboardRules::KeyboardRules(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &KeyboardRules::focusChanged);
    // A key let go while another program has the keyboard ends unseen.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) m_down.clear();
    });
}

FocusRingPlace KeyboardRules::ringPlace(const QAbstractButton& button) {
    if (const auto* shape = dynamic_cast<const FocusRingShape*>(&button)) return shape->focusRingPlace();
    const QRectF box(button.rect());
    // A check box or a radio row is a box, not a pill.
    if (qobject_cast<const QCheckBox*>(&button) || qobject_cast<const QRadioButton*>(&button))
        return {box, std::min<qreal>(8, std::min(box.width(), box.height()) / 2)};
    return {box, std::min(box.width(), box.height()) / 2};
}

bool KeyboardRules::markedAsRepeat(QObject* window, QEvent::Type type, const QKeyEvent& key) {
    const qint64 id = key.nativeScanCode() != 0 ? qint64(key.nativeScanCode()) : -qint64(key.key());
    if (key.isAutoRepeat()) return false;
    if (type == QEvent::KeyRelease) {
        m_down.remove(id);
        return false;
    }
    if (!m_down.contains(id)) {
        m_down.insert(id, key.key());
        return false;
    }
    QKeyEvent marked(QEvent::KeyPress, key.key(), key.modifiers(), key.nativeScanCode(), key.nativeVirtualKey(),
                     key.nativeModifiers(), key.text(), true, key.count(), key.device());
    marked.setTimestamp(key.timestamp());
    QCoreApplication::sendEvent(window, &marked);
    return true;
}

bool KeyboardRules::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::KeyRelease:
            if (watched->isWindowType()) markedAsRepeat(watched, event->type(), *static_cast<QKeyEvent*>(event));
            return false;
        case QEvent::KeyPress: {
            // A window hands each key of the keyboard on to its widgets:
            // marked there, before any of them sees it.
            if (watched->isWindowType() && markedAsRepeat(watched, event->type(), *static_cast<QKeyEvent*>(event))) {
                event->accept();
                return true;
            }
            auto* button = qobject_cast<QAbstractButton*>(watched);
            // Only the focused button: a key its child passed up is not its.
            if (!button || button->window()->focusWidget() != button) return false;
            const auto* key = static_cast<QKeyEvent*>(event);
            if (isEnter(*key)) {
                if (!key->isAutoRepeat()) button->click();
                return true;
            }
            switch (key->key()) {
                case Qt::Key_Up:
                case Qt::Key_Down:
                case Qt::Key_Left:
                case Qt::Key_Right:
                    if (auto* next = neighbour(*button, key->key())) {
                        const bool back = key->key() == Qt::Key_Up || key->key() == Qt::Key_Left;
                        next->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                        bringIntoView(next);
                        return true;
                    }
                    // Nothing that way: the key goes on to the parents,
                    // unseen by the button (an ignored event that a filter
                    // took travels on).
                    event->ignore();
                    return true;
                default:
                    return false;
            }
        }
        case QEvent::Resize:
        case QEvent::Move:
            if (watched == m_ringed.data() || watched == m_ringHost.data()) placeRing();
            return false;
        case QEvent::EnabledChange:
            if (watched == m_parkedFrom.data() && m_parkedFrom->isEnabled()) {
                const QPointer<QWidget> back = std::exchange(m_parkedFrom, nullptr);
                if (QApplication::focusWidget() == std::exchange(m_parkedOn, nullptr).data())
                    back->setFocus(Qt::OtherFocusReason);
            }
            return false;
        default:
            return false;
    }
}

void KeyboardRules::focusChanged(QWidget* old, QWidget* now) {
    // Qt moves the focus on from a control that it disables, to whatever
    // comes next: it waits near the control instead.
    if (old && !old->isEnabled() && old->isVisible()) {
        if (QWidget* spot = parkingSpot(old)) {
            m_parkedFrom = old;
            m_parkedOn = spot;
            if (spot != now) {
                spot->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    if (old && old == m_parkedOn.data() && now != m_parkedOn.data()) {
        m_parkedFrom = nullptr;
        m_parkedOn = nullptr;
    }
    showRingOn(now);
}

void KeyboardRules::showRingOn(QWidget* widget) {
    auto* button = qobject_cast<QAbstractButton*>(widget);
    const auto* shape = dynamic_cast<const FocusRingShape*>(widget);
    if (!button && !shape) {
        m_ringed = nullptr;
        m_ringHost = nullptr;
        if (m_ring) m_ring->hide();
        return;
    }
    m_ringed = widget;
    QWidget* host = shape ? shape->focusRingHost() : nullptr;
    m_ringHost = host ? host : widget;
    if (!m_ring)
        m_ring = new FocusRingView(m_ringHost);
    else
        m_ring->setParent(m_ringHost);
    placeRing();
    m_ring->raise();
    m_ring->show();
}

void KeyboardRules::placeRing() {
    if (!m_ring || !m_ringed || !m_ringHost) return;
    m_ring->setGeometry(m_ringHost->rect());
    const auto* button = qobject_cast<const QAbstractButton*>(m_ringed.data());
    static_cast<FocusRingView*>(m_ring.data())->place =
        button ? ringPlace(*button) : dynamic_cast<const FocusRingShape&>(*m_ringed).focusRingPlace();
    m_ring->update();
}

}  // namespace quillon

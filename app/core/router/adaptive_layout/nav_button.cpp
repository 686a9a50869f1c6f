#include "core/router/adaptive_layout/nav_button.hpp"

#include "features/common/widget/theme_colors.hpp"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace quillon {

namespace tc = theme_colors;

namespace {
constexpr int kInset = 4;
constexpr qreal kRing = 2;
}  // namespace

NavButton::NavButton(Qt::Orientation along, QWidget* parent) : QToolButton(parent), m_along(along) {
    setCheckable(true);
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
}

int NavButton::stepOf(int key) const {
    if (m_along == Qt::Vertical) return key == Qt::Key_Down ? 1 : key == Qt::Key_Up ? -1 : 0;
    const int forward = isRightToLeft() ? -1 : 1;
    return key == Qt::Key_Right ? forward : key == Qt::Key_Left ? -forward : 0;
}

void NavButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (!event->isAutoRepeat()) click();
            event->accept();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_Left:
        case Qt::Key_Right: {
            // Across the bar the keys belong to the shell (they hop to the
            // content), so they go on unhandled.
            const int step = stepOf(event->key());
            const auto buttons = group() ? group()->buttons() : QList<QAbstractButton*>{};
            const qsizetype to = buttons.indexOf(this) + step;
            if (step == 0 || to < 0 || to >= buttons.size()) {
                event->ignore();
                return;
            }
            buttons[to]->setFocus(Qt::TabFocusReason);
            event->accept();
            return;
        }
        default:
            QToolButton::keyPressEvent(event);
    }
}

QRect NavButton::indicatorRect() const {
    const QRect all = rect().adjusted(kInset, kInset, -kInset, -kInset);
    if (toolButtonStyle() != Qt::ToolButtonTextUnderIcon) return all;
    // Under the icon only, as wide as a pill around it.
    const int width = std::min(all.width(), iconSize().width() + 32);
    return {all.center().x() - width / 2 + 1, all.top(), width, iconSize().height() + 8};
}

void NavButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& scheme = tc::scheme();
    const QRectF pill(indicatorRect());
    p.setPen(Qt::NoPen);
    if (isChecked()) {
        p.setBrush(scheme.secondaryContainer);
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    }
    // Hover and press as a veil in the same shape.
    if (isEnabled() && (underMouse() || isDown())) {
        p.setBrush(tc::withAlpha(scheme.onSurface, isDown() ? 0.12 : 0.06));
        p.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
    }
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // Only the icon and the label come from the style: its panel would frame
    // the checked, the focused and the hovered button alike.
    option.state &= ~(QStyle::State_On | QStyle::State_HasFocus | QStyle::State_MouseOver | QStyle::State_Raised |
                      QStyle::State_Sunken);
    option.state |= QStyle::State_AutoRaise;
    p.drawComplexControl(QStyle::CC_ToolButton, option);
    if (hasFocus()) {
        QPen ring(scheme.primary, kRing);
        p.setPen(ring);
        p.setBrush(Qt::NoBrush);
        const QRectF box = QRectF(rect()).adjusted(kRing / 2, kRing / 2, -kRing / 2, -kRing / 2);
        p.drawRoundedRect(box, 12, 12);
    }
}

}  // namespace quillon

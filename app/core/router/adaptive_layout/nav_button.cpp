#include "core/router/adaptive_layout/nav_button.hpp"

#include "core/widget/theme_colors.hpp"

#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace quillon {

namespace tc = theme_colors;

namespace {
constexpr int kInset = 4;
constexpr qreal kRingRadius = 12;
}  // namespace

NavButton::NavButton(QWidget* parent) : QToolButton(parent) {
    setCheckable(true);
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
}

QRect NavButton::indicatorRect() const {
    const QRect all = rect().adjusted(kInset, kInset, -kInset, -kInset);
    if (toolButtonStyle() != Qt::ToolButtonTextUnderIcon) return all;
    // Under the icon only, as wide as a pill around it.
    const int width = std::min(all.width(), iconSize().width() + 32);
    return {all.center().x() - width / 2 + 1, all.top(), width, iconSize().height() + 8};
}

FocusRingPlace NavButton::focusRingPlace() const { return {QRectF(rect()), kRingRadius}; }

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
}

}  // namespace quillon

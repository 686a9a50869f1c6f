/*
 * Lays out and paints a navigation button by hand in three arrangements, chosen by the tool button
 * style. indicatorRect() places the pill, and iconRect() and labelRect() are derived from it, so
 * the three move together. sizeHint() adds up the same constants, so a change to the padding or
 * gaps has to agree in both places. paintEvent() draws the pill, the hover or press veil, the icon
 * and the label in that order, each over the last.
 */
#include "core/router/adaptive_layout/nav_button.hpp"

#include "core/widget/theme_colors.hpp"
#include "core/widget/tinted_icon.hpp"

#include <QPainter>
#include <QStyle>

namespace quillon {

namespace tc = theme_colors;

namespace {
constexpr qreal kRingRadius = 12;
// The extended rail's row: the pill runs along it, inset from its ends.
constexpr int kRowInset = 4;
constexpr int kRowPadding = 16;
constexpr int kRowGap = 12;
constexpr int kRowHeight = 48;
}  // namespace

NavButton::NavButton(QWidget* parent) : QToolButton(parent) {
    setCheckable(true);
    setAutoRaise(true);
    setFocusPolicy(Qt::StrongFocus);
    // Has Qt repaint the button when the pointer enters or leaves, which the hover veil depends
    // on.
    setAttribute(Qt::WA_Hover);
}

void NavButton::setIconPath(const QString& path) {
    m_iconPath = path;
    // A repaint is enough: the icon's side is fixed, so the path does not affect the size hint.
    update();
}

QRect NavButton::indicatorRect() const {
    if (toolButtonStyle() == Qt::ToolButtonTextBesideIcon) {
        // In a row 56 high and 184 wide the pill is 48 high, starts at (4, 4) and is 176 wide. A
        // lower row shrinks the pill to keep its inset.
        const int h = std::min(kRowHeight, height() - 2 * kRowInset);
        return {kRowInset, (height() - h) / 2, width() - 2 * kRowInset, h};
    }
    const int labelHeight = toolButtonStyle() == Qt::ToolButtonTextUnderIcon ? kLabelGap + fontMetrics().height() : 0;
    // Pill and label are centred as one block. With a font height of 16 in a button 56 high, the
    // label part is 20 and the pill starts at 2; without a label it starts at 12. In a button too
    // low for both, the pill stays at the top edge.
    const int top = std::max(0, (height() - kPillHeight - labelHeight) / 2);
    return {(width() - kPillWidth) / 2, top, kPillWidth, kPillHeight};
}

QRect NavButton::iconRect() const {
    const QRect pill = indicatorRect();
    // QRect::center() rounds down for even sizes, hence the added 1: a pill from 0 to 55 has its
    // centre at 27, so the icon starts at 16 and leaves 16 on either side.
    if (toolButtonStyle() != Qt::ToolButtonTextBesideIcon)
        return {pill.center().x() - kIconSide / 2 + 1, pill.center().y() - kIconSide / 2 + 1, kIconSide, kIconSide};
    const int x = pill.left() + kRowPadding;
    const QRect icon(x, pill.center().y() - kIconSide / 2 + 1, kIconSide, kIconSide);
    // The position is worked out for left-to-right text and mirrored for right-to-left layouts.
    return QStyle::visualRect(layoutDirection(), rect(), icon);
}

QRect NavButton::labelRect() const {
    const QRect pill = indicatorRect();
    switch (toolButtonStyle()) {
        case Qt::ToolButtonTextUnderIcon:
            // QRect::bottom() is the last row inside the pill, so 1 is added to get below it
            // before the gap.
            return {0, pill.bottom() + 1 + kLabelGap, width(), fontMetrics().height()};
        case Qt::ToolButtonTextBesideIcon: {
            const int x = pill.left() + kRowPadding + kIconSide + kRowGap;
            // In a button 184 wide the label starts at 56 and is 108 wide, ending 16 short of the
            // pill's right end.
            const QRect label(x, pill.top(), pill.right() - kRowPadding - x + 1, pill.height());
            return QStyle::visualRect(layoutDirection(), rect(), label);
        }
        default:
            // An icon alone has no label; the empty rectangle makes paintEvent() stop after the
            // icon.
            return {};
    }
}

FocusRingPlace NavButton::focusRingPlace() const { return {QRectF(rect()), kRingRadius}; }

QSize NavButton::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    switch (toolButtonStyle()) {
        case Qt::ToolButtonTextUnderIcon:
            return {std::max(kPillWidth + 8, fm.horizontalAdvance(text()) + 16),
                    kPillHeight + kLabelGap + fm.height() + 4};
        case Qt::ToolButtonTextBesideIcon:
            // Everything but the text comes to 76: 40 for insets and padding, 24 for the icon and
            // 12 for the gap.
            return {2 * (kRowInset + kRowPadding) + kIconSide + kRowGap + fm.horizontalAdvance(text()),
                    kRowHeight + 2 * kRowInset};
        default:
            return {kPillWidth + 8, kPillWidth};
    }
}

QSize NavButton::minimumSizeHint() const {
    const QSize hint = sizeHint();
    // A long title does not force the button wider than 64; paintEvent() shortens the text
    // instead. The height is not reduced.
    return {std::min(hint.width(), kPillWidth + 8), hint.height()};
}

void NavButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& scheme = tc::scheme();
    const QRectF pill(indicatorRect());
    // Half the height makes the ends full semicircles, in the low pill as in the tall row.
    const qreal radius = pill.height() / 2;
    const bool selected = isChecked();
    p.setPen(Qt::NoPen);
    if (selected) {
        p.setBrush(scheme.secondaryContainer);
        p.drawRoundedRect(pill, radius, radius);
    }
    // Hover and press as a veil in the same shape.
    if (isEnabled() && (underMouse() || isDown())) {
        p.setBrush(tc::withAlpha(scheme.onSurface, isDown() ? 0.12 : 0.06));
        p.drawRoundedRect(pill, radius, radius);
    }
    // On the pill, the ink made for it; beside it, the text colours.
    const QColor onPill = selected ? scheme.onSecondaryContainer : scheme.onSurfaceVariant;
    if (!m_iconPath.isEmpty())
        p.drawPixmap(iconRect().topLeft(), tintedIcon(m_iconPath, onPill, kIconSide, devicePixelRatioF()));
    const QRect label = labelRect();
    if (label.isEmpty()) return;
    const bool inPill = toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
    p.setPen(inPill ? onPill : selected ? scheme.onSurface : scheme.onSurfaceVariant);
    QFont f = font();
    if (selected) f.setWeight(QFont::DemiBold);
    p.setFont(f);
    const Qt::Alignment align = inPill ? QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft) | Qt::AlignVCenter
                                       : Qt::AlignHCenter | Qt::AlignTop;
    // The text is measured in the font it is drawn with, since the selected label is bolder and
    // wider than the widget's own font would suggest.
    p.drawText(label, int(align), QFontMetrics(f).elidedText(text(), Qt::ElideRight, label.width()));
}

}  // namespace quillon

/*
 * Paints a floating button by hand: shadow, filled card, icon and label, with a child spinner in
 * the icon's place while busy. The widget is larger than the visible card by the shadow's margins,
 * which sizeHint() adds and cardRect() takes off. iconRect() places the icon for both the painting
 * and the spinner, and the label is laid out from it.
 */
#include "features/common/widget/floating_action_button.hpp"

#include "features/common/widget/progress_spinner.hpp"
#include "features/common/widget/theme_colors.hpp"
#include "features/common/widget/tinted_icon.hpp"

#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace quillon {

namespace {
constexpr int kPadding = 20;
constexpr int kGap = 12;
constexpr int kShadowSide = 3;
constexpr int kShadowAbove = 2;
constexpr int kShadowBelow = 6;
}  // namespace

// A widget of 100 by 64 gets a card of 94 by 56 at (3, 2).
QRect FloatingActionButton::cardRect() const {
    return rect().adjusted(kShadowSide, kShadowAbove, -kShadowSide, -kShadowBelow);
}

FloatingActionButton::FloatingActionButton(const QString& objectName, const QString& icon, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon) {
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    QFont f = font();
    f.setPixelSize(kLabelPx);
    f.setWeight(QFont::Medium);
    setFont(f);
    m_spinner = new ProgressSpinner(kIconSide, kIconSide / 8.0, &theme_colors::onPrimary,
                                    steadyAnimationClock(), this);
    // Hidden explicitly, as a child would otherwise appear together with the button.
    m_spinner->hide();
}

void FloatingActionButton::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    // paintEvent() leaves the icon out while busy, so the spinner does not turn on top of it.
    m_spinner->setVisible(busy);
    update();
}

QSize FloatingActionButton::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return {kPadding * 2 + kIconSide + kGap + textWidth + 2 * kShadowSide, kHeight + kShadowBelow + kShadowAbove};
}

QRect FloatingActionButton::iconRect() const {
    const QSize hint = sizeHint();
    // Spare width is split evenly: with a hint of 160 in a button 200 wide, the icon starts at
    // (200 - 160) / 2 + 20 = 40.
    const int left = (width() - hint.width()) / 2 + kPadding;
    QRect r(left, cardRect().center().y() - kIconSide / 2 + 1, kIconSide, kIconSide);
    // The place is worked out for left-to-right and mirrored here, so callers get final
    // coordinates.
    return QStyle::visualRect(layoutDirection(), rect(), r);
}

void FloatingActionButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    m_spinner->setGeometry(iconRect());
}

void FloatingActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    QColor fill = pal.color(QPalette::Highlight);
    // Pressed wins over hover and focus, which share one lighter fill.
    if (isDown()) fill = fill.darker(115);
    else if (underMouse() || hasFocus()) fill = fill.lighter(108);
    // A soft shadow under the card, as a floating button has.
    for (int i = 3; i >= 1; --i) {
        QColor shade(0, 0, 0, 14 * i);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        // The first pass reaches 2 beyond each side and 3 below the card, the last one 1 below;
        // all stay within the margins, so the widget's edge cuts nothing off.
        p.drawRoundedRect(QRectF(cardRect()).adjusted(1 - i, 2 + i, i - 1, i), kRadius, kRadius);
    }
    const QRectF card(cardRect());
    p.setBrush(fill);
    p.drawRoundedRect(card, kRadius, kRadius);
    const QColor ink = pal.color(QPalette::HighlightedText);
    const QRect icon = iconRect();
    if (!m_busy) p.drawPixmap(icon.topLeft(), tintedIcon(m_icon, ink, kIconSide, devicePixelRatioF()));
    p.setPen(ink);
    p.setFont(font());
    const QRect c = cardRect();
    // QRect::right() is the last column inside, hence the + 1. With the icon ending at 63 and the
    // card at 196, the label starts at 76 and is 121 wide, ending at 196.
    QRect label(icon.right() + 1 + kGap, c.top(), c.right() - icon.right() - kGap, c.height());
    if (isRightToLeft()) label = QRect(c.left(), c.top(), icon.left() - kGap - c.left(), c.height());
    p.drawText(label, Qt::AlignVCenter | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft), text());
}

}  // namespace quillon

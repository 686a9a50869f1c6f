/*
 * Paints a rounded card with a soft shadow, an icon and a label, and swaps the icon for a child
 * spinner while busy. Card, shadow, content and focus ring all derive from cardRect(), which
 * leaves a margin inside the widget for the shadow. content() places icon and label within that
 * card for both painting and the spinner, so the two agree on where the icon stands.
 */
#include "core/widget/floating_action_button.hpp"
#include "core/widget/theme_colors.hpp"

#include "core/widget/button_content.hpp"
#include "core/widget/progress_spinner.hpp"
#include "core/widget/tinted_icon.hpp"

#include <QPainter>
#include <QPainterPath>

namespace quillon {

namespace {
constexpr int kPadding = 20;
constexpr int kGap = 12;
constexpr int kShadowSide = 3;
constexpr int kShadowAbove = 2;
constexpr int kShadowBelow = 6;
}  // namespace

QRect FloatingActionButton::cardRect() const {
    return rect().adjusted(kShadowSide, kShadowAbove, -kShadowSide, -kShadowBelow);
}

FloatingActionButton::FloatingActionButton(const QString& objectName, const QString& icon, QWidget* parent)
    : QAbstractButton(parent), m_icon(icon) {
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Set on the widget itself so that sizeHint(), content() and the painter all measure and draw
    // the label in one font.
    QFont f = font();
    f.setPixelSize(kLabelPx);
    f.setWeight(QFont::Medium);
    setFont(f);
    m_spinner = new ProgressSpinner(kIconSide, kIconSide / 8.0, &ColorScheme::onPrimary,
                                    steadyAnimationClock(), this);
    // A child not hidden explicitly would be shown along with the button, before anything is busy.
    m_spinner->hide();
}

void FloatingActionButton::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    m_spinner->setVisible(busy);
    update();
}

// The shadow margins come on top of the card: a label 100 pixels wide gives 40 + 24 + 12 + 100 + 6
// = 182 by 56 + 6 + 2 = 64, which leaves the card its 56 pixels of height.
QSize FloatingActionButton::sizeHint() const {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    return {kPadding * 2 + kIconSide + kGap + textWidth + 2 * kShadowSide, kHeight + kShadowBelow + kShadowAbove};
}

ButtonContent FloatingActionButton::content() const {
    return ButtonContent::place(cardRect().adjusted(kPadding, 0, -kPadding, 0), kIconSide, kGap,
                                fontMetrics().horizontalAdvance(text()), layoutDirection());
}

void FloatingActionButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    m_spinner->setGeometry(content().icon);
}

void FloatingActionButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& scheme = theme_colors::scheme();
    QColor fill = scheme.primary;
    if (isDown()) fill = fill.darker(115);
    else if (underMouse()) fill = fill.lighter(108);
    // A soft shadow under the card, as a floating button has.
    for (int i = 3; i >= 1; --i) {
        QColor shade(0, 0, 0, 14 * i);
        p.setPen(Qt::NoPen);
        p.setBrush(shade);
        p.drawRoundedRect(QRectF(cardRect()).adjusted(1 - i, 2 + i, i - 1, i), kRadius, kRadius);
    }
    const QRectF card(cardRect());
    p.setBrush(fill);
    p.drawRoundedRect(card, kRadius, kRadius);
    const QColor ink = scheme.onPrimary;
    const ButtonContent place = content();
    if (!m_busy) p.drawPixmap(place.icon.topLeft(), tintedIcon(m_icon, ink, kIconSide, devicePixelRatioF()));
    p.setPen(ink);
    p.setFont(font());
    p.drawText(place.text, Qt::AlignVCenter | Qt::AlignHCenter, text());
}

}  // namespace quillon

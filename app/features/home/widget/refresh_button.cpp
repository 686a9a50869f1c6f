/*
 * Paints the refresh button by hand as a pill with an icon and a caption, in muted colours while
 * disabled. Loading and enabled are separate states: setLoading swaps the icon for the spinner
 * child and leaves the button pressable, so the owner disables it on its own.
 */
#include "features/home/widget/refresh_button.hpp"

#include "core/widget/progress_spinner.hpp"
#include "core/widget/theme_colors.hpp"
#include "core/widget/tinted_icon.hpp"
#include "features/home/widget/home_texts.hpp"

#include <QPainter>

namespace quillon {

namespace tc = theme_colors;

RefreshButton::RefreshButton(AnimationClock clock, QWidget* parent)
    : QAbstractButton(parent),
      m_spinner(new ProgressSpinner(kIconSide, 2, &ColorScheme::primary, std::move(clock), this)) {
    setObjectName(QStringLiteral("refreshDevicesButton"));
    setText(home_texts::refresh);
    setToolTip(home_texts::refreshTooltip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSize);
    // One move is enough because the button's size is fixed; the icon's place works out as 14, 9
    // with a side of 16.
    m_spinner->move(iconRect().topLeft().toPoint());
    m_spinner->hide();
}

QRectF RefreshButton::iconRect() const {
    return {14, (kSize.height() - kIconSide) / 2.0, kIconSide, kIconSide};
}

void RefreshButton::setLoading(bool loading) {
    m_loading = loading;
    m_spinner->setVisible(loading);
    update();
}

void RefreshButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const ColorScheme& s = tc::scheme();
    const QColor primary = s.primary;
    p.setPen(Qt::NoPen);
    p.setBrush(isEnabled() ? tc::withAlpha(primary, 0.1) : tc::withAlpha(s.surfaceContainer, 0.7));
    p.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);

    const QColor ink = isEnabled() ? primary : tc::withAlpha(s.onSurface, 0.38);
    const QRectF icon = iconRect();
    // While loading, the spinner child sits where the icon is.
    if (!m_loading)
        p.drawPixmap(icon.topLeft(), tintedIcon(QStringLiteral("refresh"), ink, kIconSide, devicePixelRatioF()));
    p.setPen(ink);
    QFont f = font();
    f.setWeight(QFont::Medium);
    p.setFont(f);
    // The icon ends at 30, so the text starts at 36 and has 108 - 30 - 6 - 10 = 62 to itself. A
    // longer caption is elided, measured in the font set on the painter just above.
    const QRectF label(icon.right() + 6, 0, width() - icon.right() - 6 - 10, height());
    p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, static_cast<int>(label.width())));
}

}  // namespace quillon

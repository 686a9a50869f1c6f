#include "features/home/widget/refresh_button.hpp"

#include "features/common/widget/frame_ticker.hpp"
#include "features/common/widget/theme_colors.hpp"
#include "features/common/widget/tinted_icon.hpp"
#include "features/home/widget/home_texts.hpp"

#include <QPainter>

namespace quillon {

namespace tc = theme_colors;

RefreshButton::RefreshButton(AnimationClock clock, QWidget* parent)
    : QAbstractButton(parent),
      m_clock(std::move(clock)),
      m_ticker(new FrameTicker(this, [this] { update(); })) {
    setObjectName(QStringLiteral("refreshDevicesButton"));
    setText(home_texts::refresh);
    setToolTip(home_texts::refreshTooltip);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(kSize);
}

void RefreshButton::setLoading(bool loading) {
    m_loading = loading;
    m_ticker->setWanted(loading);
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
    const QRectF icon(14, (height() - 16) / 2.0, 16, 16);
    if (m_loading) {
        const double turn = static_cast<double>(m_clock().count() % 1000) / 1000.0;
        p.setPen(QPen(primary, 2, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        p.drawArc(icon.adjusted(1, 1, -1, -1), static_cast<int>(-turn * 360 * 16), 270 * 16);
    } else {
        p.drawPixmap(icon.topLeft(), tintedIcon(QStringLiteral("refresh"), ink, 16, devicePixelRatioF()));
    }
    p.setPen(ink);
    QFont f = font();
    f.setWeight(QFont::Medium);
    p.setFont(f);
    const QRectF label(icon.right() + 6, 0, width() - icon.right() - 6 - 10, height());
    p.drawText(label, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(text(), Qt::ElideRight, static_cast<int>(label.width())));
}

}  // namespace quillon

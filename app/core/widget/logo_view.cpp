/*
 * Paints the logo in the middle of the widget, asked for at its shorter side, and lets clicks
 * through.
 */
#include "core/widget/logo_view.hpp"

#include "core/widget/tinted_icon.hpp"

#include <QPainter>

namespace quillon {

LogoView::LogoView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("logo"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LogoView::paintEvent(QPaintEvent*) {
    const int side = qMin(width(), height());
    if (side <= 0) return;
    // Rendered once per size and ratio, not parsed at every paint.
    const QPixmap logo = logoPixmap(side, devicePixelRatioF());
    // From device to logical pixels: 96 at ratio 2 is 48, which starts at x 26 in a width of 100.
    const QSizeF shown = QSizeF(logo.size()) / logo.devicePixelRatio();
    QPainter(this).drawPixmap(
        QPointF((width() - shown.width()) / 2.0, (height() - shown.height()) / 2.0), logo);
}

}  // namespace quillon

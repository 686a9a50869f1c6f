/*
 * Renders the logo from its SVG while painting, at the widget's current size.
 */
#include "features/common/widget/logo_view.hpp"

#include <QPainter>
#include <QSvgRenderer>

namespace quillon {

LogoView::LogoView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("logo"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LogoView::paintEvent(QPaintEvent*) {
    QSvgRenderer svg(kPath);
    const int side = qMin(width(), height());
    // A widget of 200 by 120 gets a square of 120 starting at (40, 0), so the logo is centred and
    // not stretched.
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    svg.render(&p, box);
}

}  // namespace quillon

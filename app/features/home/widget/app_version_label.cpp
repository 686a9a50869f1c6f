/*
 * Paints a text on a rounded box that is sized to fit it. Setting the text also decides visibility
 * and asks for a new layout and paint. The size hint and the painting use the same font and
 * padding, which keeps box and text matched.
 */
#include "features/home/widget/app_version_label.hpp"

#include "core/widget/theme_colors.hpp"

#include <QEvent>
#include <QPainter>

namespace quillon {

AppVersionLabel::AppVersionLabel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appVersionLabel"));
    setLayoutDirection(Qt::LeftToRight);
    // Fixed both ways: a layout gives exactly sizeHint(), so each change of text or font must call
    // updateGeometry().
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The small body style.
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    setFont(small);
    hide();
}

void AppVersionLabel::setVersion(const QString& version) {
    // Only a blank text is replaced; any other keeps its outer spaces.
    m_version = version.trimmed().isEmpty() ? QString() : version;
    setVisible(!m_version.isEmpty());
    updateGeometry();
    update();
}

QSize AppVersionLabel::sizeHint() const {
    const QFontMetrics fm(font());
    // A text 40 wide and 14 high gives 52 by 16.
    return QSize(fm.horizontalAdvance(m_version), fm.height()).grownBy(kPadding);
}

void AppVersionLabel::paintEvent(QPaintEvent*) {
    // Read at each paint, so a repaint picks up changed colours.
    const ColorScheme& s = theme_colors::scheme();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(s.secondaryContainer);
    p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
    p.setPen(s.onSecondaryContainer);
    // Left to right even where a language change set the widget's direction.
    p.setLayoutDirection(Qt::LeftToRight);
    p.drawText(rect().marginsRemoved(kPadding), Qt::AlignCenter, m_version);
}

void AppVersionLabel::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) updateGeometry();
}

}  // namespace quillon

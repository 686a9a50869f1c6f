#include "core/widget/check_box.hpp"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace quillon {

CheckBox::CheckBox(const QString& objectName, QWidget* parent) : QCheckBox(parent) {
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
}

// Room for the ring at the start, above and below; the label, or the gap to
// the row's label, follows at the end.
QSize CheckBox::sizeHint() const { return QCheckBox::sizeHint() + QSize(kRingRoom, 2 * kRingRoom); }

FocusRingPlace CheckBox::focusRingPlace() const {
    return {QRectF(m_row ? m_row->rect() : rect()), kRingRadius};
}

void CheckBox::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect inside = rect().adjusted(kRingRoom, kRingRoom, 0, -kRingRoom);
    option.rect = QStyle::visualRect(layoutDirection(), rect(), inside);
    // The ring shows the focus; the style's dotted frame would crowd it.
    option.state &= ~QStyle::State_HasFocus;
    p.drawControl(QStyle::CE_CheckBox, option);
}

}  // namespace quillon

/*
 * Shifts the style's radio button aside to leave room for the focus ring, and keeps a single Tab
 * stop among a group's rows.
 */
#include "core/widget/radio_row.hpp"

#include <QButtonGroup>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace quillon {

RadioRow::RadioRow(const QString& objectName, QWidget* parent) : QRadioButton(parent) {
    setObjectName(objectName);
    setMinimumHeight(kMinHeight);
    setCursor(Qt::PointingHandCursor);
}

QSize RadioRow::sizeHint() const { return QRadioButton::sizeHint() + QSize(kRingRoom, 0); }

void RadioRow::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The gap moves to the other side in right-to-left layouts: in a row 200 wide the control
    // covers 8 to 200, or 0 to 192 when mirrored.
    option.rect = QStyle::visualRect(layoutDirection(), rect(), rect().adjusted(kRingRoom, 0, 0, 0));
    // The ring shows the focus; the style's frame would crowd it.
    option.state &= ~QStyle::State_HasFocus;
    p.drawControl(QStyle::CE_RadioButton, option);
}

void selectRadioRow(QButtonGroup& rows, int id) {
    QAbstractButton* selected = rows.button(id);
    if (selected) selected->setChecked(true);
    const QList<QAbstractButton*> all = rows.buttons();
    // Null for a group without rows, where the loop below has nothing to do.
    QAbstractButton* stop = selected ? selected : all.value(0);
    for (QAbstractButton* row : all) row->setFocusPolicy(row == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

}  // namespace quillon

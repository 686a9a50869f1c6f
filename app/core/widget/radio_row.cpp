#include "core/widget/radio_row.hpp"

#include <QButtonGroup>

namespace quillon {

RadioRow::RadioRow(const QString& objectName, QWidget* parent) : QRadioButton(parent) {
    setObjectName(objectName);
    setMinimumHeight(kMinHeight);
    setCursor(Qt::PointingHandCursor);
}

void selectRadioRow(QButtonGroup& rows, int id) {
    QAbstractButton* selected = rows.button(id);
    if (selected) selected->setChecked(true);
    const QList<QAbstractButton*> all = rows.buttons();
    QAbstractButton* stop = selected ? selected : all.value(0);
    for (QAbstractButton* row : all) row->setFocusPolicy(row == stop ? Qt::StrongFocus : Qt::ClickFocus);
}

}  // namespace quillon

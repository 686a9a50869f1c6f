#pragma once

#include "core/widget/keyboard_rules.hpp"

#include <QRadioButton>

class QButtonGroup;

namespace quillon {

// One choice of a dialog's list: a click anywhere on the row chooses it,
// not only on its indicator and label. Its focus ring goes round the row,
// clear of the indicator.
class RadioRow : public QRadioButton, public FocusRingShape {
    Q_OBJECT

public:
    static constexpr int kMinHeight = 40;
    static constexpr int kRingRoom = 8;
    static constexpr qreal kRingRadius = 8;

    RadioRow(const QString& objectName, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    FocusRingPlace focusRingPlace() const override { return {QRectF(rect()), kRingRadius}; }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent* event) override;
};

// Selects the row `id` of `rows` (none when it is no row's) and makes it the
// list's one Tab stop, the first row where none is selected: Tab enters the
// list at the choice, and the arrows go on from there.
void selectRadioRow(QButtonGroup& rows, int id);

}  // namespace quillon

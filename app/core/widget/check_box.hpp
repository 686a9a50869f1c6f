#pragma once

#include "core/widget/keyboard_rules.hpp"

#include <QCheckBox>
#include <QPointer>

namespace quillon {

// The view kit's check box: its focus ring goes round it, with room left
// for the ring round the box, or round the whole row that it stands for.
class CheckBox : public QCheckBox, public FocusRingShape {
    Q_OBJECT

public:
    static constexpr int kRingRoom = 6;
    static constexpr qreal kRingRadius = 8;

    explicit CheckBox(const QString& objectName, QWidget* parent = nullptr);

    // The row that a click anywhere on toggles the box: the ring goes
    // round it.
    void setRow(QWidget* row) { m_row = row; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    FocusRingPlace focusRingPlace() const override;
    QWidget* focusRingHost() const override { return m_row; }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_row;
};

}  // namespace quillon

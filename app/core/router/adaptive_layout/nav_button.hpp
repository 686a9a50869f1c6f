#pragma once

#include <QToolButton>

namespace quillon {

// One destination of the rail or the bottom bar. The arrows along the bar
// move the focus to the next destination without choosing it (a plain
// button group would click it); Enter or Space chooses. The selected one is
// filled, the focused one ringed, so the two never look alike.
class NavButton : public QToolButton {
    Q_OBJECT

public:
    NavButton(Qt::Orientation along, QWidget* parent);

    // Where the selection is filled, in this button's coordinates.
    QRect indicatorRect() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // -1, +1, or 0 when the key does not move along the bar.
    int stepOf(int key) const;

    Qt::Orientation m_along;
};

}  // namespace quillon

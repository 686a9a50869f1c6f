#pragma once

#include "core/widget/keyboard_rules.hpp"

#include <QToolButton>

namespace quillon {

// One destination of the rail or the bottom bar. The arrows along the bar
// move the focus without choosing, Enter or Space chooses (the keyboard's
// rules for every button). The selected one is filled, the focused one
// ringed, so the two never look alike.
class NavButton : public QToolButton, public FocusRingShape {
    Q_OBJECT

public:
    explicit NavButton(QWidget* parent);

    // Where the selection is filled, in this button's coordinates.
    QRect indicatorRect() const;
    FocusRingPlace focusRingPlace() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace quillon

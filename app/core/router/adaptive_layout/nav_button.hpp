#pragma once

#include "core/widget/keyboard_rules.hpp"

#include <QToolButton>

namespace quillon {

// One destination of the rail or the bottom bar. The arrows along the bar
// move the focus without choosing, Enter or Space chooses (the keyboard's
// rules for every button). The selected one is marked by a pill round its
// icon (round its icon and label in the extended rail), the focused one
// ringed, so the two never look alike. It lays out its icon and label
// itself, so the pill always fits round them: an icon under its label
// (`Qt::ToolButtonTextUnderIcon`, the bar), alone (the rail) or beside it
// (the extended rail).
class NavButton : public QToolButton, public FocusRingShape {
    Q_OBJECT

public:
    static constexpr int kIconSide = 24;
    static constexpr int kPillWidth = 56;
    static constexpr int kPillHeight = 32;
    static constexpr int kLabelGap = 4;

    explicit NavButton(QWidget* parent);

    // The SVG drawn as the icon, tinted for the state.
    void setIconPath(const QString& path);

    // Where the selection is filled, in this button's coordinates.
    QRect indicatorRect() const;
    // Where the icon and the label are drawn.
    QRect iconRect() const;
    QRect labelRect() const;
    FocusRingPlace focusRingPlace() const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_iconPath;
};

}  // namespace quillon

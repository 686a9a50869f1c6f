#pragma once

#include "core/widget/keyboard_rules.hpp"

#include <QAbstractButton>

class QHBoxLayout;

namespace quillon {

class IconView;
class Label;

// One row of the settings, about and intro screens: a leading icon, a title,
// an optional subtitle under it and an optional trailing control. It is a
// button: a click anywhere on the row, Space or Enter presses it, and its
// focus shows as every button's does.
class PrefTile : public QAbstractButton, public FocusRingShape {
    Q_OBJECT

public:
    static constexpr int kMinHeight = 56;
    static constexpr int kHorizontalPadding = 16;
    static constexpr qreal kRingRadius = 12;

    explicit PrefTile(const QString& objectName, QWidget* parent = nullptr);

    void setIcon(const QString& path);
    QString icon() const;
    void setTitle(const QString& title);
    QString title() const;
    // An empty text shows no subtitle.
    void setSubtitle(const QString& subtitle);
    QString subtitle() const;
    // The smaller body text for a long subtitle.
    void setSmallSubtitle(bool small);
    // Title and icon in the theme's error colour.
    void setDanger(bool danger);
    // Placed at the end; the tile owns it.
    void setTrailing(QWidget* control);
    QWidget* trailing() const { return m_trailing; }

    FocusRingPlace focusRingPlace() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconView* m_icon;
    Label* m_title;
    Label* m_subtitle;
    QHBoxLayout* m_row;
    QWidget* m_trailing = nullptr;
};

}  // namespace quillon

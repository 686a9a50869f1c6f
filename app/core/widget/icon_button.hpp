#pragma once

#include "core/widget/keyboard_rules.hpp"

#include <QAbstractButton>

namespace quillon {

// A round, flat button showing one icon: a wash while the pointer is over
// it or it is pressed, the focus ring round the same circle.
class IconButton : public QAbstractButton, public FocusRingShape {
    Q_OBJECT

public:
    static constexpr int kSide = 48;
    static constexpr int kInset = 4;

    IconButton(const QString& objectName, const QString& icon, QWidget* parent = nullptr);

    // Turns arrows around in right-to-left layouts.
    void setMirroredInRtl(bool mirrored) { m_mirror = mirrored; }

    QSize sizeHint() const override { return {kSide, kSide}; }
    FocusRingPlace focusRingPlace() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_icon;
    bool m_mirror = false;
    bool m_hovered = false;
};

}  // namespace quillon

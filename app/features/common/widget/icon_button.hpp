#pragma once

#include <QAbstractButton>

namespace quillon {

// A round, flat button showing one icon: a wash while the pointer is over
// it or it is pressed, a ring while the keyboard focus is on it.
class IconButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int kSide = 48;

    IconButton(const QString& objectName, const QString& icon, QWidget* parent = nullptr);

    // Turns arrows around in right-to-left layouts.
    void setMirroredInRtl(bool mirrored) { m_mirror = mirrored; }

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QString m_icon;
    bool m_mirror = false;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
};

}  // namespace quillon

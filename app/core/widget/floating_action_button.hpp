#pragma once

#include "core/widget/keyboard_rules.hpp"

#include <QAbstractButton>

namespace quillon {

class ProgressSpinner;
struct ButtonContent;

// A wide floating button: an icon and a label on the primary colour. While
// busy, a spinner takes the icon's place.
class FloatingActionButton : public QAbstractButton, public FocusRingShape {
    Q_OBJECT

public:
    static constexpr int kHeight = 56;
    static constexpr int kIconSide = 24;
    static constexpr int kRadius = 16;
    static constexpr int kLabelPx = 16;

    FloatingActionButton(const QString& objectName, const QString& icon, QWidget* parent = nullptr);

    void setBusy(bool busy);
    bool busy() const { return m_busy; }

    QSize sizeHint() const override;
    FocusRingPlace focusRingPlace() const override { return {QRectF(cardRect()), kRadius}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect cardRect() const;
    ButtonContent content() const;

    QString m_icon;
    bool m_busy = false;
    ProgressSpinner* m_spinner;
};

}  // namespace quillon

#pragma once

#include <QObject>

class QWidget;

namespace quillon {

// Follows the pointer over a widget and the keyboard focus on it (the focus
// a click gives is not marked), repainting the widget on each change, and
// tells how strong the wash that shows them is.
class InteractionWash : public QObject {
public:
    explicit InteractionWash(QWidget* widget);

    bool hovered() const { return m_hovered; }
    bool keyboardFocus() const;
    // Pressed 0.12, keyboard focus 0.10, pointer `hover`, else 0: the alpha
    // of the ink colour laid over the widget.
    double alpha(bool pressed, double hover = 0.08) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_widget;
    bool m_hovered = false;
    bool m_keyboardFocus = false;
};

}  // namespace quillon

#pragma once

#include <QLabel>

namespace quillon {

// The view kit's label. Left and right (without Qt::AlignAbsolute) count
// from the layout direction, not from the text's: a Latin or Cyrillic text
// in a right-to-left layout sits at the right beside its icon, as an Arabic
// one does, and is still drawn in its own direction there. It starts at the
// layout's start; a screen that pins a label's direction sets that
// label's layout direction.
class Label : public QLabel {
public:
    explicit Label(QWidget* parent = nullptr);
    explicit Label(const QString& text, QWidget* parent = nullptr);

    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void place();

    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

}  // namespace quillon

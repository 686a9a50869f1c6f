#pragma once

#include "core/widget/theme_colors.hpp"

#include <QLabel>

namespace quillon {

// The view kit's label. Left and right (without Qt::AlignAbsolute) count
// from the layout direction, not from the text's: a Latin or Cyrillic text
// in a right-to-left layout sits at the right beside its icon, as an Arabic
// one does, and is still drawn in its own direction there. It starts at the
// layout's start; a screen that pins a label's direction sets that
// label's layout direction. Its text has the theme's text colour, or the
// role it is given, and follows a change of theme.
class Label : public QLabel {
public:
    explicit Label(QWidget* parent = nullptr);
    explicit Label(const QString& text, QWidget* parent = nullptr);

    void setAlignment(Qt::Alignment alignment);
    Qt::Alignment alignment() const { return m_alignment; }
    // The colour of the text, by role; none for the theme's text colour.
    void setInk(theme_colors::ColorOf ink);

protected:
    void changeEvent(QEvent* event) override;

private:
    void place();
    void tint();

    theme_colors::ColorOf m_ink;
    Qt::Alignment m_alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

}  // namespace quillon

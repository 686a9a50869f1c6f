#include "core/widget/label.hpp"

#include <QEvent>
#include <QStyle>

namespace quillon {

Label::Label(QWidget* parent) : QLabel(parent) { place(); }

Label::Label(const QString& text, QWidget* parent) : QLabel(text, parent) { place(); }

void Label::setAlignment(Qt::Alignment alignment) {
    m_alignment = alignment;
    place();
}

void Label::place() {
    // QLabel would resolve a relative alignment by the text's direction.
    QLabel::setAlignment(QStyle::visualAlignment(layoutDirection(), m_alignment));
}

void Label::setInk(theme_colors::ColorOf ink) {
    m_ink = std::move(ink);
    if (!m_ink) {
        setPalette(QPalette());
        return;
    }
    // Inside a button it would draw in the button's text colour.
    setForegroundRole(QPalette::WindowText);
    tint();
}

void Label::tint() {
    const QColor ink = m_ink(theme_colors::scheme());
    const QColor disabled = theme_colors::withAlpha(ink, 0.38);
    // Setting the palette changes it again: only a new colour is set.
    if (palette().color(QPalette::Active, QPalette::WindowText) == ink &&
        palette().color(QPalette::Disabled, QPalette::WindowText) == disabled)
        return;
    QPalette own = palette();
    for (auto group : {QPalette::Active, QPalette::Inactive}) own.setColor(group, QPalette::WindowText, ink);
    own.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    setPalette(own);
}

void Label::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange) place();
    if (event->type() == QEvent::PaletteChange && m_ink) tint();
    QLabel::changeEvent(event);
}

}  // namespace quillon

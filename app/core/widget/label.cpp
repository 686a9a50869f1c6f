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

void Label::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange) place();
    QLabel::changeEvent(event);
}

}  // namespace quillon

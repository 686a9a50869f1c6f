/*
 * Builds the common parts of the account screens: a centred column for the content, and centred,
 * wrapping labels for its headings and paragraphs.
 */
#include "features/auth/widget/account_page_layout.hpp"

#include <QScrollArea>

namespace quillon::account_page_layout {

QVBoxLayout* column(QWidget* page) {
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(24, 24, 24, 24);
    auto* content = new QWidget(page);
    // Caps the width without fixing it: on a page 400 wide the two margins of 24 leave 352 for the
    // column.
    content->setMaximumWidth(columnWidth);
    outer->addWidget(content, 1, Qt::AlignHCenter | Qt::AlignVCenter);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    return col;
}

QLabel* title(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    QFont f = label->font();
    // Scales the label's own font, so the title follows the application's size: 10 pt becomes 16
    // pt.
    f.setPointSizeF(f.pointSizeF() * 1.6);
    f.setBold(true);
    label->setFont(f);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

QLabel* body(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

}  // namespace quillon::account_page_layout

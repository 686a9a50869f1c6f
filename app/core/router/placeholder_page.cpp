/*
 * Builds a focusable page with the route name centred in enlarged text, or a bare filled page for
 * an empty name.
 */
#include "core/router/placeholder_page.hpp"

#include <QLabel>
#include <QVBoxLayout>

namespace quillon {

PlaceholderPage::PlaceholderPage(const QString& routeName, QWidget* parent) : QWidget(parent) {
    setObjectName(routeName.isEmpty() ? QStringLiteral("blankPage") : routeName + QStringLiteral("Page"));
    setAutoFillBackground(true);
    // The blank page stops here, so it has no label and keeps the default focus policy.
    if (routeName.isEmpty()) return;
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(routeName, this);
    label->setObjectName(QStringLiteral("placeholderTitle"));
    label->setAlignment(Qt::AlignCenter);
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * 1.6);
    label->setFont(f);
    layout->addWidget(label);
}

}  // namespace quillon

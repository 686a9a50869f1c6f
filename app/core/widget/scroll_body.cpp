/*
 * Configures a scroll area and hands it the content, which it then owns.
 */
#include "core/widget/scroll_body.hpp"

#include <QScrollArea>

namespace quillon {

QScrollArea* scrollBody(QScrollArea* area, const QString& objectName, QWidget* content) {
    area->setObjectName(objectName);
    // Lets the content stretch with the viewport instead of staying at its own size.
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area->setFocusPolicy(Qt::NoFocus);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    // After setWidget, which turns it on.
    content->setAutoFillBackground(false);
    return area;
}

}  // namespace quillon

#pragma once

class QScrollArea;
class QString;
class QWidget;

namespace quillon {

// Sets `area` up to show `content` as a body that scrolls vertically: as
// wide as the area, no frame, no horizontal bar, no Tab stop of its own (it
// would hold the focus with nothing to show for it), and the background under
// it showing through. Gives `area`.
QScrollArea* scrollBody(QScrollArea* area, const QString& objectName, QWidget* content);

}  // namespace quillon

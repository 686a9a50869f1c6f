/*
 * Aligns a label once, then leaves an event filter on it that repeats this whenever its layout
 * direction changes.
 */
#include "features/common/widget/start_aligned.hpp"

#include <QEvent>
#include <QLabel>

namespace quillon {

namespace {

void align(QLabel* label) {
    const Qt::Alignment vertical = label->alignment() & Qt::AlignVertical_Mask;
    // Without AlignAbsolute Qt would swap left and right again in a right-to-left layout.
    label->setAlignment(vertical | Qt::AlignAbsolute | (label->isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft));
}

class Follower : public QObject {
public:
    explicit Follower(QLabel* label) : QObject(label) { label->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::LayoutDirectionChange) align(static_cast<QLabel*>(watched));
        // The event is only observed; the label still handles it.
        return false;
    }
};

}  // namespace

void alignToLayoutStart(QLabel* label) {
    align(label);
    // The label is the filter's parent and deletes it, so no pointer is kept.
    new Follower(label);
}

}  // namespace quillon

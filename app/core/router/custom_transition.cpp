/*
 * Moves a page sideways over its parent, either with a timed animation or in one jump. Both ways
 * place the page through offsetAt(), so they end at the same position.
 */
#include "core/router/custom_transition.hpp"

#include <QWidget>

namespace quillon {

int CustomTransition::offsetAt(double progress, int width, bool forward, bool rightToLeft) {
    // Forward runs from one width away to 0; backward the other way.
    const double away = forward ? 1.0 - progress : progress;
    // At width 400 and progress 0.25, a forward slide is 300 pixels away and a backward one 100;
    // right-to-left layouts negate this.
    const int edge = qRound(away * width);
    return rightToLeft ? -edge : edge;
}

QPointer<QVariantAnimation> CustomTransition::slide(QWidget* page, bool forward, bool animated,
                                                    std::function<void()> done) {
    const auto place = [page, forward](double progress) {
        const QWidget* area = page->parentWidget();
        // Read at every step, so a parent resized during the slide is followed.
        const int width = area ? area->width() : page->width();
        page->move(offsetAt(progress, width, forward, page->isRightToLeft()), 0);
    };
    if (!animated) {
        place(1.0);
        // Here done runs before slide() returns, and the caller gets a null pointer.
        if (done) done();
        return nullptr;
    }
    auto* animation = new QVariantAnimation(page);
    animation->setObjectName(QStringLiteral("customTransition"));
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(int((forward ? kForward : kBackward).count()));
    QObject::connect(animation, &QVariantAnimation::valueChanged, page,
                     [place](const QVariant& v) { place(v.toDouble()); });
    // Stopping the animation early does not emit finished, so done runs only when the slide
    // reaches its end.
    QObject::connect(animation, &QVariantAnimation::finished, page, [done = std::move(done)] {
        if (done) done();
    });
    place(0.0);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    return animation;
}

}  // namespace quillon

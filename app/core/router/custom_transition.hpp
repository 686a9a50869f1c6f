#pragma once

#include <QPointer>
#include <QVariantAnimation>

#include <chrono>

class QWidget;

namespace quillon {

// The slide of pages pushed onto a branch: in from the right edge (the left
// one in right-to-left layouts), one full width away.
class CustomTransition {
public:
    static constexpr std::chrono::milliseconds kForward{150};
    static constexpr std::chrono::milliseconds kBackward{100};

    // Slides `page` in (forward) or out (backward) over its parent; not
    // `animated`, it jumps to the end at once. `done` runs at the end. The
    // animation belongs to the page; a test can pause it and set its time.
    static QPointer<QVariantAnimation> slide(QWidget* page, bool forward, bool animated,
                                             std::function<void()> done = {});

    // The page's left edge at `progress` (0 start, 1 end) of a slide.
    static int offsetAt(double progress, int width, bool forward, bool rightToLeft);
};

}  // namespace quillon

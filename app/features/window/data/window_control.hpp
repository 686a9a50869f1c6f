#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include <optional>
#include <vector>

namespace quillon {

// One display as the display-geometry component lists it: the area that
// system bars leave free, when the display reports it.
struct DisplayArea {
    std::optional<QPointF> visiblePosition;
    std::optional<QSizeF> visibleSize;
};

// The application's one window, and the displays it may sit on. The Qt form
// works on the top-level window of the root view; tests use a fake.
class WindowControl {
public:
    virtual ~WindowControl() = default;

    // Before the first show: leaves full screen and maximised state, sets the
    // size, centres the window when asked (on the display under the pointer,
    // else the primary one) and sets the minimum size.
    virtual void prepare(QSizeF size, bool center, QSizeF minimumSize) = 0;
    // The frame's top-left corner.
    virtual void setPosition(QPointF position) = 0;
    virtual void maximize() = 0;
    virtual bool isMaximized() const = 0;
    // The frame's top-left corner and the client size.
    virtual QRectF bounds() const = 0;
    // Shows the window, restoring a minimised one; `activate` gives it the
    // focus.
    virtual void show(bool activate) = 0;
    virtual void hide() = 0;
    virtual bool isVisible() const = 0;
    virtual void setSkipTaskbar(bool skip) = 0;
    virtual std::vector<DisplayArea> displays() const = 0;
};

}  // namespace quillon

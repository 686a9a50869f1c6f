#pragma once

#include "features/window/model/window_geometry.hpp"

#include <QObject>
#include <QString>

#include <vector>

namespace quillon {

// The window's size and the position of its top-left corner, as the
// component reports them and takes them back.
struct WindowBounds {
    QPointF position;
    QSizeF size;
    bool operator==(const WindowBounds&) const = default;
};

// The application's one top-level window and the displays it can be on. The
// application only hands back values the component gave it, so its
// coordinate conventions stay inside it.
class WindowControl : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void ensureInitialized() = 0;
    // Leaves full screen, maximised and minimised states, sets the size,
    // centres the window when asked (on the display under the pointer, else
    // the primary one) and sets the minimum size.
    virtual void prepare(QSizeF size, bool center, QSizeF minimumSize) = 0;
    virtual void setPosition(QPointF position) = 0;
    virtual void maximize() = 0;
    virtual bool isMaximized() const = 0;
    virtual WindowBounds bounds() const = 0;
    // Shows a window (restoring a minimised one) active.
    virtual void show() = 0;
    virtual void focus() = 0;
    virtual void hide() = 0;
    // Keeps the window reachable from the task bar only.
    virtual void minimize() = 0;
    // Shown and not minimised.
    virtual bool isVisible() const = 0;
    virtual void setSkipTaskbar(bool skip) = 0;
    // While on, the close button only reports `closeRequested`.
    virtual void setPreventClose(bool prevent) = 0;
    // The application icon's badge; shown where the desktop can show it.
    virtual void setBadgeLabel(const QString& label) = 0;
    // Takes the window away, which ends the application.
    virtual void destroy() = 0;
    virtual std::vector<DisplayArea> displays() const = 0;

Q_SIGNALS:
    void closeRequested();
    void focused();
    void maximized();
    void unmaximized();
    void moveEnded();
    void resizeEnded();
};

}  // namespace quillon

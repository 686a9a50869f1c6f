#include "features/window/data/qt_window_control.hpp"

#include "core/model/failure.hpp"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace quillon {

QWidget& QtWindowControl::window() const {
    if (!m_content) throw FailureException(PlainError{QStringLiteral("the window is gone")});
    return *m_content->window();
}

void QtWindowControl::prepare(QSizeF size, bool center, QSizeF minimumSize) {
    QWidget& w = window();
    w.setWindowState(w.windowState() & ~(Qt::WindowFullScreen | Qt::WindowMaximized | Qt::WindowMinimized));
    w.setMinimumSize(minimumSize.toSize());
    w.resize(size.toSize());
    if (!center) return;
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = w.frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    w.move(frame.topLeft());
}

void QtWindowControl::setPosition(QPointF position) { window().move(position.toPoint()); }

void QtWindowControl::maximize() {
    QWidget& w = window();
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
}

bool QtWindowControl::isMaximized() const { return window().isMaximized(); }

QRectF QtWindowControl::bounds() const {
    const QWidget& w = window();
    return QRectF(w.frameGeometry().topLeft(), w.size());
}

void QtWindowControl::show(bool activate) {
    QWidget& w = window();
    if (w.isMinimized()) w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    const bool quiet = w.testAttribute(Qt::WA_ShowWithoutActivating);
    w.setAttribute(Qt::WA_ShowWithoutActivating, !activate);
    w.show();
    w.setAttribute(Qt::WA_ShowWithoutActivating, quiet);
    if (activate) {
        w.raise();
        w.activateWindow();
    }
}

void QtWindowControl::hide() { window().hide(); }

bool QtWindowControl::isVisible() const { return window().isVisible(); }

void QtWindowControl::setSkipTaskbar(bool) {
    // Qt 6.4 has no switch for the task bar entry; the window keeps it.
}

std::vector<DisplayArea> QtWindowControl::displays() const {
    std::vector<DisplayArea> out;
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect area = screen->availableGeometry();
        out.push_back({QPointF(area.topLeft()), QSizeF(area.size())});
    }
    return out;
}

}  // namespace quillon

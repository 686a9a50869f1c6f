#include "ui_engine/frame_marks.hpp"

#include <QApplication>
#include <QEvent>
#include <QWidget>

namespace quillon::platform {
namespace {

// Sees every paint of the application until both marks are written; the
// library's widgets are its own objects, so only an application-wide filter
// sees theirs.
class FirstPaints : public QObject {
public:
    explicit FirstPaints(QWidget* view) : QObject(view), m_view(view) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || !watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (!m_window && widget == m_view) {
            m_window = true;
            FrameMarks::write("window");
        } else if (!m_root && widget != m_view && m_view->isAncestorOf(widget)) {
            m_root = true;
            FrameMarks::write("root");
        }
        if (m_window && m_root) qApp->removeEventFilter(this);
        return false;
    }

private:
    QWidget* m_view;
    bool m_window = false;
    bool m_root = false;
};

}  // namespace

void FrameMarks::watch(QWidget* view) {
    if (!enabled() || !qApp) return;
    qApp->installEventFilter(new FirstPaints(view));
}

}  // namespace quillon::platform

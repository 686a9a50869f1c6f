/*
 * Paints one icon tinted with a palette role. The setters store a choice and ask for a repaint;
 * the colour is looked up while painting, so no tinted copy has to be refreshed here.
 */
#include "features/common/widget/icon_view.hpp"

#include "core/widget/tinted_icon.hpp"

#include <QPainter>

namespace quillon {

IconView::IconView(const QString& path, QWidget* parent) : QWidget(parent), m_path(path) {
    setFixedSize(kSide, kSide);
    // Clicks go through to the widget underneath, such as the row holding the icon.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setPath(const QString& path) {
    if (path == m_path) return;
    m_path = path;
    update();
}

void IconView::setRole(QPalette::ColorRole role) {
    m_role = role;
    update();
}

void IconView::setMirroredInRtl(bool mirrored) {
    m_mirror = mirrored;
    update();
}

void IconView::paintEvent(QPaintEvent*) {
    if (m_path.isEmpty()) return;
    const QColor color = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, m_role);
    // The tinted pixmap comes from the shared icon cache.
    QPixmap pixmap = tintedIcon(m_path, color, kSide, devicePixelRatioF());
    QPainter p(this);
    if (m_mirror && isRightToLeft()) {
        // Scaling by -1 flips the picture out of view to the left; the shift brings it back, so x
        // lands at 24 - x.
        p.translate(width(), 0);
        p.scale(-1, 1);
    }
    p.drawPixmap(0, 0, pixmap);
}

}  // namespace quillon

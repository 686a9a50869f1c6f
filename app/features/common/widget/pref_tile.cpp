/*
 * Builds a row from an icon, two stacked labels and an optional control, and turns clicks and keys
 * into tapped(). The icon and labels let the mouse through, so presses on them reach the tile
 * itself. The event handlers keep the hover, press and keyboard focus flags and ask for repaints;
 * paintEvent() chooses one wash from those flags.
 */
#include "features/common/widget/pref_tile.hpp"

#include "features/common/widget/icon_view.hpp"
#include "core/widget/label.hpp"

#include <QBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace quillon {

namespace {
constexpr int kTitlePx = 16;
constexpr int kSubtitlePx = 14;
constexpr int kSmallSubtitlePx = 12;

// Changes a copy of the label's own font, so its family and weight stay.
void setPixelSize(QLabel* label, int px) {
    QFont f = label->font();
    f.setPixelSize(px);
    label->setFont(f);
}
}  // namespace

PrefTile::PrefTile(const QString& objectName, QWidget* parent) : QWidget(parent) {
    setObjectName(objectName);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kMinHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    m_row = new QHBoxLayout(this);
    m_row->setContentsMargins(kHorizontalPadding, 8, kHorizontalPadding + 8, 8);
    m_row->setSpacing(16);
    m_icon = new IconView({}, this);
    // A hidden widget takes no room in the layout, so without an icon the title starts right at
    // the row's padding.
    m_icon->hide();
    m_row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_title = new Label(this);
    m_title->setObjectName(objectName + QStringLiteral("Title"));
    m_title->setWordWrap(true);
    setPixelSize(m_title, kTitlePx);
    m_subtitle = new Label(this);
    m_subtitle->setObjectName(objectName + QStringLiteral("Subtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setForegroundRole(QPalette::PlaceholderText);
    setPixelSize(m_subtitle, kSubtitlePx);
    m_subtitle->hide();
    for (QLabel* l : {m_title, m_subtitle}) {
        // QLabel would otherwise guess the format, and a text with tags such as "<b>" would be
        // shown as rich text.
        l->setTextFormat(Qt::PlainText);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(l);
    }
    // The stretch gives the texts all spare width, which pushes a trailing control to the end of
    // the row.
    m_row->addLayout(texts, 1);
}

void PrefTile::setIcon(const QString& path) {
    m_icon->setPath(path);
    m_icon->setVisible(!path.isEmpty());
}
QString PrefTile::icon() const { return m_icon->path(); }

void PrefTile::setTitle(const QString& title) {
    m_title->setText(title);
    // The tile takes the focus, not its label, so a screen reader needs the title on the tile.
    setAccessibleName(title);
}
QString PrefTile::title() const { return m_title->text(); }

void PrefTile::setSubtitle(const QString& subtitle) {
    m_subtitle->setText(subtitle);
    m_subtitle->setVisible(!subtitle.isEmpty());
    setAccessibleDescription(subtitle);
}
QString PrefTile::subtitle() const { return m_subtitle->text(); }

void PrefTile::setSmallSubtitle(bool small) { setPixelSize(m_subtitle, small ? kSmallSubtitlePx : kSubtitlePx); }

void PrefTile::setDanger(bool danger) {
    m_title->setForegroundRole(danger ? QPalette::BrightText : QPalette::WindowText);
    // Without danger the icon goes back to the role an IconView starts with.
    m_icon->setRole(danger ? QPalette::BrightText : QPalette::PlaceholderText);
}

void PrefTile::setTrailing(QWidget* control) {
    // Deletion waits for the event loop, as the old control may be in the middle of sending a
    // signal. `control` must therefore not be the current one.
    if (m_trailing) m_trailing->deleteLater();
    m_trailing = control;
    // Adding it to the row makes the tile its parent. Null leaves the row without a control.
    if (control) m_row->addWidget(control, 0, Qt::AlignVCenter);
}

void PrefTile::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // Only a focus the keyboard brought is marked; a click marks nothing.
    m_keyboardFocus = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                      event->reason() == Qt::ShortcutFocusReason;
    update();
}

void PrefTile::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    m_keyboardFocus = false;
    update();
}

void PrefTile::paintEvent(QPaintEvent*) {
    const bool focused = m_keyboardFocus && hasFocus();
    if (!m_hovered && !m_pressed && !focused) return;
    QPainter p(this);
    QColor wash = palette().color(QPalette::WindowText);
    // The washes do not add up: pressed wins over focused, and focused over hovered, so a pressed
    // tile with the focus gets 0.12.
    wash.setAlphaF(m_pressed ? 0.12 : focused ? 0.10 : 0.06);
    p.fillRect(rect(), wash);
}

void PrefTile::mousePressEvent(QMouseEvent* event) {
    // Other buttons go to the base class, which leaves them for the parent.
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_pressed = true;
    update();
}

void PrefTile::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // A release counts only if the press began on this tile and was not dropped by leaveEvent().
    const bool wasPressed = std::exchange(m_pressed, false);
    update();
    // Dragging off the tile before letting go cancels the tap.
    if (wasPressed && rect().contains(event->position().toPoint())) Q_EMIT tapped();
}

void PrefTile::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Select:
            // A held key taps once. Its repeats are still accepted below, so they do not travel on
            // to the parent.
            if (!event->isAutoRepeat()) Q_EMIT tapped();
            event->accept();
            return;
        default:
            // Keys not used here stay available to the parent, Escape for example.
            QWidget::keyPressEvent(event);
    }
}

void PrefTile::enterEvent(QEnterEvent* event) {
    QWidget::enterEvent(event);
    m_hovered = true;
    update();
}

void PrefTile::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_hovered = false;
    // A pending press is dropped too, so the tile does not stay washed when the release goes
    // elsewhere.
    m_pressed = false;
    update();
}

}  // namespace quillon

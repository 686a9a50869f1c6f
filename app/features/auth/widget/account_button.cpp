/*
 * Draws the account screens' button by hand and lays out its icon, spinner and text. Painting and
 * placeSpinner() both ask ButtonContent::place() with the same content area, sizes and direction,
 * so the spinner is put where the icon would be drawn. Colours, text and enabled state are read
 * afresh at each paint. The spinner is a child widget instead, so it has to be moved on a resize,
 * a font or direction change and a change of the busy state.
 */
#include "features/auth/widget/account_button.hpp"

#include "core/widget/button_content.hpp"
#include "core/widget/interaction_wash.hpp"
#include "core/widget/progress_spinner.hpp"
#include "core/widget/theme_colors.hpp"
#include "core/widget/tinted_icon.hpp"

#include <QEvent>
#include <QPainter>

namespace quillon {

namespace tc = theme_colors;

// The spinner takes the colour role the enabled text has: onPrimary on the fill, primary in the
// outline. Dividing by 8.0 keeps the fraction: 18 / 8.0 is 2.25, where a division by 8 would give
// 2.
AccountButton::AccountButton(const QString& objectName, Kind kind, QWidget* parent)
    : QAbstractButton(parent),
      m_kind(kind),
      m_wash(new InteractionWash(this)),
      m_spinner(new ProgressSpinner(kIconSide, kIconSide / 8.0,
                                    kind == Kind::filled ? &ColorScheme::onPrimary : &ColorScheme::primary,
                                    steadyAnimationClock(), this)) {
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    QFont f = font();
    f.setWeight(QFont::DemiBold);
    setFont(f);
    m_spinner->setObjectName(objectName + QStringLiteral("Spinner"));
    m_spinner->hide();
}

void AccountButton::setIconName(const QString& name) {
    m_iconName = name;
    update();
}

void AccountButton::setBusy(bool busy) {
    if (busy == m_busy) return;
    m_busy = busy;
    m_spinner->setVisible(busy);
    placeSpinner();
    update();
}

// The icon's room counts even when no icon is set: 2 * 16 + 18 + 10 is 60, so a text 100 wide asks
// for 160 by 44.
QSize AccountButton::sizeHint() const {
    return {2 * kPadding + kIconSide + kGap + fontMetrics().horizontalAdvance(text()), kHeight};
}

// Leaves out the gap and the text, so a layout may squeeze the button down to 50 wide;
// paintEvent() then elides the text.
QSize AccountButton::minimumSizeHint() const { return {2 * kPadding + kIconSide, kHeight}; }

QRect AccountButton::contentArea() const { return rect().adjusted(kPadding, 0, -kPadding, 0); }

void AccountButton::placeSpinner() {
    const auto place = ButtonContent::place(contentArea(), kIconSide, kGap,
                                            fontMetrics().horizontalAdvance(text()), layoutDirection());
    m_spinner->move(place.icon.topLeft());
}

void AccountButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

void AccountButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange) placeSpinner();
}

void AccountButton::paintEvent(QPaintEvent*) {
    const ColorScheme& s = tc::scheme();
    const bool filled = m_kind == Kind::filled;
    QColor ink = filled ? s.onPrimary : s.primary;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-wide outline on pixel centres and keeps it inside the
    // widget, where its outer half would otherwise be cut off.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    if (filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(isEnabled() ? s.primary : tc::withAlpha(s.onSurface, 0.12));
        if (!isEnabled()) ink = tc::withAlpha(s.onSurface, 0.38);
    } else {
        p.setPen(QPen(isEnabled() ? s.outline : tc::withAlpha(s.onSurface, 0.12), 1));
        p.setBrush(Qt::NoBrush);
        if (!isEnabled()) ink = tc::withAlpha(s.onSurface, 0.38);
    }
    p.drawRoundedRect(box, kRadius, kRadius);
    // Pointer, press and keyboard focus wash over the fill in the ink colour.
    const double wash = m_wash->alpha(isDown());
    if (isEnabled() && wash > 0) {
        p.setPen(Qt::NoPen);
        p.setBrush(tc::withAlpha(ink, wash));
        p.drawRoundedRect(box, kRadius, kRadius);
    }

    const QFontMetrics fm = fontMetrics();
    const auto place = ButtonContent::place(contentArea(), kIconSide, kGap, fm.horizontalAdvance(text()),
                                            layoutDirection());
    // While busy the icon is left out, since the spinner child shows in the same square.
    if (!m_busy && !m_iconName.isEmpty())
        p.drawPixmap(place.icon.topLeft(), tintedIcon(m_iconName, ink, kIconSide, devicePixelRatioF()));
    p.setPen(ink);
    // The text keeps its own direction: a closing "…" stays at its end.
    p.setLayoutDirection(Qt::LayoutDirectionAuto);
    // Cut only where the room ends, not at the measured width: the shaped
    // text may come out a little wider than measured.
    QRect room = place.text;
    // Moves just the far edge of the text's room; the edge next to the icon stays as placed.
    if (isRightToLeft()) room.setLeft(contentArea().left());
    else room.setRight(contentArea().right());
    // AlignAbsolute stops Qt from swapping left and right by itself, as the side is already chosen
    // here from the widget's direction.
    p.drawText(room, Qt::AlignVCenter | Qt::AlignAbsolute | (isRightToLeft() ? Qt::AlignRight : Qt::AlignLeft),
               fm.elidedText(text(), Qt::ElideRight, room.width()));
}

}  // namespace quillon

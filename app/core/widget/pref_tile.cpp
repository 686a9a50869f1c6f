/*
 * Lays out one pressable row: an icon, a title over a subtitle, then a trailing control. Icon and
 * subtitle start hidden and show only while they hold something, so an empty one takes no room.
 * The text setters also pass their text on as the accessible name or description. Title, subtitle
 * and danger colours are given as functions of the scheme, not as fixed values. The tile itself
 * paints just the hover and press veil; its children draw the rest.
 */
#include "core/widget/pref_tile.hpp"

#include "core/widget/icon_view.hpp"
#include "core/widget/label.hpp"
#include "core/widget/theme_colors.hpp"

#include <QBoxLayout>
#include <QPainter>

namespace quillon {

namespace tc = theme_colors;

namespace {
constexpr int kTitlePx = 16;
constexpr int kSubtitlePx = 14;
constexpr int kSmallSubtitlePx = 12;

void setPixelSize(QLabel* label, int px) {
    QFont f = label->font();
    f.setPixelSize(px);
    label->setFont(f);
}
}  // namespace

PrefTile::PrefTile(const QString& objectName, QWidget* parent) : QAbstractButton(parent) {
    setObjectName(objectName);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    // Repaints the row when the pointer enters or leaves, which the veil in paintEvent relies on.
    setAttribute(Qt::WA_Hover);
    setMinimumHeight(kMinHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);

    m_row = new QHBoxLayout(this);
    // Left 16, right 24: the end of the row gets 8 more.
    m_row->setContentsMargins(kHorizontalPadding, 8, kHorizontalPadding + 8, 8);
    m_row->setSpacing(16);
    m_icon = new IconView({}, this);
    m_icon->hide();
    m_row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_title = new Label(this);
    m_title->setObjectName(objectName + QStringLiteral("Title"));
    m_title->setWordWrap(true);
    m_title->setInk([](const ColorScheme& s) { return s.onSurface; });
    setPixelSize(m_title, kTitlePx);
    m_subtitle = new Label(this);
    m_subtitle->setObjectName(objectName + QStringLiteral("Subtitle"));
    m_subtitle->setWordWrap(true);
    m_subtitle->setInk([](const ColorScheme& s) { return s.onSurfaceVariant; });
    setPixelSize(m_subtitle, kSubtitlePx);
    m_subtitle->hide();
    for (QLabel* l : {static_cast<QLabel*>(m_title), static_cast<QLabel*>(m_subtitle)}) {
        // Plain text shows markup characters as written instead of interpreting them.
        l->setTextFormat(Qt::PlainText);
        // The mouse goes through the texts to the tile, so pressing them presses the row.
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(l);
    }
    m_row->addLayout(texts, 1);
}

void PrefTile::setIcon(const QString& path) {
    m_icon->setPath(path);
    m_icon->setVisible(!path.isEmpty());
}
QString PrefTile::icon() const { return m_icon->path(); }

void PrefTile::setTitle(const QString& title) {
    m_title->setText(title);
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

// Both branches set both colours, so turning danger off gives the title the ink it had from the
// constructor.
void PrefTile::setDanger(bool danger) {
    if (danger) {
        m_title->setInk([](const ColorScheme& s) { return s.error; });
        m_icon->setColor([](const ColorScheme& s) { return s.error; });
    } else {
        m_title->setInk([](const ColorScheme& s) { return s.onSurface; });
        m_icon->setColor([](const ColorScheme& s) { return s.onSurfaceVariant; });
    }
}

void PrefTile::setTrailing(QWidget* control) {
    // Deleted later rather than at once, so the old control may still be handling an event of its
    // own. Null just removes it.
    if (m_trailing) m_trailing->deleteLater();
    m_trailing = control;
    if (control) m_row->addWidget(control, 0, Qt::AlignVCenter);
}

FocusRingPlace PrefTile::focusRingPlace() const { return {QRectF(rect()), kRingRadius}; }

void PrefTile::paintEvent(QPaintEvent*) {
    // Hover and press as a veil of the text colour; the focus is the ring's.
    const bool pressed = isDown();
    if (!pressed && !underMouse()) return;
    QPainter p(this);
    // A press wins over hover: 0.12 against 0.06.
    p.fillRect(rect(), tc::withAlpha(tc::scheme().onSurface, pressed ? 0.12 : 0.06));
}

}  // namespace quillon

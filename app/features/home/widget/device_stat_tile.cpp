/*
 * Shows one figure of the device card as an icon, a large value and a wrapping label over a tinted
 * rounded box. The accent is kept as a function of the colour scheme, not as a colour, so a theme
 * change needs no new setValue: restyle and paintEvent call the function with the scheme in place.
 */
#include "features/home/widget/device_stat_tile.hpp"

#include "core/widget/theme_colors.hpp"
#include "core/widget/tinted_icon.hpp"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quillon {

namespace tc = theme_colors;

DeviceStatTile::DeviceStatTile(QString icon, const QString& label, QWidget* parent)
    : QWidget(parent),
      m_iconName(std::move(icon)),
      m_accent([](const ColorScheme& s) { return s.primary; }),
      m_icon(new QLabel(this)),
      m_value(new QLabel(this)),
      m_label(new QLabel(label, this)) {
    setMinimumHeight(82);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    QFont big = m_value->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    big.setWeight(QFont::ExtraBold);
    m_value->setFont(big);
    QFont small = m_label->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_label->setFont(small);
    m_label->setWordWrap(true);
    for (auto* l : {m_icon, m_value, m_label}) l->setAlignment(Qt::AlignCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 10, 8, 10);
    column->setSpacing(2);
    column->addWidget(m_icon);
    column->addWidget(m_value);
    column->addWidget(m_label);
    restyle();
}

// The accent is called at once by restyle and again at later repaints, so it must hold a callable
// and must not refer to the caller's locals.
void DeviceStatTile::setValue(const QString& value, ColorOf accent) {
    m_value->setText(value);
    m_accent = std::move(accent);
    restyle();
}

QString DeviceStatTile::value() const { return m_value->text(); }

QColor DeviceStatTile::accent() const { return m_accent(tc::scheme()); }

// The palettes are copies of the tile's own with one colour changed. They go to the labels and not
// to the tile, so this method does not raise the palette event that leads to it.
void DeviceStatTile::restyle() {
    const ColorScheme& s = tc::scheme();
    m_icon->setPixmap(tintedIcon(m_iconName, m_accent(s), 18, devicePixelRatioF()));
    QPalette value = palette();
    value.setColor(QPalette::WindowText, s.onSurface);
    m_value->setPalette(value);
    QPalette label = palette();
    label.setColor(QPalette::WindowText, tc::withAlpha(s.onSurface, 0.56));
    m_label->setPalette(label);
    update();
}

void DeviceStatTile::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) restyle();
}

void DeviceStatTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor colour = accent();
    p.setBrush(tc::withAlpha(colour, tc::isDark() ? 0.14 : 0.09));
    p.setPen(QPen(tc::withAlpha(colour, 0.16), 1));
    // Half a pixel in on each side puts the 1 wide outline on whole pixels.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
}

}  // namespace quillon

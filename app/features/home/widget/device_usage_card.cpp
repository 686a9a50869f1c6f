/*
 * Builds the device card and keeps it in step with DeviceUsageNotifier. A state goes to redraw,
 * which turns it into a DeviceUsageView and hands that to the refresh button, the two tiles and
 * the status line. A press goes the other way, as a refresh call on the notifier; the click
 * handler changes nothing on the card itself, so what is shown follows from the states that come
 * back.
 */
#include "features/home/widget/device_usage_card.hpp"

#include "core/widget/fade_text.hpp"
#include "core/widget/label.hpp"
#include "core/widget/theme_colors.hpp"
#include "core/widget/tinted_icon.hpp"
#include "core/widget/widget_task.hpp"
#include "features/auth/notifier/device_usage_notifier.hpp"
#include "features/home/widget/device_stat_tile.hpp"
#include "features/home/widget/home_texts.hpp"
#include "features/home/widget/refresh_button.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace quillon {

namespace tc = theme_colors;

DeviceUsageCard::DeviceUsageCard(const HolderWatch& holders, AnimationClock clock, QWidget* parent)
    : QWidget(parent),
      m_refresh(new RefreshButton(clock, this)),
      m_online(new DeviceStatTile(QStringLiteral("tethering"), home_texts::onlineDevices, this)),
      m_limit(new DeviceStatTile(QStringLiteral("monitor"), home_texts::deviceLimit, this)),
      m_status(new FadeText(clock, kStatusFade, true, this)),
      m_statusGap(new QWidget(this)),
      m_watch(this, holders) {
    setObjectName(QStringLiteral("deviceUsageCard"));
    m_online->setObjectName(QStringLiteral("onlineDevicesTile"));
    m_limit->setObjectName(QStringLiteral("deviceLimitTile"));
    m_status->setObjectName(QStringLiteral("deviceStatusLine"));
    setMaximumWidth(kMaxWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("devicesIcon"));
    icon->setPixmap(
        tintedIcon(QStringLiteral("devices"), tc::scheme().primary, 20, devicePixelRatioF()));
    auto* title = new Label(home_texts::devicesTitle, this);
    title->setObjectName(QStringLiteral("devicesTitle"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* header = new QHBoxLayout;
    header->setSpacing(8);
    header->addWidget(icon);
    header->addWidget(title, 1);
    header->addWidget(m_refresh);

    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    tiles->addWidget(m_online, 1);
    tiles->addWidget(m_limit, 1);

    m_status->setWordWrap(true);
    m_status->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The gap is a widget and not layout spacing so that redraw can hide it together with the
    // line.
    m_statusGap->setFixedHeight(10);

    // No spacing of the column's own: the status line's gap of 10 goes with
    // the line, and nothing is added to it.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 16);
    column->setSpacing(0);
    column->addLayout(header);
    column->addSpacing(12);
    column->addLayout(tiles);
    column->addWidget(m_statusGap);
    column->addWidget(m_status);

    connect(m_refresh, &QAbstractButton::clicked, this, [this] {
        // The press runs the refresh without waiting for it.
        m_watch.act<DeviceUsageNotifier>([this](DeviceUsageNotifier& usage) { runFor(this, usage.refresh()); });
    });
    // Comes last because redraw touches the button, the tiles and the status line, all built and
    // laid out above.
    m_watch.watch<DeviceUsageNotifier>([this](DeviceUsageNotifier& n) { redraw(n.state()); });
}

DeviceUsageCard::~DeviceUsageCard() = default;

QString DeviceUsageCard::statusText() const {
    return m_view.status ? m_view.status->text : QString();
}

// The home page adds the card with a horizontal alignment, and a Qt layout makes an aligned widget
// no wider than its hint. The hint therefore has to name the full width; the height is still the
// one the card's layout asks for.
QSize DeviceUsageCard::sizeHint() const { return {kMaxWidth, QWidget::sizeHint().height()}; }

void DeviceUsageCard::redraw(const DeviceUsageState& state) {
    m_view = DeviceUsageView::of(state);
    m_refresh->setEnabled(m_view.canRefresh);
    m_refresh->setLoading(m_view.loading);
    const bool atLimit = m_view.atLimit;
    // The flag is copied into the function, because the tile keeps the function and calls it after
    // redraw has returned.
    m_online->setValue(m_view.activeText, [atLimit](const ColorScheme& s) {
        return atLimit ? s.tertiary : QColor::fromRgba(kOnlineGreen);
    });
    m_limit->setValue(m_view.limitText, [](const ColorScheme& s) { return s.primary; });

    const bool hasLine = m_view.status.has_value();
    m_status->setVisible(hasLine);
    m_statusGap->setVisible(hasLine);
    // The hidden label keeps its earlier font and text, which is why statusText() reads the view
    // and not the label.
    if (!hasLine) return;
    const auto look = m_view.status->look;
    QFont f = font();
    // Taken from the card's own font each time, so repeated states do not shrink the line further:
    // 10 points give 9.2 on every pass.
    f.setPointSizeF(f.pointSizeF() * 0.92);
    if (look == DeviceUsageView::Look::accent) f.setWeight(QFont::DemiBold);
    m_status->setFont(f);
    m_status->setColor([look](const ColorScheme& s) {
        switch (look) {
            case DeviceUsageView::Look::error: return s.error;
            case DeviceUsageView::Look::accent: return s.tertiary;
            case DeviceUsageView::Look::muted: break;
        }
        // The muted look leaves the switch and gets its colour here.
        return tc::withAlpha(s.onSurface, 0.55);
    });
    m_status->setText(m_view.status->text);
}

void DeviceUsageCard::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        // The icon is no member: it is found by the object name the constructor gave it, so the
        // two names must stay the same. The tiles handle their own palette change.
        auto* icon = findChild<QLabel*>(QStringLiteral("devicesIcon"));
        icon->setPixmap(
            tintedIcon(QStringLiteral("devices"), tc::scheme().primary, 20, devicePixelRatioF()));
    }
}

void DeviceUsageCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool dark = tc::isDark();
    // Three pixels stay free at the bottom for the shadow, whose last shape is moved down by 3 and
    // so ends on the card's lower edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -3);
    // A soft shadow below: a few widening, fading outlines.
    for (int i = 1; i <= 3; ++i) {
        p.setPen(Qt::NoPen);
        // In the light theme the alphas run 0.035, 0.023, 0.0175. The filled shapes overlap, so
        // the shadow is darkest close to the box.
        p.setBrush(tc::withAlpha(Qt::black, (dark ? 0.18 : 0.07) / (i + 1)));
        p.drawRoundedRect(box.translated(0, i).adjusted(-i / 2.0, 0, i / 2.0, 0), 8 + i, 8 + i);
    }
    p.setBrush(tc::withAlpha(tc::scheme().surface, 0.82));
    p.setPen(QPen(tc::withAlpha(tc::scheme().outlineVariant, 0.55), 1));
    p.drawRoundedRect(box, 8, 8);
}

}  // namespace quillon

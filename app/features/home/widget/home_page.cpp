/*
 * Lays out the home screen and connects it to the app's state. The constructor builds the title
 * bar and a scrolling, centred column, then subscribes to the approval events, the translations
 * and the service mode; those callbacks end in approvalRequested, retitle and modeChanged. The map
 * is no child in the layout: paintEvent asks the backdrop for a picture and draws it under
 * everything, and the backdrop's pictureMade signal brings a repaint.
 */
#include "features/home/widget/home_page.hpp"

#include "core/app_info/app_info.hpp"
#include "core/router/dialog/dialog_layer.hpp"
#include "core/widget/region_paint.hpp"
#include "core/widget/scroll_body.hpp"
#include "core/widget/texts_watch.hpp"
#include "core/widget/theme_colors.hpp"
#include "core/widget/tinted_icon.hpp"
#include "features/home/widget/app_version_label.hpp"
#include "features/home/widget/connection_button.hpp"
#include "features/home/widget/device_usage_card.hpp"
#include "features/home/widget/system_extension_approval_dialog.hpp"
#include "features/home/widget/world_map_backdrop.hpp"
#include "features/proxy/widget/active_proxy_delay_indicator.hpp"
#include "features/settings/data/config_options.hpp"
#include "gen/translations.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace quillon {

namespace tc = theme_colors;

namespace {


}  // namespace

// The options are moved into m_options first, so the later initialisers must read
// m_options.animation and not the emptied parameter. The button, the card and the gap start
// without a parent given here and become children of the content column when they are added to its
// layout.
HomePage::HomePage(const HolderWatch& holders, HomePageOptions options, QWidget* parent)
    : QWidget(parent),
      m_options(std::move(options)),
      m_logo(new QLabel(this)),
      m_title(new QLabel(this)),
      m_version(new AppVersionLabel(this)),
      m_button(holders.make<ConnectionButton>(m_options.animation)),
      m_card(holders.make<DeviceUsageCard>(m_options.animation)),
      m_indicatorGap(new QWidget),
      m_backdrop(new WorldMapBackdrop(&WorldMapBackdrop::renderWorldMap, this)),
      m_watch(this, holders) {
    setObjectName(QStringLiteral("homePage"));
    connect(m_backdrop, &WorldMapBackdrop::pictureMade, this, qOverload<>(&QWidget::update));

    // Title bar: logo, then the name with the version chip on its line.
    m_logo->setObjectName(QStringLiteral("homeLogo"));
    QFont name = m_title->font();
    name.setPointSizeF(name.pointSizeF() * 1.15);
    name.setWeight(QFont::DemiBold);
    m_title->setFont(name);
    auto* titleBar = new QHBoxLayout;
    titleBar->setContentsMargins(16, 12, 16, 8);
    titleBar->setSpacing(8);
    titleBar->addWidget(m_logo);
    titleBar->addWidget(m_title);
    titleBar->addWidget(m_version, 0, Qt::AlignVCenter);
    titleBar->addStretch();

    // The content: centred, at most 600 wide, centred vertically when it
    // fits and scrolling when it does not.
    auto* column = new QWidget;
    column->setObjectName(QStringLiteral("homeContent"));
    column->setMaximumWidth(kMaxContentWidth);
    m_content = new QVBoxLayout(column);
    m_content->setContentsMargins(16, 8, 16, 24);
    m_content->setSpacing(0);
    m_content->addStretch(1);
    m_content->addWidget(m_button, 0, Qt::AlignHCenter);
    m_content->addSpacing(18);
    m_content->addWidget(m_card, 0, Qt::AlignHCenter);
    m_indicatorGap->setFixedHeight(10);
    m_content->addWidget(m_indicatorGap);
    m_content->addStretch(1);
    m_card->setMinimumWidth(280);

    auto* viewport = new QWidget;
    // The map is painted by the page below this widget, so the scrolled area must not fill a
    // background over it.
    viewport->setAttribute(Qt::WA_TranslucentBackground);
    auto* centring = new QHBoxLayout(viewport);
    centring->setContentsMargins(0, 0, 0, 0);
    // The column takes the width up to its maximum and the two stretches share the rest: in a
    // viewport 1000 wide it gets 600, with 200 free on either side.
    centring->addStretch(0);
    centring->addWidget(column, 1);
    centring->addStretch(0);

    auto* scroll = scrollBody(new QScrollArea(this), QStringLiteral("homeScroll"), viewport);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addLayout(titleBar);
    page->addWidget(scroll, 1);

    const auto events = m_options.approvalEvents ? m_options.approvalEvents()
                                                 : PelmarkCoreService::systemExtensionNeedsApproval();
    // The listener holds a guarded pointer, so an event that arrives when the page is gone does
    // nothing.
    QPointer<HomePage> self(this);
    m_approvals = events.listen([self](const std::monostate&) {
        if (self) self->approvalRequested();
    });

    m_logo->setPixmap(logoPixmap(24, devicePixelRatioF()));
    followTexts(m_watch, [this](const Translations& t) { retitle(t); }, m_watch.keep<AppInfo>());
    // Registered after the column is built, since modeChanged inserts into m_content next to the
    // gap.
    m_watch.watch(ConfigOptions::serviceMode(),
                  [this](auto& mode) { modeChanged(mode.state() == ServiceMode::tun); });
}

// The approval card was pushed to the dialog layer and is not laid out in the page, so the page
// removes it by hand. The guarded pointer is null if the card has already closed.
HomePage::~HomePage() {
    m_approvals.cancel();
    if (m_dialog) delete m_dialog.data();
}

SystemExtensionApprovalDialog* HomePage::approvalDialog() const { return m_dialog; }

void HomePage::retitle(const Translations& t) {
    m_title->setText(t.common().appTitle() + QLatin1Char(' '));
    // Stays empty while the app info has no value, and the label is then given an empty version.
    QString version;
    m_watch.act<AppInfo>([&](AppInfo& info) {
        if (info.state().hasValue()) version = info.state().value().presentVersion();
    });
    m_version->setVersion(version);
    m_version->setAccessibleName(t.common().version());
}

// Keeps the delay indicator in existence just while the mode is not tun. A call that repeats the
// current mode neither builds nor deletes one.
void HomePage::modeChanged(bool tun) {
    if (tun && m_indicator) {
        delete m_indicator;
        // The pointer is a plain one: it must be cleared for delayIndicator() and for the test
        // that builds the next indicator.
        m_indicator = nullptr;
    } else if (!tun && !m_indicator) {
        m_indicator = m_watch.make<ActiveProxyDelayIndicator>(m_content->parentWidget(), m_options.animation);
        if (!m_indicator) return;
        // The layout holds stretch, button, spacing, card, gap, stretch. The gap is at 4, so the
        // indicator goes in at 5 and pushes the closing stretch to 6, which keeps the column
        // centred.
        m_content->insertWidget(m_content->indexOf(m_indicatorGap) + 1, m_indicator, 0,
                                Qt::AlignHCenter);
    }
    m_indicatorGap->setVisible(!tun);
}

// An event is dropped while a card is open or when no dialog layer is found. The guarded pointer
// clears itself when the card is deleted, so a later event can open a new one. The empty check
// makes the card ask the core service.
void HomePage::approvalRequested() {
    if (m_dialog) return;
    // Modal over the whole window, as every dialog: the root view's layer.
    auto* layer = DialogLayer::of(this);
    if (!layer) return;
    auto* card = m_watch.make<SystemExtensionApprovalDialog>(SystemExtensionApprovalDialog::Check{},
                                                             m_options.animation);
    if (!card) return;
    m_dialog = card;
    layer->push(card);
}

void HomePage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) m_logo->setPixmap(logoPixmap(24, devicePixelRatioF()));
}

void HomePage::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.fillRect(rect(), tc::theme().pageBackground);
    // The tint replaces the colours in the dark theme and lies over them in
    // the light one.
    const WorldMapBackdrop::Tint tint{tc::theme().worldMapTint(),
                                      tc::isDark() ? QPainter::CompositionMode_SourceIn
                                                   : QPainter::CompositionMode_SourceAtop,
                                      kMapOpacity};
    const QPixmap map = m_backdrop->picture(size(), devicePixelRatioF(), tint);
    // With no picture yet the plain background stands alone.
    if (map.isNull()) return;
    // Covering the page, centred, laid at the device's own scale with its
    // opacity made into it: the picture under the window's moving parts is
    // painted again at each of their frames. A picture made for another
    // size stands in stretched until the page's own lands.
    const QSizeF shown =
        (QSizeF(map.size()) / map.devicePixelRatio()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    // The part that overhangs is split evenly. For a page of 1000 by 800, a map of 1200 by 600
    // grows to 1600 by 800 and is laid at x = -300, y = 0, so 300 are cut off at the left and at
    // the right.
    const QRectF at(QPointF((width() - shown.width()) / 2, (height() - shown.height()) / 2), shown);
    paintRectByRect(p, event->region(), [&] { p.drawPixmap(at, map, QRectF(map.rect())); });
}

}  // namespace quillon

#include "features/proxy/widget/active_proxy_delay_indicator.hpp"

#include "core/localization/translations_notifier.hpp"
#include "features/common/widget/shimmer_skeleton.hpp"
#include "features/common/widget/theme_colors.hpp"
#include "features/common/widget/tinted_icon.hpp"
#include "features/proxy/notifier/active_proxy_notifier.hpp"
#include "gen/translations.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace quillon {

std::optional<DelayView> DelayView::of(const AsyncValue<OutboundInfo>& state,
                                       const Translations& t) {
    if (!state.hasValue()) return std::nullopt;
    const int delay = state.value().urlTestDelay;
    const auto& texts = t.pages().proxies().delay();
    if (delay <= 0) return DelayView{Kind::testing, {}, texts.testing()};
    if (delay > kTimeoutAbove)
        return DelayView{Kind::timeout, t.common().timeout(), texts.timeout()};
    return DelayView{Kind::result, QString::number(delay) + QStringLiteral(" ms"),
                     texts.result(delay)};
}

ActiveProxyDelayIndicator::ActiveProxyDelayIndicator(Container& container, QWidget* parent,
                                                     AnimationClock clock)
    : QPushButton(parent),
      m_texts(std::make_shared<const Translations>()),
      m_delay(new QLabel(this)),
      m_skeleton(new ShimmerSkeleton(std::move(clock), this)),
      m_watch(this, container) {
    setObjectName(QStringLiteral("activeProxyDelayIndicator"));
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { border-radius: 8px; padding: 4px 10px; }"));
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("delayIcon"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(6);
    row->addStretch();
    row->addWidget(icon);
    row->addWidget(m_delay);
    row->addWidget(m_skeleton);
    row->addStretch();
    connect(this, &QPushButton::clicked, this, [this] {
        if (auto* c = m_watch.container()) c->get<ActiveProxyNotifier>().urlTest();
    });
    m_watch.watchValue<TranslationsNotifier>(
        [this](const std::shared_ptr<const Translations>& texts) {
            m_texts = texts;
            redraw();
        });
    m_watch.watch<ActiveProxyNotifier>([this](ActiveProxyNotifier& proxy) {
        m_proxy = proxy.state();
        redraw();
    });
}

void ActiveProxyDelayIndicator::redraw() {
    m_view = DelayView::of(m_proxy, *m_texts);
    setVisible(m_view.has_value());
    if (!m_view) return;
    setAccessibleName(m_view->accessibleName);
    auto* icon = findChild<QLabel*>(QStringLiteral("delayIcon"));
    icon->setPixmap(tintedIcon(QStringLiteral("speed"), theme_colors::onSurfaceVariant(palette()),
                               16, devicePixelRatioF()));
    const bool testing = m_view->kind == DelayView::Kind::testing;
    m_skeleton->setVisible(testing);
    m_delay->setVisible(!testing);
    m_delay->setText(m_view->text);
    QFont bold = m_delay->font();
    bold.setBold(true);
    m_delay->setFont(bold);
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, m_view->kind == DelayView::Kind::timeout
                                              ? theme_colors::error(palette())
                                              : theme_colors::onSurface(palette()));
    m_delay->setPalette(colors);
}

void ActiveProxyDelayIndicator::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_view) redraw();
}

}  // namespace quillon

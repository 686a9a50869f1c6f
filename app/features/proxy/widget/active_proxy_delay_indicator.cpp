#include "features/proxy/widget/active_proxy_delay_indicator.hpp"

#include "features/proxy/notifier/active_proxy_notifier.hpp"
#include "gen/translations.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>

namespace quillon {

std::optional<DelayView> DelayView::of(const AsyncValue<pcore::OutboundInfo>& state,
                                       const Translations& t) {
    if (!state.hasValue()) return std::nullopt;
    const int delay = state.value().urltestdelay();
    const auto& texts = t.pages().proxies().delay();
    if (delay <= 0) return DelayView{Kind::testing, {}, texts.testing()};
    if (delay > kTimeoutAbove)
        return DelayView{Kind::timeout, t.common().timeout(), texts.timeout()};
    return DelayView{Kind::result, QString::number(delay) + QStringLiteral(" ms"),
                     texts.result(delay)};
}

ActiveProxyDelayIndicator::ActiveProxyDelayIndicator(
    Container& container, std::shared_ptr<const Translations> translations, QWidget* parent)
    : QPushButton(parent),
      m_notifier(container.get<ActiveProxyNotifier>()),
      m_watch(container.watch(m_notifier)),
      m_translations(std::move(translations)),
      m_delay(new QLabel(this)) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { border-radius: 8px; padding: 4px 10px; }"));
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(16, 16));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 2, 8, 2);
    row->setSpacing(6);
    row->addStretch();
    row->addWidget(icon);
    row->addWidget(m_delay);
    row->addStretch();
    connect(this, &QPushButton::clicked, this, [this] { m_notifier.urlTest(); });
    connect(&m_notifier, &Holder::changed, this, &ActiveProxyDelayIndicator::redraw);
    redraw();
}

void ActiveProxyDelayIndicator::redraw() {
    m_view = DelayView::of(m_notifier.state(), *m_translations);
    setVisible(m_view.has_value());
    if (!m_view) return;
    setAccessibleName(m_view->accessibleName);
    if (m_view->kind == DelayView::Kind::testing) {
        // A placeholder bar until the first test is measured.
        m_delay->clear();
        m_delay->setFixedSize(48, 18);
        m_delay->setStyleSheet(
            QStringLiteral("QLabel { background: palette(midlight); border-radius: 4px; }"));
        return;
    }
    m_delay->setMinimumSize(0, 0);
    m_delay->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_delay->setText(m_view->text);
    m_delay->setStyleSheet(m_view->kind == DelayView::Kind::timeout
                               ? QStringLiteral("QLabel { font-weight: bold; color: #d32f2f; }")
                               : QStringLiteral("QLabel { font-weight: bold; }"));
}

}  // namespace quillon

/*
 * Shows the active proxy's delay as a clickable row of an icon and either a text or a shimmering
 * bar. The notifier's state is cached in m_proxy; redraw turns it into m_view through
 * DelayView::of and sets up the child widgets from that. recolor applies the theme colours, at the
 * end of redraw and again when the palette changes. A click goes to the notifier's urlTest, whose
 * outcome returns as a new state.
 */
#include "features/proxy/widget/active_proxy_delay_indicator.hpp"

#include "core/widget/interaction_wash.hpp"
#include "core/widget/shimmer_skeleton.hpp"
#include "core/widget/texts_watch.hpp"
#include "core/widget/theme_colors.hpp"
#include "core/widget/tinted_icon.hpp"
#include "features/proxy/notifier/active_proxy_notifier.hpp"
#include "gen/translations.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace quillon {

std::optional<DelayView> DelayView::of(const AsyncValue<OutboundInfo>& state,
                                       const Translations& t) {
    if (!state.hasValue()) return std::nullopt;
    const int delay = state.value().urlTestDelay;
    const auto& texts = t.pages().proxies().delay();
    // A delay of 0 or less means no result yet. 1 to 65000 show as a number, so 65000 reads "65000
    // ms", while 65001 is already a time-out.
    if (delay <= 0) return DelayView{Kind::testing, {}, texts.testing()};
    if (delay > kTimeoutAbove)
        return DelayView{Kind::timeout, t.common().timeout(), texts.timeout()};
    return DelayView{Kind::result, QString::number(delay) + QStringLiteral(" ms"),
                     texts.result(delay)};
}

// m_watch is the last member, so it is destroyed before the fields that its callbacks write to.
ActiveProxyDelayIndicator::ActiveProxyDelayIndicator(const HolderWatch& holders, QWidget* parent,
                                                     AnimationClock clock)
    : QAbstractButton(parent),
      m_icon(new QLabel(this)),
      m_delay(new QLabel(this)),
      m_skeleton(new ShimmerSkeleton(std::move(clock), this)),
      m_wash(new InteractionWash(this)),
      m_watch(this, holders) {
    setObjectName(QStringLiteral("activeProxyDelayIndicator"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_icon->setObjectName(QStringLiteral("delayIcon"));
    m_delay->setObjectName(QStringLiteral("delayText"));
    // A button's children would draw in its button text colour.
    m_delay->setForegroundRole(QPalette::WindowText);
    QFont bold = m_delay->font();
    bold.setBold(true);
    m_delay->setFont(bold);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(6);
    // The stretches at both ends keep the content centred when the button is given more width than
    // it asks for.
    row->addStretch();
    row->addWidget(m_icon);
    row->addWidget(m_delay);
    row->addWidget(m_skeleton);
    row->addStretch();
    connect(this, &QAbstractButton::clicked, this, [this] {
        m_watch.act<ActiveProxyNotifier>([](ActiveProxyNotifier& proxy) { proxy.urlTest(); });
    });
    // Hidden until there is something to show in words.
    setVisible(false);
    // This callback only stores the state; redraw is the callback handed to followTexts together
    // with the notifier, so the watch has to come first.
    auto& proxy = m_watch.watch<ActiveProxyNotifier>([this](ActiveProxyNotifier& p) { m_proxy = p.state(); });
    followTexts(m_watch, [this](const Translations& t) { redraw(t); }, proxy);
}

void ActiveProxyDelayIndicator::redraw(const Translations& t) {
    m_view = DelayView::of(m_proxy, t);
    // Without a view the button hides and the children keep their old content, which nobody sees
    // until the next view sets them again.
    setVisible(m_view.has_value());
    if (!m_view) return;
    setAccessibleName(m_view->accessibleName);
    const bool testing = m_view->kind == DelayView::Kind::testing;
    m_skeleton->setVisible(testing);
    m_delay->setVisible(!testing);
    m_delay->setText(m_view->text);
    recolor();
    // The size hint follows the text, so the parent layout must ask again when, say, "90 ms"
    // becomes "120 ms".
    updateGeometry();
}

// Needs m_view to be set, since the time-out colour depends on its kind; both callers check that
// first.
void ActiveProxyDelayIndicator::recolor() {
    const ColorScheme& s = theme_colors::scheme();
    m_icon->setPixmap(tintedIcon(QStringLiteral("speed"), s.onSurfaceVariant, 16, devicePixelRatioF()));
    // Changing a copy of the label's palette leaves its other colours alone. Setting it sends the
    // change event to the label, not to this button, so changeEvent does not call back here.
    QPalette colors = m_delay->palette();
    colors.setColor(QPalette::WindowText,
                    m_view->kind == DelayView::Kind::timeout ? s.error : s.onSurface);
    m_delay->setPalette(colors);
}

QSize ActiveProxyDelayIndicator::sizeHint() const {
    // A button's own hint knows nothing of the row inside it.
    return layout()->sizeHint();
}

void ActiveProxyDelayIndicator::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange && m_view) recolor();
}

void ActiveProxyDelayIndicator::paintEvent(QPaintEvent*) {
    // The tap area shows only under the pointer, pressed or focused.
    const double wash = m_wash->alpha(isDown(), 0.06);
    // The base class's painting is not called, so an idle button draws no frame or background of
    // its own.
    if (wash == 0.0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(theme_colors::withAlpha(theme_colors::scheme().onSurface, wash));
    p.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

}  // namespace quillon

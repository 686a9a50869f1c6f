/*
 * Builds the intro screen: a scrolling, centred column with logo, banner, two settings tiles and
 * two lines of links, and a Start button floating over it. Texts arrive through the translations
 * watch, which fills the labels, redraws the links and then fits the column. Focus stops stand in
 * for the links on the keyboard, and both they and mouse clicks end in open. Start runs
 * completeIntro once at a time and, unless that succeeds, gives the button back with an error
 * toast.
 */
#include "features/intro/intro_page.hpp"

#include "core/analytics/analytics_controller.hpp"
#include "core/localization/translations_notifier.hpp"
#include "core/notification/in_app_notification_controller.hpp"
#include "core/preferences/general_preferences.hpp"
#include "core/router/dialog/warp_license_dialog.hpp"
#include "core/theme/app_theme.hpp"
#include "core/widget/widget_task.hpp"
#include "features/common/model/web_pages.hpp"
#include "features/common/widget/floating_action_button.hpp"
#include "features/common/widget/logo_view.hpp"
#include "features/settings/overview/enable_analytics_pref_tile.hpp"
#include "features/settings/overview/locale_pref_tile.hpp"
#include "gen/translations.hpp"
#include "utils/uri_utils.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>

namespace quillon {

namespace {

constexpr int kBannerPx = 16;
constexpr int kNotePx = 12;
constexpr int kLicenseSpace = 88;

// The link is captured by value, since the builder is used after the argument reference may be
// gone.
SpanBuilder linkTo(const QString& link) {
    return [link](QString text) { return TextSpan::linked(std::move(text), link); };
}

QLabel* noteLabel(const QString& objectName, int px, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QFont f = label->font();
    f.setPixelSize(px);
    label->setFont(f);
    return label;
}

// Gives whether the intro is now completed. Crash reports the user turned
// off are switched off again first; a failure there does not stop the intro.
QCoro::Task<bool> completeIntro(Container& c, Logger& log) {
    // The container and the logger are held by reference across the waits below, so both must
    // outlive the task.
    auto& analytics = c.get<AnalyticsController>();
    const auto& allowed = analytics.state();
    // Anything but a known "true" counts as turned off: a state without a value also leads to
    // disabling.
    if (!(allowed.hasValue() && allowed.value())) {
        log.info(QStringLiteral("disabling analytics per user request"));
        std::optional<std::pair<Failure, QString>> failed;
        try {
            const auto result = co_await analytics.disableAnalytics();
            if (!result) failed.emplace(result.error(), analytics.lastFailureTrace());
        } catch (...) {
            // currentFailure reads the exception being handled, so it is taken inside the handler;
            // the logging then serves both ways of failing.
            failed = currentFailure();
        }
        if (failed) log.error(QStringLiteral("could not disable analytics"), failed->first, failed->second);
    }
    try {
        co_await Preferences::introCompleted().get(c).update(true);
    } catch (...) {
        co_return false;
    }
    // Read back from the preference, so the answer is what it now holds and not merely that the
    // update did not throw.
    co_return Preferences::introCompleted().get(c).state();
}

}  // namespace

IntroPage::IntroPage(Container& container, QWidget* parent) : QWidget(parent), m_watch(this, container) {
    setObjectName(QStringLiteral("introPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("introScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->viewport()->setAutoFillBackground(false);
    // The column follows the width the scroll area leaves it.
    m_scroll->viewport()->installEventFilter(this);
    outer->addWidget(m_scroll);

    auto* content = new QWidget(m_scroll);
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(content);
    m_column->setObjectName(QStringLiteral("introColumn"));
    // Equal stretches on both sides keep the column in the middle once fitColumn caps its width.
    centring->addStretch(1);
    centring->addWidget(m_column, 0, Qt::AlignTop);
    centring->addStretch(1);
    m_scroll->setWidget(content);
    // The page shows through; set after setWidget, which turns it on.
    content->setAutoFillBackground(false);

    auto* column = new QVBoxLayout(m_column);
    column->setContentsMargins(0, 24, 0, 0);
    column->setSpacing(0);
    m_logo = new LogoView(m_column);
    column->addWidget(m_logo, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    m_banner = noteLabel(QStringLiteral("introBanner"), kBannerPx, m_column);
    m_banner->setTextFormat(Qt::PlainText);
    m_banner->setContentsMargins(16, 0, 16, 0);
    column->addWidget(m_banner);
    column->addSpacing(24);
    column->addWidget(new LocalePrefTile(container, m_column));
    column->addWidget(new EnableAnalyticsPrefTile(container, m_column));
    column->addSpacing(24);

    // The order fixes the indices used below and in m_focused: 0 is the terms line, 1 the credits
    // line, 2 the licence.
    const QString targets[] = {kTermsTarget, kSiteTarget, kLicenseTarget};
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        auto* target = new LinkFocusTarget(targets[i], m_column);
        // The stop sets no height limits of its own here, so it can grow with the wrapped label
        // laid inside it.
        target->setMinimumHeight(0);
        target->setMaximumHeight(QWIDGETSIZE_MAX);
        target->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        m_targets[i] = target;
        // Remembers the focus by index, then redraws, because the link colour is written into the
        // label's HTML and does not change by itself.
        connect(target, &LinkFocusTarget::focusedChanged, this, [this, i](bool focused) {
            m_focused[i] = focused;
            redrawLinks();
        });
        connect(target, &LinkFocusTarget::activated, this, &IntroPage::open);
    }
    // Each label is a child of its stop, so the stop covers the whole line of text.
    m_terms = noteLabel(QStringLiteral("introTerms"), kNotePx, m_targets[0]);
    m_credits = noteLabel(QStringLiteral("introCredits"), kNotePx, m_targets[1]);
    for (auto [label, target] : {std::pair{m_terms, m_targets[0]}, std::pair{m_credits, m_targets[1]}}) {
        label->setTextFormat(Qt::RichText);
        // The focus stops stand for the links; the labels take no focus.
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        label->setFocusPolicy(Qt::NoFocus);
        label->setContentsMargins(16, 0, 16, 0);
        // Mouse clicks come in here and keyboard activation through the stop's own signal; both
        // reach open with a link target.
        connect(label, &QLabel::linkActivated, this, &IntroPage::open);
        auto* holder = new QVBoxLayout(target);
        holder->setContentsMargins(0, 0, 0, 0);
        holder->addWidget(label);
    }
    // This stop has no label: the licence link stands in the credits line. Its fixed height leaves
    // blank room at the foot of the column.
    m_targets[2]->setFixedHeight(kLicenseSpace);
    column->addWidget(m_targets[0]);
    column->addSpacing(8);
    column->addWidget(m_targets[1]);
    column->addWidget(m_targets[2]);

    // A child of the page and not of the scrolled content, so it stays put while the column
    // scrolls; fitColumn places it, as no layout does.
    m_start = new FloatingActionButton(QStringLiteral("introStart"), QStringLiteral(":/assets/images/icons/rocket.svg"), this);
    connect(m_start, &QAbstractButton::clicked, this, &IntroPage::start);

    // Set up last, because the callback writes to the labels and Start and then measures them in
    // fitColumn.
    m_watch.watchValue<TranslationsNotifier>([this](const std::shared_ptr<const Translations>& t) {
        if (t) retranslate(*t);
    });
}

// An unknown target gives an empty URL, which open ignores.
QUrl IntroPage::pageOf(const QString& link) {
    const WebPages pages = WebPages::current();
    if (link == kTermsTarget) return pages.terms();
    if (link == kSiteTarget) return pages.site();
    if (link == kLicenseTarget) return pages.license();
    return {};
}

// Looks the stop up by its link and reads the flag at the same index; a target without a stop
// counts as not focused.
bool IntroPage::targetFocused(const QString& target) const {
    for (std::size_t i = 0; i < m_targets.size(); ++i)
        if (m_targets[i]->link() == target) return m_focused[i];
    return false;
}

// The texts are set before fitColumn runs, since Start's size hint depends on its text and its
// position on that size.
void IntroPage::retranslate(const Translations& t) {
    m_banner->setText(t.intro().banner());
    m_start->setText(t.common().start());
    m_start->setAccessibleName(t.common().start());
    redrawLinks();
    fitColumn();
}

void IntroPage::redrawLinks() {
    Container* c = m_watch.container();
    // Focus changes also lead here, so the container or the texts may be absent; the labels then
    // keep what they show.
    if (!c) return;
    const auto& state = c->get<TranslationsNotifier>().state();
    if (!state.hasValue() || !state.value()) return;
    const Translations& t = *state.value();
    // The theme's primary colour, and its tertiary one while the line holds
    // the focus.
    const QColor primary = palette().color(QPalette::Link);
    const QColor tertiary = AppTheme{}.lightTheme().scheme.tertiary;
    const QColor termsColor = m_focused[0] ? tertiary : primary;
    const QColor creditsColor = m_focused[1] ? tertiary : primary;
    m_terms->setText(t.intro().termsAndPolicyCaution(linkTo(kTermsTarget)).toHtml([&](const QString&) {
        return termsColor;
    }));
    // Both links of this line share one colour, which follows the site stop at index 1.
    m_credits->setText(t.intro().info(linkTo(kSiteTarget), linkTo(kLicenseTarget)).toHtml([&](const QString&) {
        return creditsColor;
    }));
}

// Sizes the column to the viewport, up to the maximum, and the logo to a share of that width, then
// places Start by hand. It must run again after a change of page size, viewport width or Start's
// text.
void IntroPage::fitColumn() {
    const int available = qMin(m_scroll->viewport()->width(), kMaxColumnWidth);
    m_column->setFixedWidth(available);
    const int side = static_cast<int>(available * kLogoShare);
    m_logo->setFixedSize(side, side);
    // Room under the last line, so the floating Start never covers it.
    const QSize start = m_start->sizeHint();
    m_start->resize(start);
    // Start sits at the trailing edge: on a page 800 wide, a button of 120 and a margin of 16
    // would put x at 664, or at 16 when the layout runs right to left.
    const int x = isRightToLeft() ? kStartMargin : width() - start.width() - kStartMargin;
    m_start->move(x, height() - start.height() - kStartMargin);
    m_start->raise();
}

void IntroPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitColumn();
}

bool IntroPage::eventFilter(QObject* watched, QEvent* event) {
    // The viewport can change width while the page does not, as when a vertical scroll bar
    // appears, so resizeEvent alone is not enough. The event is passed on, not consumed.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) fitColumn();
    return QWidget::eventFilter(watched, event);
}

void IntroPage::start() {
    if (m_starting) return;
    Container* c = m_watch.container();
    if (!c) return;
    // Set before the task starts, so a second press cannot begin another completion. After success
    // it stays set.
    m_starting = true;
    m_start->setBusy(true);
    runFor(this, completeIntro(*c, logger()), [this](bool completed) {
        // Completed: the router leaves this screen. Otherwise Start is
        // offered again with the reason.
        if (completed) return;
        m_starting = false;
        m_start->setBusy(false);
        // Asked for again after the wait, as the container may have gone meanwhile.
        Container* c = m_watch.container();
        if (!c) return;
        const auto& texts = c->get<TranslationsNotifier>().state();
        // Without loaded texts there is no message to show, but Start has already been given back.
        if (texts.hasValue() && texts.value())
            c->get<InAppNotificationController>().showErrorToast(texts.value()->errors().unexpected());
    });
}

void IntroPage::open(const QString& link) {
    const QUrl page = pageOf(link);
    if (page.isEmpty()) return;
    runFor(this, UriUtils::tryLaunch(page), [](bool) {});
}

}  // namespace quillon

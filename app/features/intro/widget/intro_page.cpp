/*
 * Lays out the intro screen and leaves the work of completing it to IntroCompletionNotifier, whose
 * state drives Start's busy look. Two text followers fill the page: one writes the link lines, the
 * other the banner and Start, and then fits the column. The link redraw is also kept as a
 * callback, which the focus stops call when focus moves. Links from mouse or keyboard meet in
 * open, which resolves the target through the service endpoints.
 */
#include "features/intro/widget/intro_page.hpp"

#include "core/widget/floating_action_button.hpp"
#include "core/widget/link_focus_stops.hpp"
#include "core/widget/logo_view.hpp"
#include "core/widget/open_page.hpp"
#include "core/widget/scroll_body.hpp"
#include "core/widget/texts_watch.hpp"
#include "core/widget/theme_colors.hpp"
#include "features/auth/data/service_endpoints_notifier.hpp"
#include "features/intro/notifier/intro_completion_notifier.hpp"
#include "features/settings/widget/enable_analytics_pref_tile.hpp"
#include "features/settings/widget/locale_pref_tile.hpp"
#include "gen/translations.hpp"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>

namespace quillon {

namespace {

constexpr int kBannerPx = 16;
constexpr int kNotePx = 12;
constexpr int kLicenseSpace = 88;

// Captures a copy of the link, because the builder outlives this call.
SpanBuilder linkTo(const QString& link) {
    return [link](QString text) { return TextSpan::linked(std::move(text), link); };
}

// Aligned to the top, so a label given more height than its text needs keeps the text at its upper
// edge.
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

}  // namespace

IntroPage::IntroPage(const HolderWatch& holders, QWidget* parent) : QWidget(parent), m_watch(this, holders) {
    setObjectName(QStringLiteral("introPage"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget(this);
    auto* centring = new QHBoxLayout(content);
    centring->setContentsMargins(0, 0, 0, 0);
    m_column = new QWidget(content);
    m_column->setObjectName(QStringLiteral("introColumn"));
    // The stretches share the spare width equally, which centres the column when the page is wider
    // than its maximum.
    centring->addStretch(1);
    centring->addWidget(m_column, 0, Qt::AlignTop);
    centring->addStretch(1);
    m_scroll = scrollBody(new QScrollArea(this), QStringLiteral("introScroll"), content);
    // The column follows the width the scroll area leaves it.
    m_scroll->viewport()->installEventFilter(this);
    outer->addWidget(m_scroll);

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
    column->addWidget(m_watch.make<LocalePrefTile>(m_column));
    column->addWidget(m_watch.make<EnableAnalyticsPrefTile>(m_column));
    column->addSpacing(24);

    // The order matters below: stop 0 wraps the terms line, 1 the credits line, and 2 is the
    // licence's.
    m_stops = std::make_unique<LinkFocusStops>(
        QStringList{kTermsTarget, kSiteTarget, kLicenseTarget}, m_column, [this] {
            // Empty until the text follower is set up at the end of the constructor, so a focus
            // change before that does nothing.
            if (m_redrawLinks) m_redrawLinks();
        },
        [this](const QString& link) { open(link); });
    for (std::size_t i = 0; i < m_stops->size(); ++i) {
        auto* target = m_stops->at(i);
        // Height limits are lifted so that a stop can follow its label as the text wraps onto more
        // lines.
        target->setMinimumHeight(0);
        target->setMaximumHeight(QWIDGETSIZE_MAX);
        target->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    }
    // The labels are children of their stops, and the layouts made below stretch each stop round
    // its line.
    m_terms = noteLabel(QStringLiteral("introTerms"), kNotePx, m_stops->at(0));
    m_credits = noteLabel(QStringLiteral("introCredits"), kNotePx, m_stops->at(1));
    for (auto [label, target] : {std::pair{m_terms, m_stops->at(0)}, std::pair{m_credits, m_stops->at(1)}}) {
        label->setTextFormat(Qt::RichText);
        // The focus stops stand for the links; the labels take no focus.
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        label->setFocusPolicy(Qt::NoFocus);
        // Clear of the stop's focus ring round it.
        label->setContentsMargins(16, LinkFocusTarget::kRingRoom, 16, LinkFocusTarget::kRingRoom);
        connect(label, &QLabel::linkActivated, this, &IntroPage::open);
        auto* holder = new QVBoxLayout(target);
        holder->setContentsMargins(0, 0, 0, 0);
        holder->addWidget(label);
    }
    // Blank room at the foot of the column; the licence link itself is written in the credits
    // line.
    m_stops->at(2)->setFixedHeight(kLicenseSpace);
    // Each ring goes round its line, halfway into the margin beside it; the
    // licence's stop is empty room, so its ring goes round its link's line.
    for (std::size_t i = 0; i < 2; ++i) m_stops->at(i)->setRingOn(m_stops->at(i), 8);
    m_stops->at(2)->setRingOn(m_stops->at(1), 8);
    column->addWidget(m_stops->at(0));
    column->addSpacing(8);
    column->addWidget(m_stops->at(1));
    column->addWidget(m_stops->at(2));

    // Its parent is the page, so it floats over the scroll area and does not scroll; fitColumn
    // gives it size and place.
    m_start = new FloatingActionButton(QStringLiteral("introStart"), QStringLiteral(":/assets/images/icons/rocket.svg"), this);
    connect(m_start, &QAbstractButton::clicked, this, &IntroPage::start);

    // m_starting mirrors the notifier and is not set by the press itself, so the button turns busy
    // and back with the completion.
    m_watch.watch<IntroCompletionNotifier>([this](IntroCompletionNotifier& completion) {
        m_starting = completion.starting();
        m_start->setBusy(m_starting);
    });
    // The links first: the column fits itself to them.
    m_redrawLinks = followTexts(m_watch, [this](const Translations& t) { redrawLinks(t); });
    followTexts(m_watch, [this](const Translations& t) { retranslate(t); });
}

// The page stays empty when the target is unknown or the callback does not run, and open then does
// nothing.
QUrl IntroPage::pageOf(const QString& link) const {
    QUrl page;
    m_watch.act<ServiceEndpointsNotifier>([&](ServiceEndpointsNotifier& endpoints) {
        const WebPages pages = endpoints.webPages();
        if (link == kTermsTarget) page = pages.terms();
        if (link == kSiteTarget) page = pages.site();
        if (link == kLicenseTarget) page = pages.license();
    });
    return page;
}

// Defined here because deleting m_stops through its unique_ptr needs the full LinkFocusStops type,
// which this file includes.
IntroPage::~IntroPage() = default;

bool IntroPage::targetFocused(const QString& target) const { return m_stops->focused(target); }

// Start's text goes in before fitColumn, which measures the button by its size hint. The link
// lines have their own follower.
void IntroPage::retranslate(const Translations& t) {
    m_banner->setText(t.intro().banner());
    m_start->setText(t.common().start());
    m_start->setAccessibleName(t.common().start());
    fitColumn();
}

void IntroPage::redrawLinks(const Translations& t) {
    // The theme's primary colour, and its tertiary one while the line's stop
    // holds the focus; the empty licence stop colours no link. The stops'
    // rings go round the lines.
    const ColorScheme& scheme = theme_colors::scheme();
    // Focus is read while the HTML is built, so the lines must be written again whenever it moves.
    const auto marked = [&](bool focused) { return focused ? scheme.tertiary : scheme.primary; };
    m_terms->setText(t.intro().termsAndPolicyCaution(linkTo(kTermsTarget)).toHtml([&](const QString&) {
        return marked(m_stops->focused(kTermsTarget));
    }));
    // The site and licence links get the same colour, decided by the site stop alone.
    m_credits->setText(t.intro().info(linkTo(kSiteTarget), linkTo(kLicenseTarget)).toHtml([&](const QString&) {
        return marked(m_stops->focused(kSiteTarget));
    }));
}

// Caps the column at its maximum width, makes the logo a square share of it, and puts Start in the
// lower trailing corner. For a viewport wider than the maximum, the rest is left to the stretches.
void IntroPage::fitColumn() {
    const int available = qMin(m_scroll->viewport()->width(), kMaxColumnWidth);
    m_column->setFixedWidth(available);
    const int side = static_cast<int>(available * kLogoShare);
    m_logo->setFixedSize(side, side);
    // Room under the last line, so the floating Start never covers it.
    const QSize start = m_start->sizeHint();
    m_start->resize(start);
    // Left to right, a page 600 wide with a button of 100 and a margin of 20 would give x = 480;
    // right to left, x is the margin itself.
    const int x = isRightToLeft() ? kStartMargin : width() - start.width() - kStartMargin;
    m_start->move(x, height() - start.height() - kStartMargin);
    m_start->raise();
}

// Start's place depends on the page's height too, which the viewport filter does not follow by
// width alone.
void IntroPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitColumn();
}

void IntroPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Start is placed by hand: it follows a switch of direction by itself.
    if (event->type() == QEvent::LayoutDirectionChange) fitColumn();
}

bool IntroPage::eventFilter(QObject* watched, QEvent* event) {
    // Catches a viewport that changes size while the page does not, for example when a scroll bar
    // takes some width. The event still goes on to the viewport.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize) fitColumn();
    return QWidget::eventFilter(watched, event);
}

// No guard is needed here: the notifier drops a start while a completion runs.
void IntroPage::start() {
    m_watch.act<IntroCompletionNotifier>([](IntroCompletionNotifier& completion) { completion.start(); });
}

void IntroPage::open(const QString& link) {
    const QUrl page = pageOf(link);
    if (!page.isEmpty()) openPage(this, m_watch, page);
}

}  // namespace quillon

/*
 * Builds the about screen: a header with title and version, a tile that checks for updates, and
 * tiles that open web pages. The constructor creates the widgets, then subscribes to the texts and
 * the update state, which fill them in and keep them current. A tap on the update tile only starts
 * a check; its outcome returns through the subscription to react, which compares it with the last
 * state seen and shows a toast or a dialog. The app info is looked up afresh wherever it is
 * needed, and each use copes with its absence.
 */
#include "features/about/widget/about_page.hpp"

#include "core/app_info/app_info.hpp"
#include "core/notification/in_app_notification_controller.hpp"
#include "core/router/dialog/dialog_notifier.hpp"
#include "core/widget/icon_button.hpp"
#include "core/widget/icon_view.hpp"
#include "core/widget/label.hpp"
#include "core/widget/logo_view.hpp"
#include "core/widget/open_page.hpp"
#include "core/widget/pref_tile.hpp"
#include "core/widget/progress_spinner.hpp"
#include "core/widget/texts_watch.hpp"
#include "core/widget/widget_task.hpp"
#include "features/about/model/about_update_reaction.hpp"
#include "features/about/widget/about_texts.hpp"
#include "features/app_update/notifier/app_update_notifier.hpp"
#include "features/auth/data/service_endpoints_notifier.hpp"
#include "gen/translations.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>

namespace quillon {

namespace {

constexpr int kAppTitlePx = 22;
constexpr int kVersionPx = 14;
constexpr int kSpinnerSide = 24;

}  // namespace

AboutPage::AboutPage(const HolderWatch& holders, std::function<void()> back, QWidget* parent)
    : PageScaffold(QStringLiteral("aboutPage"), std::move(back), parent), m_watch(this, holders) {
    m_menuButton = new IconButton(QStringLiteral("aboutMenu"), QStringLiteral(":/assets/images/icons/more_vert.svg"), this);
    auto* menu = new QMenu(m_menuButton);
    menu->setObjectName(QStringLiteral("aboutMenuList"));
    // Created without a text; retranslate sets it, and again for each new language.
    m_addToClipboard = menu->addAction(QString());
    m_addToClipboard->setObjectName(QStringLiteral("addToClipboard"));
    connect(m_addToClipboard, &QAction::triggered, this, &AboutPage::copyAppInfo);
    connect(m_menuButton, &QAbstractButton::clicked, this, [this, menu] {
        // Opens under the button, aligned to its end.
        const QSize size = menu->sizeHint();
        // Starts from the button's lower right corner. With the button at x = 300, 40 wide, and a
        // menu 160 wide, the menu goes to 340 - 160 = 180, so the right edges meet; right to left
        // it goes to 340 - 40 = 300, the button's left edge.
        QPoint at = m_menuButton->mapToGlobal(QPoint(m_menuButton->width(), m_menuButton->height()));
        at.rx() -= isRightToLeft() ? m_menuButton->width() : size.width();
        menu->popup(at);
        // Its one entry is lit at once, so Enter takes it without an arrow first.
        menu->setActiveAction(m_addToClipboard);
    });
    addAction(m_menuButton);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("aboutHeader"));
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(16, 16, 16, 24);
    headerRow->setSpacing(16);
    auto* logo = new LogoView(header);
    logo->setFixedSize(kLogoSide, kLogoSide);
    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    m_appTitle = new Label(header);
    m_appTitle->setObjectName(QStringLiteral("aboutAppTitle"));
    QFont titleFont = m_appTitle->font();
    titleFont.setPixelSize(kAppTitlePx);
    m_appTitle->setFont(titleFont);
    auto* version = new Label(header);
    version->setInk([](const ColorScheme& s) { return s.onSurfaceVariant; });
    m_version = version;
    m_version->setObjectName(QStringLiteral("aboutVersion"));
    QFont versionFont = m_version->font();
    versionFont.setPixelSize(kVersionPx);
    m_version->setFont(versionFont);
    names->addStretch(1);
    names->addWidget(m_appTitle);
    names->addWidget(m_version);
    names->addStretch(1);
    headerRow->addStretch(1);
    headerRow->addWidget(logo);
    headerRow->addLayout(names);
    headerRow->addStretch(1);
    body()->addWidget(header);

    m_updateSection = new QWidget(this);
    auto* updateColumn = new QVBoxLayout(m_updateSection);
    updateColumn->setContentsMargins(0, 0, 0, 0);
    updateColumn->setSpacing(0);
    m_update = new PrefTile(QStringLiteral("checkForUpdateTile"), m_updateSection);
    m_updateEnd = new QStackedWidget(m_update);
    m_updateEnd->setObjectName(QStringLiteral("updateEnd"));
    // A fixed size keeps the tile's layout still when the icon and the spinner change places.
    m_updateEnd->setFixedSize(kSpinnerSide, kSpinnerSide);
    // The icon becomes page 0 and the spinner page 1. The update watch below selects them by
    // index, so this order matters.
    m_updateEnd->addWidget(new IconView(QStringLiteral(":/assets/images/icons/update.svg")));
    auto* spinner = new ProgressSpinner(kSpinnerSide, kSpinnerSide / 8.0, &ColorScheme::primary);
    spinner->setObjectName(QStringLiteral("updateSpinner"));
    m_updateEnd->addWidget(spinner);
    m_update->setTrailing(m_updateEnd);
    connect(m_update, &QAbstractButton::clicked, this, &AboutPage::checkForUpdate);
    updateColumn->addWidget(m_update);
    updateColumn->addWidget(divider(m_updateSection));
    body()->addWidget(m_updateSection);

    const WebPages pages = m_watch.read<ServiceEndpointsNotifier>([](auto& endpoints) { return endpoints.webPages(); });
    PrefTile* site = addLink(QStringLiteral("websiteTile"), pages.site());
    // This title and the data collection one are constants, set once here. The terms and privacy
    // tiles are kept as members because retranslate has to reach them.
    site->setTitle(about_texts::kWebsite);
    site->setSubtitle(pages.siteName());
    m_terms = addLink(QStringLiteral("termsTile"), pages.terms());
    m_privacy = addLink(QStringLiteral("privacyTile"), pages.privacy());
    addLink(QStringLiteral("dataCollectionTile"), pages.dataCollection())->setTitle(about_texts::kDataCollection);
    body()->addStretch(1);
    // The body scrolls even when it all fits.
    scrollArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);

    // Placed after the tiles, since retranslate writes through m_terms, m_privacy and the header's
    // labels, which must exist by then.
    followTexts(m_watch, [this](const Translations& t) { retranslate(t); }, m_watch.keep<AppInfo>());
    m_watch.watch<AppUpdateNotifier>([this](AppUpdateNotifier& updates) {
        m_updateEnd->setCurrentIndex(updates.state().is<AppUpdateStateChecking>() ? 1 : 0);
        react(updates.state());
    });
}

// Tiles appear in the order of these calls, as each is appended to the body. The tile has no title
// yet; the caller or retranslate gives it one. The click handler holds its own copy of the
// address.
PrefTile* AboutPage::addLink(const QString& objectName, const QUrl& page) {
    auto* tile = new PrefTile(objectName, this);
    tile->setTrailing(new IconView(QStringLiteral(":/assets/images/icons/open_in_new.svg")));
    connect(tile, &QAbstractButton::clicked, this, [this, page] { openPage(this, m_watch, page); });
    body()->addWidget(tile);
    return tile;
}

void AboutPage::retranslate(const Translations& t) {
    setTitle(t.pages().about().title());
    m_addToClipboard->setText(t.common().addToClipboard());
    m_menuButton->setToolTip(t.common().addToClipboard());
    m_appTitle->setText(t.common().appTitle());
    m_update->setTitle(t.pages().about().checkForUpdate());
    m_terms->setTitle(t.pages().about().termsAndConditions());
    m_privacy->setTitle(t.pages().about().privacyPolicy());
    const auto info = appInfo();
    // Without app info the update section stays hidden, and so it does for any release kind but
    // the general one. The version label then keeps what it had.
    m_updateSection->setVisible(info && info->release == Release::general);
    if (info) m_version->setText(t.common().version() + QLatin1Char(' ') + info->presentVersion());
}

void AboutPage::react(const AppUpdateState& state) {
    // Stored before any return below, so the next comparison is with the latest state even if this
    // one goes unanswered. The first call finds m_seen empty, and a state already there when the
    // screen opens causes no toast.
    const auto previous = std::exchange(m_seen, state);
    // A toast is said once, in the language of the moment.
    const auto texts = currentTexts(m_watch);
    // Without texts the change is dropped, not put off: m_seen has already moved on.
    if (!texts) return;
    // Changes that happen while the screen is not shown pass unseen.
    const auto reaction = aboutUpdateReaction(previous, state, isVisible(), *texts);
    if (const auto* toast = std::get_if<UpdateToast>(&reaction)) {
        m_watch.act<InAppNotificationController>([&](InAppNotificationController& toasts) {
            if (toast->type == AlertType::success)
                toasts.showSuccessToast(toast->text);
            else
                toasts.showErrorToast(toast->text);
        });
    } else if (const auto* offer = std::get_if<UpdateOffer>(&reaction)) {
        const auto info = appInfo();
        // The dialog needs the current version, so without app info the offer is not shown.
        if (!info) return;
        m_watch.act<DialogNotifier>([&](DialogNotifier& dialogs) {
            runFor(this, dialogs.showNewVersion(false, info->presentVersion(), offer->release));
        });
    }
}

// The callback copies the value out. The result is empty while the state holds no value, and
// callers must check for that.
std::optional<AppInfoEntity> AboutPage::appInfo() const {
    std::optional<AppInfoEntity> info;
    m_watch.act<AppInfo>([&](AppInfo& app) {
        if (app.state().hasValue()) info = app.state().value();
    });
    return info;
}

void AboutPage::copyAppInfo() {
    // Without app info the clipboard keeps its content.
    if (const auto info = appInfo()) QGuiApplication::clipboard()->setText(info->format());
}

void AboutPage::checkForUpdate() {
    m_watch.act<AppUpdateNotifier>([this](AppUpdateNotifier& updates) {
        // The result is ignored here on purpose: the state watch set up in the constructor already
        // passes it to react, and handling it twice would repeat the toast.
        runFor(this, updates.check(), [](const AppUpdateState&) {});
    });
}

}  // namespace quillon

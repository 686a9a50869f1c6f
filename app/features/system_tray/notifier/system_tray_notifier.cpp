/*
 * Keeps the tray in step with the connection, the service mode, the proxy and the language. The
 * overrides renew the watches before handing over to the base class; build() waits for the
 * translations, computes a presentation and applies it only if it differs from m_shown. In the
 * other direction the tray's signals, connected once, start the tasks given in the links, and menu
 * keys are checked against m_shown.
 */
#include "features/system_tray/notifier/system_tray_notifier.hpp"

#include "core/localization/translations_notifier.hpp"
#include "core/utils/detached_task.hpp"
#include "features/connection/notifier/connection_notifier.hpp"
#include "features/proxy/notifier/active_proxy_notifier.hpp"
#include "features/settings/data/config_options.hpp"
#include "features/system_tray/data/tray_component.hpp"
#include "features/window/data/window_control.hpp"

namespace quillon {

SystemTrayNotifier::SystemTrayNotifier(Container& c, SystemTrayLinks links)
    : AsyncNotifier(c), m_links(std::move(links)) {}

QString SystemTrayNotifier::describeState() const {
    const auto& s = state();
    if (s.isLoading()) return QStringLiteral("loading");
    if (s.hasError()) return QStringLiteral("error: ") + s.error().toString();
    return m_shown ? m_shown->toolTip : QStringLiteral("shown");
}

void SystemTrayNotifier::created() {
    watchInputs();
    AsyncNotifier::created();
}

void SystemTrayNotifier::rebuild() {
    // The proxy is watched from the first time the mode leaves VPN on.
    watchInputs();
    AsyncNotifier::rebuild();
}

void SystemTrayNotifier::watchInputs() {
    watch<TranslationsNotifier>();
    const auto& mode = watch(ConfigOptions::serviceMode().get(container()));
    // The presentation ignores the delay in tun, so the proxy is left alone there; readInputs()
    // makes the same distinction.
    if (mode.state() != ServiceMode::tun) watch<ActiveProxyNotifier>();
    watch(connectionNotifierProvider(container()));
}

TrayPresentation::Inputs SystemTrayNotifier::readInputs() {
    Container& c = container();
    TrayPresentation::Inputs in;
    in.serviceMode = ConfigOptions::serviceMode().get(c).state();
    if (in.serviceMode != ServiceMode::tun) {
        const auto& proxy = c.get<ActiveProxyNotifier>().state();
        // Without a proxy value the delay stays 0, which outside tun shows an established
        // connection as connecting.
        if (proxy.hasValue()) in.delay = proxy.value().urlTestDelay;
    }
    const auto& status = connectionNotifierProvider(c).state();
    if (status.hasValue()) in.status = status.value();
    in.systemDark = m_links.systemDark && m_links.systemDark();
    return in;
}

Flow<std::shared_ptr<const Translations>> SystemTrayNotifier::translations() {
    auto catalogue = co_await container().get<TranslationsNotifier>().future();
    // Thrown on so that build() stops before it changes anything on the tray.
    if (!catalogue) throw FailureException(catalogue.error());
    co_return *catalogue;
}

FallibleFlow<bool> SystemTrayNotifier::build() {
    // Guarded because build() runs repeatedly, and a second connect would run each handler twice
    // per click.
    if (!m_listening) listen();
    const auto catalogue = co_await translations();
    // The inputs are read after the wait, so a change during it is already included.
    const TrayPresentation p = TrayPresentation::of(readInputs(), *catalogue);
    // The catalogue's loading and loaded states, or a delay that leaves the
    // picture as it is, change nothing on screen.
    if (m_shown == p) co_return true;
    TrayComponent& tray = *m_links.tray;
    tray.setIcon(p.iconPath);
    tray.setToolTip(p.toolTip);
    tray.setMenu(p.menu);
    if (m_links.window) m_links.window->setBadgeLabel(p.badge);
    // Stored only after the calls above: if one throws, the old value stays and the next build
    // does not take the new picture for one already shown.
    m_shown = p;
    co_return true;
}

void SystemTrayNotifier::listen() {
    m_listening = true;
    TrayComponent& tray = *m_links.tray;
    connect(&tray, &TrayComponent::iconPressed, this, [this] {
        if (m_links.showOrHide) detach(m_links.showOrHide());
    });
    connect(&tray, &TrayComponent::iconRightPressed, this, [this] { m_links.tray->popUpMenu(); });
    connect(&tray, &TrayComponent::menuItemClicked, this, &SystemTrayNotifier::menuItemClicked);
}

void SystemTrayNotifier::menuItemClicked(const QString& key) {
    if (!m_shown) return;
    const auto& menu = m_shown->menu;
    // Only keys of the last fully applied menu count; separators are left out, as their key is
    // empty.
    const auto item = std::find_if(menu.begin(), menu.end(),
                                   [&](const TrayMenuItem& i) { return !i.separator && i.key == key; });
    if (item == menu.end()) return;
    if (key == QStringLiteral("connection") && m_links.toggleConnection)
        detach(m_links.toggleConnection());
    else if (key == QStringLiteral("quit") && m_links.exit)
        detach(m_links.exit());
}

}  // namespace quillon

/*
 * Drives a QSystemTrayIcon and its menu of three entries, both created on demand by icon(). The
 * setters check for a tray host first and throw without one, so neither object is made in vain.
 * Menu choices and icon activations come back as the base class's signals, the latter through the
 * click policy. After destroy() the host check fails, which keeps the icon from being made again.
 */
#include "features/system_tray/data/qt_system_tray.hpp"

#include "core/model/failure.hpp"

#include <QGuiApplication>
#include <QStyleHints>

namespace quillon {

// Reads the double-click interval once, so a QGuiApplication must exist by now.
QtSystemTray::QtSystemTray(QObject* parent)
    : TrayComponent(parent),
      m_clicks(
          std::chrono::milliseconds(QGuiApplication::styleHints()->mouseDoubleClickInterval())) {}

QSystemTrayIcon& QtSystemTray::icon() {
    if (m_icon) return *m_icon;
    m_menu = std::make_unique<QMenu>();
    m_icon = std::make_unique<QSystemTrayIcon>();
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    // Connection, separator, quit: what every state of the menu holds.
    for (int i = 0; i < 3; ++i) {
        QAction* action = i == 1 ? m_menu->addSeparator() : m_menu->addAction(QString());
        m_entries.emplace_back(action, QString());
        // The key is looked up when the action triggers, because setMenu() changes it later; an
        // entry with an empty key stays silent.
        connect(action, &QAction::triggered, this, [this, action] {
            for (const auto& [entry, key] : m_entries)
                if (entry == action && !key.isEmpty()) Q_EMIT menuItemClicked(key);
        });
    }
    // setContextMenu() takes no ownership: m_menu is declared before m_icon so that it is
    // destroyed after it.
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, &QtSystemTray::activated);
    return *m_icon;
}

QtSystemTray::~QtSystemTray() = default;

bool QtSystemTray::available() const {
    return !m_destroyed && QSystemTrayIcon::isSystemTrayAvailable();
}

void QtSystemTray::requireHost() const {
    if (!available()) throw FailureException(PlainError{QStringLiteral("no system tray")});
}

void QtSystemTray::setIcon(const QString& assetPath) {
    requireHost();
    icon().setIcon(QIcon(QStringLiteral(":/") + assetPath));
    m_icon->show();
}

void QtSystemTray::setToolTip(const QString& text) {
    requireHost();
    icon().setToolTip(text);
}

void QtSystemTray::setMenu(const std::vector<TrayMenuItem>& items) {
    requireHost();
    icon();
    // Entries beyond the items are hidden; a longer list is cut.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        auto& [action, key] = m_entries[i];
        if (i >= items.size()) {
            action->setVisible(false);
            // Cleared so that the hidden entry no longer stands for its former key.
            key.clear();
            continue;
        }
        const TrayMenuItem& item = items[i];
        action->setVisible(true);
        action->setSeparator(item.separator);
        action->setText(item.label);
        action->setEnabled(item.enabled);
        key = item.key;
    }
}

void QtSystemTray::destroy() {
    // Set before the early return, so an icon that was never made cannot be created later either.
    m_destroyed = true;
    if (!m_icon) return;
    m_icon->hide();
    m_icon.reset();
}

void QtSystemTray::activated(QSystemTrayIcon::ActivationReason reason) {
    using A = TrayClickPolicy::Activation;
    const A activation = reason == QSystemTrayIcon::Trigger       ? A::click
                         : reason == QSystemTrayIcon::DoubleClick ? A::doubleClick
                         : reason == QSystemTrayIcon::Context     ? A::context
                                                                  : A::other;
    if (activation == A::context) {
        Q_EMIT iconRightPressed();
        return;
    }
    if (m_clicks.acceptClick(activation, std::chrono::steady_clock::now())) Q_EMIT iconPressed();
}

}  // namespace quillon

#include "features/system_tray/notifier/system_tray_notifier.hpp"

#include "core/localization/translations_notifier.hpp"
#include "features/connection/model/connection_status.hpp"
#include "gen/translations.hpp"

#include <QPainter>
#include <QPixmap>
#include <QPointer>

namespace quillon {

namespace {

// Until the tray's own images arrive: a plain round mark.
QIcon plainMark() {
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6E, 0x8B, 0xFF));
    p.drawEllipse(QRectF(4, 4, 28, 28));
    return QIcon(pixmap);
}

}  // namespace

SystemTrayNotifier::SystemTrayNotifier(Container& c, TrayAvailable available)
    : AsyncNotifier(c), m_available(std::move(available)) {}

SystemTrayNotifier::~SystemTrayNotifier() = default;

QString SystemTrayNotifier::describeState() const {
    if (state().isLoading()) return QStringLiteral("loading");
    if (state().hasError()) return state().error().toString();
    return QStringLiteral("shown");
}

Fallible<bool> SystemTrayNotifier::build() {
    QPointer<SystemTrayNotifier> self(this);
    auto texts = co_await watch<TranslationsNotifier>().future();
    if (!self) co_return fail(PlainError{QStringLiteral("tray released")});
    if (!texts) co_return fail(texts.error());
    if (!m_available())
        co_return fail(PlainError{QStringLiteral("the desktop has no system tray")});
    if (!m_icon) m_icon = std::make_unique<QSystemTrayIcon>(plainMark());
    const ConnectionStatus disconnected{ConnectionStatus::Disconnected{}};
    m_icon->setToolTip(QStringLiteral("Quillon - ") + disconnected.present(**texts));
    m_icon->show();
    co_return true;
}

}  // namespace quillon

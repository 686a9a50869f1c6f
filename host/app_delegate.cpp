/*
 * Carries out the launch policy: the bundle path is cleaned and tested, and the launch then either
 * ends in a warning and the terminate callback or goes on to ask for notification permission.
 */
#include "app_delegate.hpp"

#include <QDir>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

namespace quillon {

QString AppDelegate::standardisedPath(const QString& path) {
    return QDir::cleanPath(path);
}

bool AppDelegate::isOnDiskImage(const QString& bundlePath) {
    // Cleaning comes first, so "/Applications/../Volumes/Q/Quillon.app" is caught as well. The
    // closing slash keeps a folder such as "/VolumesOld" from matching.
    return standardisedPath(bundlePath).startsWith(QStringLiteral("/Volumes/"));
}

void AppDelegate::applicationDidFinishLaunching() {
    const QString path = standardisedPath(m_bundlePath);
    if (isOnDiskImage(path)) {
        m_log.line(QStringLiteral("refusing to run from disk image: ") + path);
        QMessageBox box;
        box.setIcon(QMessageBox::Warning);
        box.setText(QStringLiteral("Quillon запущено неправильно"));
        box.setInformativeText(
            QStringLiteral("Для работы VPN и системного расширения macOS распакуйте приложение "
                           "в папку Applications и запускайте Quillon только оттуда."));
        box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
        // Blocks until the dialog is closed, so termination starts only after the user has had the
        // message on screen.
        box.exec();
        if (m_terminate) m_terminate();
        return;
    }
    m_notifications.requestAuthorization(
        {.badge = true, .sound = false, .alert = true}, [](bool, std::optional<QString> error) {
            // The granted flag is ignored: a refusal that comes without an error leaves no output.
            if (!error) return;
            const QByteArray line =
                "Error requesting notification authorization: " + error->toUtf8() + '\n';
            std::fputs(line.constData(), stdout);
            std::fflush(stdout);
        });
}

}  // namespace quillon

/*
 * Works out whether the environment points at the user's own account service, and keeps the three
 * address variables in step with its port. isGiven() comes first, as prepare() relies on the port
 * it checked. Once ensure() has returned the port that answers, use() rewrites the variables if
 * that port is another one.
 */
#include "local_account_service.hpp"

#include "local_service.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

namespace quillon {
namespace {

// addresses() relies on this order: the API base comes first and alone gets a path.
const char* const kNames[] = {"QUILLON_API_BASE", "QUILLON_WEB_BASE", "QUILLON_CONFIG_BASE"};

QUrl givenApi() {
    return QUrl(qEnvironmentVariable(kNames[0]).trimmed());
}

}  // namespace

QString LocalAccountService::standardFolder() {
    const QString home = qEnvironmentVariable("QUILLON_HOME");
    if (!home.isEmpty()) return QDir::cleanPath(home + QStringLiteral("/support"));
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // An empty location stays empty instead of becoming "/Quillon" at the root; isGiven() and
    // ensure() take an empty folder as none.
    return data.isEmpty() ? QString() : QDir::cleanPath(data + QStringLiteral("/Quillon"));
}

QString LocalAccountService::standardProgram() {
    // Before the application object exists, the program's own path is the
    // kernel's word.
    const QString self = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return QFileInfo(self).absolutePath() + QStringLiteral("/quillon-account-service");
}

bool LocalAccountService::isGiven() const {
    const QUrl api = givenApi();
    if (m_folder.isEmpty() || api.scheme() != QLatin1String("http") ||
        api.host() != QLatin1String("127.0.0.1") || api.port() <= 0)
        return false;
    return service::LocalService(QFile::encodeName(m_folder).toStdString()).isOwnPort(api.port());
}

std::optional<int> LocalAccountService::ensure() const {
    if (m_folder.isEmpty()) return std::nullopt;
    return service::LocalService(QFile::encodeName(m_folder).toStdString())
        .ensure(QFile::encodeName(m_program).toStdString());
}

QStringList LocalAccountService::addresses(int port) {
    const QString origin = QStringLiteral("http://127.0.0.1:%1").arg(port);
    return {QString::fromLatin1(kNames[0]) + u'=' + origin + QStringLiteral("/api/v1"),
            QString::fromLatin1(kNames[1]) + u'=' + origin,
            QString::fromLatin1(kNames[2]) + u'=' + origin};
}

// Needs an API address with a port, which isGiven() has checked. Variables that already have a
// value keep it.
void LocalAccountService::prepare() {
    const QUrl api = givenApi();
    for (const QString& assignment : addresses(api.port())) {
        const QByteArray name = assignment.section(u'=', 0, 0).toLatin1();
        if (qEnvironmentVariableIsEmpty(name.constData()))
            qputenv(name.constData(), assignment.section(u'=', 1).toUtf8());
    }
}

void LocalAccountService::use(int port) {
    // Only the API port is compared; when it differs, all three variables are overwritten, even
    // those prepare() left alone.
    if (givenApi().port() == port) return;
    for (const QString& assignment : addresses(port))
        qputenv(assignment.section(u'=', 0, 0).toLatin1().constData(),
                assignment.section(u'=', 1).toUtf8());
}

}  // namespace quillon

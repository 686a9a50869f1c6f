#include "single_instance.hpp"

#include "host_log.hpp"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QUrl>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillon {
namespace {

const QString kSocketName = QStringLiteral("instance.sock");
const QByteArray kAck = QByteArrayLiteral("ok\n");

HostLog log() { return HostLog(QStringLiteral("SingleInstance")); }

bool sameUser(QLocalSocket* socket) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    const auto fd = socket->socketDescriptor();
    if (fd < 0 || getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == getuid();
}

}  // namespace

QString SingleInstance::defaultFolder() {
    const QString home = qEnvironmentVariable("QUILLON_HOME");
    if (!home.isEmpty()) return home + QStringLiteral("/run");
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) return runtime + QStringLiteral("/quillon");
    return QDir::tempPath() + QStringLiteral("/quillon-%1").arg(getuid());
}

SingleInstance::SingleInstance(QString folder, QObject* parent)
    : QObject(parent), m_folder(std::move(folder)) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::socketPath() const { return m_folder + QLatin1Char('/') + kSocketName; }

bool SingleInstance::safeFolder(bool create) const {
    const QByteArray path = QFile::encodeName(m_folder);
    if (create && ::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        log().line(QStringLiteral("cannot make the instance folder %1").arg(m_folder));
        return false;
    }
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0) return false;
    // Only a real folder of ours that nobody else can enter.
    if (!S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
        log().line(QStringLiteral("the instance folder %1 is not private to this user").arg(m_folder));
        return false;
    }
    return true;
}

bool SingleInstance::handOver(const QString& link, std::chrono::milliseconds timeout) {
    if (!safeFolder(false)) return false;
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(int(timeout.count()))) return false;
    socket.write(link.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(int(timeout.count()))) return false;
    QByteArray answer;
    while (answer.size() < kAck.size() && socket.waitForReadyRead(int(timeout.count())))
        answer += socket.readAll();
    return answer.startsWith(kAck);
}

bool SingleInstance::listen() {
    if (!safeFolder(true)) return false;
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(socketPath())) {
        // Left behind by a program that ended without closing it: nobody
        // answered the hand-over, so nobody listens on it.
        QLocalServer::removeServer(socketPath());
        if (!m_server->listen(socketPath())) {
            log().line(QStringLiteral("cannot listen for later starts: ") + m_server->errorString());
            return false;
        }
    }
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(socket)) {
            log().line(QStringLiteral("refused a connection from another user"));
            socket->abort();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket) {
    if (socket->property("done").toBool()) return;
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > kMaxMessage) {
            log().line(QStringLiteral("dropped an over-long message of a later start"));
            socket->abort();
        }
        return;
    }
    socket->setProperty("done", true);
    const QString text = QString::fromUtf8(socket->readLine(kMaxMessage + 1)).trimmed();
    socket->write(kAck);
    socket->disconnectFromServer();
    if (text.isEmpty()) {
        log().line(QStringLiteral("started again without a link"));
        return;
    }
    if (auto link = checkedLink(text)) Q_EMIT linkReceived(*link);
}

std::optional<QString> SingleInstance::linkArgument(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i].startsWith(QLatin1Char('-'))) continue;
        return checkedLink(arguments[i]);
    }
    return std::nullopt;
}

std::optional<QString> SingleInstance::checkedLink(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty()) {
        // Nothing of it is logged: it may carry a token all the same.
        log().line(QStringLiteral("warning: dropped a link that does not parse"));
        return std::nullopt;
    }
    log().line(QStringLiteral("deep link [%1]").arg(loggable(text)));
    return text;
}

QString SingleInstance::loggable(const QString& link) {
    return QUrl(link).toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

}  // namespace quillon

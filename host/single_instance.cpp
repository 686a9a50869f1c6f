#include "single_instance.hpp"

#include "host_log.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QUrl>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <thread>

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const QString kSocketName = QStringLiteral("instance.sock");
const QString kLockName = QStringLiteral("instance.lock");
const QByteArray kAck = QByteArrayLiteral("ok\n");
const QByteArray kTooLong = QByteArrayLiteral("too-long\n");
constexpr milliseconds kConnectLimit{1000};
constexpr milliseconds kWaitSlice{250};
constexpr milliseconds kRetryPause{100};

milliseconds left(Clock::time_point deadline) {
    return std::max(milliseconds(0),
                    std::chrono::duration_cast<milliseconds>(deadline - Clock::now()));
}

HostLog log() { return HostLog(QStringLiteral("SingleInstance")); }

bool sameUser(QLocalSocket* socket) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    const auto fd = socket->socketDescriptor();
    if (fd < 0 || getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == getuid();
}

// The other end has closed its side.
bool hungUp(QLocalSocket* socket) {
    if (socket->state() != QLocalSocket::ConnectedState) return true;
    pollfd peer{int(socket->socketDescriptor()), POLLRDHUP, 0};
    return ::poll(&peer, 1, 0) == 1 && (peer.revents & (POLLRDHUP | POLLHUP)) != 0;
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

QString SingleInstance::lockPath() const { return m_folder + QLatin1Char('/') + kLockName; }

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

SingleInstance::Claim SingleInstance::claim(const QString& link,
                                            std::chrono::milliseconds patience) {
    if (!safeFolder(true)) return Claim::Instance;
    const QByteArray message = link.toUtf8() + '\n';
    const auto deadline = Clock::now() + patience;
    for (;;) {
        if (tryLock()) {
            listen();
            return Claim::Instance;
        }
        if (!m_lock) return Claim::Instance;
        switch (handOver(message, deadline)) {
        case Answer::Taken: return Claim::HandedOver;
        case Answer::TooLong: return Claim::TooLong;
        case Answer::None: return Claim::NoAnswer;
        case Answer::Unreachable: break;
        }
        // Not listening yet (still starting), or it ended meanwhile: the lock
        // tells which at the next turn.
        if (Clock::now() >= deadline) return Claim::NoAnswer;
        std::this_thread::sleep_for(std::min(kRetryPause, left(deadline)));
    }
}

bool SingleInstance::tryLock() {
    if (!m_lock) {
        m_lock = std::make_unique<QLockFile>(lockPath());
        // Never stale by age: only a holder that no longer runs loses it.
        m_lock->setStaleLockTime(0);
    }
    if (m_lock->tryLock(0)) return true;
    // A lock naming this very process, which holds none: left by an earlier
    // run that had the same process id (as in a fresh process namespace). The
    // check by process id cannot tell; the file lock a holder keeps can.
    qint64 pid = 0;
    if (m_lock->error() == QLockFile::LockFailedError && m_lock->getLockInfo(&pid, nullptr, nullptr) &&
        pid == QCoreApplication::applicationPid() && m_lock->removeStaleLockFile() &&
        m_lock->tryLock(0))
        return true;
    if (m_lock->error() != QLockFile::LockFailedError) {
        log().line(QStringLiteral("cannot take the instance lock %1; running alone").arg(lockPath()));
        m_lock.reset();
    }
    return false;
}

SingleInstance::Answer SingleInstance::handOver(const QByteArray& message, Clock::time_point deadline) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(int(std::min(kConnectLimit, left(deadline)).count())))
        return Answer::Unreachable;
    socket.write(message);
    // Waits on this one connection rather than sending the link again: the
    // running instance takes what is sent once it resumes.
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (Clock::now() >= deadline) return Answer::None;
        const bool more = socket.waitForReadyRead(int(std::min(kWaitSlice, left(deadline)).count()));
        answer += socket.readAll();
        if (!more && socket.state() == QLocalSocket::UnconnectedState && !answer.contains('\n'))
            return Answer::Unreachable;
    }
    if (answer.startsWith(kAck)) return Answer::Taken;
    if (answer.startsWith(kTooLong)) return Answer::TooLong;
    return Answer::Unreachable;
}

bool SingleInstance::listen() {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // This start holds the lock, so a socket still here was left by a program
    // that has ended.
    QLocalServer::removeServer(socketPath());
    if (!m_server->listen(socketPath())) {
        log().line(QStringLiteral("cannot listen for later starts: ") + m_server->errorString());
        return false;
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
        // Room for one line at the limit and one byte more: memory stays bounded
        // whatever a sender writes.
        socket->setReadBufferSize(kMaxMessage + 2);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket) {
    if (socket->property("done").toBool()) return;
    QByteArray line;
    if (socket->canReadLine()) line = socket->readLine();
    else if (socket->bytesAvailable() <= kMaxMessage) return;  // more to come
    socket->setProperty("done", true);
    if (line.isEmpty() || line.size() - 1 > kMaxMessage) {
        // Passing on a part would be another link than the one sent; nothing
        // of it is logged, it may carry a token.
        log().line(QStringLiteral("warning: dropped a message of a later start longer than %1 bytes")
                       .arg(kMaxMessage));
        socket->write(kTooLong);
        socket->disconnectFromServer();
        return;
    }
    socket->write(kAck);
    const bool senderGone = hungUp(socket);
    socket->disconnectFromServer();
    if (senderGone) {
        // It gave up waiting (this program was stopped or busy) and told its
        // user the link was not passed on.
        log().line(QStringLiteral("dropped the message of a later start that stopped waiting"));
        return;
    }
    Q_EMIT startedAgain();
    const QString text = QString::fromUtf8(line).trimmed();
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

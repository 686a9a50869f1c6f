#include "single_instance.hpp"

#include "host_log.hpp"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QUrl>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <thread>

namespace quillon {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const QString kRunFolder = QStringLiteral("run");
const QString kSocketName = QStringLiteral("instance.sock");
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

// The toolkit's own options that take the next argument as their value (it
// takes them out of the arguments only once it is up, after the link is read).
bool takesValue(const char* option) {
    static const char* const kWithValue[] = {
        "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
        "qwindowicon", "qwindowtitle", "geometry", "title", "icon", "display", "name",
        "session", "style", "stylesheet"};
    std::string_view name(option);
    name.remove_prefix(name.starts_with("--") ? 2 : 1);
    return std::any_of(std::begin(kWithValue), std::end(kWithValue),
                       [&](const char* known) { return name == known; });
}

bool sameUser(QLocalSocket* socket) {
    ucred peer{};
    socklen_t size = sizeof(peer);
    const auto fd = socket->socketDescriptor();
    if (fd < 0 || getsockopt(int(fd), SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0) return false;
    return peer.uid == getuid();
}

// The other end has closed the connection. One that only ended its input
// (shutdown for writing, as socat and nc -N do) still waits for the answer.
bool gone(QLocalSocket* socket) {
    if (socket->state() != QLocalSocket::ConnectedState) return true;
    pollfd peer{int(socket->socketDescriptor()), 0, 0};
    return ::poll(&peer, 1, 0) == 1 && (peer.revents & POLLHUP) != 0;
}

// Written at once: input that ends next closes the socket, and with it what
// is still waiting to be written.
void answer(QLocalSocket* socket, const QByteArray& text) {
    socket->write(text);
    socket->flush();
    socket->disconnectFromServer();
}

QString lastError() { return QString::fromLocal8Bit(std::strerror(errno)); }

// Any missing folder on the way is made private (the data set's own folders
// are).
void makeParents(const QString& folder) {
    QString sofar;
    const QString parent = QDir::cleanPath(QFileInfo(folder).absolutePath());
    for (const QString& part : parent.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        sofar += QLatin1Char('/') + part;
        ::mkdir(QFile::encodeName(sofar).constData(), 0700);
    }
}

bool made(const QString& folder) {
    makeParents(folder);
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) == 0 || errno == EEXIST) return true;
    log().line(QStringLiteral("cannot make the folder %1: %2").arg(folder, lastError()));
    return false;
}

// Only a real folder of ours that nobody else can enter; made so when missing.
bool privateFolder(const QString& folder) {
    if (!made(folder)) return false;
    struct stat st {};
    if (::lstat(QFile::encodeName(folder).constData(), &st) != 0 || !S_ISDIR(st.st_mode) ||
        st.st_uid != getuid() || (st.st_mode & 077) != 0) {
        log().line(QStringLiteral("the instance folder %1 is not private to this user").arg(folder));
        return false;
    }
    return true;
}

}  // namespace

QString SingleInstance::defaultDataFolder() {
    const QString home = qEnvironmentVariable("QUILLON_HOME");
    if (!home.isEmpty()) return home;
    // Where the library keeps its data (its application-support folder);
    // without one there is no data set, and no folder to lock.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return data.isEmpty() ? QString() : data + QStringLiteral("/Quillon");
}

SingleInstance::SingleInstance(QString dataFolder, QObject* parent)
    : QObject(parent), m_dataFolder(std::move(dataFolder)) {}

SingleInstance::~SingleInstance() {
    // The socket goes before the lock: a start that takes the lock next
    // listens on the same path, and closing removes the file there (reached
    // through the folder's descriptor, still open here).
    delete m_server;
    if (m_dataFolderFd >= 0) ::close(m_dataFolderFd);
}

QString SingleInstance::folder() const { return m_dataFolder + QLatin1Char('/') + kRunFolder; }

QString SingleInstance::socketPath() const { return folder() + QLatin1Char('/') + kSocketName; }

bool SingleInstance::listening() const { return m_server && m_server->isListening(); }

SingleInstance::Claim SingleInstance::claim(const QString& link,
                                            std::chrono::milliseconds patience) {
    if (!openDataFolder()) return Claim::NoFolder;
    if (!privateFolder(folder())) {
        m_unfitFolder = folder();
        return Claim::NoFolder;
    }
    Lock lock = tryLock();
    if (lock == Lock::Failed) {
        m_unfitFolder = m_dataFolder;
        return Claim::NoFolder;
    }
    const QByteArray message = link.toUtf8() + '\n';
    const auto deadline = Clock::now() + patience;
    for (;;) {
        if (lock == Lock::Taken) {
            listen();
            return Claim::Instance;
        }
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
        lock = tryLock();
    }
}

// The data set's folder, as the one thing whose lock decides: a file or
// folder inside it can be removed while the program runs, and a start after
// that would find it free. Made private to this user like the library's own
// folders, so nobody else can open it and hold its lock.
bool SingleInstance::openDataFolder() {
    if (m_dataFolderFd >= 0) return true;
    m_unfitFolder = m_dataFolder;
    if (m_dataFolder.isEmpty() || !made(m_dataFolder)) return false;
    const int fd = ::open(QFile::encodeName(m_dataFolder).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_uid != getuid() ||
        ((st.st_mode & 077) != 0 && ::fchmod(fd, st.st_mode & 0700) != 0)) {
        log().line(QStringLiteral("the data folder %1 cannot be made private to this user%2")
                       .arg(m_dataFolder, fd < 0 ? QStringLiteral(": ") + lastError() : QString()));
        if (fd >= 0) ::close(fd);
        return false;
    }
    m_dataFolderFd = fd;
    m_unfitFolder.clear();
    return true;
}

// Only the kernel's lock counts, which a process loses when it ends however
// it ends, and which no process id reused since can fake.
SingleInstance::Lock SingleInstance::tryLock() {
    if (::flock(m_dataFolderFd, LOCK_EX | LOCK_NB) == 0) return Lock::Taken;
    if (errno == EWOULDBLOCK || errno == EINTR) return Lock::Held;
    log().line(QStringLiteral("cannot lock the data folder %1: %2").arg(m_dataFolder, lastError()));
    return Lock::Failed;
}

// Through the data folder's descriptor: a local socket's address holds 107
// bytes, far fewer than a data folder's path may have.
QString SingleInstance::socketAddress() const {
    return QStringLiteral("/proc/self/fd/%1/%2/%3").arg(m_dataFolderFd).arg(kRunFolder, kSocketName);
}

SingleInstance::Answer SingleInstance::handOver(const QByteArray& message, Clock::time_point deadline) {
    QLocalSocket socket;
    socket.connectToServer(socketAddress());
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
    if (!m_server) {
        m_server = new QLocalServer(this);
        m_server->setSocketOptions(QLocalServer::UserAccessOption);
        connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
    }
    // This start holds the lock, so a socket still here was left by a program
    // that has ended.
    QLocalServer::removeServer(socketAddress());
    if (!m_server->listen(socketAddress())) {
        log().line(QStringLiteral("cannot listen for later starts on %1: %2")
                       .arg(socketPath(), m_server->errorString()));
        return false;
    }
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, &SingleInstance::keepListening);
    }
    if (!m_watcher->directories().contains(folder())) m_watcher->addPath(folder());
    return true;
}

// run/, or the socket in it, was removed while the program runs: the lock is
// still this program's, and a later start would find nobody to hand over to.
void SingleInstance::keepListening() {
    struct stat st {};
    if (::lstat(QFile::encodeName(socketPath()).constData(), &st) == 0 && S_ISSOCK(st.st_mode)) return;
    log().line(QStringLiteral("the socket for later starts was removed, listening again"));
    m_server->close();
    if (privateFolder(folder())) listen();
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
        answer(socket, kTooLong);
        return;
    }
    if (gone(socket)) {
        // It gave up waiting (this program was stopped or busy) and told its
        // user the link was not passed on.
        log().line(QStringLiteral("dropped the message of a later start that stopped waiting"));
        socket->disconnectFromServer();
        return;
    }
    Q_EMIT startedAgain();
    const QByteArray text = line.trimmed();
    if (text.isEmpty()) {
        log().line(QStringLiteral("started again without a link"));
        answer(socket, kAck);
        return;
    }
    const auto link = checkedUtf8Link(text);
    // Only a link taken is acknowledged.
    answer(socket, link ? kAck : QByteArray());
    if (link) Q_EMIT linkReceived(*link);
}

int SingleInstance::linkArgumentAt(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') return i;
        if (takesValue(argv[i])) ++i;
    }
    return 0;
}

std::optional<QString> SingleInstance::takeLinkArgument(int argc, char** argv) {
    const int at = linkArgumentAt(argc, argv);
    if (at == 0) return std::nullopt;
    char* argument = argv[at];
    const std::size_t size = std::strlen(argument);
    const auto link = checkedUtf8Link(QByteArrayView(argument, qsizetype(size)));
    std::memset(argument, 0, size);
    return link;
}

std::optional<QString> SingleInstance::checkedUtf8Link(QByteArrayView bytes) {
    if (!bytes.isValidUtf8()) {
        // Read with replacement characters it would be another link.
        log().line(QStringLiteral("warning: dropped a link that does not parse"));
        return std::nullopt;
    }
    return checkedLink(QString::fromUtf8(bytes));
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

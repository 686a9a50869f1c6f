#include "core/db/db.hpp"

#include "core/directories/app_directories.hpp"
#include "core/model/failure.hpp"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <mutex>

namespace quillon {

namespace {

// SQLite's own temporary files go to the system's temporary folder. Set
// once, before the first connection of the process.
void useSystemTemporaryDirectory() {
    static std::once_flag once;
    std::call_once(once, [] {
        const QByteArray temp = QDir::tempPath().toUtf8();
        sqlite3_temp_directory = sqlite3_mprintf("%s", temp.constData());
    });
}

// A new file is private to the user; SQLite's journal files take the same
// mode from it.
void createPrivateFile(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return;
    }
    if (errno != EEXIST)
        throw FailureException(PlainError{QStringLiteral("could not create %1: %2")
                                              .arg(path, QString::fromLocal8Bit(strerror(errno)))});
}

}  // namespace

namespace {

DbWorker::Opener opener(QString directory, std::optional<Failure> unnamed) {
    return [directory = std::move(directory), unnamed = std::move(unnamed)]() -> Connection {
        if (unnamed) throw FailureException(*unnamed);
        return Db::openFile(directory);
    };
}

DbWorker::Opener applicationOpener() {
    auto directory = AppDirectories::resolveDatabaseDirectory();
    if (!directory) return opener({}, directory.error());
    return opener(*directory, std::nullopt);
}

}  // namespace

Db::Db(Container& container)
    : Holder(container), m_worker(std::make_unique<DbWorker>(applicationOpener())) {}

Db::Db(Container& container, QString directory)
    : Holder(container),
      m_worker(std::make_unique<DbWorker>(opener(std::move(directory), std::nullopt))) {}

Db::~Db() {
    m_worker.reset();
}

Connection Db::openFile(const QString& directory) {
    useSystemTemporaryDirectory();
    if (!QDir().mkpath(directory))
        throw FailureException(
            PlainError{QStringLiteral("could not create directory %1").arg(directory)});
    const QString path = QDir(directory).filePath(QString::fromLatin1(fileName));
    createPrivateFile(path);
    Connection connection = Connection::open(path);
    DbMigrator::migrate(connection);
    return connection;
}

}  // namespace quillon

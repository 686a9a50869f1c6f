#include "core/db/db.hpp"

#include "core/db/sqlite_api.hpp"
#include "core/directories/app_directories.hpp"
#include "core/model/failure.hpp"
#include "core/utils/private_files.hpp"

#include <QDir>

#include <mutex>

namespace quillon {

namespace {

// SQLite's own temporary files go to the system's temporary folder. Set
// once, before the first connection of the process.
void useSystemTemporaryDirectory() {
    static std::once_flag once;
    std::call_once(once, [] {
        const QByteArray temp = QDir::tempPath().toUtf8();
        *sqlite().tempDirectory = sqlite().mprintf("%s", temp.constData());
    });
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
    // Every job has run, so each waiter gets its own result. They resume
    // now, while the holders that started them may still exist; what they
    // start from here fails at once.
    for (auto& [call, resume] : std::exchange(m_waiting, {})) resume();
    for (auto& [id, end] : std::exchange(m_watches, {})) end();
}

void Db::handOver(quint64 call) {
    auto waiting = m_waiting.extract(call);
    if (!waiting.empty()) waiting.mapped()();
}

Connection Db::openFile(const QString& directory) {
    useSystemTemporaryDirectory();
    PrivateFiles::makeDirectory(directory);
    const QString path = QDir(directory).filePath(QString::fromLatin1(fileName));
    // Private to the user; SQLite's journal files take the same mode from it.
    PrivateFiles::create(path);
    Connection connection = Connection::open(path);
    DbMigrator::migrate(connection);
    return connection;
}

}  // namespace quillon

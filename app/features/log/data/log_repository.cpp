#include "features/log/data/log_repository.hpp"

#include "features/log/model/log_failure.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillon {

namespace {

[[noreturn]] void raise(const QString& message) {
    throw FailureException(PlainError{message});
}

// Empties the file, or creates it with its missing parents.
void emptyFile(const QString& path) {
    const QString parent = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(parent))
        raise(QStringLiteral("could not create directory [%1]").arg(parent));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        raise(QStringLiteral("could not empty [%1]: %2").arg(path, file.errorString()));
}

}  // namespace

Fallible<void> LogRepositoryImpl::init() {
    std::optional<std::pair<Failure, QString>> caught;
    try {
        const QString dir = m_paths.workingDir();
        if (!QDir(dir).exists() && !QDir().mkpath(dir))
            raise(QStringLiteral("could not create directory [%1]").arg(dir));
        emptyFile(m_paths.coreFile());
        emptyFile(m_paths.appFile());
        co_return Result<void>();
    } catch (...) {
        caught = currentFailure();
    }
    co_return fail(LogFailure::unexpected(caught->first, caught->second));
}

QString LogRepositoryProvider::describeState() const {
    if (state().isLoading()) return QStringLiteral("loading");
    if (state().hasError()) return state().error().toString();
    return QStringLiteral("ready");
}

Fallible<std::shared_ptr<LogRepository>> LogRepositoryProvider::build() {
    // Made with the core service, whose engine writes box.log.
    watch<PelmarkCoreService>();
    auto& paths = watch<LogPathResolver>();
    std::shared_ptr<LogRepository> repository = std::make_shared<LogRepositoryImpl>(paths);
    auto done = co_await repository->init();
    if (!done) co_return fail(done.error());
    co_return repository;
}

}  // namespace quillon

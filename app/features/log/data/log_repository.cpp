/*
 * Prepares the log files at start-up and turns whatever goes wrong into a LogFailure value. The
 * provider's build watches what it depends on, makes a repository over the watched paths and hands
 * it out only once init has succeeded.
 */
#include "features/log/data/log_repository.hpp"

#include "core/utils/private_files.hpp"
#include "features/log/model/log_failure.hpp"
#include "key_value_store/owner_only_files.hpp"
#include "pelmarkcore/pelmark_core_service.hpp"

#include <QFileInfo>

namespace quillon {

namespace {

// Empties the file, or creates it (owner only) with its missing parents.
void emptyFile(const QString& path) {
    PrivateFiles::makeDirectory(QFileInfo(path).absolutePath());
    // createFile reports trouble as text, and an empty text means success. The throw ends init's
    // try block, so after a failed core file the app file is not touched.
    if (const QString why = platform::OwnerOnlyFiles::createFile(path, true); !why.isEmpty())
        throw FailureException(
            PlainError{QStringLiteral("could not empty [%1]: %2").arg(path, why)});
}

}  // namespace

Fallible<void> LogRepositoryImpl::init() {
    // Carries the failure and its trace out of the handler. currentFailure is called while the
    // exception is still being handled, and the wrapping follows afterwards.
    std::optional<std::pair<Failure, QString>> caught;
    try {
        PrivateFiles::makeDirectory(m_paths.workingDir());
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

FallibleFlow<std::shared_ptr<LogRepository>> LogRepositoryProvider::build() {
    // Made with the core service, whose engine writes box.log.
    watch<PelmarkCoreService>();
    // The repository keeps a reference to this resolver, not a copy of its paths.
    auto& paths = watch<LogPathResolver>();
    std::shared_ptr<LogRepository> repository = std::make_shared<LogRepositoryImpl>(paths);
    auto done = co_await repository->init();
    if (!done) co_return fail(done.error());
    co_return repository;
}

}  // namespace quillon
